// Node hierarchy, transforms and stage membership.
#include "engine/scene/node.h"

#include <algorithm>
#include <atomic>

#include "engine/action/action_manager.h"

namespace engine {
namespace {
// Keeps a tree in which a parent owns its children and a child points back with a raw parent_.
// Inserting and reordering only clear childrenSorted_; children() and visit() sort when they need
// the order. A child added to a running node enters the stage at once, and detachChild() takes it
// off before clearing parent_. Actions and timers are registered in shared managers under the
// node's address, so cleanup() and the destructor remove them there.
std::atomic<int> gLiveNodes{0};
// Shared by all parents and only growing, it orders children of equal z. It is not atomic, so the
// tree must be changed from one thread.
uint64_t gArrival = 0;
}  // namespace

RefPtr<Node> Node::create() {
    RefPtr<Node> n(new Node());
    return n->init() ? n : nullptr;
}

Node::Node() { ++gLiveNodes; }

Node::~Node() {
    // Nothing may call back into a dead node.
    actionManager().removeAll(this);
    scheduler().unscheduleAll(this);
    // A child held elsewhere outlives its parent and must not keep a dangling pointer.
    for (auto& c : children_) c->parent_ = nullptr;
    --gLiveNodes;
}

int Node::liveCount() { return gLiveNodes.load(); }

void Node::setPosition(Vec2 p) { position_ = p; }
void Node::setAnchorPoint(Vec2 a) { anchor_ = a; }
void Node::setContentSize(Size s) { size_ = s; }
void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
}
float Node::scale() const {
    assert(scaleX_ == scaleY_ && "Node::scale: x and y scales differ; use scaleX() and scaleY()");
    return scaleX_;
}
void Node::setRotation(float degrees) { rotation_ = degrees; }
void Node::setIgnoreAnchorForPosition(bool ignore) { ignoreAnchor_ = ignore; }

Affine Node::nodeToParentTransform() const {
    const Vec2 ap = anchorPointInPoints();
    Vec2 p = position_;
    // For a 320x480 node with anchor (0.5, 0.5) at (0, 0), p becomes (160, 240): the centre lands
    // there and the bottom-left corner at the origin.
    if (ignoreAnchor_) p += ap;
    // Scale and rotate about the anchor, then place the anchor at the position.
    Affine t = Affine::translation(-ap.x, -ap.y).followedBy(Affine::scaling(scaleX_, scaleY_));
    if (rotation_ != 0) t = t.followedBy(Affine::rotation(rotation_));
    return t.followedBy(Affine::translation(p.x, p.y));
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = t.followedBy(p->nodeToParentTransform());
    return t;
}

Rect Node::boundingBox() const { return nodeToParentTransform().apply(Rect{{0, 0}, size_}); }

// The reference is to the live vector; copy it before calling anything that may add or remove
// children.
const std::vector<RefPtr<Node>>& Node::children() const {
    sortChildren();
    return children_;
}

void Node::addChild(RefPtr<Node> child) {
    const int z = child ? child->z_ : 0;
    const int tag = child ? child->tag_ : kNoTag;
    insertChild(std::move(child), z, tag);
}
void Node::addChild(RefPtr<Node> child, int z) {
    const int tag = child ? child->tag_ : kNoTag;
    insertChild(std::move(child), z, tag);
}
void Node::addChild(RefPtr<Node> child, int z, int tag) { insertChild(std::move(child), z, tag); }

void Node::insertChild(RefPtr<Node> child, int z, int tag) {
    assert(child && "Node::addChild: the child is null (did its factory fail?)");
    assert(!child->parent_ && "Node::addChild: the child already has a parent; remove it first");
    assert(child.get() != this && "Node::addChild: a node cannot be its own child");
    Node* c = child.get();
    c->z_ = z;
    c->tag_ = tag;
    c->arrival_ = ++gArrival;
    c->parent_ = this;
    children_.push_back(std::move(child));
    childrenSorted_ = false;
    // The child is already linked here, so its handlers can reach parent() and find it among the
    // children.
    if (running_) {
        c->onEnter();
        c->onEnterTransitionDidFinish();
    }
}

// Searches direct children only. With duplicate tags the first in the vector wins, and a later
// sort may change which one that is.
Node* Node::childByTag(int tag) const {
    for (const auto& c : children_) {
        if (c->tag_ == tag) return c.get();
    }
    return nullptr;
}

