// What the pens and the stamps menus share: a panel hanging below the screen's centre, a close
// button on its top right corner, a title with stars over it, and a listener told when the menu
// wants to close (by the close button or the device's Back key).
#pragma once

#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "engine/ui/control_button.h"
#include "game/draw/DrawSelector.h"
#include "game/draw/ZTSticker.h"

namespace LiradoDraw {

class DrawMenuLayer : public engine::Layer {
public:
    struct Look {
        // The panel's picture, and its size should the picture be missing.
        const char* picture;
        engine::Size size;
        // How far below the screen's centre the panel hangs.
        float drop;
        // The close button's centre, in from the panel's right edge, and down from where the
        // top of a panel centred on the screen would be.
        float closeInset, closeDrop;
        // The title's and the stars' centres, down from the panel's top.
        float titleDrop, starsDrop;
        const char* titleKey;
    };

    virtual engine::RefCounted* getListener() const { return listener_.get(); }
    virtual void setListener(engine::RefCounted* listener) { listener_ = listener; }
    virtual const DrawSelector& getCloseSelector() const { return closeSelector_; }
    virtual void setCloseSelector(DrawSelector selector) { closeSelector_ = std::move(selector); }
    virtual ZTSticker* getTitleSticker() const { return titleSticker_.get(); }
    virtual void setTitleSticker(engine::RefPtr<ZTSticker> sticker) { titleSticker_ = std::move(sticker); }

    // The panel the menu's parts are placed on.
    engine::Sprite* panel() const { return panel_.get(); }
    engine::ControlButton* closeButton() const { return closeButton_; }

    // The title shows the text of `key`, shrunk if it must be to fit between the stars.
    void showTitle(const char* key);

    void closeButtonPressedCallback(engine::Node* sender);
    void keyBackClicked() override;

protected:
    DrawMenuLayer() = default;
    bool initWithLook(const Look& look);
    // Tells the listener with `selector`, the menu as the sender.
    void tell(const DrawSelector& selector) { selector.tell(listener_, this); }

private:
    engine::WeakPtr<engine::RefCounted> listener_;
    DrawSelector closeSelector_;
    engine::RefPtr<engine::Sprite> panel_;
    engine::RefPtr<ZTSticker> titleSticker_;
    float titleRoom_ = 0;
    // A child of the menu, which owns it.
    engine::ControlButton* closeButton_ = nullptr;
};

}  // namespace LiradoDraw
