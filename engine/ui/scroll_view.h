// A window onto a larger container: the container is clipped to the view, follows a dragging
// finger, keeps gliding after release, and springs back when pulled past an edge.
#pragma once

#include "engine/scene/layer.h"

namespace engine {

class ScrollView;

// Told about the view's movement; not owned by the view (its owner clears it before going away).
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // After every change of the content offset.
    virtual void scrollViewDidScroll(ScrollView* view) = 0;
    virtual void scrollViewDidZoom(ScrollView*) {}
};

enum class ScrollDirection { Horizontal, Vertical, Both };

class ScrollView : public Layer {
public:
    // Seconds an animated offset change takes.
    static constexpr float kAnimationDuration = 0.15f;

    // A null container gets an empty one at the view's size.
    static RefPtr<ScrollView> create(Size viewSize, RefPtr<Node> container = nullptr);
    bool initWithViewSize(Size viewSize, RefPtr<Node> container);

    // The visible rectangle's size (also the node's content size).
    Size viewSize() const { return viewSize_; }
    void setViewSize(Size size);
    Node* container() const { return container_.get(); }
    // Replaces the container (the old one is removed with clean-up); the offset starts at (0, 0).
    void setContainer(RefPtr<Node> container);

    ScrollDirection direction() const { return direction_; }
    void setDirection(ScrollDirection direction) { direction_ = direction; }

    // Where the container's origin sits in the view. Taken as given; a drag or release brings
    // it back within the bounds. Animated: eased over kAnimationDuration.
    Vec2 contentOffset() const;
    void setContentOffset(Vec2 offset, bool animated = false);
    // The offsets that keep the container covering the view. A container smaller than the view
    // has one offset each way: its left edge at the view's left, its top at the view's top.
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    // Recomputes the bounds from the container's size and puts the container back within them;
    // also done by itself when the container's size changes.
    void updateInset();

    ScrollViewDelegate* delegate() const { return delegate_; }
    void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }

    bool isClippingToBounds() const { return clipping_; }
    void setClippingToBounds(bool on) { clipping_ = on; }
    // On (the default): a drag may pull the container past an edge, and it springs back.
    bool isBounceable() const { return bounceable_; }
    void setBounceable(bool on) { bounceable_ = on; }

    // A finger holds the view.
    bool isDragging() const { return dragging_; }
    // The current (or last) touch moved the container.
    bool isTouchMoved() const { return touchMoved_; }
    // Gliding after a release, or easing to an animated offset.
    bool isDecelerating() const { return decelerating_; }
    bool isAnimating() const { return animating_; }

    // The visible rectangle in world points.
    Rect viewRectInWorld() const;

    bool touchBegan(Touch* touch) override;
    void touchMoved(Touch* touch) override;
    void touchEnded(Touch* touch) override;
    void touchCancelled(Touch* touch) override;

    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const Affine& parentToWorld) override;

protected:
    ScrollView();

private:
    void tick(float dt);
    void moveContainer(Vec2 offset);
    Vec2 clampToBounds(Vec2 offset) const;
    bool isPastBounds() const;
    void endDrag(bool glide);
    void stopMotion();

    Size viewSize_;
    RefPtr<Node> container_;
    Size seenContainerSize_;
    ScrollDirection direction_ = ScrollDirection::Both;
    ScrollViewDelegate* delegate_ = nullptr;
    bool clipping_ = true;
    bool bounceable_ = true;

    bool tracking_ = false;
    bool dragging_ = false;
    bool touchMoved_ = false;
    // Points moved by the finger since the last frame, and the smoothed speed (points/s).
    Vec2 movedThisFrame_;
    Vec2 velocity_;
    bool decelerating_ = false;

    bool animating_ = false;
    Vec2 animationFrom_, animationTo_;
    float animationTime_ = 0;
};

}  // namespace engine
