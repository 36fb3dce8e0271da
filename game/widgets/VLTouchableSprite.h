// A picture the player drags with one finger (bottles, droppers, tissues, lenses): it claims a
// touch that starts on it, follows the finger's movement and tells its delegate, usually the scene.
#pragma once

#include <string_view>

#include "engine/input/touch_dispatcher.h"
#include "engine/scene/sprite.h"

class VLTouchableSprite;

class VLTouchableSpriteDelegate {
public:
    virtual ~VLTouchableSpriteDelegate() = default;
    virtual void didStartMovingSprite(VLTouchableSprite* sprite) = 0;
    virtual void didMoveSprite(VLTouchableSprite* sprite) = 0;
    virtual void didEndMovingSprite(VLTouchableSprite* sprite) = 0;
};

class VLTouchableSprite : public engine::Sprite, public engine::TargetedTouchHandler {
public:
    static constexpr int kTouchPriority = 1;
    // Small tools are grabbed within at least this square around them.
    static constexpr float kMinimumHitSize = 100;

    static engine::RefPtr<VLTouchableSprite> spriteWithFileName(std::string_view file);
    virtual bool initSprite();

    VLTouchableSpriteDelegate* getDelegate() const { return delegate_; }
    // Not owned; dropped when the sprite leaves the stage.
    void setDelegate(VLTouchableSpriteDelegate* delegate) { delegate_ = delegate; }
    bool isTouchEnabled() const { return touchEnabled_; }
    // Off during a drag freezes the sprite: later moves and the end of that touch go unreported.
    void setTouchEnabled(bool on) { touchEnabled_ = on; }
    // True from the touch that picked the sprite up until that touch ends, even while switched off.
    bool isMoving() const { return isMoving_; }

    // The hit rectangle in the sprite's own space: its box, widened to at least 100 x 100.
    engine::Rect getRect() const;
    static engine::Vec2 getPointInParentNode(const engine::Touch* touch, const engine::Node* node);

    // Where touch areas overlap (lenses in a column, tools side by side) the tool whose picture is
    // under the finger takes the touch, else the one whose centre is nearest.
    bool competesByNearness() const override { return true; }
    std::optional<engine::TouchNearness> nearness(const engine::Touch* touch) const override;
    bool touchBegan(engine::Touch* touch) override;
    void touchMoved(engine::Touch* touch) override;
    void touchEnded(engine::Touch* touch) override;
    void touchCancelled(engine::Touch* touch) override;

    void onEnter() override;
    void onExit() override;

protected:
    VLTouchableSprite() = default;

private:
    bool isShownWithAncestors() const;
    bool wouldTake(const engine::Touch* touch) const;
    bool ownsTouch(const engine::Touch* touch) const;
    // A position in the parent, moved onto the stage if it lies off it.
    engine::Vec2 keptOnStage(engine::Vec2 inParent) const;

    bool touchEnabled_ = true;
    VLTouchableSpriteDelegate* delegate_ = nullptr;
    engine::Vec2 lastTouchPoint_;
    // Where the finger alone would have carried the sprite, and where it was put: the tool stops
    // at the screen's edge yet keeps its offset to a finger that slides off and comes back.
    engine::Vec2 followed_, placed_;
    bool isMoving_ = false;
    // The touch that picked the sprite up: other fingers neither take it nor release it.
    int movingTouchId_ = -1;
};
