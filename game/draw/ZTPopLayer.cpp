// Pop layers: the darkening mask, touch swallowing, and the drop-down's bounce and slide.
#include "game/draw/ZTPopLayer.h"

#include "engine/action/actions.h"

using namespace engine;

namespace LiradoDraw {

namespace {
// The mask's fade, so a new show or hide replaces it (and a show cancels a pending removal).
constexpr int kMaskFadeTag = 1;
// How far the drop overshoots below its place, then above it.
constexpr float kDropUndershoot = 60;
constexpr float kDropOvershoot = 40;
constexpr float kDropEaseRate = 1.5f;
constexpr float kHideEaseRate = 1.8f;
}  // namespace

// ZTPopLayer ------------------------------------------------------------------------------

RefPtr<ZTPopLayer> ZTPopLayer::create(float width, float height) {
    RefPtr<ZTPopLayer> l(new ZTPopLayer());
    return l->initWithWidthAndHeight(width, height) ? l : nullptr;
}

bool ZTPopLayer::initWithWidthAndHeight(float width, float height) {
    if (!init()) return false;
    setTouchEnabled(true);
    setContentSize({width, height});
    maskLayer_ = LayerColor::create({0, 0, 0, 0}, width, height);
    if (!maskLayer_) return false;
    maskLayer_->setPosition(0, 0);
    addChild(maskLayer_, -999);
    return true;
}

void ZTPopLayer::registerWithTouchDispatcher() {
    touchDispatcher().addTargeted(this, hiding_ ? kHidingTouchPriority : kTouchPriority, true, this);
}

void ZTPopLayer::setHiding(bool on) {
    if (hiding_ == on) return;
    hiding_ = on;
    if (touchDispatcher().isRegistered(static_cast<TargetedTouchHandler*>(this))) {
        touchDispatcher().setPriority(static_cast<TargetedTouchHandler*>(this), on ? kHidingTouchPriority : kTouchPriority);
    }
}

// Every touch is claimed: what lies below the layer gets none while it is up.
bool ZTPopLayer::touchBegan(Touch*) { return true; }

void ZTPopLayer::setSubNode(RefPtr<Node> node) {
    if (node == subNode_) return;
    if (subNode_) removeChild(subNode_.get(), true);
    subNode_ = std::move(node);
    if (!subNode_) return;
    subNode_->removeFromParent(false);
    subNode_->setAnchorPoint({0.5f, 0.5f});
    const Size outer = contentSize(), inner = subNode_->contentSize();
    subNode_->setPosition((outer.width - inner.width) / 2, (outer.height - inner.height) / 2);
    addChild(subNode_, 0);
}

void ZTPopLayer::show(bool animated) {
    setHiding(false);
    maskLayer_->stopActionByTag(kMaskFadeTag);
    if (!animated) {
        maskLayer_->setOpacity(kShownMaskOpacity);
        return;
    }
    maskLayer_->runAction(FadeTo::create(kFadeSeconds, kShownMaskOpacity))->setTag(kMaskFadeTag);
}

void ZTPopLayer::hide(bool animated, bool remove) {
    setHiding(true);
    maskLayer_->stopActionByTag(kMaskFadeTag);
    if (!animated) {
        maskLayer_->setOpacity(0);
        if (remove) removeFromParent(true);
        return;
    }
    RefPtr<FiniteAction> fade = FadeTo::create(kFadeSeconds, 0);
    if (remove) {
        fade = Sequence::create({fade, CallFunc::create(std::function<void()>([weak = WeakPtr<ZTPopLayer>(this)] {
                                     if (ZTPopLayer* self = weak.get()) self->removeFromParent(true);
                                 }))});
    }
    maskLayer_->runAction(fade)->setTag(kMaskFadeTag);
}

// ZTDropDownPopLayer ----------------------------------------------------------------------

RefPtr<ZTDropDownPopLayer> ZTDropDownPopLayer::create(float width, float height) {
    RefPtr<ZTDropDownPopLayer> l(new ZTDropDownPopLayer());
    return l->initWithWidthAndHeight(width, height) ? l : nullptr;
}

float ZTDropDownPopLayer::centredY() const {
    return (contentSize().height - getSubNode()->contentSize().height) / 2;
}

void ZTDropDownPopLayer::setSubNode(RefPtr<Node> node) {
    ZTPopLayer::setSubNode(std::move(node));
    if (Node* sub = getSubNode()) sub->setPosition(sub->position().x, aboveTop());
}

void ZTDropDownPopLayer::show(bool animated) {
    ZTPopLayer::show(animated);
    Node* sub = getSubNode();
    if (!sub) return;
    const float x = sub->position().x, y = centredY();
    if (!animated) {
        sub->setPosition(x, y);
        return;
    }
    const float step = kBounceStepSeconds;
    sub->setScale(1, 0.8f);
    sub->runAction(Sequence::create({EaseIn::create(ScaleTo::create(step, 1, 1.1f), kDropEaseRate),
                                     ScaleTo::create(step, 1, 0.9f),
                                     EaseOut::create(ScaleTo::create(step, 1, 1), kDropEaseRate)}));
    sub->runAction(Sequence::create({EaseIn::create(MoveTo::create(step, {x, y - kDropUndershoot}), kDropEaseRate),
                                     MoveTo::create(step, {x, y + kDropOvershoot}),
                                     EaseOut::create(MoveTo::create(step, {x, y}), kDropEaseRate)}));
}

void ZTDropDownPopLayer::hide(bool animated, bool remove) {
    // The target may drop the last reference to this layer (or close it) while it hears of it.
    const RefPtr<ZTDropDownPopLayer> keep(this);
    if (willHide_) willHide_(this);
    ZTPopLayer::hide(animated, remove);
    Node* sub = getSubNode();
    if (!sub) return;
    const Vec2 up{sub->position().x, aboveTop()};
    if (!animated) {
        sub->setPosition(up);
        return;
    }
    sub->runAction(EaseInOut::create(MoveTo::create(kHideSeconds, up), kHideEaseRate));
}

}  // namespace LiradoDraw
