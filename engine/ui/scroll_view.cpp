// Scroll view motion: dragging with resistance past the edges, gliding that slows each frame,
// the spring back, animated offsets, and the clip while drawing.
#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/render/renderer.h"

namespace engine {
namespace {

// Gliding loses 5% of its speed every sixtieth of a second, whatever the frame rate.
const float kDecayPerSecond = -std::log(0.95f) * 60;
// Slower than this (points per second) the glide ends.
constexpr float kStopSpeed = 6;
// How far past an edge a drag may pull, as a share of the view, and how much it resists.
constexpr float kMaxOvershoot = 0.2f;
constexpr float kResistance = 0.5f;

}  // namespace

ScrollView::ScrollView() { setTouchMode(TouchMode::OneByOne); }

RefPtr<ScrollView> ScrollView::create(Size viewSize, RefPtr<Node> container) {
    RefPtr<ScrollView> v(new ScrollView());
    return v->initWithViewSize(viewSize, std::move(container)) ? v : nullptr;
}

bool ScrollView::initWithViewSize(Size viewSize, RefPtr<Node> container) {
    if (!Layer::init()) return false;
    setTouchEnabled(true);
    // Must be set before setContainer, which works out the bounds from it.
    viewSize_ = viewSize;
    Node::setContentSize(viewSize);
    if (!container) {
        container = Node::create();
        if (!container) return false;
        container->setContentSize(viewSize);
    }
    setContainer(std::move(container));
    return true;
}

void ScrollView::setViewSize(Size size) {
    viewSize_ = size;
    Node::setContentSize(size);
    updateInset();
}

void ScrollView::setContainer(RefPtr<Node> container) {
    assert(container && "ScrollView::setContainer: the container is null");
    if (container == container_) return;
    // A glide or animation meant for the old container must not carry on with the new one.
    stopMotion();
    if (container_) removeChild(container_.get(), true);
    container_ = std::move(container);
    container_->removeFromParent(false);
    container_->setPosition(0, 0);
    addChild(container_);
    // A container shorter than the view moves up from (0, 0) to meet the view's top, unless a drag
    // is in progress.
    updateInset();
}

Vec2 ScrollView::contentOffset() const { return container_->position(); }

// For a 320 x 480 view, an 800 x 1000 container gives (-480, -520) here and (0, 0) as the maximum.
// A 200 x 300 container gives (0, 180) for both, so it has no room to move.
Vec2 ScrollView::minContainerOffset() const {
    const float w = container_->contentSize().width * container_->scaleX();
    const float h = container_->contentSize().height * container_->scaleY();
    return {w > viewSize_.width ? viewSize_.width - w : 0, viewSize_.height - h};
}

Vec2 ScrollView::maxContainerOffset() const {
    const float h = container_->contentSize().height * container_->scaleY();
    return {0, h > viewSize_.height ? 0 : viewSize_.height - h};
}

Vec2 ScrollView::clampToBounds(Vec2 offset) const {
    const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    // std::clamp needs lo no greater than hi. That holds on both axes: the two are equal when the
    // container fits, and lo is negative with hi at 0 when it does not.
    return {std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
}

bool ScrollView::isPastBounds() const { return clampToBounds(contentOffset()) != contentOffset(); }

void ScrollView::updateInset() {
    if (!container_) return;
    seenContainerSize_ = container_->contentSize();
    // A drag or an animation is setting the offset itself; endDrag checks the bounds once the
    // finger lifts.
    if (dragging_ || animating_) return;
    const Vec2 inside = clampToBounds(contentOffset());
    if (inside != contentOffset()) moveContainer(inside);
}

// Drags, glides, animations and direct offsets all pass through here, so the delegate hears of
// real changes only and not of a repeated offset.
void ScrollView::moveContainer(Vec2 offset) {
    if (offset == container_->position()) return;
    container_->setPosition(offset);
    if (delegate_) delegate_->scrollViewDidScroll(this);
}

void ScrollView::stopMotion() {
    decelerating_ = false;
    animating_ = false;
    velocity_ = {};
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    // Otherwise a running glide or animation would move the container off the new offset on the
    // next tick.
    stopMotion();
    if (!animated) {
        moveContainer(offset);
        return;
    }
    if (offset == contentOffset()) return;
    animating_ = true;
    animationFrom_ = contentOffset();
    animationTo_ = offset;
    animationTime_ = 0;
}

Rect ScrollView::viewRectInWorld() const { return nodeToWorldTransform().apply(Rect{{0, 0}, viewSize_}); }

bool ScrollView::touchBegan(Touch* touch) {
    if (tracking_) return false;
    for (const Node* n = this; n; n = n->parent()) {
        if (!n->isVisible()) return false;
    }
    if (!viewRectInWorld().contains(touch->location())) return false;
    // Touching a gliding container catches it, and clearing the speed keeps the old glide out of
    // the new drag's average.
    stopMotion();
    tracking_ = true;
    dragging_ = true;
    touchMoved_ = false;
    movedThisFrame_ = {};
    return true;
}

void ScrollView::touchMoved(Touch* touch) {
    if (!tracking_) return;
    // Both points are converted to the view's own space, so the container keeps up with the finger
    // even when the view is scaled.
    Vec2 delta = convertToNodeSpace(touch->location()) - convertToNodeSpace(touch->previousLocation());
    if (direction_ == ScrollDirection::Horizontal) delta.y = 0;
    if (direction_ == ScrollDirection::Vertical) delta.x = 0;
    // A sideways move in a vertical view ends here and does not count as having moved the
    // container.
    if (delta == Vec2{}) return;
    touchMoved_ = true;
    // The finger's full movement is summed, before resistance or bounds, for tick to turn into a
    // speed.
    movedThisFrame_ += delta;

    const Vec2 now = contentOffset();
    Vec2 next = now + delta;
    const Vec2 inside = clampToBounds(next);
    if (!bounceable_) {
        next = inside;
    } else {
        // Past an edge the finger pulls with half the effect, and only so far.
        const float limitX = viewSize_.width * kMaxOvershoot, limitY = viewSize_.height * kMaxOvershoot;
        // In a view 320 wide the limit is 64. From x = 0, a pull of 20 to the right moves the
        // container 10, and further pulls stop at 64. Steps back toward the edge are halved too
        // while the result is still outside.
        if (next.x != inside.x) next.x = std::clamp(now.x + delta.x * kResistance, inside.x - limitX, inside.x + limitX);
        if (next.y != inside.y) next.y = std::clamp(now.y + delta.y * kResistance, inside.y - limitY, inside.y + limitY);
    }
    moveContainer(next);
}

void ScrollView::touchEnded(Touch*) {
    if (tracking_) endDrag(true);
}

void ScrollView::touchCancelled(Touch*) {
    if (tracking_) endDrag(false);
}

void ScrollView::endDrag(bool glide) {
    tracking_ = false;
    dragging_ = false;
    // Past an edge the spring back takes the place of any glide, for a cancelled touch as well.
    if (isPastBounds()) {
        setContentOffset(clampToBounds(contentOffset()), true);
        return;
    }
    // Copied first because stopMotion clears it.
    const Vec2 v = velocity_;
    stopMotion();
    // A finger that rests before lifting does not fling: each still frame halves the speed, so 100
    // falls to about 3 in five frames, below kStopSpeed.
    if (glide && touchMoved_ && v.length() > kStopSpeed) {
        velocity_ = v;
        decelerating_ = true;
    }
}

void ScrollView::tick(float dt) {
    // The container does not report a new size, so it is compared each tick. During a drag this
    // waits until the finger lifts.
    if (container_->contentSize() != seenContainerSize_ && !dragging_) updateInset();
    // Also protects the division by dt below.
    if (dt <= 0) return;
    if (dragging_) {
        // Half the last frame's speed and half the history: one uneven frame does not fling.
        velocity_ = velocity_ * 0.5f + movedThisFrame_ / dt * 0.5f;
        movedThisFrame_ = {};
        return;
    }
    if (animating_) {
        animationTime_ += dt;
        const float t = std::min(1.f, animationTime_ / kAnimationDuration);
        // Fast at first and slow at the end: halfway through the time, three quarters of the
        // distance is covered.
        const float eased = 1 - (1 - t) * (1 - t);
        // Cleared before the move, so a delegate that starts another animation from its call-back
        // keeps it.
        if (t >= 1) animating_ = false;
        moveContainer(Vec2::lerp(animationFrom_, animationTo_, eased));
        return;
    }
    if (!decelerating_) return;
    // The exponential makes frame length irrelevant: one step of 1/30 s keeps 0.9025 of the speed,
    // the same as two steps of 1/60 s at 0.95 each.
    velocity_ *= std::exp(-kDecayPerSecond * dt);
    Vec2 next = contentOffset() + velocity_ * dt;
    const Vec2 inside = clampToBounds(next);
    // The glide stops dead at an edge.
    if (inside.x != next.x) velocity_.x = 0;
    // Each axis stops by itself, so a container that meets a side edge can go on gliding up or
    // down.
    if (inside.y != next.y) velocity_.y = 0;
    next = inside;
    if (velocity_.length() < kStopSpeed) decelerating_ = false;
    moveContainer(next);
}

void ScrollView::onEnter() {
    Layer::onEnter();
    schedule(&ScrollView::tick, 0);
}

void ScrollView::onExit() {
    // Forgets a touch still in progress, since touchBegan refuses new ones while tracking_ is set.
    tracking_ = dragging_ = false;
    stopMotion();
    Layer::onExit();
}

void ScrollView::visit(Renderer& renderer, const Affine& parentToWorld) {
    if (!isVisible()) return;
    if (!clipping_) {
        Layer::visit(renderer, parentToWorld);
        return;
    }
    const Affine toWorld = nodeToParentTransform().followedBy(parentToWorld);
    // The clip is given in world points, so the view's own transform has to be applied first. Each
    // push needs the pop below, or whatever is drawn after this view would be clipped too.
    renderer.pushClip(toWorld.apply(Rect{{0, 0}, viewSize_}));
    Layer::visit(renderer, parentToWorld);
    renderer.popClip();
}

}  // namespace engine
