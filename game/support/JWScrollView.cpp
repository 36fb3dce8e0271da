// The pop-up grid: layout from the delegate, the pop-in and pop-out, and keeping a scrolling
// finger from choosing a cell.
#include "game/support/JWScrollView.h"

#include <cmath>

#include "engine/action/actions.h"
#include "engine/app/director.h"
#include "engine/app/main_thread.h"
#include "engine/core/log.h"
#include "game/support/JWUtilities.h"

using namespace engine;

// Shows a delegate's cells in a modal pop-up and takes them away again with an animation.
// reloadData asks the delegate for counts, size and cells and builds a fresh container with one
// menu for the cells and one for the close button. The view hears touches before those menus
// without swallowing them, so a drag disables the cells in scrollViewDidScroll and touchEnded
// queues their return. The close button and removePopScrollView both end in close, which shrinks
// the cells and then removes the whole pop-up.
RefPtr<JWScrollView> JWScrollView::createWithSize(Size viewSize, RefPtr<Node> container) {
    RefPtr<JWScrollView> view(new JWScrollView());
    if (!view->initWithViewSize(viewSize, std::move(container))) return nullptr;
    view->initScrollView();
    return view;
}

void JWScrollView::initScrollView() {
    gridDelegate_ = nullptr;
    // The base class reports scrolling to the view itself. The qualified call is needed because
    // this class's own setDelegate takes the grid's delegate instead.
    ScrollView::setDelegate(this);
    cellCount_ = 0;
    lastOffsetY_ = 0;
    cellSize_ = {};
    scrollable_ = true;
}

void JWScrollView::reloadData() {
    ScrollView::setDelegate(this);
    cellCount_ = 0;
    cellSize_ = {};
    rows_ = 0;
    // These raw pointers lead into the container about to be replaced. They stay null if no new
    // menu is made, which is why users of itemMenu_ test it.
    itemMenu_ = closeMenu_ = nullptr;
    if (!gridDelegate_) return;

    cellSize_ = gridDelegate_->sizeOfCellInScrollView(this);
    cellCount_ = std::max(0, gridDelegate_->numberOfCellInScrollView(this));
    const int perRow = std::max(1, gridDelegate_->numberOfCellInARow(this));
    // Rounds up: 7 cells at 3 per row give 2 full rows and a third.
    rows_ = cellCount_ / perRow + (cellCount_ % perRow ? 1 : 0);
    // Those 7 cells leave 1 in the last row; with 6 the remainder is 0 and the last row is a full
    // 3.
    const int lastRowCount = cellCount_ % perRow ? cellCount_ % perRow : perRow;
    const float cw = cellSize_.width, ch = cellSize_.height;
    // One row more than the cells need: the close button's.
    const float height = float(rows_ + 1) * ch;

    // The new container replaces the old one (removed with clean-up) and with it every cell.
    auto container = Layer::create();
    container->setAnchorPoint({0, 0});
    container->setPosition(0, 0);
    container->setContentSize({JWUtilities::windowSize().width, height});
    setContainer(container);
    scrollable_ = height > viewSize().height;
    setDirection(ScrollDirection::Vertical);

    auto close = MenuItemImage::create("ui_close1.png", "ui_close2.png");
    if (close) {
        close->setTarget(this, &JWScrollView::removeScrollView);
        auto menu = JWMenu::createWithArray({close});
        // The middle of the extra top row: 3 rows of height 100 make a height of 400, so the
        // button sits at 350.
        menu->setPosition(160, height - ch * 0.5f);
        closeMenu_ = menu.get();
        container->addChild(menu);
    }

    std::vector<RefPtr<MenuItem>> cells;
    cells.reserve(size_t(cellCount_));
    for (int r = 0; r < rows_; ++r) {
        const int inRow = r == rows_ - 1 ? lastRowCount : perRow;
        for (int c = 0; c < inRow; ++c) {
            RefPtr<MenuItem> cell = gridDelegate_->itemInScrollViewAtIndex(this, r * perRow + c);
            // A null cell leaves a gap; the others keep the places their index gives them.
            if (!cell) continue;
            cell->setAnchorPoint({0.5f, 1});
            // The anchor is the top middle and y counts upwards, so with 3 rows of 100 the first
            // row hangs from 300 and the last from 100.
            cell->setPosition(float(c) * cw + cw * 0.5f, float(rows_ - r) * ch);
            // Cells start small; showPopupScrollViewWithDelegate grows them to full size.
            cell->setScale(0.1f);
            cells.push_back(std::move(cell));
        }
    }
    auto items = JWMenu::createWithArray(cells);
    items->setAnchorPoint({0, 0});
    items->setPosition(0, 0);
    itemMenu_ = items.get();
    container->addChild(items);

    // The top of the grid at the top of the view.
    setContentOffset({0, viewSize().height - height}, false);
    lastOffsetY_ = contentOffset().y;
    updateInset();
}

