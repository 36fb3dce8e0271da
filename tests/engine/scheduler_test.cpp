// Timer rules: keyed by method, whole intervals with carried remainders, pausing off the stage.
#include <gtest/gtest.h>

#include "engine/scene/node.h"

using namespace engine;

namespace {

class Ticker : public Node {
public:
    static RefPtr<Ticker> make() { return RefPtr<Ticker>(new Ticker()); }
    void tick(float) { ++ticks; }
    void other(float) { ++others; }
    void removeSelf(float) {
        ++ticks;
        removeFromParent();
    }
    int ticks = 0, others = 0;
};

struct SchedulerTest : ::testing::Test {
    void SetUp() override {
        stage = Node::create();
        stage->onEnter();
    }
    void TearDown() override {
        stage->onExit();
        scheduler().clear();
    }
    void run(float seconds, float dt = 1.f / 60) {
        for (int i = 0, n = int(seconds / dt + 0.5f); i < n; ++i) scheduler().update(dt);
    }
    RefPtr<Ticker> onStage() {
        auto t = Ticker::make();
        stage->addChild(t);
        return t;
    }
    RefPtr<Node> stage;
};

}  // namespace

TEST_F(SchedulerTest, FiresOncePerWholeIntervalCarryingTheRemainder) {
    struct Case {
        float interval, dt, seconds;
        int expected;
    };
    const Case cases[] = {
        {0.05f, 1.f / 60, 5, 100},
        {0.05f, 0.1f, 1, 20},   // a long frame fires twice
        {0.5f, 0.3f, 3, 6},     // remainders add up
        {0, 1.f / 60, 1, 61},   // every frame, the arming frame too
    };
    for (const Case& c : cases) {
        auto t = onStage();
        t->schedule(&Ticker::tick, c.interval);
        scheduler().update(c.dt);  // the frame it was armed in counts no time
        run(c.seconds, c.dt);
        EXPECT_EQ(t->ticks, c.expected) << "interval " << c.interval << " dt " << c.dt;
        t->removeFromParent();
    }
}

TEST_F(SchedulerTest, ArmingAnArmedTimerOnlyChangesItsInterval) {
    auto t = onStage();
    t->schedule(&Ticker::tick, 1.0f);
    scheduler().update(0);
    run(0.75f, 0.25f);
    t->schedule(&Ticker::tick, 0.9f);  // keeps the 0.75 s already counted
    EXPECT_EQ(scheduler().timerCount(t.get()), 1u);
    run(0.25f, 0.25f);
    EXPECT_EQ(t->ticks, 1);
    run(0.75f, 0.25f);  // 0.1 s carried over, so the next fire comes 0.8 s later
    EXPECT_EQ(t->ticks, 1);
    run(0.25f, 0.25f);
    EXPECT_EQ(t->ticks, 2);
    t->schedule(&Ticker::other, 0.5f);  // another method is another timer
    EXPECT_EQ(scheduler().timerCount(t.get()), 2u);
}

TEST_F(SchedulerTest, TimersWaitOffTheStageAndStopWithCleanup) {
    auto t = onStage();
    t->schedule(&Ticker::tick, 0.1f);
    scheduler().update(0);
    t->removeFromParent(false);
    run(1, 0.1f);
    EXPECT_EQ(t->ticks, 0);
    stage->addChild(t);
    run(0.3f, 0.1f);
    EXPECT_EQ(t->ticks, 3);
    t->removeFromParent(true);
    stage->addChild(t);
    run(1, 0.1f);
    EXPECT_EQ(t->ticks, 3);
}

TEST_F(SchedulerTest, RepeatCountAndDelay) {
    auto t = onStage();
    t->schedule(&Ticker::tick, 0.1f, 3, 0.5f);
    scheduler().update(0);
    run(0.4f, 0.1f);
    EXPECT_EQ(t->ticks, 0);
    run(0.1f, 0.1f);
    EXPECT_EQ(t->ticks, 1);  // after the delay
    run(1, 0.1f);
    EXPECT_EQ(t->ticks, 3);
    EXPECT_FALSE(t->isScheduled(&Ticker::tick));
}

TEST_F(SchedulerTest, ATimerThatFreesItsNodeEndsCleanly) {
    const int before = Node::liveCount();
    {
        auto t = onStage();
        t->schedule(&Ticker::removeSelf, 0.1f);
        scheduler().update(0);
    }
    // Only the stage holds the ticker; its own timer removes it with clean-up and frees it.
    run(0.2f, 0.1f);
    EXPECT_EQ(Node::liveCount(), before);
    EXPECT_EQ(stage->childCount(), 0u);
}

TEST_F(SchedulerTest, TimerArmedInsideATimerFirstRunsNextFrame) {
    auto t = onStage();
    auto late = onStage();
    struct Arm : Node {
        Ticker* other = nullptr;
        void arm(float) { other->schedule(&Ticker::tick, 0); }
    };
    RefPtr<Arm> arm(new Arm());
    arm->other = late.get();
    stage->addChild(arm);
    arm->scheduleOnce(&Arm::arm, 0);
    scheduler().update(0.1f);
    EXPECT_EQ(late->ticks, 0);
    scheduler().update(0.1f);
    EXPECT_EQ(late->ticks, 1);
}
