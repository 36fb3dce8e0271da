// The stamp cells, built from the board's stamp list.
#include "game/draw/DrawStampsListLayer.h"

#include "game/draw/DrawMenuParts.h"
#include "game/draw/ResourcesLoader.h"

using namespace engine;

namespace LiradoDraw {

namespace {
// Builds a cell for each stamp in the resource list, with a plain and a chosen look, then passes
// the cells and their row layout to the base class. The size is set before the cells are built.
constexpr const char* kCellFrame = "draw_xkd.png";
constexpr const char* kChosenCellFrame = "draw_xjd.png";
// The chosen stamp sinks into its cell.
constexpr float kChosenLowered = 1;
// Six rows of four make 24 places, to match the length of the stamp list.
const std::vector<int> kRows{4, 4, 4, 4, 4, 4};
}  // namespace

RefPtr<DrawStampsListLayer> DrawStampsListLayer::create(float width, float height) {
    RefPtr<DrawStampsListLayer> l(new DrawStampsListLayer());
    return l->initWithWidthAndHeight(width, height) ? l : nullptr;
}

bool DrawStampsListLayer::initWithWidthAndHeight(float width, float height) {
    setContentSize({width, height});
    loadButtons();
    return true;
}

void DrawStampsListLayer::loadButtons() {
    const Size size = frameSize(kCellFrame);
    Cells cells;
    int index = 0;
    // The index follows list order, so the number the menu reports is the one DrawScene and
    // DrawTopBar use to look up the stamp's file name.
    for (const StampFile& stamp : ZTSingleton<ResourcesLoader>::instance().getStampFiles()) {
        RefPtr<ZTPlusControlButton> cell =
            makeCell(index++, buttonLook(kCellFrame, {stamp.fileName}, kStampScale, size),
                     buttonLook(kChosenCellFrame, {stamp.fileName}, kStampScale, size, kChosenLowered), size);
        cell->setZoomOnTouchDown(false);
        cells.push_back(std::move(cell));
    }
    setAllButtons(std::move(cells));
    setLayout(kRows);
}

}  // namespace LiradoDraw
