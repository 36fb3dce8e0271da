// The pop-up choice grid: layout from its delegate, taps on cells, scrolling that must not
// choose, and the dimmed area that blocks the screen below.
#include "engine/scene/sprite.h"
#include "engine/ui/menu_item.h"
#include "game/support/JWBgLayer.h"
#include "game/support/JWScrollView.h"
#include "game_fixture.h"

using namespace engine;

namespace {

// Cells like the dressing screen's: a framed item whose action closes the grid and records it.
struct Grid : JWScrollViewDelegate {
    int count = 20, perRow = 4;
    Size cell{80, 80};
    // A picture on each cell ("%d" is the cell's number), or none.
    std::string picture;
    std::vector<int> chosen;

    int numberOfCellInScrollView(JWScrollView*) override { return count; }
    int numberOfCellInARow(JWScrollView*) override { return perRow; }
    Size sizeOfCellInScrollView(JWScrollView*) override { return cell; }
    RefPtr<MenuItem> itemInScrollViewAtIndex(JWScrollView*, int index) override {
        auto item = MenuItemImage::create("ui_xzk_1.png", "ui_xzk_2.png", "ui_xzk_2.png");
        if (!item) return nullptr;
        item->setTag(10000 + index + 1);
        if (!picture.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, picture.c_str(), index + 1);
            if (auto p = Sprite::create(name)) {
                p->setPosition(item->contentSize().width / 2, item->contentSize().height / 2);
                item->addChild(p);
            }
        }
        item->setCallback([this](Node* sender) {
            JWScrollView::removePopScrollView();
            chosen.push_back(sender->tag() - 10000);
        });
        return item;
    }
};

// Counts the touches that get past the grid to the screen below.
struct Screen : Layer {
    static RefPtr<Screen> make() {
        RefPtr<Screen> s(new Screen());
        s->init();
        s->setTouchMode(TouchMode::OneByOne);
        s->setTouchEnabled(true);
        return s;
    }
    bool touchBegan(Touch*) override {
        ++touches;
        return true;
    }
    int touches = 0;
};

class ScrollGridTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        scene = Scene::create();
        below = Screen::make();
        scene->addChild(below);
        director().replaceScene(scene);
        frames(1);
    }
    // Shows the grid and lets it pop in.
    JWScrollView* show() {
        pop = JWScrollView::showPopupScrollViewWithDelegate(&grid);
        seconds(0.4f);
        return pop && !pop->children().empty() ? dynamic_cast<JWScrollView*>(pop->children().front().get()) : nullptr;
    }
    MenuItem* cell(JWScrollView* view, int n) const { return view->itemMenu()->childByTag<MenuItem>(10000 + n); }
    static Vec2 centreOf(const Node* n) {
        return n->convertToWorldSpace({n->contentSize().width / 2, n->contentSize().height / 2});
    }
    bool isOpen() const { return pop && pop->parent(); }

    Grid grid;
    RefPtr<Scene> scene;
    RefPtr<Screen> below;
    RefPtr<JWUI::JWPopLayer> pop;
};

}  // namespace

TEST_F(ScrollGridTest, RowsAndPlacesComeFromTheDelegate) {
    struct Case {
        int count, perRow;
        Size cell;
        int rows;
        bool scrollable;  // in a 320 x 480 window
    };
    const Case cases[] = {
        {20, 4, {80, 80}, 5, false},  // the lenses: six rows of 80 fill 480 exactly
        {20, 2, {160, 80}, 10, true},  // the glasses
        {7, 3, {80, 80}, 3, false},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.count) + "/" + std::to_string(c.perRow);
        grid.count = c.count;
        grid.perRow = c.perRow;
        grid.cell = c.cell;
        JWScrollView* view = show();
        ASSERT_TRUE(view) << name;
        EXPECT_EQ(view->rowCount(), c.rows) << name;
        EXPECT_EQ(view->isScrollable(), c.scrollable) << name;
        const float height = float(c.rows + 1) * c.cell.height;
        EXPECT_FLOAT_EQ(view->container()->contentSize().height, height) << name;
        // The top of the grid at the top of the view, the close button in the extra top row.
        EXPECT_FLOAT_EQ(view->contentOffset().y, 480 - height) << name;
        EXPECT_EQ(view->closeMenu()->position(), (Vec2{160, height - c.cell.height / 2})) << name;
        EXPECT_EQ(view->itemMenu()->childCount(), size_t(c.count)) << name;
        for (int n = 1; n <= c.count; ++n) {
            const int r = (n - 1) / c.perRow, col = (n - 1) % c.perRow;
            MenuItem* item = cell(view, n);
            ASSERT_TRUE(item) << name << " cell " << n;
            EXPECT_EQ(item->anchorPoint(), (Vec2{0.5f, 1}));
            EXPECT_EQ(item->position(), (Vec2{col * c.cell.width + c.cell.width / 2, float(c.rows - r) * c.cell.height}))
                << name << " cell " << n;
            EXPECT_FLOAT_EQ(item->scaleX(), 1) << name << " cell " << n << " has popped in";
        }
        EXPECT_EQ(pop->opacity(), JWScrollView::kDimOpacity) << name;
        JWScrollView::removePopScrollView();
        seconds(0.4f);
        EXPECT_FALSE(isOpen()) << name;
    }
    // The last row of 7/3 holds one cell, at the left.
    grid.count = 7;
    grid.perRow = 3;
    grid.cell = {80, 80};
    JWScrollView* view = show();
    EXPECT_EQ(cell(view, 7)->position(), (Vec2{40, 80}));
}

