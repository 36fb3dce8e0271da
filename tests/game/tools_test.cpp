// The draggable tool (hit area, following the finger, switching off mid-drag, leaving the stage)
// and the progress bar.
#include "engine/scene/layer.h"
#include "game/widgets/ProgressBar.h"
#include "game/widgets/VLTouchableSprite.h"
#include "game_fixture.h"

using namespace engine;

namespace {

// Counts the tool's reports; optionally acts inside them.
struct Recorder : VLTouchableSpriteDelegate {
    int starts = 0, moves = 0, ends = 0;
    std::function<void(VLTouchableSprite*)> onMove;
    void didStartMovingSprite(VLTouchableSprite*) override { ++starts; }
    void didMoveSprite(VLTouchableSprite* s) override {
        ++moves;
        if (onMove) onMove(s);
    }
    void didEndMovingSprite(VLTouchableSprite*) override { ++ends; }
};

// The scene layer under the tools, counting the touches that reach it.
struct SceneLayer : Layer {
    static RefPtr<SceneLayer> make() {
        RefPtr<SceneLayer> l(new SceneLayer());
        l->init();
        l->setTouchEnabled(true);
        return l;
    }
    void touchesBegan(const std::vector<Touch*>& t) override { began += int(t.size()); }
    int began = 0;
};

class ToolTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        scene = Scene::create();
        below = SceneLayer::make();
        play = Layer::create();
        scene->addChild(below);
        scene->addChild(play, 1);
        tool = VLTouchableSprite::spriteWithFileName("qingxi.png");
        ASSERT_TRUE(tool);
        tool->setDelegate(&recorder);
        tool->setPosition(160, 240);
        play->addChild(tool);
        director().replaceScene(scene);
        frames(1);
    }
    void down(Vec2 at) {
        inject::fingerDown(0, at);
        frames(1);
    }
    void move(Vec2 at) {
        inject::fingerMove(0, at);
        frames(1);
    }
    void up(Vec2 at) {
        inject::fingerUp(0, at);
        frames(1);
    }

    Recorder recorder;
    RefPtr<Scene> scene;
    RefPtr<SceneLayer> below;
    RefPtr<Layer> play;
    RefPtr<VLTouchableSprite> tool;
};

}  // namespace

TEST_F(ToolTest, SmallToolsAreGrabbedWithinAtLeastAHundredPoints) {
    struct Case {
        Size size;
        Vec2 offset;  // from the tool's centre
        bool grabbed;
    };
    const Case cases[] = {
        {{40, 40}, {0, 0}, true},      {{40, 40}, {49, 49}, true},   {{40, 40}, {-49, -49}, true},
        {{40, 40}, {52, 0}, false},    {{40, 40}, {0, -52}, false},  {{150, 60}, {74, 49}, true},
        {{150, 60}, {-74, -49}, true}, {{150, 60}, {78, 0}, false},  {{150, 60}, {0, 52}, false},
        {{120, 130}, {59, 64}, true},  {{120, 130}, {0, 67}, false},
    };
    for (const Case& c : cases) {
        tool->setContentSize(c.size);
        const Rect r = tool->getRect();
        EXPECT_FLOAT_EQ(r.size.width, std::max(c.size.width, 100.f));
        EXPECT_FLOAT_EQ(r.midX(), c.size.width / 2);
        EXPECT_FLOAT_EQ(r.midY(), c.size.height / 2);
        const int before = recorder.starts, belowBefore = below->began;
        const Vec2 at = Vec2{160, 240} + c.offset;  // the anchor is the centre
        down(at);
        up(at);
        SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height) + " at " +
                     std::to_string(c.offset.x) + "," + std::to_string(c.offset.y));
        EXPECT_EQ(recorder.starts - before, c.grabbed ? 1 : 0);
        // A grabbed touch is swallowed; any other reaches the scene layer.
        EXPECT_EQ(below->began - belowBefore, c.grabbed ? 0 : 1);
    }
}

