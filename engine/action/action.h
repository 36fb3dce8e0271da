// Actions change a node over time. Finite actions map normalised time 0..1 onto the node.
#pragma once

#include "engine/core/ref.h"

namespace engine {

class Node;

class Action : public RefCounted {
public:
    static constexpr int kNoTag = -1;

    // Called when the action starts running on `target`; captures the start state.
    virtual void start(Node* target) {
        target_ = target;
        done_ = false;
    }
    // Called once when it finishes or is stopped; the target may not be touched afterwards.
    virtual void stop() { target_ = nullptr; }
    // Advances by dt seconds of the frame.
    virtual void step(float dt) = 0;
    virtual bool isDone() const { return done_; }

    Node* target() const { return target_; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

protected:
    Node* target_ = nullptr;
    bool done_ = false;

private:
    int tag_ = kNoTag;
};

// An action with a duration; instant actions have duration 0.
class FiniteAction : public Action {
public:
    float duration() const { return duration_; }
    // t is 0 at the start and 1 at the end.
    virtual void update(float t) = 0;

protected:
    explicit FiniteAction(float duration) : duration_(duration > 0 ? duration : 0) {}
    float duration_;
};

class IntervalAction : public FiniteAction {
public:
    void start(Node* target) override;
    void step(float dt) override;
    double elapsed() const { return elapsed_; }

protected:
    explicit IntervalAction(float duration) : FiniteAction(duration) {}

private:
    double elapsed_ = 0;
};

class InstantAction : public FiniteAction {
public:
    void step(float) override {
        update(1);
        done_ = true;
    }

protected:
    InstantAction() : FiniteAction(0) {}
};

}  // namespace engine
