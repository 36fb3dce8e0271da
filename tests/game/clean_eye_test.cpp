// The eye rinse, played through real touches on the virtual clock: docking, pressing and
// releasing, the hint, the tears and their wiping, the end, and tools outliving the scene.
#include "engine/action/actions.h"
#include "engine/render/image.h"
#include "game/exams/CleanEyeScene.h"
#include "game/screens/SummaryNotePopUp.h"
#include "game/support/JWPopLayer.h"
#include "game_fixture.h"

using namespace engine;

namespace {



class CleanEyeTest : public GameTest {
protected:
    void start(int patient = 1) {
        GameSharedService::getGameInstance()->patientId = patient;
        GameSharedService::getGameInstance()->stepIndex = 5;
        RefPtr<Scene> scene = CleanEyeScene::scene();
        for (const auto& child : scene->children()) {
            if (auto* layer = dynamic_cast<CleanEyeScene*>(child.get())) game = layer;
        }
        ASSERT_TRUE(game);
        director().replaceScene(scene);
        frames(1);
    }
    VLTouchableSprite* bottle(bool left) const { return left ? game->leftBottle() : game->rightBottle(); }
    Sprite* eye(bool left) const { return left ? game->face()->leftEye() : game->face()->rightEye(); }

    // Drags the tool from its centre so that its anchor point ends on `target` (stage points).
    void dragTo(Node* tool, Vec2 target, int steps = 8) {
        const Vec2 from = centreOf(tool);
        const Vec2 delta = target - tool->parent()->convertToWorldSpace(tool->position());
        inject::fingerDown(0, from);
        frames(1);
        for (int i = 1; i <= steps; ++i) {
            inject::fingerMove(0, from + delta * (float(i) / float(steps)));
            frames(1);
        }
        inject::fingerUp(0, from + delta);
        frames(1);
    }
    void dock(bool leftBottle, bool leftEye) {
        dragTo(bottle(leftBottle), centreOf(eye(leftEye)));
        seconds(0.4f);
    }
    void press(Vec2 at) {
        inject::fingerDown(1, at);
        frames(1);
    }
    void release(Vec2 at) {
        inject::fingerUp(1, at);
        frames(1);
    }
    // Presses a docked bottle until its rinse is complete, and lets its return play out.
    void rinse(bool leftBottle) {
        const Vec2 at = centreOf(bottle(leftBottle));
        press(at);
        for (int f = 0; f < 400 && (leftBottle ? game->leftBottleState() : game->rightBottleState()) != 2;
             ++f)
            frames(1);
        release(at);
        // 0.6 s, the 0.3 s return, and after both bottles 0.3 s for the tissue to come.
        seconds(1.3f);
    }
    void rinseBoth() {
        dock(true, true);
        rinse(true);
        dock(false, false);
        rinse(false);
    }
    // Moves the tissue from its centre over `target`, `moves` times back and forth by a point.
    int wipeAt(Vec2 target, int moves) {
        VLTouchableSprite* tissue = game->tissue();
        const Vec2 from = centreOf(tissue);
        const Vec2 offset = from - tissue->parent()->convertToWorldSpace(tissue->position());
        inject::fingerDown(0, from);
        frames(1);
        for (int i = 0; i < moves; ++i) {
            inject::fingerMove(0, target + offset + Vec2{float(i % 2), 0});
            frames(1);
        }
        inject::fingerUp(0, target + offset);
        frames(1);
        return moves;
    }
    Vec2 tearAt(bool left) const { return centreOf(left ? game->leftTear() : game->rightTear()); }

    CleanEyeScene* game = nullptr;
};

}  // namespace