void Node::detachChild(size_t index, bool cleanup) {
    // The child may be freed below: keep it until it is fully detached.
    const RefPtr<Node> child = children_[index];
    children_.erase(children_.begin() + long(index));
    if (running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    // Without clean-up the actions and timers stay registered, so the child can be added again
    // with them. parent_ is still set during this call.
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
}

void Node::removeChild(Node* child, bool cleanup) {
    const auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    detachChild(size_t(it - children_.begin()), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = childByTag(tag)) removeChild(c, cleanup);
}

// Takes the last child and checks again each round, so exit handlers may add or remove children
// meanwhile.
void Node::removeAllChildren(bool cleanup) {
    while (!children_.empty()) detachChild(children_.size() - 1, cleanup);
}

void Node::removeFromParent(bool cleanup) {
    // The parent may hold the last reference, so touch no member after this call.
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::reorderChild(Node* child, int z) {
    assert(child && child->parent_ == this && "Node::reorderChild: not a child of this node");
    child->z_ = z;
    // With A and B both at z 0, reordering A to 0 gives it the newest arrival, and it now draws
    // after B.
    child->arrival_ = ++gArrival;
    childrenSorted_ = false;
}

void Node::sortChildren() const {
    if (childrenSorted_) return;
    std::stable_sort(children_.begin(), children_.end(), [](const RefPtr<Node>& a, const RefPtr<Node>& b) {
        return a->z_ != b->z_ ? a->z_ < b->z_ : a->arrival_ < b->arrival_;
    });
    childrenSorted_ = true;
}

// Enter and exit walk a copy: handlers may add or remove children.
void Node::onEnter() {
    // Set before the walk: a child added by a handler enters through insertChild(), and the copy
    // below does not hold it, so it enters once.
    running_ = true;
    const auto kids = children();
    for (const auto& c : kids) {
        // The copy keeps a child removed by an earlier handler alive, but it is no longer ours to
        // notify.
        if (c->parent_ == this) c->onEnter();
    }
}

void Node::onEnterTransitionDidFinish() {
    const auto kids = children();
    for (const auto& c : kids) {
        if (c->parent_ == this) c->onEnterTransitionDidFinish();
    }
}

void Node::onExitTransitionDidStart() {
    const auto kids = children();
    for (const auto& c : kids) {
        if (c->parent_ == this) c->onExitTransitionDidStart();
    }
}

void Node::onExit() {
    const auto kids = children();
    for (const auto& c : kids) {
        if (c->parent_ == this) c->onExit();
    }
    // Cleared last, so a child removed by a handler during the walk still gets its exit calls from
    // detachChild().
    running_ = false;
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllTimers();
    const auto kids = children_;
    for (const auto& c : kids) c->cleanup();
}

Action* Node::runAction(RefPtr<Action> action) {
    assert(action && "Node::runAction: the action is null");
    Action* a = action.get();
    actionManager().add(std::move(action), this);
    return a;
}
void Node::stopAllActions() { actionManager().removeAll(this); }
void Node::stopAction(Action* action) { actionManager().remove(action); }
void Node::stopActionByTag(int tag) { actionManager().removeByTag(this, tag); }
Action* Node::actionByTag(int tag) const { return actionManager().findByTag(this, tag); }
size_t Node::runningActionCount() const { return actionManager().count(this); }

void Node::scheduleUpdate() {
    // The callback holds a raw `this`; the destructor's unscheduleAll() removes it before the node
    // is gone.
    scheduler().schedule(this, TimerKey::named("update"), [this](float dt) { update(dt); }, 0);
}
void Node::unscheduleUpdate() { scheduler().unschedule(this, TimerKey::named("update")); }
void Node::unscheduleAllTimers() { scheduler().unscheduleAll(this); }

void Node::visit(Renderer& renderer, const Affine& parentToWorld) {
    if (!visible_) return;
    const Affine toWorld = nodeToParentTransform().followedBy(parentToWorld);
    sortChildren();
    // The index carries over from the first loop to the second. With z of -1, 0 and 2, the first
    // child draws, then this node, then the other two. Both loops walk children_ itself, so
    // drawing must not change the hierarchy.
    size_t i = 0;
    for (; i < children_.size() && children_[i]->z_ < 0; ++i) children_[i]->visit(renderer, toWorld);
    draw(renderer, toWorld);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, toWorld);
}

}  // namespace engine
