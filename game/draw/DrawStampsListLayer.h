// The stamps menu's grid: every stamp of the board's list on a cell, six rows of four.
#pragma once

#include "game/draw/DrawCellsLayer.h"

namespace LiradoDraw {

class DrawStampsListLayer : public DrawCellsLayer {
public:
    static constexpr float kStampScale = 0.45f;

    static engine::RefPtr<DrawStampsListLayer> create(float width, float height);
    bool initWithWidthAndHeight(float width, float height) override;
    // A cell for each stamp, in list order.
    void loadButtons();

protected:
    DrawStampsListLayer() = default;
};

}  // namespace LiradoDraw
