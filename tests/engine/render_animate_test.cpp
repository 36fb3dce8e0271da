// Frame animation: the frame shown over time and the original frame put back on stop.
#include <gtest/gtest.h>

#include "engine/action/action_manager.h"
#include "engine/action/animate.h"
#include "engine/scene/sprite.h"
#include "tests/engine/gl_fixture.h"

using namespace engine;

namespace {

// The strip is white all over, so the frames cannot be told apart by their pixels; shown()
// compares frames instead. They are 4-point squares side by side, at x = 0, 4 and 8, with the
// original at 12.
class AnimateTest : public testgl::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        writePNG("strip.png", Image::blank(32, 8, {255, 255, 255, 255}));
        RefPtr<Texture> tex = TextureCache::instance().textureForFile("strip.png");
        ASSERT_TRUE(tex);
        for (int i = 0; i < 3; ++i) frames.push_back(SpriteFrame::create(tex, Rect(float(i) * 4, 0, 4, 4)));
        original = SpriteFrame::create(tex, Rect(12, 0, 4, 4));
        stage = Node::create();
        sprite = Sprite::createWithSpriteFrame(original);
        stage->addChild(sprite);
        stage->onEnter();
    }
    // Undone in reverse: the stage and the actions go while the GL fixture is still up.
    void TearDown() override {
        stage->onExit();
        actionManager().clear();
        GlTest::TearDown();
    }
    // Which of the frames shows: 0..2, 3 for the original, -1 for none of them.
    int shown() const {
        for (size_t i = 0; i < frames.size(); ++i) {
            if (sprite->isFrameDisplayed(*frames[i])) return int(i);
        }
        return sprite->isFrameDisplayed(*original) ? 3 : -1;
    }

    std::vector<RefPtr<SpriteFrame>> frames;
    RefPtr<SpriteFrame> original;
    RefPtr<Node> stage;
    RefPtr<Sprite> sprite;
};

TEST_F(AnimateTest, ShowsEachFrameForItsDelay) {
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restoring" : "keeping the last frame");
        // The first round leaves the last frame showing, so the second needs the original put back
        // before it starts.
        sprite->setSpriteFrame(*original);
        RefPtr<Animate> animate = Animate::create(Animation::create(frames, 0.1f, restore));
        EXPECT_FLOAT_EQ(animate->duration(), 0.3f);
        sprite->runAction(animate);
        // The frame it starts in moves no time.
        actionManager().update(0.05f);
        EXPECT_EQ(shown(), 0);
        // After the update that only starts the action, the times are 0.05, 0.10, 0.15, 0.20 and
        // 0.25 s. With 0.1 s a frame that shows 0, 1, 1, 2, 2, and the next update reaches 0.3 s
        // and ends it.
        const int expected[] = {0, 1, 1, 2, 2};
        for (int e : expected) {
            actionManager().update(0.05f);
            EXPECT_EQ(shown(), e);
        }
        EXPECT_EQ(sprite->runningActionCount(), 1u);
        actionManager().update(0.05f);
        EXPECT_EQ(sprite->runningActionCount(), 0u);
        EXPECT_EQ(shown(), restore ? 3 : 2);
    }
}

TEST_F(AnimateTest, StoppedEarlyPutsTheOriginalBack) {
    Action* a = sprite->runAction(Animate::create(Animation::create(frames, 0.1f, true)));
    // The first update only starts the action, so the 0.15 s below count in full and land in the
    // middle of frame 1.
    actionManager().update(0);
    actionManager().update(0.15f);
    EXPECT_EQ(shown(), 1);
    sprite->stopAction(a);
    EXPECT_EQ(shown(), 3);
}

}  // namespace
