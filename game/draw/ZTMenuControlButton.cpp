// Menu buttons at the pop layers' touch priority.
#include "game/draw/ZTMenuControlButton.h"

using namespace engine;

RefPtr<ZTMenuControlButton> ZTMenuControlButton::create() { return create(nullptr); }

RefPtr<ZTMenuControlButton> ZTMenuControlButton::create(RefPtr<Scale9Sprite> background) {
    RefPtr<ZTMenuControlButton> b(new ZTMenuControlButton());
    return b->initWithBackground(std::move(background)) ? b : nullptr;
}

bool ZTMenuControlButton::initWithBackground(RefPtr<Scale9Sprite> background) {
    if (!ControlButton::initWithBackground(std::move(background))) return false;
    setTouchPriority(kTouchPriority);
    return true;
}

namespace LiradoDraw {

RefPtr<ZTPlusControlButton> ZTPlusControlButton::create() { return create(nullptr); }

RefPtr<ZTPlusControlButton> ZTPlusControlButton::create(RefPtr<Scale9Sprite> background) {
    RefPtr<ZTPlusControlButton> b(new ZTPlusControlButton());
    return b->initWithBackground(std::move(background)) ? b : nullptr;
}

void ZTPlusControlButton::touchEnded(Touch* touch) {
    if (!isPushed()) return;
    if (isEnabled()) {
        ControlButton::touchEnded(touch);
        return;
    }
    // Disabled by its own touch-down (it became the chosen one): the press ends quietly. The
    // highlight goes too, or the button would come back highlighted when it is enabled again.
    endPush();
    setHighlighted(false);
}

}  // namespace LiradoDraw
