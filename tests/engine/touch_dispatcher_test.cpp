// Touch delivery order, claiming, swallowing, and handlers changing during a delivery.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/touch_dispatcher.h"

using namespace engine;
using Phase = TouchDispatcher::Phase;

namespace {

// Stub handlers write each call they get as one line into this shared log, and the tests compare
// the whole log with an expected list, so a missing, extra or misplaced call fails. The fixture
// empties the log before a test, then send() pushes touches through its own dispatcher. Tests that
// need earlier touches as preparation clear the log again before the delivery they check.
std::vector<std::string> gLog;

struct Targeted : TargetedTouchHandler {
    Targeted(std::string n, bool claims) : name(std::move(n)), claims(claims) {}
    bool touchBegan(Touch*) override {
        gLog.push_back(name + " began");
        if (onBegan) onBegan();
        return claims;
    }
    void touchMoved(Touch*) override { gLog.push_back(name + " moved"); }
    void touchEnded(Touch*) override {
        gLog.push_back(name + " ended");
        if (onEnded) onEnded();
    }
    void touchCancelled(Touch*) override { gLog.push_back(name + " cancelled"); }
    bool competesByNearness() const override { return competes; }
    std::optional<TouchNearness> nearness(const Touch*) const override { return near; }
    std::string name;
    bool claims;
    std::function<void()> onBegan, onEnded;
    bool competes = false;
    std::optional<TouchNearness> near;
};

struct Standard : StandardTouchHandler {
    explicit Standard(std::string n) : name(std::move(n)) {}
    // The count shows how many touches of the batch were left for this handler after swallowing.
    void touchesBegan(const std::vector<Touch*>& t) override { gLog.push_back(name + " began " + std::to_string(t.size())); }
    void touchesEnded(const std::vector<Touch*>& t) override { gLog.push_back(name + " ended " + std::to_string(t.size())); }
    std::string name;
};

struct TouchDispatcherTest : ::testing::Test {
    void SetUp() override { gLog.clear(); }
    // Handlers are locals of the test body and already gone here, and their destructors do not
    // reach this dispatcher, so its registrations are dropped by hand.
    void TearDown() override { d.removeAll(); }
    void send(Phase phase, std::vector<Touch*> touches = {}) {
        // An empty list stands for touch a, so an empty delivery cannot be sent through this
        // helper.
        if (touches.empty()) touches = {a.get()};
        d.dispatch(phase, touches);
    }
    TouchDispatcher d;
    RefPtr<Touch> a = Touch::create(0, {}, {10, 10});
    RefPtr<Touch> b = Touch::create(1, {}, {20, 20});
};

}  // namespace

TEST_F(TouchDispatcherTest, LowerPriorityFirstAndLaterRegistrationFirstAmongEquals) {
    Targeted first("first", false), second("second", false), low("low", false);
    Standard std1("std");
    d.addStandard(&std1, -1000);  // standard handlers come after targeted ones whatever their priority
    d.addTargeted(&first, 0, false);
    d.addTargeted(&second, 0, false);
    d.addTargeted(&low, -128, false);
    send(Phase::Began);
    EXPECT_EQ(gLog, (std::vector<std::string>{"low began", "second began", "first began", "std began 1"}));
}

