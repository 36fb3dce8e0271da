// A modal, transparent full-window layer: it claims every touch that reaches it, so the screen
// below stops reacting, while menus inside it (registered after it) still work. It can close on
// the first touch, and tells an owner when it enters and leaves the stage.
#pragma once

#include <functional>

#include "engine/scene/layer_color.h"
#include "engine/scene/sprite.h"

class PopLayerCloseDelegate {
public:
    virtual ~PopLayerCloseDelegate() = default;
    virtual void closeView(engine::Node* node) = 0;
};

namespace JWUI {

class JWPopLayer : public engine::LayerColor, public PopLayerCloseDelegate {
public:
    static constexpr int kPriority = -128;
    using Selector = std::function<void(engine::Node*)>;

    static engine::RefPtr<JWPopLayer> create();
    static engine::RefPtr<JWPopLayer> create(std::initializer_list<engine::RefPtr<engine::Node>> nodes);
    bool init() override;

    engine::Sprite* getBackgroundSprite() const { return backgroundSprite_.get(); }
    void setBackgroundSprite(engine::RefPtr<engine::Sprite> sprite) { backgroundSprite_ = std::move(sprite); }
    engine::Rect getTouchFrame() const { return touchFrame_; }
    void setTouchFrame(engine::Rect r) { touchFrame_ = r; }
    engine::Rect getUnTouchFrame() const { return unTouchFrame_; }
    void setUnTouchFrame(engine::Rect r) { unTouchFrame_ = r; }
    bool getIsSelfDismiss() const { return isSelfDismiss_; }
    void setIsSelfDismiss(bool on) { isSelfDismiss_ = on; }
    // Told with the layer after it entered or left the stage. A member function of `target`:
    template <class T>
    void setOnEnterSelector(T* target, void (T::*method)(engine::Node*)) {
        onEnter_ = [target, method](engine::Node* n) { (target->*method)(n); };
    }
    template <class T>
    void setOnExitSelector(T* target, void (T::*method)(engine::Node*)) {
        onExit_ = [target, method](engine::Node* n) { (target->*method)(n); };
    }
    void setOnEnterSelector(Selector s) { onEnter_ = std::move(s); }
    void setOnExitSelector(Selector s) { onExit_ = std::move(s); }
    // Forgets the owner (for an owner leaving before the layer).
    void clearTarget() {
        onEnter_ = nullptr;
        onExit_ = nullptr;
    }

    // Makes it a modal card for a grown-up: closed only by its own buttons, the screen dimmed to
    // `dimOpacity` behind it, Back heard. Returns the 320 x 480 design frame, centred and fitted
    // to the window, that the card is laid out on.
    engine::Node* beginModalCard(uint8_t dimOpacity);

    // Removes the layer with clean-up, and its background sprite wherever that lives.
    void removeFromParent();
    void closeView(engine::Node* node) override;
    void goBackCallBack(engine::Node* sender);

    void registerWithTouchDispatcher() override;
    bool touchBegan(engine::Touch* touch) override;
    void onEnter() override;
    void onExit() override;

protected:
    JWPopLayer() = default;

private:
    engine::RefPtr<engine::Sprite> backgroundSprite_;
    engine::Rect touchFrame_{0, 480, 320, 480};
    engine::Rect unTouchFrame_{-320, -480, 0, 0};
    bool isSelfDismiss_ = true;
    Selector onEnter_, onExit_;
};

}  // namespace JWUI
