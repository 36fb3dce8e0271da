// Building the colour cells of each pen kind from the board's colour tables.
#include "game/draw/DrawPensListLayer.h"

#include <cassert>
#include <string>
#include <vector>

#include "game/draw/DrawMenuParts.h"
#include "game/draw/ResourcesLoader.h"

using namespace engine;

namespace LiradoDraw {

namespace {

constexpr const char* kCellFrame = "draw_xzd1.png";
constexpr const char* kChosenCellFrame = "draw_xzd.png";
constexpr const char* kColorPenCellFrame = "draw_cbd.png";
// Each number is the count of cells in one row: 6 + 6 + 6 + 6 gives 24 places, against a single
// one for the colour pen.
const std::vector<int> kColorRows{6, 6, 6, 6};
const std::vector<int> kColorPenRows{1};

// A kind's swatch: its picture layers, each tinted with one of the entry's colours, the scale,
// and how far the swatch sinks into the chosen cell.
struct Swatch {
    // The list refers to its layers without owning them. They last because each entry is
    // initialised in place in a static table; a Swatch filled from a shorter-lived list would
    // dangle.
    std::initializer_list<IconLayer> layers;
    float scale;
    float lowered;
};
// Indexed directly by the pen kind, so the entries must keep the enum's order, and only kinds 0 to
// 3 may be asked for. setPenType handles the colour pen apart and turns away other values.
const Swatch& swatch(DrawPensListLayer::PenType type) {
    // The two-colour pen's inside is drawn over its outline: the second colour, then the first.
    static const Swatch swatches[] = {
        {{{"draw_qbbc.png", Tint::First}}, 1, 1},
        {{{"draw_scb.png", Tint::First}}, 0.6f, 1},
        {{{"draw_sscb1.png", Tint::Second}, {"draw_sscb2.png", Tint::First}}, 1, 2},
        {{{"draw_fbbc.png", Tint::First}}, 1, 4},
    };
    return swatches[type];
}

// Each colour of the kind's list, in list order.
std::vector<PenColors> entryColors(DrawPensListLayer::PenType type) {
    const ResourcesLoader& tables = ZTSingleton<ResourcesLoader>::instance();
    std::vector<PenColors> colors;
    switch (type) {
        case DrawPensListLayer::kNormalPen:
            // A kind with one colour repeats it as the second, so tintedLook gets a full pair
            // whichever tint a layer names.
            for (const NormalPenFile& f : tables.getNormalPenFiles()) colors.push_back({f.color, f.color});
            break;
        case DrawPensListLayer::kLightPen:
            for (const LightPenFile& f : tables.getLightPenFiles()) colors.push_back({f.color, f.color});
            break;
        case DrawPensListLayer::kDoubleColorPen:
            for (const DoubleColorPenFile& f : tables.getDoubleColorPenFiles()) colors.push_back({f.firstColor, f.secondColor});
            break;
        case DrawPensListLayer::kChalkPen:
            for (const ChalkPenFile& f : tables.getChalkPenFiles()) colors.push_back({f.color, f.color});
            break;
        default: break;
    }
    return colors;
}

}  // namespace

RefPtr<DrawPensListLayer> DrawPensListLayer::create(float width, float height) {
    RefPtr<DrawPensListLayer> l(new DrawPensListLayer());
    return l->initWithWidthAndHeight(width, height) ? l : nullptr;
}

bool DrawPensListLayer::initWithWidthAndHeight(float width, float height) {
    setContentSize({width, height});
    // Clears the kind so that the call below builds the cells even if the layer is initialised
    // again while showing the normal pen.
    penType_ = kNoPenType;
    setPenType(kNormalPen);
    return true;
}

void DrawPensListLayer::setPenType(PenType type) {
    if (type == penType_) return;
    const bool known = type >= kNormalPen && type <= kRandomColorPen;
    assert(known && "DrawPensListLayer::setPenType: a pen kind outside 0..4");
    // Where asserts are compiled out, an unknown kind stops here and the present kind and cells
    // stay as they were.
    if (!known) return;
    penType_ = type;
    Cells cells;
    if (type == kRandomColorPen) {
        cells.push_back(makeCell(0, frameBackground(kColorPenCellFrame), nullptr, frameSize(kColorPenCellFrame)));
    } else {
        const Swatch& s = swatch(type);
        // Both looks are given the unchosen frame's size, so choosing a cell does not change its
        // measure.
        const Size size = frameSize(kCellFrame);
        const std::vector<PenColors> colors = entryColors(type);
        for (size_t i = 0; i < colors.size(); ++i) {
            // The cell's index is the colour's place in its table. The chosen look differs in its
            // frame and in the lowered swatch, by 4 for chalk, for example.
            cells.push_back(makeCell(int(i), tintedLook(kCellFrame, s.layers, s.scale, size, colors[i]),
                                     tintedLook(kChosenCellFrame, s.layers, s.scale, size, colors[i], s.lowered), size));
        }
    }
    setAllButtons(std::move(cells));
    setLayout(type == kRandomColorPen ? kColorPenRows : kColorRows);
}

void DrawPensListLayer::setSelectedIndex(int index) {
    DrawCellsLayer::setSelectedIndex(index);
    if (penType_ != kRandomColorPen) return;
    // Comes after the base call so that enabling has the last word over what the base did to the
    // cells.
    for (const auto& cell : getAllButtons()) cell->setEnabled(true);
}

}  // namespace LiradoDraw
