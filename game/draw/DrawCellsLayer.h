// A grid of choice cells, the colour list of the pens menu and the stamp list of the stamps
// menu: rows of cells from the top down, the chosen cell disabled (it shows its chosen look and
// takes no touches), and a touch down on another choosing it.
#pragma once

#include <vector>

#include "game/draw/DrawSelector.h"
#include "game/draw/ZTMenuControlButton.h"

namespace LiradoDraw {

class DrawCellsLayer : public engine::Node {
public:
    // A cell's tag is this plus its index.
    static constexpr int kCellTag = 10086;
    using Cells = std::vector<engine::RefPtr<ZTPlusControlButton>>;

    virtual bool initWithWidthAndHeight(float width, float height) = 0;
    virtual engine::RefCounted* getListener() const { return listener_.get(); }
    virtual void setListener(engine::RefCounted* listener) { listener_ = listener; }
    virtual const DrawSelector& getValueChangedSelector() const { return valueChangedSelector_; }
    virtual void setValueChangedSelector(DrawSelector selector) { valueChangedSelector_ = std::move(selector); }
    virtual int getSelectedIndex() const { return selectedIndex_; }
    // Enables every cell, then disables cell `index` (none when out of range).
    virtual void setSelectedIndex(int index);
    virtual const Cells& getAllButtons() const { return allButtons_; }
    // The old cells leave the grid (with clean-up), the new ones join it.
    virtual void setAllButtons(Cells cells);
    virtual const std::vector<int>& getLayout() const { return layout_; }
    // Cells per row, top row first: a column as wide as the grid over the longest row, a row as
    // high as the grid over the rows. Cells are placed in order while there are any.
    virtual void setLayout(std::vector<int> rows);

    void penCellSelectedCallback(engine::Node* sender);

protected:
    DrawCellsLayer() = default;
    // A cell with its looks (no chosen look: the normal one shows), tagged with its index and
    // choosing on touch down.
    engine::RefPtr<ZTPlusControlButton> makeCell(int index, engine::RefPtr<engine::Scale9Sprite> normal,
                                                 engine::RefPtr<engine::Scale9Sprite> chosen, engine::Size size);

private:
    engine::WeakPtr<engine::RefCounted> listener_;
    DrawSelector valueChangedSelector_;
    Cells allButtons_;
    std::vector<int> layout_;
    int selectedIndex_ = -1;
};

}  // namespace LiradoDraw
