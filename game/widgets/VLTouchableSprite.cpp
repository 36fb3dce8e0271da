// The draggable sprite.
#include "game/widgets/VLTouchableSprite.h"

#include <algorithm>

#include "engine/input/touch.h"

using namespace engine;

RefPtr<VLTouchableSprite> VLTouchableSprite::spriteWithFileName(std::string_view file) {
    RefPtr<VLTouchableSprite> sprite(new VLTouchableSprite());
    return sprite->initWithFile(file) && sprite->initSprite() ? sprite : nullptr;
}

bool VLTouchableSprite::initSprite() {
    touchEnabled_ = true;
    isMoving_ = false;
    lastTouchPoint_ = {0, 0};
    return true;
}

Rect VLTouchableSprite::getRect() const {
    const Size s = contentSize();
    const float w = std::max(s.width, kMinimumHitSize), h = std::max(s.height, kMinimumHitSize);
    return Rect{(w - s.width) * -0.5f, (h - s.height) * -0.5f, w, h};
}

Vec2 VLTouchableSprite::getPointInParentNode(const Touch* touch, const Node* node) {
    return node ? node->convertToNodeSpace(touch->location()) : touch->location();
}

bool VLTouchableSprite::isShownWithAncestors() const {
    for (const Node* n = this; n; n = n->parent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

bool VLTouchableSprite::touchBegan(Touch* touch) {
    if (!touchEnabled_ || !isShownWithAncestors()) return false;
    const Vec2 local = getPointInParentNode(touch, this);
    const Vec2 inParent = getPointInParentNode(touch, parent());
    isMoving_ = getRect().contains(local);
    if (!isMoving_) return false;
    lastTouchPoint_ = inParent;
    if (delegate_) delegate_->didStartMovingSprite(this);
    return true;
}

void VLTouchableSprite::touchMoved(Touch* touch) {
    if (!touchEnabled_ || !isMoving_) return;
    const Vec2 p = getPointInParentNode(touch, parent());
    setPosition(position() + (p - lastTouchPoint_));
    lastTouchPoint_ = p;
    if (delegate_) delegate_->didMoveSprite(this);
}

void VLTouchableSprite::touchEnded(Touch*) {
    if (!touchEnabled_ || !isMoving_) return;
    isMoving_ = false;
    if (delegate_) delegate_->didEndMovingSprite(this);
}

void VLTouchableSprite::touchCancelled(Touch* touch) {
    touchEnded(touch);
}

void VLTouchableSprite::onEnter() {
    Sprite::onEnter();
    if (!touchDispatcher().isRegistered(static_cast<TargetedTouchHandler*>(this))) {
        touchDispatcher().addTargeted(this, kTouchPriority, true, this);
    }
}

void VLTouchableSprite::onExit() {
    Sprite::onExit();
    touchDispatcher().remove(static_cast<TargetedTouchHandler*>(this));
    // A sprite off the stage reports nothing more, even if its delegate is gone by now.
    delegate_ = nullptr;
}