// Competing handlers of equal priority are asked nearest first (the picture under the finger
// before a nearer centre), those that would not claim the touch after them; a handler that does
// not compete keeps them apart, and other priorities keep their order.
TEST_F(TouchDispatcherTest, NearerCompetitorsAreAskedFirstAmongEquals) {
    struct Case {
        const char* name;
        std::optional<TouchNearness> older, newer;
        bool barrierBetween;  // a modal layer registered between the two
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases = {
        {"neither would claim: later registration first", {}, {}, false, {"low", "newer", "older", "plain", "high"}},
        {"the older is nearer", TouchNearness{0, 5}, TouchNearness{0, 30}, false,
         {"low", "older", "newer", "plain", "high"}},
        {"the newer is nearer", TouchNearness{0, 30}, TouchNearness{0, 5}, false,
         {"low", "newer", "older", "plain", "high"}},
        {"on the older's picture, nearer the newer's centre", TouchNearness{0, 20}, TouchNearness{2, 3}, false,
         {"low", "older", "newer", "plain", "high"}},
        {"equally near: later registration first", TouchNearness{1, 5}, TouchNearness{1, 5}, false,
         {"low", "newer", "older", "plain", "high"}},
        {"only the older would claim", TouchNearness{0, 5}, {}, false, {"low", "older", "newer", "plain", "high"}},
        {"a modal layer between them", TouchNearness{0, 5}, TouchNearness{0, 30}, true,
         {"low", "newer", "modal", "older", "plain", "high"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gLog.clear();
        Targeted older("older", false), modal("modal", false), newer("newer", false), plain("plain", false);
        Targeted low("low", false), high("high", false);
        // The low and high ones would be nearest of all, yet priority comes first.
        low.competes = high.competes = older.competes = newer.competes = true;
        low.near = high.near = TouchNearness{0, 0};
        older.near = c.older;
        newer.near = c.newer;
        d.addTargeted(&plain, 1, true);
        d.addTargeted(&older, 1, true);
        if (c.barrierBetween) d.addTargeted(&modal, 1, true);
        d.addTargeted(&newer, 1, true);
        d.addTargeted(&low, 0, true);
        d.addTargeted(&high, 2, true);
        send(Phase::Began);
        std::vector<std::string> asked;
        for (const std::string& name : c.asked) asked.push_back(name + " began");
        EXPECT_EQ(gLog, asked);
        d.removeAll();
    }
}

TEST_F(TouchDispatcherTest, EachNewTouchGoesToItsNearestAndTheNearestGetsItsEnd) {
    // Two tools whose areas overlap; each touch of one delivery goes to its own nearest.
    struct Tool : Targeted {
        Tool(std::string n, float x) : Targeted(std::move(n), true), x(x) { competes = true; }
        std::optional<TouchNearness> nearness(const Touch* t) const override {
            return TouchNearness{0, std::abs(t->location().x - x)};
        }
        float x;
    };
    Tool left("left", 0), right("right", 30);
    d.addTargeted(&left, 1, true);
    d.addTargeted(&right, 1, true);
    send(Phase::Began, {a.get(), b.get()});
    EXPECT_EQ(gLog, (std::vector<std::string>{"left began", "right began"}));
    gLog.clear();
    send(Phase::Ended, {b.get()});
    EXPECT_EQ(gLog, (std::vector<std::string>{"right ended"}));
}

TEST_F(TouchDispatcherTest, ClaimedTouchesFollowTheirClaimerAndSwallowingHidesThem) {
    Targeted swallower("swallower", true), claimer("claimer", true), below("below", true);
    Standard layer("layer");
    d.addTargeted(&below, 10, false);
    d.addTargeted(&claimer, 5, false);   // claims, passes the touch on
    d.addTargeted(&swallower, 1, true);  // claims only b (see below)
    d.addStandard(&layer, 0);
    swallower.claims = false;
    send(Phase::Began, {a.get()});
    swallower.claims = true;
    // Claims are settled at Began: claimer and below still get the end of a, although they would
    // now refuse a new touch.
    claimer.claims = false;
    below.claims = false;
    send(Phase::Began, {b.get()});
    gLog.clear();
    // Handlers are walked in priority order, not touch by touch: swallower gets the end of b
    // before claimer gets the end of a, though a comes first in the list.
    send(Phase::Ended, {a.get(), b.get()});
    // a: claimed by claimer and below, not swallowed, so the layer sees it; b: swallowed.
    EXPECT_EQ(gLog, (std::vector<std::string>{"swallower ended", "claimer ended", "below ended", "layer ended 1"}));
}

TEST_F(TouchDispatcherTest, HandlersChangedDuringADeliveryTakeEffectAfterIt) {
    Targeted adder("adder", false), removed("removed", false), added("added", true);
    d.addTargeted(&removed, 5, false);
    d.addTargeted(&adder, 0, false);
    adder.onBegan = [&] {
        d.addTargeted(&added, -1, false);
        d.remove(&removed);
    };
    send(Phase::Began);
    EXPECT_EQ(gLog, (std::vector<std::string>{"adder began", "removed began"}));
    // Without this the second touch would run the hook again and repeat the registration.
    adder.onBegan = nullptr;
    gLog.clear();
    send(Phase::Began, {b.get()});
    EXPECT_EQ(gLog, (std::vector<std::string>{"added began", "adder began"}));
    EXPECT_FALSE(d.isRegistered(&removed));
}

// Turning input off in a tap's handler cancels the other fingers there and then: a delivery inside
// a delivery. The outer one once lost its list of touches to it and read freed memory.
TEST_F(TouchDispatcherTest, ADeliveryStartedByAHandlerLeavesTheOneUnderWayWhole) {
    Targeted first("first", true), second("second", true);
    Standard all("all");
    d.addTargeted(&first, 0, false);
    d.addTargeted(&second, 5, false);
    d.addStandard(&all, 10);
    send(Phase::Began, {a.get()});
    send(Phase::Began, {b.get()});
    first.onEnded = [&] { d.dispatch(Phase::Cancelled, {b.get()}); };
    gLog.clear();
    send(Phase::Ended, {a.get()});
    EXPECT_EQ(gLog, (std::vector<std::string>{"first ended", "first cancelled", "second cancelled",
                                              "second ended", "all ended 1"}));
}

TEST_F(TouchDispatcherTest, AHandlerDestroyedDuringADeliveryIsNotCalled) {
    auto* doomed = new Targeted("doomed", false);
    Targeted killer("killer", false);
    // Frees the handler while its turn is still to come (priority 5 after 0). The hook must fire
    // only once, or it would delete twice.
    killer.onBegan = [&] { delete doomed; };
    // The global dispatcher is the one handlers' destructors talk to.
    TouchDispatcher& g = touchDispatcher();
    g.addTargeted(doomed, 5, false);
    g.addTargeted(&killer, 0, false);
    g.dispatch(Phase::Began, {a.get()});
    EXPECT_EQ(gLog, (std::vector<std::string>{"killer began"}));
    // TearDown clears only the fixture's dispatcher, and this one outlives the test.
    g.removeAll();
}

TEST_F(TouchDispatcherTest, EndedTouchIsNoLongerClaimedAndDisabledDispatcherDropsTouches) {
    Targeted t("t", true);
    d.addTargeted(&t, 0, true);
    send(Phase::Began);
    send(Phase::Ended);
    gLog.clear();
    // The handler is still registered, but the end released its claim, so a move of the same touch
    // finds no taker.
    send(Phase::Moved);
    EXPECT_TRUE(gLog.empty());
    d.setEnabled(false);
    send(Phase::Began);
    EXPECT_TRUE(gLog.empty());
}
