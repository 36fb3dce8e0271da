// The pens menu's colour cells: one for each colour of the chosen pen kind, four rows of six,
// each showing the kind's colour swatch; the colour pen has a single cell of its own, which a
// tap always chooses.
#pragma once

#include "game/draw/DrawCellsLayer.h"

namespace LiradoDraw {

class DrawPensListLayer : public DrawCellsLayer {
public:
    // The pen kinds, numbered as the brushes are.
    enum PenType { kNoPenType = -1, kNormalPen = 0, kLightPen = 1, kDoubleColorPen = 2, kChalkPen = 3, kRandomColorPen = 4 };

    static engine::RefPtr<DrawPensListLayer> create(float width, float height);
    bool initWithWidthAndHeight(float width, float height) override;

    virtual PenType getPenType() const { return penType_; }
    // Builds the kind's cells (nothing when it is the kind shown already).
    virtual void setPenType(PenType type);
    // As for any grid, except that the colour pen's one cell stays enabled: it has no chosen
    // look, and a tap on it chooses it and closes the menu as another colour would.
    void setSelectedIndex(int index) override;

protected:
    DrawPensListLayer() = default;

private:
    PenType penType_ = kNoPenType;
};

}  // namespace LiradoDraw
