// The draggable sprite.
#include "game/widgets/VLTouchableSprite.h"

#include <algorithm>

#include "engine/app/director.h"
#include "engine/input/touch.h"
#include "engine/ui/touch_area.h"

using namespace engine;

RefPtr<VLTouchableSprite> VLTouchableSprite::spriteWithFileName(std::string_view file) {
    RefPtr<VLTouchableSprite> sprite(new VLTouchableSprite());
    // The picture loads before initSprite sets the drag state; if either step fails the caller
    // gets null.
    return sprite->initWithFile(file) && sprite->initSprite() ? sprite : nullptr;
}

bool VLTouchableSprite::initSprite() {
    touchEnabled_ = true;
    isMoving_ = false;
    movingTouchId_ = -1;
    lastTouchPoint_ = {0, 0};
    return true;
}

Rect VLTouchableSprite::getRect() const { return grownToAtLeast(contentSize(), {kMinimumHitSize, kMinimumHitSize}); }

Vec2 VLTouchableSprite::getPointInParentNode(const Touch* touch, const Node* node) {
    // Without a node the touch's stage location is returned as it is, which suits a sprite that
    // has no parent.
    return node ? node->convertToNodeSpace(touch->location()) : touch->location();
}

bool VLTouchableSprite::isShownWithAncestors() const {
    // A node's own flag says nothing about its ancestors, so the walk goes up to the root: a tool
    // in a hidden layer must not be grabbed.
    for (const Node* n = this; n; n = n->parent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

bool VLTouchableSprite::ownsTouch(const Touch* touch) const {
    return isMoving_ && touch->id() == movingTouchId_;
}

Vec2 VLTouchableSprite::keptOnStage(Vec2 inParent) const {
    const Size stage = Director::instance().winSize();
    // The clamp works in world space because the stage's bounds are given there, while the parent
    // may be moved or scaled.
    const Vec2 world = parent() ? parent()->convertToWorldSpace(inParent) : inParent;
    const Vec2 onStage{std::clamp(world.x, 0.f, stage.width), std::clamp(world.y, 0.f, stage.height)};
    // A point already on the stage goes back untouched, sparing it the rounding of a trip through
    // both conversions.
    if (onStage == world) return inParent;
    return parent() ? parent()->convertToNodeSpace(onStage) : onStage;
}

bool VLTouchableSprite::wouldTake(const Touch* touch) const {
    // A second finger while one already drags the sprite is someone else's touch.
    if (isMoving_ || !touchEnabled_ || !isShownWithAncestors()) return false;
    return getRect().contains(getPointInParentNode(touch, this));
}

std::optional<TouchNearness> VLTouchableSprite::nearness(const Touch* touch) const {
    // The same test as in touchBegan, so the sprite never competes for a touch it would then
    // refuse.
    if (!wouldTake(touch)) return std::nullopt;
    return nearnessTo(*this, touch->location());
}

bool VLTouchableSprite::touchBegan(Touch* touch) {
    if (!wouldTake(touch)) return false;
    isMoving_ = true;
    movingTouchId_ = touch->id();
    lastTouchPoint_ = getPointInParentNode(touch, parent());
    // Both start at the present position, so the first move is not mistaken for one made by the
    // scene.
    followed_ = placed_ = position();
    if (delegate_) delegate_->didStartMovingSprite(this);
    return true;
}

void VLTouchableSprite::touchMoved(Touch* touch) {
    if (!touchEnabled_ || !ownsTouch(touch)) return;
    const Vec2 p = getPointInParentNode(touch, parent());
    // A move made by the scene or an action since the last one is the base of this one.
    if (position() != placed_) followed_ = position();
    // With a 320-wide stage and an unscaled parent, a sprite at x 310 dragged 30 right has
    // followed_ 340 but is put at 320; 10 back gives 330, still shown at 320.
    followed_ += p - lastTouchPoint_;
    lastTouchPoint_ = p;
    setPosition(keptOnStage(followed_));
    // Read back after the clamp, so the next move's comparison sees only changes made elsewhere.
    placed_ = position();
    if (delegate_) delegate_->didMoveSprite(this);
}

void VLTouchableSprite::touchEnded(Touch* touch) {
    if (!ownsTouch(touch)) return;
    // The drag is cleared before the delegate hears of it, so isMoving() is already false inside
    // didEndMovingSprite.
    isMoving_ = false;
    movingTouchId_ = -1;
    // Switched off mid-drag, the sprite is the scene's now: its end goes unreported.
    if (touchEnabled_ && delegate_) delegate_->didEndMovingSprite(this);
}

void VLTouchableSprite::touchCancelled(Touch* touch) {
    // To the delegate a cancelled drag looks like a finished one.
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
    // Once unregistered, the sprite can't count on hearing the touch end; a drag left set would
    // make wouldTake refuse every touch after a return to the stage.
    isMoving_ = false;
    movingTouchId_ = -1;
    // A sprite off the stage reports nothing more, even if its delegate is gone by now.
    delegate_ = nullptr;
}
