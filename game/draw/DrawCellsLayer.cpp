// Choosing, replacing and placing the cells of a menu's grid.
#include "game/draw/DrawCellsLayer.h"

#include <algorithm>

#include "game/draw/DrawMenuParts.h"

using namespace engine;

namespace LiradoDraw {

// Stores the index even when it is out of range, so -1 means no cell is chosen. The listener is
// not told here; only penCellSelectedCallback does that.
void DrawCellsLayer::setSelectedIndex(int index) {
    selectedIndex_ = index;
    // Enabling them all first frees the previously chosen cell without needing its old index.
    for (const auto& cell : allButtons_) cell->setEnabled(true);
    if (index >= 0 && size_t(index) < allButtons_.size()) allButtons_[size_t(index)]->setEnabled(false);
}

void DrawCellsLayer::setAllButtons(Cells cells) {
    for (const auto& cell : allButtons_) {
        // A cell that has since moved to another parent is left where it is.
        if (cell->parent() == this) removeChild(cell.get(), true);
    }
    // Positions and the disabled state are not reapplied to the new cells, so setLayout and
    // setSelectedIndex have to follow.
    allButtons_ = std::move(cells);
    for (const auto& cell : allButtons_) addChild(cell);
}

void DrawCellsLayer::setLayout(std::vector<int> rows) {
    layout_ = std::move(rows);
    if (layout_.empty()) return;
    const int columns = *std::max_element(layout_.begin(), layout_.end());
    // Guards the division below when no row holds a cell.
    if (columns <= 0) return;
    const Size size = contentSize();
    const float cellWidth = size.width / float(columns);
    const float cellHeight = size.height / float(layout_.size());
    size_t next = 0;
    for (size_t r = 0; r < layout_.size(); ++r) {
        for (int k = 0; k < layout_[r] && next < allButtons_.size(); ++k) {
            // Rows {3, 2} on a 300 by 200 grid give 100 by 100 cells: the first lands at (50,
            // 150), the fourth at (50, 50). Shorter rows stay left-aligned.
            allButtons_[next++]->setPosition(cellWidth * (float(k) + 0.5f),
                                             cellHeight * (float(layout_.size() - r) - 0.5f));
        }
    }
}

void DrawCellsLayer::penCellSelectedCallback(Node* sender) {
    // The listener may close the menu this grid is in.
    const RefPtr<DrawCellsLayer> keep(this);
    // Selecting before telling lets the listener read the new index from getSelectedIndex.
    setSelectedIndex(sender->tag() - kCellTag);
    valueChangedSelector_.tell(listener_, this);
}

RefPtr<ZTPlusControlButton> DrawCellsLayer::makeCell(int index, RefPtr<Scale9Sprite> normal, RefPtr<Scale9Sprite> chosen,
                                                     Size size) {
    RefPtr<ZTPlusControlButton> cell = ZTPlusControlButton::create();
    cell->setBackgroundForState(std::move(normal), ControlState::Normal);
    if (chosen) cell->setBackgroundForState(std::move(chosen), ControlState::Disabled);
    cell->setPreferredSize(size);
    // The index must match the cell's place in the list given to setAllButtons, because
    // setSelectedIndex looks cells up by position.
    cell->setTag(kCellTag + index);
    cell->addHandler(ControlEvent::TouchDown, senderHandler(this, &DrawCellsLayer::penCellSelectedCallback));
    return cell;
}

}  // namespace LiradoDraw