TEST_F(ScrollGridTest, CellsOfAGridThatDoesNotScrollStillWork) {
    JWScrollView* view = show();
    ASSERT_TRUE(view);
    ASSERT_FALSE(view->isScrollable());
    const Vec2 at = centreOf(cell(view, 6));
    // A drag on a grid that does not scroll leaves it where it is.
    inject::fingerDown(0, at);
    frames(1);
    inject::fingerMove(0, at + Vec2{0, 30});
    frames(1);
    inject::fingerUp(0, at);
    frames(1);
    EXPECT_FLOAT_EQ(view->contentOffset().y, 0);
    EXPECT_EQ(grid.chosen, std::vector<int>{6});
    // The chosen cell closes the grid: the cells shrink and the pop-up goes.
    seconds(0.4f);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(below->touches, 0);
}

TEST_F(ScrollGridTest, AFingerThatScrollsTheGridDoesNotChoose) {
    grid.perRow = 2;
    grid.cell = {160, 80};
    JWScrollView* view = show();
    ASSERT_TRUE(view && view->isScrollable());
    const float start = view->contentOffset().y;

    // 40 points in one move: the cell travels with the finger and is still under it when lifted.
    Vec2 at = centreOf(cell(view, 3));
    inject::fingerDown(0, at);
    frames(1);
    inject::fingerMove(0, at + Vec2{0, 40});
    frames(1);
    EXPECT_FLOAT_EQ(view->contentOffset().y, start + 40);
    EXPECT_FALSE(cell(view, 3)->isEnabled());
    inject::fingerUp(0, at + Vec2{0, 40});
    frames(1);
    EXPECT_TRUE(grid.chosen.empty());
    frames(1);
    EXPECT_TRUE(cell(view, 3)->isEnabled()) << "the cells come back once the finger is up";
    seconds(1);

    // Small steps of at most 5 points between notifications are a tap that wobbled.
    at = centreOf(cell(view, 4));
    inject::fingerDown(0, at);
    frames(1);
    for (float dy : {3.f, 6.f, 9.f}) {
        inject::fingerMove(0, at + Vec2{0, dy});
        frames(1);
    }
    inject::fingerUp(0, at + Vec2{0, 9});
    frames(1);
    EXPECT_EQ(grid.chosen, std::vector<int>{4});
    EXPECT_EQ(below->touches, 0);
}

TEST_F(ScrollGridTest, TheDimmedAreaSwallowsTaps) {
    grid.count = 7;
    grid.perRow = 3;
    JWScrollView* view = show();
    ASSERT_TRUE(view);
    // Below the three rows, beside the last cell, and in the close row beside the button.
    for (Vec2 at : {Vec2{160, 60}, Vec2{200, 200}, Vec2{30, 440}}) {
        tap(at);
        EXPECT_TRUE(isOpen()) << at.x << "," << at.y;
    }
    EXPECT_EQ(below->touches, 0);
    EXPECT_TRUE(grid.chosen.empty());
    // Only a cell or the close button closes it.
    tap(centreOf(view->closeMenu()->children().front().get()));
    seconds(0.4f);
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(grid.chosen.empty());
    tap({160, 60});
    EXPECT_EQ(below->touches, 1) << "once closed, the screen below reacts again";
}

TEST_F(ScrollGridTest, ShotsOfTheOpenGrids) {
    scene->addChild(JWBgLayer::layerWithFile("bg1.png"), -1);
    const auto dir = std::filesystem::path(::testing::TempDir()) / "eyeclinic-shots";
    std::filesystem::create_directories(dir);
    grid.picture = "meitong%d.png";
    ASSERT_TRUE(show());
    EXPECT_TRUE(director().saveScreenshot((dir / "grid_lenses.png").string()));
    JWScrollView::removePopScrollView();
    seconds(0.4f);
    grid.perRow = 2;
    grid.cell = {160, 80};
    grid.picture = "sl_g_%d.png";
    ASSERT_TRUE(show());
    EXPECT_TRUE(director().saveScreenshot((dir / "grid_glasses.png").string()));
}