TEST_F(CleanEyeTest, BuildsTheTableBottlesAndHiddenGauge) {
    start(1);
    EXPECT_EQ(game->faceLayer()->zOrder(), 1);
    EXPECT_EQ(game->playLayer()->zOrder(), 2);
    EXPECT_EQ(game->topLayer()->zOrder(), 3);
    EXPECT_EQ(game->face()->faceRoot()->parent(), game->faceLayer());
    EXPECT_EQ(game->progressFrame()->position(), (Vec2{480, 240}));
    EXPECT_GT(game->progressFrame()->zOrder(), bottle(false)->zOrder()) << "drawn over a docked bottle";
    EXPECT_EQ(game->progressBar()->parent(), game->progressFrame());
    EXPECT_EQ(game->progressBar()->zOrder(), -1);
    EXPECT_EQ(game->progressBar()->contentSize().height, 0);
    for (bool left : {true, false}) {
        EXPECT_EQ(bottle(left)->position(),
                  left ? CleanEyeScene::leftBottleHome() : CleanEyeScene::rightBottleHome());
        EXPECT_EQ(bottle(left)->anchorPoint(), (Vec2{0.5f, 1}));
        EXPECT_EQ(bottle(left)->zOrder(), 12);
        EXPECT_EQ(bottle(left)->getDelegate(), game);
    }
    EXPECT_FALSE(game->isTouchEnabled());
    EXPECT_FALSE(game->tissue());
}

TEST_F(CleanEyeTest, BottlesDockOnlyOnAFreeEyeAndGoHomeOnAMiss) {
    start(3);
    // A drop on the table sends it home in 0.3 s; picking it up slides the gauge in.
    dragTo(bottle(true), {160, 60});
    EXPECT_NE(bottle(true)->position(), CleanEyeScene::leftBottleHome());
    seconds(0.32f);
    EXPECT_EQ(bottle(true)->position(), CleanEyeScene::leftBottleHome());
    EXPECT_EQ(game->progressFrame()->position(), (Vec2{0.92f * 320, 240}));
    EXPECT_EQ(game->leftBottleState(), 0);

    // The right bottle may serve the left eye.
    dock(false, true);
    EXPECT_EQ(game->rightBottleState(), 1);
    EXPECT_EQ(bottle(false)->position(), CleanEyeScene::leftEyeDock());
    EXPECT_TRUE(game->isTouchEnabled());
    EXPECT_FALSE(bottle(true)->isTouchEnabled());
    EXPECT_FALSE(bottle(false)->isTouchEnabled());
    rinse(false);
    EXPECT_TRUE(game->leftTear());
    EXPECT_EQ(game->leftTear()->parent(), eye(true));
    EXPECT_EQ(bottle(false)->position(), CleanEyeScene::rightBottleHome());
    EXPECT_TRUE(bottle(true)->isTouchEnabled());

    // The eye with a tear takes no second bottle.
    dragTo(bottle(true), centreOf(eye(true)));
    seconds(0.4f);
    EXPECT_EQ(game->leftBottleState(), 0);
    EXPECT_EQ(bottle(true)->position(), CleanEyeScene::leftBottleHome());
    // The done bottle is not draggable.
    const Vec2 done = bottle(false)->position();
    dragTo(bottle(false), centreOf(eye(false)));
    EXPECT_EQ(bottle(false)->position(), done);

    dock(true, false);
    EXPECT_EQ(game->leftBottleState(), 1);
    EXPECT_EQ(bottle(true)->position(), CleanEyeScene::rightEyeDock());
    rinse(true);
    EXPECT_TRUE(game->rightTear());
    // After the second bottle neither is draggable again; both leave, the tissue comes.
    EXPECT_FALSE(bottle(false)->isTouchEnabled());
    EXPECT_EQ(bottle(true)->position(), (Vec2{-416, 168}));
    EXPECT_EQ(bottle(false)->position(), (Vec2{-544, 168}));
    ASSERT_TRUE(game->tissue());
    EXPECT_EQ(game->tissue()->position(), CleanEyeScene::tissueHome());
    EXPECT_EQ(game->leftTear()->opacity(), 255);
    EXPECT_EQ(game->rightTear()->opacity(), 255);
}

