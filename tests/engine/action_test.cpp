// Action timing rules, curves at their key points, and actions whose node goes away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/action/action_manager.h"
#include "engine/action/actions.h"
#include "engine/scene/node.h"

using namespace engine;

namespace {

// A bare node entered by hand stands in for the running scene, so no window or director is needed,
// and time passes only when a test calls frame. The action manager is shared, so each test must
// leave it empty.
struct ActionTest : ::testing::Test {
    void SetUp() override {
        stage = Node::create();
        stage->onEnter();
    }
    void TearDown() override {
        // Clearing drops whatever a test left unfinished, so the next test's frames step only its
        // own actions.
        stage->onExit();
        actionManager().clear();
    }
    RefPtr<Node> onStage() {
        auto n = Node::create();
        stage->addChild(n);
        return n;
    }
    // One frame: the manager steps actions started before it by dt.
    void frame(float dt = 1.f / 60) { actionManager().update(dt); }
    // The frame is stepped before the condition is asked, so the answer is at least 1. An action
    // that never ends gives -1 after 9999 frames instead of hanging the test.
    int framesUntil(const std::function<bool()>& done, float dt = 1.f / 60) {
        for (int i = 1; i < 10000; ++i) {
            frame(dt);
            if (done()) return i;
        }
        return -1;
    }
    RefPtr<Node> stage;
};

}  // namespace

TEST_F(ActionTest, IntervalEndsInFirstFrameAtOrAfterItsDuration) {
    struct Case {
        float duration, dt;
        int frames;
    };
    // With 0.5 s in steps of 0.2 s the sums are 0.2, 0.4 and 0.6, so the third frame ends it. The
    // first and third cases land on the duration itself, where rounding could cost an extra frame.
    // A zero duration still takes one frame after the start.
    const Case cases[] = {{1, 1.f / 60, 60}, {0.5f, 0.2f, 3}, {0.3f, 0.1f, 3}, {0, 1.f / 60, 1}};
    for (const Case& c : cases) {
        auto n = onStage();
        n->runAction(MoveTo::create(c.duration, {100, 0}));
        frame(c.dt);  // the frame it started in counts no time
        const int frames = framesUntil([&] { return n->runningActionCount() == 0; }, c.dt);
        EXPECT_EQ(frames, c.frames) << "duration " << c.duration << " dt " << c.dt;
        // The match is exact even where the last frame overshoots, as 0.6 s does for a 0.5 s move:
        // progress stops at the end point.
        EXPECT_EQ(n->position(), (Vec2{100, 0}));
    }
}

TEST_F(ActionTest, ActionsEndingInOneFrameRunInStartOrder) {
    std::vector<std::string> order;
    auto a = onStage();
    auto b = onStage();
    // b's action starts first, so its call-back runs first even though a is earlier in the tree.
    b->runAction(Sequence::create({MoveTo::create(0.3f, {1, 1}), CallFunc::create([&] { order.push_back("b"); })}));
    a->runAction(Sequence::create({DelayTime::create(0.3f), CallFunc::create([&] { order.push_back("a"); })}));
    // This frame only starts both sequences. The two after it bring them to 0.2 s of 0.3 s, so
    // nothing may have been called yet.
    frame(0.1f);
    for (int i = 0; i < 2; ++i) frame(0.1f);
    EXPECT_TRUE(order.empty());
    frame(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
}

TEST_F(ActionTest, CallbackAtTheEndOfASequenceRunsInTheFrameTheMoveEnds) {
    auto n = onStage();
    Vec2 seen{-1, -1};
    int calls = 0;
    n->runAction(Sequence::create({MoveTo::create(0.5f, {10, 20}), CallFunc::create([&](Node* who) {
                                       seen = who->position();
                                       ++calls;
                                   })}));
    frame(0.25f);
    frame(0.25f);
    EXPECT_EQ(calls, 0);
    // The start frame counted nothing, so this one brings the move to 0.5 s. The sequence must go
    // on to the call-back within the same update, after the move has set its final position.
    frame(0.25f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, (Vec2{10, 20}));
    frame(0.25f);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionTest, JumpCurveAtKeyPoints) {
    auto n = onStage();
    n->setPosition(0, 100);
    // Two hops of height 30 over 1 s: peaks at 0.25 and 0.75, on the line at 0.5.
    n->runAction(JumpTo::create(1, {100, 100}, 30, 2));
    // Uses up the start frame, so that the quarter-second steps below land on the key points.
    frame();
    struct Key {
        float dt;
        Vec2 at;
    };
    // Each dt is the step from the key before, not the time since the start.
    for (const Key& k : {Key{0.25f, {25, 130}}, Key{0.25f, {50, 100}}, Key{0.25f, {75, 130}}, Key{0.25f, {100, 100}}}) {
        frame(k.dt);
        EXPECT_NEAR(n->position().x, k.at.x, 1e-3);
        EXPECT_NEAR(n->position().y, k.at.y, 1e-3);
    }
    // A negative height dips below the line.
    n->setPosition(0, 0);
    // The first jump has run its full second by now, so it no longer overwrites the position set
    // by hand. Half way through a single hop is its lowest point.
    n->runAction(JumpTo::create(1, {0, 0}, -100, 1));
    frame();
    frame(0.5f);
    EXPECT_NEAR(n->position().y, -100, 1e-3);
}

TEST_F(ActionTest, EaseCurvesAtKeyPoints) {
    struct Case {
        RefPtr<EaseAction> ease;
        float t, expected;
    };
    // The eased move is never run. It only gives each ease something to wrap, since the curve is
    // asked for directly.
    auto move = [] { return MoveBy::create(1, {1, 0}); };
    // EaseIn raises t to the rate, 0.5 squared being 0.25, and EaseOut takes the root, so 0.25
    // gives 0.5. EaseInOut bends each half: at 0.25 with rate 2 it gives half of 0.5 squared,
    // 0.125, and at 0.75 with rate 3 it gives 1 minus half of 0.5 cubed, 0.9375.
    const Case cases[] = {
        {EaseIn::create(move(), 2), 0.5f, 0.25f},     {EaseOut::create(move(), 2), 0.25f, 0.5f},
        {EaseInOut::create(move(), 2), 0.5f, 0.5f},   {EaseInOut::create(move(), 2), 0.25f, 0.125f},
        {EaseInOut::create(move(), 3), 0.75f, 0.9375f}, {EaseIn::create(move(), 3), 1, 1},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.ease->ease(c.t), c.expected, 1e-5) << c.t;
}

TEST_F(ActionTest, PropertyActionsReachTheirEndState) {
    auto n = onStage();
    n->setOpacity(0);
    n->runAction(Spawn::create({ScaleTo::create(0.2f, 2, 3), RotateTo::create(0.4f, 350), FadeIn::create(0.1f),
                                TintTo::create(0.3f, {10, 20, 30})}));
    frame();
    // At 0.2 s the scale has just ended and the fade is long over, while the rotation is half way.
    // Members that finish early must hold their end values until the longest one is done.
    frame(0.2f);
    EXPECT_FLOAT_EQ(n->scaleX(), 2);
    EXPECT_FLOAT_EQ(n->scaleY(), 3);
    EXPECT_EQ(n->opacity(), 255);
    frame(0.2f);
    EXPECT_NEAR(n->rotation(), -10, 1e-3);  // the shorter way round
    EXPECT_EQ(n->color(), (Color3B{10, 20, 30}));
    EXPECT_EQ(n->runningActionCount(), 0u);
}

TEST_F(ActionTest, RepeatCountsRoundsAndRepeatForeverCarriesTime) {
    auto n = onStage();
    int rounds = 0;
    n->runAction(Repeat::create(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { ++rounds; })}), 3));
    frame();
    // Ten frames leave time for ten rounds of 0.1 s, so a count of three shows that the repeat
    // stops by itself.
    for (int i = 0; i < 10; ++i) frame(0.1f);
    EXPECT_EQ(rounds, 3);

    auto m = onStage();
    int beats = 0;
    m->runAction(RepeatForever::create(Sequence::create({DelayTime::create(0.25f), CallFunc::create([&] { ++beats; })})));
    frame();
    // Frames of 0.1 s do not divide 0.25 s evenly: the first beat comes at 0.3 s, with 0.05 s
    // over. That rest must count towards the next round; if it were dropped, every round would
    // take three frames and only 10 beats would fit.
    for (int i = 0; i < 30; ++i) frame(0.1f);  // 3 s
    EXPECT_EQ(beats, 12);
}