RefPtr<JWUI::JWPopLayer> JWScrollView::showPopupScrollViewWithDelegate(JWScrollViewDelegate* delegate) {
    Scene* scene = Director::instance().runningScene();
    if (!scene) {
        logWarning("scroll view: no running scene to show the grid over");
        return nullptr;
    }
    auto pop = JWUI::JWPopLayer::create();
    if (!pop) return nullptr;
    // Taps beside the cells must not close the grid.
    pop->setIsSelfDismiss(false);
    JWUtilities::scaleLayerToLeftbottom(pop.get(), {320, 480});
    scene->addChild(pop, kPopZOrder);
    pop->setColor(Color3B::black());
    pop->setOpacity(0);

    const Size window = JWUtilities::windowSize();
    // The pop-up is laid out 320 units wide, so the height follows the window's proportions: a 640
    // x 1136 window gives 568, which the layer's scale of 2 brings back to 1136.
    auto view = createWithSize({320, 320 * window.height / window.width}, nullptr);
    if (!view) return pop;
    view->setDelegate(delegate);
    view->setAnchorPoint({0, 0});
    view->setPosition(0, 0);
    // Needs the delegate set above, and must run before the cells are animated below, since it
    // creates them.
    view->reloadData();
    pop->addChild(view);

    pop->runAction(FadeTo::create(kPopDuration, kDimOpacity));
    if (JWMenu* items = view->itemMenu()) {
        for (const auto& cell : items->children()) cell->runAction(ScaleTo::create(kPopDuration, 1));
    }
    return pop;
}

void JWScrollView::removePopScrollView() {
    Scene* scene = Director::instance().runningScene();
    if (!scene || scene->children().empty()) return;
    Node* pop = scene->children().back().get();
    // Counts on the pop-up being the scene's last child and the view the pop-up's first, as
    // showPopupScrollViewWithDelegate adds them.
    JWScrollView* view = pop->children().empty() ? nullptr : dynamic_cast<JWScrollView*>(pop->children().front().get());
    if (!view) {
        logWarning("scroll view: no grid on top of the running scene to close");
        return;
    }
    view->close();
}

void JWScrollView::removeScrollView(Node*) { close(); }

void JWScrollView::close() {
    // A second tap during the animation must not start another removal.
    if (closing_) return;
    closing_ = true;
    if (itemMenu_) {
        for (const auto& child : itemMenu_->children()) {
            // A shrinking cell can no longer be chosen.
            if (auto* cell = dynamic_cast<MenuItem*>(child.get())) cell->setEnabled(false);
            child->runAction(ScaleTo::create(kPopDuration, 0.1f));
        }
    }
    // The fade lasts as long as the shrinking, so the pop-up goes only once the cells are small.
    runAction(Sequence::create({FadeTo::create(kPopDuration, 0), CallFunc::create([this] { removeCallFunc(); })}));
}

void JWScrollView::removeCallFunc() {
    Node* pop = parent();
    if (!pop) return;
    // The cast reaches the pop-up's own removeFromParent, which also takes its background sprite
    // away.
    if (auto* layer = dynamic_cast<JWUI::JWPopLayer*>(pop)) {
        layer->removeFromParent();
    } else {
        pop->removeFromParent(true);
    }
}

void JWScrollView::setCellsEnabled(bool on) {
    if (!itemMenu_) return;
    itemMenu_->setEnabled(on);
    for (const auto& child : itemMenu_->children()) {
        if (auto* cell = dynamic_cast<MenuItem*>(child.get())) cell->setEnabled(on);
    }
}

void JWScrollView::registerWithTouchDispatcher() { touchDispatcher().addTargeted(this, kTouchPriority, false, this); }

// A grid that fits the view leaves the touch unclaimed, and the cells stay enabled throughout.
bool JWScrollView::touchBegan(Touch* touch) { return scrollable_ && ScrollView::touchBegan(touch); }

void JWScrollView::touchMoved(Touch* touch) {
    if (scrollable_) ScrollView::touchMoved(touch);
}

void JWScrollView::touchEnded(Touch* touch) {
    if (!scrollable_) return;
    ScrollView::touchEnded(touch);
    // The menus hear of this touch's end after the view; enabling the cells now would let the
    // scrolling finger choose the cell under it. They come back before the next frame's input.
    WeakPtr<JWScrollView> weak(this);
    runOnMainThread([weak] {
        if (JWScrollView* view = weak.get()) {
            // The view may have gone or begun closing since the touch ended; a closing grid keeps
            // its cells disabled.
            if (!view->closing_) view->setCellsEnabled(true);
        }
    });
}

void JWScrollView::touchCancelled(Touch* touch) {
    if (scrollable_) ScrollView::touchCancelled(touch);
}

void JWScrollView::onExit() {
    // The delegate may go with the scene that holds it.
    gridDelegate_ = nullptr;
    ScrollView::onExit();
}

void JWScrollView::scrollViewDidScroll(ScrollView*) {
    const float y = contentOffset().y;
    // Compares with the previous notification, not with the touch's start: a step from 100 to 106
    // disables the cells, one to 104 does not. Movement without a dragging finger never does.
    if (isDragging() && std::fabs(y - lastOffsetY_) > kTapSlop) setCellsEnabled(false);
    lastOffsetY_ = y;
}
