// The stamps menu on its panel, and choosing a stamp.
#include "game/draw/DrawStampsMenu.h"

using namespace engine;

namespace LiradoDraw {

namespace {
const DrawMenuLayer::Look kLook{"DrawResources/ui/draw_uibg2.png", {300, 370}, 40, 15, 45, 22, 4, "Stamp"};
constexpr Size kGridSize{260, 280};
// The grid sits a little above the panel's centre, clear of the title.
constexpr float kGridRise = 6;
}  // namespace

const char* DrawStampsMenu::title() { return kLook.titleKey; }

const char* DrawStampsMenu::panelPicture() {
    return kLook.picture;
}

RefPtr<DrawStampsMenu> DrawStampsMenu::create() {
    RefPtr<DrawStampsMenu> m(new DrawStampsMenu());
    return m->init() ? m : nullptr;
}

bool DrawStampsMenu::init() {
    if (!initWithLook(kLook)) return false;
    const Size w = panel()->contentSize();
    RefPtr<DrawStampsListLayer> grid = DrawStampsListLayer::create(kGridSize.width, kGridSize.height);
    if (!grid) return false;
    grid->setAnchorPoint({0.5f, 0.5f});
    grid->setPosition(w.width / 2, w.height / 2 + kGridRise);
    grid->setListener(this);
    grid->setValueChangedSelector(&DrawStampsMenu::drawStampsListLayerValueChangedCallback);
    drawStampsListLayer_ = grid.get();
    panel()->addChild(grid);
    return true;
}

void DrawStampsMenu::setSelectedIndex(int index) {
    selectedIndex_ = index;
    drawStampsListLayer_->setSelectedIndex(index);
}

void DrawStampsMenu::drawStampsListLayerValueChangedCallback(Node*) {
    setSelectedIndex(drawStampsListLayer_->getSelectedIndex());
    // Choosing closes the menu; the listener may let go of it while it hears.
    const RefPtr<DrawStampsMenu> keep(this);
    tell(stampChangedSelector_);
    tell(getCloseSelector());
}

}  // namespace LiradoDraw
