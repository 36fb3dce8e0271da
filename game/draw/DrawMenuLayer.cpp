// The menus' panel, close button, title and stars, and closing by the button or Back.
#include "game/draw/DrawMenuLayer.h"

#include "game/draw/DrawMenuParts.h"
#include "game/draw/ZTMenuControlButton.h"

using namespace engine;

namespace LiradoDraw {

namespace {
constexpr const char* kCloseFrame = "draw_gbbtn.png";
// Under the panel's parts, and the close button over them.
constexpr int kPanelZ = -999, kCloseZ = 999;
}  // namespace

bool DrawMenuLayer::initWithLook(const Look& look) {
    if (!Layer::init()) return false;
    setKeypadEnabled(true);
    const Size screen = contentSize();

    panel_ = Sprite::create(look.picture);
    if (!panel_) {
        // Without its picture the panel still holds the parts, so the menu can be used and closed.
        panel_ = Sprite::create();
        panel_->setContentSize(look.size);
    }
    panel_->setPosition(screen.width / 2, screen.height / 2 - look.drop);
    addChild(panel_, kPanelZ);
    const Size panel = panel_->contentSize();

    // The picture keeps its size; the finger gets a larger target round it.
    const Size closeArea = touchSize(frameSize(kCloseFrame));
    RefPtr<ZTMenuControlButton> close = ZTMenuControlButton::create(paddedLook(kCloseFrame, closeArea));
    if (!close) return false;
    close->setPreferredSize(closeArea);
    close->setAnchorPoint({0.5f, 0.5f});
    close->setPosition((screen.width + panel.width) / 2 - look.closeInset,
                       (screen.height + panel.height) / 2 - look.closeDrop);
    close->addHandler(ControlEvent::TouchUpInside, senderHandler(this, &DrawMenuLayer::closeButtonPressedCallback));
    closeButton_ = close.get();
    addChild(close, kCloseZ);

    RefPtr<StarsBar> stars = StarsBar::create();
    titleRoom_ = stars ? stars->titleRoom() : panel.width;
    titleSticker_ = DrawMenuTitle::create(look.titleKey);
    if (titleSticker_) {
        DrawMenuTitle::fit(titleSticker_.get(), titleRoom_);
        titleSticker_->setPosition(panel.width / 2, panel.height - look.titleDrop);
        panel_->addChild(titleSticker_);
    }
    if (stars) {
        stars->setPosition(panel.width / 2, panel.height - look.starsDrop);
        panel_->addChild(stars);
    }
    return true;
}

void DrawMenuLayer::showTitle(const char* key) {
    DrawMenuTitle::setKey(titleSticker_.get(), key);
    DrawMenuTitle::fit(titleSticker_.get(), titleRoom_);
}

void DrawMenuLayer::closeButtonPressedCallback(Node*) { tell(closeSelector_); }

void DrawMenuLayer::keyBackClicked() { tell(closeSelector_); }

}  // namespace LiradoDraw
