// The scroll view on a running stage with real finger events: clipping, dragging along its
// direction, the glide after release and where it stops, the spring back, animated offsets,
// the delegate, which touches it takes, and bounds that follow the container's size.
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/desktop_input.h"
#include "engine/scene/layer_color.h"
#include "engine/ui/scroll_view.h"
#include "tests/engine/ui_stage_fixture.h"

using namespace engine;

namespace {

// Records the offset at every notification, and checks the view already shows it.
struct Recorder : ScrollViewDelegate {
    void scrollViewDidScroll(ScrollView* view) override { offsets.push_back(view->contentOffset()); }
    std::vector<Vec2> offsets;
};

class ScrollTest : public uitest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        below = uitest::CatchAll::make(10);
        scene->addChild(below);
        // A 320 x 200 window at y 100..300 onto a 320 x 1000 column, its top showing.
        content = LayerColor::create({255, 0, 0, 255}, 320, 1000);
        view = ScrollView::create({320, 200}, content);
        view->setPosition(0, 100);
        view->setDirection(ScrollDirection::Vertical);
        view->setDelegate(&recorder);
        scene->addChild(view);
        view->setContentOffset({0, -800});
        frame();
        recorder.offsets.clear();
    }
    float offsetY() const { return view->contentOffset().y; }
    // Puts a finger down at `from` and moves it by `step` once per frame, `moves` times.
    Vec2 drag(Vec2 from, Vec2 step, int moves) {
        inject::fingerDown(0, from);
        frame();
        for (int i = 0; i < moves; ++i) {
            from += step;
            inject::fingerMove(0, from);
            frame();
        }
        return from;
    }
    void lift(Vec2 at) {
        inject::fingerUp(0, at);
        frame();
    }

    RefPtr<uitest::CatchAll> below;
    RefPtr<LayerColor> content;
    RefPtr<ScrollView> view;
    Recorder recorder;
};

TEST_F(ScrollTest, DrawsOnlyInsideTheViewUnlessClippingIsOff) {
    Image img = snapshot();
    EXPECT_EQ(at(img, 160, 200), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(at(img, 160, 99), (Color4B{0, 0, 0, 0}));   // the column goes on below
    EXPECT_EQ(at(img, 160, 301), (Color4B{0, 0, 0, 0}));  // and above
    view->setClippingToBounds(false);
    img = snapshot();
    EXPECT_EQ(at(img, 160, 99), (Color4B{255, 0, 0, 255}));
}

TEST_F(ScrollTest, ADragMovesTheContainerAlongTheDirectionOnly) {
    struct Case {
        ScrollDirection direction;
        Vec2 expected;
    };
    const Case cases[] = {
        {ScrollDirection::Vertical, {-300, -370}},
        {ScrollDirection::Horizontal, {-260, -400}},
        {ScrollDirection::Both, {-260, -370}},
    };
    content->setContentSize({1000, 1000});
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.direction));
        view->setDirection(c.direction);
        view->setContentOffset({-300, -400});
        const Vec2 end = drag({100, 150}, {20, 15}, 2);
        EXPECT_TRUE(view->isDragging());
        EXPECT_TRUE(view->isTouchMoved());
        EXPECT_EQ(view->contentOffset(), c.expected);
        EXPECT_EQ(below->began, 0);  // swallowed
        (void)end;
        DesktopInput::instance().cancelAll();  // as when the window loses focus
        frame();
        EXPECT_FALSE(view->isDragging());
        EXPECT_FALSE(view->isDecelerating());  // a cancelled drag does not glide
    }
}

TEST_F(ScrollTest, ReleasedMidFlightItGlidesSlowerEachFrameThenStops) {
    const Vec2 end = drag({160, 120}, {0, 20}, 6);
    const float released = offsetY();
    EXPECT_FLOAT_EQ(released, -800 + 120);
    lift(end);
    EXPECT_FALSE(view->isDragging());
    EXPECT_TRUE(view->isDecelerating());
    float last = offsetY(), lastStep = last - released;
    EXPECT_GT(lastStep, 0);
    int glideFrames = 1;
    for (; view->isDecelerating() && glideFrames < 600; ++glideFrames) {
        frame();
        const float stepNow = offsetY() - last;
        EXPECT_LE(stepNow, lastStep + 1e-3f);
        lastStep = stepNow, last = offsetY();
    }
    EXPECT_LT(glideFrames, 300);  // stopped within five seconds
    EXPECT_GT(offsetY(), released + 100);
    const float stopped = offsetY();
    frames(10);
    EXPECT_EQ(offsetY(), stopped);
}