// Tools close together, their areas overlapping: the picture under the finger takes the touch,
// else the nearest centre, measured on the stage whatever each tool's layer is scaled by, and
// whichever tool was registered later (the one asked first among equals before).
TEST_F(ToolTest, CloseToolsGoToThePictureUnderTheFingerElseTheNearestCentre) {
    struct Tool {
        Size size;
        Vec2 at;  // its centre, on the stage
        float layerScale;
    };
    struct Case {
        const char* name;
        Tool first, second;  // the second is registered later
        Vec2 press;
        int taken;  // 1 or 2
    };
    const Case cases[] = {
        {"lenses 48 apart, the upper one's centre", {{44, 44}, {60, 300}, 1}, {{44, 44}, {60, 252}, 1}, {60, 300}, 1},
        {"lenses 48 apart, the lower one's centre", {{44, 44}, {60, 300}, 1}, {{44, 44}, {60, 252}, 1}, {60, 252}, 2},
        {"in the gap, nearer the upper", {{44, 44}, {60, 300}, 1}, {{44, 44}, {60, 252}, 1}, {60, 277}, 1},
        {"side by side, the left one's right edge", {{40, 60}, {100, 200}, 1}, {{40, 60}, {150, 200}, 1}, {118, 200}, 1},
        {"on a wide picture, nearer a narrow one's centre", {{100, 40}, {100, 200}, 1}, {{40, 40}, {175, 200}, 1},
         {145, 200}, 1},
        {"the narrow one's picture beside the wide one", {{100, 40}, {100, 200}, 1}, {{40, 40}, {175, 200}, 1},
         {160, 200}, 2},
        {"in a half-size layer, nearer on the stage", {{44, 44}, {60, 300}, 1}, {{88, 88}, {60, 260}, 0.5f}, {60, 285}, 1},
        {"in a half-size layer, on its picture", {{44, 44}, {60, 300}, 1}, {{88, 88}, {60, 260}, 0.5f}, {60, 275}, 2},
    };
    tool->removeFromParent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Recorder> recorders(2);
        std::vector<RefPtr<VLTouchableSprite>> tools;
        std::vector<RefPtr<Layer>> layers;
        for (const Tool& t : {c.first, c.second}) {
            auto layer = Layer::create();
            layer->setScale(t.layerScale);
            auto s = VLTouchableSprite::spriteWithFileName("qingxi.png");
            ASSERT_TRUE(s);
            s->setContentSize(t.size);
            s->setDelegate(&recorders[tools.size()]);
            layer->addChild(s);
            play->addChild(layer);
            s->setPosition(layer->convertToNodeSpace(t.at));
            tools.push_back(s);
            layers.push_back(layer);
        }
        down(c.press);
        up(c.press);
        EXPECT_EQ(recorders[0].starts, c.taken == 1 ? 1 : 0);
        EXPECT_EQ(recorders[1].starts, c.taken == 2 ? 1 : 0);
        for (auto& layer : layers) layer->removeFromParent();
    }
}

TEST_F(ToolTest, FollowsTheFingerKeepingItsOffsetInAScaledLayer) {
    // Pinned like the screens' region layers.
    play->setAnchorPoint({0, 0});
    play->setScale(2);
    play->setPosition(0, 0);
    tool->setPosition(60, 60);  // centre at (120, 120) on the stage
    down({130, 110});
    move({170, 150});
    // 40 stage points are 20 in the layer.
    EXPECT_EQ(tool->position(), (Vec2{80, 80}));
    move({150, 190});
    EXPECT_EQ(tool->position(), (Vec2{70, 100}));
    // A position the delegate sets is the base of the next move.
    recorder.onMove = [](VLTouchableSprite* s) { s->setPosition(0, 0); };
    move({152, 190});
    EXPECT_EQ(tool->position(), (Vec2{0, 0}));
    recorder.onMove = nullptr;
    move({162, 200});
    EXPECT_EQ(tool->position(), (Vec2{5, 5}));
    up({162, 200});
    EXPECT_EQ(recorder.starts, 1);
    EXPECT_EQ(recorder.moves, 4);
    EXPECT_EQ(recorder.ends, 1);
    EXPECT_FALSE(tool->isMoving());
}

TEST_F(ToolTest, SwitchedOffDuringAMoveItFreezesAndReportsNoEnd) {
    recorder.onMove = [](VLTouchableSprite* s) { s->setTouchEnabled(false); };
    down({160, 240});
    move({170, 240});
    const Vec2 frozen = tool->position();
    move({200, 260});
    up({200, 260});
    EXPECT_EQ(tool->position(), frozen);
    EXPECT_EQ(recorder.moves, 1);
    EXPECT_EQ(recorder.ends, 0);
    // Off, it claims nothing: the next touch goes to the scene layer.
    down({160, 240});
    up({160, 240});
    EXPECT_EQ(recorder.starts, 1);
    EXPECT_EQ(below->began, 1);
}