TEST_F(CleanEyeTest, PressingAndReleasingKeepsTheCount) {
    start(1);
    dock(true, true);
    const Vec2 at = centreOf(bottle(true));
    press(at);
    EXPECT_TRUE(game->sprayParticle());
    EXPECT_EQ(game->sprayParticle()->parent(), bottle(true));
    EXPECT_EQ(game->sprayParticle()->zOrder(), -1);
    EXPECT_TRUE(shows(bottle(true), "qingxi1.png"));
    EXPECT_TRUE(game->isSpraySoundOn());
    EXPECT_TRUE(game->isScheduled(&CleanEyeScene::soundPenShuiSchedule));
    while (game->leftBottleCount() < 60) frames(1);
    release(at);
    EXPECT_EQ(game->leftBottleCount(), 60);
    EXPECT_FALSE(game->sprayParticle());
    EXPECT_FALSE(game->isSpraySoundOn());
    EXPECT_FALSE(game->isScheduled(&CleanEyeScene::soundPenShuiSchedule));
    EXPECT_TRUE(shows(bottle(true), "qingxi.png"));
    seconds(2);
    EXPECT_EQ(game->leftBottleCount(), 60);

    // The gauge shows the count on the press itself, before the next update.
    game->progressBar()->setProgressPercent(0.1f);
    press(at);
    EXPECT_FLOAT_EQ(game->progressBar()->getProgressPercent(), 0.6f);
    // 40 more updates, 0.05 s each.
    seconds(1.9f);
    EXPECT_EQ(game->leftBottleState(), 1);
    seconds(0.15f);
    EXPECT_EQ(game->leftBottleState(), 2);
    EXPECT_EQ(game->leftBottleCount(), 100);
    ASSERT_TRUE(game->leftTear());
    EXPECT_TRUE(shows(game->leftTear(), "yanlei1.png"));
    EXPECT_LT(game->leftTear()->opacity(), 255);
    EXPECT_EQ(game->leftTear()->zOrder(), 3);
    const Size e = eye(true)->contentSize();
    EXPECT_EQ(game->leftTear()->position(), (Vec2{0.5f * e.width, 0.14f * e.height}));
    release(at);
    // The finished bottle lets go of its squeeze.
    EXPECT_TRUE(shows(bottle(true), "qingxi.png"));
    seconds(0.62f);
    EXPECT_EQ(game->leftTear()->opacity(), 255);
    seconds(0.4f);
    EXPECT_EQ(game->progressFrame()->position(), (Vec2{480, 240}));
    EXPECT_EQ(game->progressBar()->getProgressPercent(), 0);
}

TEST_F(CleanEyeTest, TheSecondBottleTakenAtOnceKeepsTheGaugeShown) {
    start(1);
    dock(true, true);
    const Vec2 at = centreOf(bottle(true));
    press(at);
    while (game->leftBottleState() != 2) frames(1);
    release(at);
    // The second bottle is picked up before the first one's gauge has gone (0.6 s, then 0.3 s).
    dock(false, false);
    ASSERT_EQ(game->rightBottleState(), 1);
    seconds(1);
    const Vec2 shown{0.92f * 320, 240};
    EXPECT_EQ(game->progressFrame()->position(), shown);
    EXPECT_EQ(game->progressBar()->getProgressPercent(), 0);
    const Vec2 right = centreOf(bottle(false));
    press(right);
    seconds(2);
    EXPECT_EQ(game->progressFrame()->position(), shown);
    EXPECT_GT(game->progressBar()->getProgressPercent(), 0.3f);
    release(right);
}

TEST_F(CleanEyeTest, HintAppearsOnlyWhenNotPressedFirst) {
    start(1);
    dock(true, true);
    // 0.4 s went by in docking; the hint comes 1 s after the dock.
    seconds(0.5f);
    EXPECT_FALSE(game->leftSignal());
    seconds(0.2f);
    ASSERT_TRUE(game->leftSignal());
    EXPECT_EQ(game->leftSignal()->parent(), bottle(true));
    EXPECT_EQ(game->leftSignal()->zOrder(), 40);
    // Pressing takes it away.
    const Vec2 at = centreOf(bottle(true));
    press(at);
    EXPECT_FALSE(game->leftSignal());
    release(at);

    // Touching outside the docked bottle neither sprays nor plays sound.
    press({20, 460});
    EXPECT_FALSE(game->sprayParticle());
    EXPECT_FALSE(game->isSpraySoundOn());
    release({20, 460});
    rinse(true);

    // A press before the hint's delay runs out keeps it away while the bottle is held; let go
    // before the rinse is done, it comes back a second later to show the hold, unless the
    // bottle is pressed again first.
    dock(false, false);
    const Vec2 right = centreOf(bottle(false));
    press(right);
    seconds(2);
    EXPECT_FALSE(game->rightSignal());
    release(right);
    seconds(0.5f);
    press(right);
    release(right);
    seconds(0.9f);
    EXPECT_FALSE(game->rightSignal());
    seconds(0.2f);
    ASSERT_TRUE(game->rightSignal());
    EXPECT_EQ(game->rightSignal()->parent(), bottle(false));
    press(right);
    EXPECT_FALSE(game->rightSignal());
    release(right);
}

