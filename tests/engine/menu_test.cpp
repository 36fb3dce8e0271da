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
