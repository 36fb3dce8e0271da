// A vertically scrolling grid of tappable cells shown as a modal pop-up over the running scene,
// with a close button above the first row. A delegate says how many cells, how many per row,
// their size, and makes each cell.
#pragma once

#include "engine/ui/menu_item.h"
#include "engine/ui/scroll_view.h"
#include "game/support/JWMenu.h"
#include "game/support/JWPopLayer.h"

class JWScrollView;

// Fills the grid; not owned by the view.
class JWScrollViewDelegate {
public:
    virtual ~JWScrollViewDelegate() = default;
    virtual int numberOfCellInScrollView(JWScrollView* view) = 0;
    // At least 1 (0 is taken as 1).
    virtual int numberOfCellInARow(JWScrollView* view) = 0;
    virtual engine::Size sizeOfCellInScrollView(JWScrollView* view) = 0;
    // A new cell for the 0-based index; its action belongs to the delegate.
    virtual engine::RefPtr<engine::MenuItem> itemInScrollViewAtIndex(JWScrollView* view, int index) = 0;
};

class JWScrollView : public engine::ScrollView, public engine::ScrollViewDelegate {
public:
    // Below the menus (-128) so the view sees every touch first, and lets it through to them.
    static constexpr int kTouchPriority = -129;
    // A finger moving the grid further than this between two scroll notifications is scrolling,
    // not choosing.
    static constexpr float kTapSlop = 5;
    static constexpr float kPopDuration = 0.3f;
    static constexpr uint8_t kDimOpacity = 150;
    static constexpr int kPopZOrder = 10;

    static engine::RefPtr<JWScrollView> createWithSize(engine::Size viewSize, engine::RefPtr<engine::Node> container);
    void initScrollView();

    JWScrollViewDelegate* getDelegate() const { return gridDelegate_; }
    void setDelegate(JWScrollViewDelegate* delegate) { gridDelegate_ = delegate; }

    // Rebuilds the whole grid from the delegate.
    void reloadData();

    // Builds a view for `delegate`, shows it dimming the running scene, and returns its pop-up
    // layer (null without a running scene).
    static engine::RefPtr<JWUI::JWPopLayer> showPopupScrollViewWithDelegate(JWScrollViewDelegate* delegate);
    // Closes the grid on top of the running scene: the cells shrink, then the pop-up goes.
    static void removePopScrollView();
    // The close button's action.
    void removeScrollView(engine::Node* sender);
    // Removes the pop-up layer holding the view, with everything in it.
    void removeCallFunc();

    int cellCount() const { return cellCount_; }
    engine::Size cellSize() const { return cellSize_; }
    JWMenu* itemMenu() const { return itemMenu_; }
    JWMenu* closeMenu() const { return closeMenu_; }
    bool isScrollable() const { return scrollable_; }
    int rowCount() const { return rows_; }

    void registerWithTouchDispatcher() override;
    bool touchBegan(engine::Touch* touch) override;
    void touchMoved(engine::Touch* touch) override;
    void touchEnded(engine::Touch* touch) override;
    void touchCancelled(engine::Touch* touch) override;
    void onExit() override;

    void scrollViewDidScroll(engine::ScrollView* view) override;
    void scrollViewDidZoom(engine::ScrollView*) override {}

protected:
    JWScrollView() = default;

private:
    void setCellsEnabled(bool on);
    void close();

    JWScrollViewDelegate* gridDelegate_ = nullptr;
    int cellCount_ = 0;
    engine::Size cellSize_;
    int rows_ = 0;
    // Children of the container, alive while the view holds it.
    JWMenu* itemMenu_ = nullptr;
    JWMenu* closeMenu_ = nullptr;
    float lastOffsetY_ = 0;
    bool scrollable_ = true;
    bool closing_ = false;
};
