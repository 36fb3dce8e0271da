// Menus through real touch events: activation on release over the pressed item, enabled and
// visible rules, swallowing, and the order against other handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/director.h"
#include "engine/app/event_injector.h"
#include "engine/ui/menu.h"

using namespace engine;

namespace {

// Drives menus with injected finger events, which the Director delivers to a running scene as it
// steps. Items made by item() append their name to the shared log when activated, so a test taps
// and then reads which callbacks ran, in order. Tests add their nodes, step once with no time
// passing, and only then tap. The Director is one per process, so each test starts it and shuts it
// down.
struct MenuTest : ::testing::Test {
    void SetUp() override {
        DirectorConfig config;
        config.density = 2;
        ASSERT_TRUE(director.start(config));
        scene = Scene::create();
        director.runWithScene(scene);
        director.step(0);
    }
    void TearDown() override { director.shutdown(); }

    // A 40 x 40 item centred at `at`, logging its activations.
    RefPtr<MenuItem> item(const std::string& name, Vec2 at) {
        auto i = MenuItem::create([this, name](Node*) { log.push_back(name); });
        i->setContentSize({40, 40});
        i->setPosition(at);
        return i;
    }
    void tap(Vec2 down, Vec2 up) {
        // Press and release fall in separate steps, with the move queued ahead of the release, so
        // the menu sees the finger arrive at its last point before it lifts.
        inject::fingerDown(0, down);
        director.step(1.f / 60);
        inject::fingerMove(0, up);
        inject::fingerUp(0, up);
        director.step(1.f / 60);
    }
    void tap(Vec2 at) { tap(at, at); }

    Director& director = Director::instance();
    RefPtr<Scene> scene;
    std::vector<std::string> log;
};

// Takes every touch that reaches it.
struct Below : Layer {
    bool touchBegan(Touch*) override {
        // Counts touches offered to the layer; a touch the menu swallows never gets this far.
        ++began;
        return true;
    }
    int began = 0;
};

}  // namespace

TEST_F(MenuTest, ActivatesOnlyWhenReleasedOverThePressedItem) {
    auto a = item("a", {100, 100});
    auto b = item("b", {200, 100});
    scene->addChild(Menu::create({a, b}));
    director.step(0);
    struct Case {
        Vec2 down, up;
        std::vector<std::string> expected;
    };
    // Items are 40 points wide about their centres: a covers x from 80 to 120, b from 180 to 220.
    // So 150 lies in the gap, and (219, 119) is one point inside b's corner.
    const Case cases[] = {
        {{100, 100}, {110, 110}, {"a"}},  // moved but still on a
        {{100, 100}, {200, 100}, {}},     // slid from a onto b
        {{100, 100}, {100, 300}, {}},     // slid off
        {{150, 100}, {150, 100}, {}},     // between the items
        {{219, 119}, {219, 119}, {"b"}},  // near b's corner
    };
    for (const Case& c : cases) {
        log.clear();
        tap(c.down, c.up);
        EXPECT_EQ(log, c.expected) << c.down.x << "," << c.down.y << " -> " << c.up.x << "," << c.up.y;
    }
}

