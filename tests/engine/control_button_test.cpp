// Control buttons on a running stage, driven by real finger events: the event sequence and
// states of a press, who gets a touch the button refuses, the zoom, priority against a menu,
// and a handler that removes the button or frees its owner.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/ui/control_button.h"
#include "engine/ui/menu.h"
#include "tests/engine/ui_stage_fixture.h"

using namespace engine;

namespace {

using Log = std::vector<std::pair<ControlEvent, ControlState>>;

class ButtonTest : public uitest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        below = uitest::CatchAll::make(10);
        scene->addChild(below);
        holder = Layer::create();
        scene->addChild(holder);
        // 100 x 50 points centred on (160, 240): x 110..210, y 215..265.
        button = ControlButton::create(Scale9Sprite::create());
        button->setPreferredSize({100, 50});
        button->setPosition(160, 240);
        button->addHandler(ControlEvents::all(), [this](Node* sender, ControlEvent e) {
            EXPECT_EQ(sender, button.get());
            log.emplace_back(e, button->state());
        });
        holder->addChild(button);
        frame();
    }

    static constexpr Vec2 kInside{160, 240}, kInside2{200, 250}, kOutside{160, 100};
    RefPtr<uitest::CatchAll> below;
    RefPtr<Layer> holder;
    RefPtr<ControlButton> button;
    Log log;
};

constexpr auto kDown = ControlEvent::TouchDown, kUpIn = ControlEvent::TouchUpInside,
               kUpOut = ControlEvent::TouchUpOutside, kExit = ControlEvent::DragExit, kEnter = ControlEvent::DragEnter,
               kDragIn = ControlEvent::DragInside, kDragOut = ControlEvent::DragOutside;
constexpr auto kNormal = ControlState::Normal, kLit = ControlState::Highlighted;

TEST_F(ButtonTest, APressSendsItsEventsInOrderWithTheStateAtEach) {
    struct Case {
        const char* name;
        std::vector<Vec2> path;
        Log expected;
    };
    const std::vector<Case> cases = {
        {"tap", {kInside, kInside}, {{kDown, kLit}, {kUpIn, kNormal}}},
        {"lifted outside", {kInside, kOutside}, {{kDown, kLit}, {kUpOut, kNormal}}},
        {"dragged out and back",
         {kInside, kInside2, kOutside, kOutside + Vec2{5, 0}, kInside, kInside},
         {{kDown, kLit}, {kDragIn, kLit}, {kExit, kNormal}, {kDragOut, kNormal}, {kEnter, kLit},
          {kUpIn, kNormal}}},
        {"begun outside", {kOutside, kInside, kInside}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        inject::fingerDown(0, c.path.front());
        frame();
        for (size_t i = 1; i + 1 < c.path.size(); ++i) {
            inject::fingerMove(0, c.path[i]);
            frame();
        }
        EXPECT_EQ(button->isPushed(), !c.expected.empty());
        inject::fingerUp(0, c.path.back());
        frame();
        EXPECT_EQ(log, c.expected);
        EXPECT_FALSE(button->isPushed());
        EXPECT_EQ(button->state(), kNormal);
    }
    // The button swallowed every touch it took; the one begun outside reached the layer below.
    EXPECT_EQ(below->began, 1);
}

// Cells of a grid closer than a fingertip (38 x 30 pictures 41.7 apart, rows 36 apart, with gaps
// between them): every point of a cell up to its neighbours presses that cell; nothing falls
// through to what lies below.
TEST_F(ButtonTest, GridCellsCloserThanAFingertipShareTheirGapsWithoutAHole) {
    button->removeFromParent();
    constexpr float kPitchX = 250.f / 6, kPitchY = 36;
    std::vector<RefPtr<ControlButton>> cells;
    std::vector<int> pressed;
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
            auto cell = ControlButton::create(Scale9Sprite::create());
            cell->setPreferredSize({38, 30});
            cell->setPosition(100 + kPitchX * float(col), 200 + kPitchY * float(row));
            const int index = row * 3 + col;
            cell->addHandler(ControlEvent::TouchUpInside, [&pressed, index](Node*, ControlEvent) { pressed.push_back(index); });
            holder->addChild(cell);
            cells.push_back(cell);
        }
    }
    frame();
    // Across the middle cell (index 1) and into its neighbours, both ways, a point every 2.
    for (float dx = -kPitchX / 2 - 1; dx <= kPitchX / 2 + 1; dx += 2) {
        for (float dy = -kPitchY / 2 - 1; dy <= kPitchY / 2 + 1; dy += 2) {
            const Vec2 p = cells[1]->position() + Vec2{dx, dy};
            const int expected = (dx < -kPitchX / 2 ? 0 : dx > kPitchX / 2 ? 2 : 1) + (dy > kPitchY / 2 ? 3 : 0);
            SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
            pressed.clear();
            const int belowBefore = below->began;
            tap(p);
            // Below the grid's lower edge too, within the lower cells' fingertip squares.
            EXPECT_EQ(pressed, (std::vector<int>{expected}));
            EXPECT_EQ(below->began, belowBefore);
        }
    }
}