// The hint is a hand that presses the docked bottle and stays pressed, with a ring glowing under
// its fingertip, then lifts and comes again; held, the bottle shows its gauge filling beside it,
// in front of the bottle at the right eye, inside the window at every shape.
TEST_F(CleanEyeTest, TheHintShowsAPressThatStaysAndTheGaugeIsInSightWhileHeld) {
    struct Shape {
        int width, height;
    };
    for (const Shape shape : {Shape{640, 960}, Shape{768, 1024}, Shape{720, 1280}, Shape{1280, 720}}) {
        const std::string name = std::to_string(shape.width) + "x" + std::to_string(shape.height);
        SCOPED_TRACE(name);
        director().shutdown();
        startDirector(shape.width, shape.height);
        start(3);
        dock(false, false);
        seconds(0.7f);
        Sprite* hint = game->rightSignal();
        ASSERT_TRUE(hint);
        EXPECT_TRUE(shows(hint, "anzhu.png"));
        ASSERT_EQ(hint->children().size(), 1u);
        const Node* ring = hint->children().front().get();
        EXPECT_TRUE(shows(ring, "signal.png"));
        // Over two cycles: the longest stretch the hand is in full view without moving, where it
        // rests its fingertip on the bottle's body, and the ring is lit meanwhile.
        const Size b = bottle(false)->contentSize();
        float stayed = 0, longest = 0, ringLitWhileStaying = 1;
        Vec2 last = hint->position();
        for (int f = 0; f < 6 * 60; ++f) {
            frames(1);
            const bool still = hint->opacity() == 255 && hint->position() == last;
            stayed = still ? stayed + 1.f / 60 : 0;
            longest = std::max(longest, stayed);
            if (still && stayed > 0.3f) {
                const Vec2 tip = hint->convertToWorldSpace(
                    {hint->anchorPoint().x * hint->contentSize().width, hint->anchorPoint().y * hint->contentSize().height});
                const Vec2 onBottle = bottle(false)->convertToNodeSpace(tip);
                EXPECT_TRUE(Rect(0.4f * b.width, 0.05f * b.height, 0.45f * b.width, 0.4f * b.height).contains(onBottle))
                    << "the fingertip at " << onBottle.x << "," << onBottle.y << " of the bottle";
                ringLitWhileStaying = std::min(ringLitWhileStaying, ring->opacity() / 255.f);
            }
            last = hint->position();
        }
        EXPECT_GE(longest, 1.5f) << "the hand stays pressed";
        EXPECT_GT(ringLitWhileStaying, 0.5f);

        // Held for 2 s: the gauge, in the window, filling, and no part of the bottle over it.
        const Vec2 at = centreOf(bottle(false));
        press(at);
        seconds(2);
        EXPECT_NEAR(game->progressBar()->getProgressPercent(), 0.4f, 0.03f);
        const Size window = director().winSize();
        Sprite* frame = game->progressFrame();
        const Vec2 low = frame->convertToWorldSpace({0, 0});
        const Vec2 high = frame->convertToWorldSpace({frame->contentSize().width, frame->contentSize().height});
        EXPECT_GE(low.x, 0);
        EXPECT_GE(low.y, 0);
        EXPECT_LE(high.x, window.width);
        EXPECT_LE(high.y, window.height);
        // Read back: a fifth of the way up its window the gauge shows its fill, not the bottle.
        const std::string shot = (writable / "held.png").string();
        ASSERT_TRUE(director().saveScreenshot(shot));
        const auto image = Image::loadPNG(shot);
        ASSERT_TRUE(image);
        const float x = (low.x + high.x) / 2, y = low.y + 0.2f * (high.y - low.y);
        const Color4B c = image->pixel(int(x * 2), image->height - 1 - int(y * 2));
        EXPECT_GT(c.g, 180) << "fill at " << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_LT(c.b, 120) << "fill at " << int(c.r) << "," << int(c.g) << "," << int(c.b);
        release(at);
    }
}

