// The drawing board's modal layers: ZTPopLayer darkens the screen behind one content node and
// swallows every touch the content does not take; ZTDropDownPopLayer drops its content in from
// above the top edge with a bounce, slides it back up on hide and tells a target when it starts
// to hide.
#pragma once

#include <functional>

#include "engine/action/action.h"
#include "engine/scene/layer_color.h"
#include "engine/scene/render_texture.h"

namespace LiradoDraw {

class ZTPopLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -128;
    // Once hiding, the layer is asked before its content, so nothing sliding away takes a touch.
    static constexpr int kHidingTouchPriority = kTouchPriority - 1;
    static constexpr uint8_t kShownMaskOpacity = 90;
    static constexpr float kFadeSeconds = 0.4f;

    static engine::RefPtr<ZTPopLayer> create(float width, float height);

    virtual bool initWithWidthAndHeight(float width, float height);
    virtual void show(bool animated);
    // With `remove`, the layer leaves its parent (with clean-up) once hidden. From the start of
    // a hide until the next show the content takes no touch; the layer still swallows them all.
    virtual void hide(bool animated, bool remove);
    bool isHiding() const { return hiding_; }
    virtual engine::Node* getSubNode() const { return subNode_.get(); }
    // Centres a layer-like node (one that is placed by its bottom-left corner).
    virtual void setSubNode(engine::RefPtr<engine::Node> node);

    engine::LayerColor* maskLayer() const { return maskLayer_.get(); }

    void registerWithTouchDispatcher() override;
    bool touchBegan(engine::Touch* touch) override;

protected:
    ZTPopLayer() = default;

private:
    void setHiding(bool on);

    engine::RefPtr<engine::LayerColor> maskLayer_;
    engine::RefPtr<engine::Node> subNode_;
    bool hiding_ = false;
};

class ZTDropDownPopLayer : public ZTPopLayer {
public:
    static constexpr float kBounceStepSeconds = 2.f / 15;
    static constexpr float kHideSeconds = 0.4f;

    static engine::RefPtr<ZTDropDownPopLayer> create(float width, float height);

    void show(bool animated) override;
    void hide(bool animated, bool remove) override;
    void setSubNode(engine::RefPtr<engine::Node> node) override;
    // While the content drops in or slides away it is drawn as one picture of it, taken as the
    // move starts: a panel and its hundreds of parts redrawn every frame of the move cost a
    // software renderer more than a frame. At rest it is drawn as it is.
    void visit(engine::Renderer& renderer, const engine::Affine& parentToWorld) override;
    // The picture drawn for the content while it moves (null at rest).
    engine::RenderTexture* movingPicture() const { return movingPicture_.get(); }

    // Told when a hide starts, before the slide. The target is not kept: one that is gone by
    // then is skipped.
    template <class T>
    void setWillHideTarget(T* target, void (T::*selector)(ZTDropDownPopLayer*)) {
        willHide_ = [weak = engine::WeakPtr<T>(target), selector](ZTDropDownPopLayer* layer) {
            if (T* t = weak.get()) (t->*selector)(layer);
        };
    }
    template <class T>
    void setWillHideTarget(T* target, void (T::*selector)()) {
        willHide_ = [weak = engine::WeakPtr<T>(target), selector](ZTDropDownPopLayer*) {
            if (T* t = weak.get()) (t->*selector)();
        };
    }
    void clearWillHideTarget() { willHide_ = nullptr; }

protected:
    ZTDropDownPopLayer() = default;

private:
    // Just above the top edge, where the content waits before the drop and goes after a hide.
    float aboveTop() const { return contentSize().height; }
    float centredY() const;
    // Takes the picture of the content as it is now, and returns the action that lets it go
    // (to run at the end of the move), or null when no picture could be taken.
    engine::RefPtr<engine::FiniteAction> drawAsPictureUntilDone();
    void stopDrawingAsPicture();

    std::function<void(ZTDropDownPopLayer*)> willHide_;
    // Its sprite lies where the picture was taken from, in the content's space.
    engine::RefPtr<engine::RenderTexture> movingPicture_;
    // Each picture's own number, so that the end of an earlier move keeps a later picture.
    int movingPictures_ = 0;
};

}  // namespace LiradoDraw