TEST_F(ToolTest, BelongsToTheFingerThatPickedItUp) {
    // What a second finger does while the first one drags.
    struct Case {
        const char* name;
        Vec2 second;
        bool secondLiftsFirst;  // the second finger is lifted before the first one
    };
    const Case cases[] = {
        {"elsewhere, lifted first", {40, 40}, true},
        {"elsewhere, lifted last", {40, 40}, false},
        {"on the tool, lifted first", {180, 240}, true},
        {"on the tool, lifted last", {180, 240}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = {};
        tool->setPosition(160, 240);
        down({160, 240});
        move({170, 240});
        inject::fingerDown(1, c.second);
        frames(1);
        move({180, 250});
        EXPECT_TRUE(tool->isMoving());
        EXPECT_EQ(tool->position(), (Vec2{180, 250}));
        // The second finger's moves do not carry the tool.
        inject::fingerMove(1, c.second + Vec2{30, 30});
        frames(1);
        EXPECT_EQ(tool->position(), (Vec2{180, 250}));
        if (c.secondLiftsFirst) {
            inject::fingerUp(1, c.second + Vec2{30, 30});
            frames(1);
            EXPECT_EQ(recorder.ends, 0);
        }
        move({190, 260});
        up({190, 260});
        if (!c.secondLiftsFirst) {
            inject::fingerUp(1, c.second + Vec2{30, 30});
            frames(1);
        }
        EXPECT_EQ(tool->position(), (Vec2{190, 260}));
        EXPECT_EQ(recorder.starts, 1);
        EXPECT_EQ(recorder.ends, 1);
        EXPECT_FALSE(tool->isMoving());
    }
    // Free again, it can be picked up by any finger.
    inject::fingerDown(2, {190, 260});
    frames(1);
    EXPECT_TRUE(tool->isMoving());
    inject::fingerUp(2, {190, 260});
    frames(1);
}

TEST_F(ToolTest, StaysOnTheStageWhereverTheFingerGoes) {
    down({160, 240});
    // Past the right edge and below the bottom, as a finger sliding off the screen does.
    move({400, -60});
    EXPECT_EQ(tool->position(), (Vec2{320, 0}));
    // Coming back, the tool keeps the offset it had on the edge.
    move({300, 20});
    EXPECT_EQ(tool->position(), (Vec2{300, 20}));
    up({300, 20});
}

TEST_F(ToolTest, SwitchedOffMidDragItCanBePickedUpAgainOnceThatFingerLifts) {
    recorder.onMove = [](VLTouchableSprite* s) { s->setTouchEnabled(false); };
    down({160, 240});
    move({170, 240});
    up({170, 240});
    recorder.onMove = nullptr;
    EXPECT_FALSE(tool->isMoving());
    tool->setTouchEnabled(true);
    down({170, 240});
    move({175, 240});
    up({175, 240});
    EXPECT_EQ(recorder.starts, 2);
    EXPECT_EQ(recorder.ends, 1);
}

TEST_F(ToolTest, HiddenParentLetsTouchesThrough) {
    play->setVisible(false);
    down({160, 240});
    up({160, 240});
    EXPECT_EQ(recorder.starts, 0);
    EXPECT_EQ(below->began, 1);
}

TEST_F(ToolTest, OffTheStageItReportsNothingMore) {
    // The delegate takes the tool away in the middle of a drag.
    recorder.onMove = [this](VLTouchableSprite* s) {
        s->removeFromParent(true);
        tool.reset();
    };
    down({160, 240});
    move({170, 240});
    move({180, 240});
    up({180, 240});
    EXPECT_EQ(recorder.moves, 1);
    EXPECT_EQ(recorder.ends, 0);

    // A tool kept alive and added again has forgotten its delegate.
    RefPtr<VLTouchableSprite> kept = VLTouchableSprite::spriteWithFileName("qingxi.png");
    kept->setDelegate(&recorder);
    kept->setPosition(160, 240);
    play->addChild(kept);
    kept->removeFromParent(true);
    EXPECT_EQ(kept->getDelegate(), nullptr);
    play->addChild(kept);
    down({160, 240});
    move({165, 240});
    up({165, 240});
    EXPECT_EQ(recorder.starts, 1);
    EXPECT_EQ(kept->position(), (Vec2{165, 240}));

    EXPECT_FALSE(VLTouchableSprite::spriteWithFileName("no-such-tool.png"));
}

TEST_F(ToolTest, ProgressBarShowsTheLowerFraction) {
    RefPtr<ProgressBar> bar = ProgressBar::spriteWithFileName("jindu-1.png");
    ASSERT_TRUE(bar);
    const Size whole = bar->texture()->size();
    // New, it shows the whole picture.
    EXPECT_EQ(bar->contentSize(), whole);
    EXPECT_EQ(bar->getProgressPercent(), 0);
    for (float p : {0.f, 0.25f, 0.5f, 1.f}) {
        bar->setProgressPercent(p);
        EXPECT_EQ(bar->getProgressPercent(), p);
        EXPECT_EQ(bar->textureRect(), (Rect{0, (1 - p) * whole.height, whole.width, p * whole.height})) << p;
        EXPECT_EQ(bar->contentSize(), (Size{whole.width, p * whole.height})) << p;
    }
    EXPECT_FALSE(ProgressBar::spriteWithFileName("no-such-bar.png"));
}