TEST_F(MenuTest, DisabledOrHiddenItemsAndHiddenAncestorsAreNotHit) {
    auto holder = Node::create();
    auto a = item("a", {100, 100});
    auto b = item("b", {200, 100});
    auto menu = Menu::create({a, b});
    holder->addChild(menu);
    scene->addChild(holder);
    director.step(0);

    // The two items are ruled out for different reasons, one disabled and one hidden, and each is
    // tapped.
    a->setEnabled(false);
    b->setVisible(false);
    tap({100, 100});
    tap({200, 100});
    EXPECT_TRUE(log.empty());

    a->setEnabled(true);
    // Now a itself is enabled and visible; only the node above its menu is hidden.
    holder->setVisible(false);
    tap({100, 100});
    EXPECT_TRUE(log.empty());

    // Opacity 0 hides the picture but the item still works.
    holder->setVisible(true);
    a->setOpacity(0);
    tap({100, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST_F(MenuTest, SwallowsItsTouchesAndComesBeforeLayersAtHigherPriority) {
    RefPtr<Below> below(new Below());
    // Made with new and not through a create function, so init has to be called by hand.
    below->init();
    below->setTouchMode(Layer::TouchMode::OneByOne);
    below->setTouchEnabled(true);
    scene->addChild(below);
    scene->addChild(Menu::create({item("a", {100, 100})}));
    director.step(0);
    tap({100, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(below->began, 0);
    tap({300, 400});  // not on an item: the menu declines and the layer gets it
    EXPECT_EQ(below->began, 1);
}

// A small item takes touches within a fingertip's square on the stage, however its layer is
// scaled; where two such areas overlap the item whose picture is under the finger wins, else
// the nearer centre, so the gap between close items is split between them.
TEST_F(MenuTest, SmallItemsTakeAFingertipsSquareAndCloseOnesSplitTheGap) {
    auto layer = Layer::create();
    layer->setAnchorPoint({0, 0});
    layer->setScale(0.5f);
    scene->addChild(layer);
    // On the stage: a 10 x 10 item at (50, 100); 20 x 20 ones at (150, 100) and (176, 100); a
    // 60 x 20 one at (250, 100) beside a 10 x 10 one at (290, 100).
    const auto at = [](std::string name, Vec2 stage, Size size) {
        auto i = MenuItem::create();
        i->setContentSize({size.width * 2, size.height * 2});
        i->setPosition(stage * 2);
        return std::pair{name, i};
    };
    const std::pair<std::string, RefPtr<MenuItem>> items[] = {
        at("lone", {50, 100}, {10, 10}),   at("left", {150, 100}, {20, 20}), at("right", {176, 100}, {20, 20}),
        at("wide", {250, 100}, {60, 20}), at("small", {290, 100}, {10, 10}),
    };
    auto menu = Menu::create();
    for (const auto& [name, i] : items) {
        i->setCallback([this, name = name](Node*) { log.push_back(name); });
        menu->addChild(i);
    }
    layer->addChild(menu);
    director.step(0);
    struct Case {
        Vec2 tap;
        const char* expected;  // "" for none
    };
    const Case cases[] = {
        {{50, 100}, "lone"},  {{71, 121}, "lone"},   {{29, 79}, "lone"},  {{73, 100}, ""},   {{50, 123}, ""},
        {{162, 100}, "left"}, {{164, 100}, "right"}, {{140, 118}, "left"}, {{127, 100}, ""},
        {{278, 100}, "wide"}, {{284, 100}, "small"}, {{311, 100}, "small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tap.x) + "," + std::to_string(c.tap.y));
        log.clear();
        tap(c.tap);
        EXPECT_EQ(log, c.expected[0] ? std::vector<std::string>{c.expected} : std::vector<std::string>{});
    }
}

TEST_F(MenuTest, ACallbackThatRemovesTheMenuIsSafe) {
    // Captured by reference, so the callback can drop the test's own pointer to the menu.
    auto menu = Menu::create({});
    auto a = MenuItem::create([&](Node*) {
        log.push_back("a");
        menu->removeFromParent();
        menu.reset();
    });
    a->setContentSize({40, 40});
    a->setPosition(100, 100);
    menu->addChild(a);
    // From here the menu alone keeps the item for the test. When the callback removes and releases
    // the menu, nothing in the test holds either one, although the item's callback is still
    // running.
    a.reset();
    scene->addChild(menu);
    director.step(0);
    tap({100, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(scene->childCount(), 0u);
    // A second tap on the same spot must find nothing left to call.
    tap({100, 100});
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(MenuTest, ItemsInARowWithPadding) {
    auto menu = Menu::create({item("a", {}), item("b", {}), item("c", {})});
    menu->alignItemsHorizontally(10);
    std::vector<float> xs;
    for (const auto& c : menu->children()) xs.push_back(c->position().x);
    // Widths of 40 with 10 between put the centres 50 apart, and the row is centred on the menu's
    // origin.
    EXPECT_EQ(xs, (std::vector<float>{-50, 0, 50}));
}