TEST_F(ActionTest, ActionsWaitOffTheStageAndStopWithCleanup) {
    auto n = onStage();
    n->runAction(MoveTo::create(1, {100, 0}));
    frame();
    frame(0.5f);
    // Without cleanup the node keeps its action, which stands still while the node is off the
    // stage. The move is half done, so x stays at 50 until the node returns and the second half
    // plays.
    n->removeFromParent(false);
    frame(0.5f);
    EXPECT_NEAR(n->position().x, 50, 1e-3);
    stage->addChild(n);
    frame(0.5f);
    EXPECT_NEAR(n->position().x, 100, 1e-3);

    n->runAction(MoveTo::create(1, {0, 0}));
    // With cleanup the action is dropped at once, with no frame needed in between.
    n->removeFromParent(true);
    EXPECT_EQ(n->runningActionCount(), 0u);
}

TEST_F(ActionTest, ANodeRemovedByItsOwnSequenceIsFreedSafely) {
    const int before = Node::liveCount();
    int after = 0;
    {
        // The local reference ends with this block, leaving the node to the stage. Its removal
        // then frees it in the middle of the manager's update, while its own sequence is still
        // being stepped.
        auto n = onStage();
        n->runAction(Sequence::create({DelayTime::create(0.1f), RemoveSelf::create(),
                                       CallFunc::create([&] { ++after; })}));
    }
    frame();
    frame(0.1f);
    EXPECT_EQ(Node::liveCount(), before);
    EXPECT_EQ(after, 0);  // the rest of the sequence stopped with the node
    // One more frame shows that the manager no longer reaches for the freed node.
    frame(0.1f);
}

TEST_F(ActionTest, StopAndTagsAndStartingInsideACallback) {
    auto n = onStage();
    auto move = MoveTo::create(1, {10, 0});
    move->setTag(7);
    n->runAction(move);
    EXPECT_EQ(n->actionByTag(7), move.get());
    n->stopActionByTag(7);
    EXPECT_EQ(n->actionByTag(7), nullptr);

    // An action started by a call-back first advances in the next frame.
    n->setPosition(0, 0);
    n->runAction(CallFunc::create([&] { n->runAction(MoveBy::create(0.5f, {10, 0})); }));
    // The call-back runs in this frame and the move starts in it without advancing. The next 0.25
    // s are half of the move's 0.5 s, hence 5 of 10.
    frame(0.1f);
    EXPECT_FLOAT_EQ(n->position().x, 0);
    frame(0.25f);
    EXPECT_FLOAT_EQ(n->position().x, 5);
}