TEST_F(CleanEyeTest, WipingTakesSixtyThreeMovesPerTearAndEndsTheExamination) {
    start(4);
    rinseBoth();
    ASSERT_TRUE(game->tissue());
    // Tears of patient 4 sit by the bottle that made them.
    const Size e = eye(true)->contentSize();
    EXPECT_EQ(game->leftTear()->position(), (Vec2{0.52f * e.width, 0.09f * e.height}));
    EXPECT_EQ(game->rightTear()->position(), (Vec2{0.52f * e.width, 0.07f * e.height}));

    // Far from both tears nothing changes.
    wipeAt({160, 120}, 20);
    EXPECT_EQ(game->leftTearOpacity(), 255);
    EXPECT_EQ(game->progressBar()->getProgressPercent(), 0);
    seconds(0.4f);

    // 4 off per move: 255, 251, ..., 7 after 62 moves, and the 63rd leaves 3 or less: 0.
    wipeAt(tearAt(true), 62);
    EXPECT_EQ(game->leftTearOpacity(), 7);
    EXPECT_EQ(game->leftTear()->opacity(), 7);
    EXPECT_EQ(game->rightTearOpacity(), 255);
    seconds(0.4f);
    wipeAt(tearAt(true), 1);
    EXPECT_EQ(game->leftTearOpacity(), 0);
    EXPECT_NEAR(game->progressBar()->getProgressPercent(), 0.5f, 0.001f);
    EXPECT_EQ(GameSharedService::getGameInstance()->stepIndex, 5);
    seconds(0.4f);

    wipeAt(tearAt(false), 70);
    EXPECT_EQ(game->rightTearOpacity(), 0);
    EXPECT_NEAR(game->progressBar()->getProgressPercent(), 1.f, 0.001f);
    // The end: a smile, the tissue home and still, step 1 recorded, the note over the top layer.
    EXPECT_TRUE(shows(game->face()->mouth(), "br_boy_mouth_2.png"));
    EXPECT_FALSE(game->tissue()->isTouchEnabled());
    EXPECT_EQ(GameSharedService::getGameInstance()->stepIndex, 1);
    auto* pop = dynamic_cast<JWUI::JWPopLayer*>(
        game->topLayer()->children().empty() ? nullptr : game->topLayer()->children().front().get());
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->zOrder(), 1000);
    EXPECT_EQ(game->topLayer()->childCount(), 1u);
    ASSERT_EQ(pop->childCount(), 1u);
    EXPECT_TRUE(dynamic_cast<SummaryNotePopUp*>(pop->children().front().get()));
    seconds(0.4f);
    EXPECT_EQ(game->tissue()->position(), CleanEyeScene::tissueHome());
}

TEST_F(CleanEyeTest, ToolsAndTimersOutlivingTheSceneAreHarmless) {
    start(1);
    dock(true, true);
    press(centreOf(bottle(true)));
    // A tool kept past its scene: the scene goes mid-rinse, spray and timers running.
    RefPtr<VLTouchableSprite> kept(bottle(true));
    RefPtr<Node> face(game->face()->faceRoot());
    director().replaceScene(Scene::create());
    game = nullptr;
    frames(5);
    release({0, 0});
    EXPECT_EQ(kept->getDelegate(), nullptr);
    EXPECT_EQ(kept->runningActionCount(), 0u);

    // Put on a new stage and dragged, it reports to no one.
    kept->removeFromParent(true);
    kept->setTouchEnabled(true);
    kept->setPosition(160, 300);
    director().runningScene()->addChild(kept);
    frames(1);
    inject::fingerDown(0, centreOf(kept.get()));
    frames(1);
    inject::fingerMove(0, centreOf(kept.get()) + Vec2{10, 0});
    frames(1);
    inject::fingerUp(0, {0, 0});
    frames(2);
    EXPECT_EQ(kept->position(), (Vec2{170, 300}));
}