TEST_F(ButtonTest, ADisabledOrHiddenButtonLetsTheTouchThrough) {
    struct Case {
        const char* name;
        void (*prepare)(ControlButton*, Layer*);
        ControlState state;
    };
    const Case cases[] = {
        {"disabled", [](ControlButton* b, Layer*) { b->setEnabled(false); }, ControlState::Disabled},
        {"hidden", [](ControlButton* b, Layer*) { b->setVisible(false); }, kNormal},
        {"hidden ancestor", [](ControlButton*, Layer* h) { h->setVisible(false); }, kNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        button->setEnabled(true);
        button->setVisible(true);
        holder->setVisible(true);
        c.prepare(button.get(), holder.get());
        EXPECT_EQ(button->state(), c.state);
        const int before = below->began;
        tap(kInside);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(below->began, before + 1);
    }
}

TEST_F(ButtonTest, PerStateBackgroundsFallBackToNormalAndFollowThePreferredSize) {
    auto normal = Scale9Sprite::create();
    auto lit = Scale9Sprite::create();
    button->setBackgroundForState(normal, kNormal);
    button->setBackgroundForState(lit, kLit);
    EXPECT_EQ(button->currentBackground(), normal.get());
    EXPECT_EQ(normal->contentSize(), Size(100, 50));  // stretched to the preferred size
    EXPECT_EQ(normal->position(), Vec2(50, 25));

    inject::fingerDown(0, kInside);
    frame();
    EXPECT_EQ(button->currentBackground(), lit.get());
    EXPECT_TRUE(lit->isVisible());
    EXPECT_FALSE(normal->isVisible());
    inject::fingerUp(0, kInside);
    frame();
    EXPECT_EQ(button->currentBackground(), normal.get());

    button->setEnabled(false);
    EXPECT_EQ(button->currentBackground(), normal.get());  // no disabled picture: the normal one
    button->setEnabled(true);
    button->setSelected(true);
    EXPECT_EQ(button->state(), ControlState::Selected);

    // Not adjusted, the button takes its background's own size.
    normal->setContentSize({30, 20});
    button->setAdjustBackgroundImage(false);
    EXPECT_EQ(button->contentSize(), Size(30, 20));
}

TEST_F(ButtonTest, ZoomsWhilePressedOnlyWhenAskedAndRestoresItsScale) {
    button->setScale(0.8f);
    inject::fingerDown(0, kInside);
    frame();
    EXPECT_FLOAT_EQ(button->scaleX(), 0.88f);
    inject::fingerMove(0, kOutside);
    frame();
    EXPECT_FLOAT_EQ(button->scaleX(), 0.8f);  // not lit, not zoomed
    inject::fingerMove(0, kInside);
    frame();
    EXPECT_FLOAT_EQ(button->scaleX(), 0.88f);
    button->setZoomOnTouchDown(false);  // switched off mid-press
    EXPECT_FLOAT_EQ(button->scaleX(), 0.8f);
    inject::fingerUp(0, kInside);
    frame();
    EXPECT_FLOAT_EQ(button->scaleX(), 0.8f);

    inject::fingerDown(0, kInside);
    frame();
    EXPECT_FLOAT_EQ(button->scaleX(), 0.8f);
    inject::fingerUp(0, kInside);
    frame();
    EXPECT_EQ(log.back().first, kUpIn);
}

TEST_F(ButtonTest, AMenuAtMinus128GoesFirstUntilTheButtonsPriorityIsLower) {
    int activated = 0;
    auto item = MenuItem::create([&](Node*) { ++activated; });
    item->setContentSize({40, 40});
    auto menu = Menu::create({item});
    menu->setPosition(160, 240);
    scene->addChild(menu);
    frame();

    tap(kInside);
    EXPECT_EQ(activated, 1);
    EXPECT_TRUE(log.empty());

    button->setTouchPriority(-129);  // while on the stage
    tap(kInside);
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(log, (Log{{kDown, kLit}, {kUpIn, kNormal}}));
}

struct Listener : RefCounted {
    void pressed(Node*, ControlEvent) { ++count; }
    int count = 0;
};

TEST_F(ButtonTest, HandlersMayRemoveTheButtonOrFreeItsOwner) {
    // A member handler holds its reference-counted target weakly.
    RefPtr<Listener> listener = makeRef<Listener>();
    button->addHandler(listener.get(), &Listener::pressed, kUpIn);
    tap(kInside);
    EXPECT_EQ(listener->count, 1);
    listener.reset();
    tap(kInside);  // skipped, not called on a dead target (the sanitizer build would see it)

    // The only references left are the tree's: the handler takes the owner off the stage.
    WeakPtr<ControlButton> weak(button);
    button->removeHandlers(ControlEvents::all());
    bool laterHandlerRan = false;
    Node* owner = holder.get();
    button->addHandler(kDown, [owner](Node*, ControlEvent) { owner->removeFromParent(); });
    button->addHandler(kDown, [&](Node* sender, ControlEvent) {
        sender->setTag(7);  // the button lives until its handlers are done
        laterHandlerRan = true;
    });
    holder.reset();
    button.reset();
    log.clear();
    inject::fingerDown(0, kInside);
    frame();
    EXPECT_TRUE(laterHandlerRan);
    EXPECT_FALSE(weak.get());
    inject::fingerUp(0, kInside);
    frame();
    EXPECT_EQ(below->began, 0);
}

}  // namespace
