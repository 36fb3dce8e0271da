// The scene-graph node: transform, hierarchy, stage membership, actions and timers.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/time/scheduler.h"

namespace engine {

class Action;
class Renderer;

class Node : public RefCounted {
public:
    static constexpr int kNoTag = -1;

    static RefPtr<Node> create();
    virtual bool init() { return true; }

    // Transform ------------------------------------------------------------------------------
    Vec2 position() const { return position_; }
    virtual void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    // Fractions of the content size; (0.5, 0.5) is the centre.
    Vec2 anchorPoint() const { return anchor_; }
    void setAnchorPoint(Vec2 a);
    Vec2 anchorPointInPoints() const { return {anchor_.x * size_.width, anchor_.y * size_.height}; }
    Size contentSize() const { return size_; }
    virtual void setContentSize(Size s);
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    // The uniform scale; asserts in debug when x and y differ.
    float scale() const;
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, scaleY_); }
    void setScaleY(float sy) { setScale(scaleX_, sy); }
    // Degrees, positive clockwise.
    float rotation() const { return rotation_; }
    void setRotation(float degrees);
    // When set, the position places the node's bottom-left corner (layers and scenes).
    bool ignoresAnchorForPosition() const { return ignoreAnchor_; }
    void setIgnoreAnchorForPosition(bool ignore);

    // Bounding box of the content in the parent's space.
    Rect boundingBox() const;

    Affine nodeToParentTransform() const;
    Affine parentToNodeTransform() const { return nodeToParentTransform().inverted(); }
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const { return nodeToWorldTransform().inverted(); }
    Vec2 convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }
    Vec2 convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }
    // Relative to the anchor point rather than the bottom-left corner.
    Vec2 convertToNodeSpaceAR(Vec2 world) const { return convertToNodeSpace(world) - anchorPointInPoints(); }
    Vec2 convertToWorldSpaceAR(Vec2 local) const { return convertToWorldSpace(local + anchorPointInPoints()); }

    // Looks ------------------------------------------------------------------------------------
    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    // This node's own opacity and colour; children keep theirs.
    uint8_t opacity() const { return opacity_; }
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    Color3B color() const { return color_; }
    virtual void setColor(Color3B c) { color_ = c; }
    // A backdrop (a full-stage background, as a scene's own child) also fills the parts of the
    // window beside a letterboxed stage: its strip along the stage's edge, stretched to the
    // window's edge.
    bool isWindowBackdrop() const { return windowBackdrop_; }
    void setWindowBackdrop(bool on) { windowBackdrop_ = on; }

    // Hierarchy -------------------------------------------------------------------------------
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    int zOrder() const { return z_; }
    Node* parent() const { return parent_; }
    const std::vector<RefPtr<Node>>& children() const;
    size_t childCount() const { return children_.size(); }

    void addChild(RefPtr<Node> child);
    void addChild(RefPtr<Node> child, int z);
    void addChild(RefPtr<Node> child, int z, int tag);
    Node* childByTag(int tag) const;
    template <class T>
    T* childByTag(int tag) const {
        return dynamic_cast<T*>(childByTag(tag));
    }
    // Clean-up stops the child's actions and timers (and its subtree's).
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    // Equal z draws in insertion order; reordering counts as a new insertion.
    void reorderChild(Node* child, int z);

    // Stage ------------------------------------------------------------------------------------
    bool isRunning() const { return running_; }
    // Parent first on enter, children first on exit.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops this subtree's actions and timers.
    virtual void cleanup();

    // Actions ----------------------------------------------------------------------------------
    Action* runAction(RefPtr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* actionByTag(int tag) const;
    size_t runningActionCount() const;

    // Timers -----------------------------------------------------------------------------------
    // A timer is keyed by the method it calls: arming an armed timer only changes its interval.
    // Interval 0 runs every frame.
    template <class T>
    void schedule(void (T::*method)(float), float interval = 0, unsigned times = Scheduler::kForever,
                  float delay = 0) {
        T* self = static_cast<T*>(this);
        scheduler().schedule(this, TimerKey::of(method), [self, method](float dt) { (self->*method)(dt); },
                             interval, times, delay);
    }
    template <class T>
    void scheduleOnce(void (T::*method)(float), float delay) {
        schedule(method, 0, 1, delay);
    }
    template <class T>
    void unschedule(void (T::*method)(float)) {
        scheduler().unschedule(this, TimerKey::of(method));
    }
    template <class T>
    bool isScheduled(void (T::*method)(float)) const {
        return scheduler().isScheduled(this, TimerKey::of(method));
    }
    // Calls update(dt) every frame.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float /*dt*/) {}
    void unscheduleAllTimers();

    // Pauses this node's actions and timers even while it is on the stage.
    void pauseSchedulerAndActions() { paused_ = true; }
    void resumeSchedulerAndActions() { paused_ = false; }
    // Whether the scheduler and action manager should step this node now.
    bool isTicking() const { return running_ && !paused_; }

    // Drawing ----------------------------------------------------------------------------------
    // Draws the subtree: children with z < 0, this node, then the rest.
    virtual void visit(Renderer& renderer, const Affine& parentToWorld);
    // Draws this node's own content; `toWorld` maps node space to world points.
    virtual void draw(Renderer& /*renderer*/, const Affine& /*toWorld*/) {}

    // Nodes alive in the process: leak checks compare it before and after a screen.
    static int liveCount();

protected:
    Node();
    ~Node() override;

private:
    void insertChild(RefPtr<Node> child, int z, int tag);
    void sortChildren() const;
    void detachChild(size_t index, bool cleanup);

    Vec2 position_;
    Vec2 anchor_;
    Size size_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool ignoreAnchor_ = false;
    bool visible_ = true;
    bool windowBackdrop_ = false;
    bool running_ = false;
    bool paused_ = false;
    uint8_t opacity_ = 255;
    Color3B color_;
    int tag_ = kNoTag;
    int z_ = 0;
    uint64_t arrival_ = 0;
    Node* parent_ = nullptr;
    mutable std::vector<RefPtr<Node>> children_;
    mutable bool childrenSorted_ = true;
};

}  // namespace engine