TEST_F(ScrollTest, AGlideStopsDeadAtTheEdge) {
    view->setContentOffset({0, -300});
    lift(drag({160, 110}, {0, 40}, 5));  // released at -100, fast
    for (int i = 0; i < 120; ++i) {
        EXPECT_LE(offsetY(), 0);
        frame();
    }
    EXPECT_EQ(offsetY(), 0);
    EXPECT_FALSE(view->isDecelerating());
}

TEST_F(ScrollTest, PulledPastTheEdgeItResistsAndSpringsBack) {
    struct Case {
        bool bounceable;
        float firstMove, held;
    };
    // Half the finger's way past the edge, at most a fifth of the view (40 points).
    const Case cases[] = {{true, -830, -840}, {false, -800, -800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bounceable);
        view->setBounceable(c.bounceable);
        view->setContentOffset({0, -800});
        Vec2 at = drag({160, 290}, {0, -60}, 1);
        EXPECT_FLOAT_EQ(offsetY(), c.firstMove);
        at = drag(at, {0, -60}, 2);
        EXPECT_FLOAT_EQ(offsetY(), c.held);
        lift(at);
        frames(10);  // 0.15 s and a little
        frame();
        EXPECT_FLOAT_EQ(offsetY(), -800);
        EXPECT_FALSE(view->isAnimating());
    }
}

TEST_F(ScrollTest, AnAnimatedOffsetEasesToItsTargetAndTheDelegateHearsEveryChange) {
    view->setContentOffset({0, -400}, true);
    EXPECT_TRUE(view->isAnimating());
    frame(0.05f);
    EXPECT_LT(offsetY(), -400);
    EXPECT_GT(offsetY(), -800);
    // Eased out: a third of the time covers more than a third of the way.
    EXPECT_GT(offsetY(), -800 + 400.f / 3);
    frame(0.05f);
    frame(0.05f);
    EXPECT_EQ(offsetY(), -400);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(recorder.offsets.size(), 3u);
    EXPECT_EQ(recorder.offsets.back(), Vec2(0, -400));

    // Once per change: a drag step, a direct set; setting the same offset is no change.
    recorder.offsets.clear();
    const Vec2 at = drag({160, 150}, {0, 10}, 2);
    EXPECT_EQ(recorder.offsets, (std::vector<Vec2>{{0, -390}, {0, -380}}));
    (void)at;
    DesktopInput::instance().cancelAll();
    frame();
    view->setContentOffset({0, -100});
    view->setContentOffset({0, -100});
    EXPECT_EQ(recorder.offsets.size(), 3u);
    EXPECT_EQ(recorder.offsets.back(), Vec2(0, -100));
}

TEST_F(ScrollTest, TakesOnlyTouchesThatBeginInsideTheView) {
    lift(drag({160, 50}, {0, 30}, 2));  // begins under the view, moves into it
    EXPECT_EQ(offsetY(), -800);
    EXPECT_FALSE(view->isTouchMoved());
    EXPECT_EQ(below->began, 1);

    // Not swallowing, the view scrolls and the layer below still hears the touch.
    view->setSwallowsTouches(false);
    lift(drag({160, 150}, {0, 10}, 1));
    EXPECT_GT(offsetY(), -800);
    EXPECT_EQ(below->began, 2);

    view->setTouchEnabled(false);
    view->setContentOffset({0, -600});  // also ends the glide
    const float now = offsetY();
    lift(drag({160, 150}, {0, 10}, 1));
    EXPECT_EQ(offsetY(), now);
}

TEST_F(ScrollTest, TheBoundsFollowTheContainersSize) {
    EXPECT_EQ(view->minContainerOffset(), Vec2(0, -800));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 0));
    content->setContentSize({320, 500});
    frame();
    EXPECT_EQ(view->minContainerOffset(), Vec2(0, -300));
    EXPECT_EQ(offsetY(), -300);  // brought back within them
    // Shorter than the view: one offset, the top at the view's top.
    content->setContentSize({320, 150});
    frame();
    EXPECT_EQ(view->minContainerOffset(), Vec2(0, 50));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 50));
    EXPECT_EQ(offsetY(), 50);
}

}  // namespace
