// Actions made of actions: one after another, side by side, repeated.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/action/action.h"

namespace engine {

// Runs its actions one after another. An action that ends in a frame is followed, in the same
// frame, by every instant action after it (a call-back at the end runs in the frame the move ends).
class Sequence : public IntervalAction {
public:
    static RefPtr<Sequence> create(std::initializer_list<RefPtr<FiniteAction>> actions);
    static RefPtr<Sequence> create(std::vector<RefPtr<FiniteAction>> actions);
    void start(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    explicit Sequence(std::vector<RefPtr<FiniteAction>> actions, float duration);
    std::vector<RefPtr<FiniteAction>> actions_;
    std::vector<float> starts_;
    size_t next_ = 0;      // the first action not finished yet
    bool running_ = false;  // whether actions_[next_] has started
};

// Runs its actions together; it lasts as long as the longest.
class Spawn : public IntervalAction {
public:
    static RefPtr<Spawn> create(std::initializer_list<RefPtr<FiniteAction>> actions);
    void start(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    explicit Spawn(std::vector<RefPtr<FiniteAction>> actions, float duration);
    std::vector<RefPtr<FiniteAction>> actions_;
    std::vector<bool> finished_;
};

class Repeat : public IntervalAction {
public:
    static RefPtr<Repeat> create(RefPtr<FiniteAction> action, unsigned times);
    void start(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Repeat(RefPtr<FiniteAction> action, unsigned times);
    RefPtr<FiniteAction> action_;
    unsigned times_;
    unsigned completed_ = 0;
};

// Never ends; time left over when a round ends goes to the next round.
class RepeatForever : public Action {
public:
    static RefPtr<RepeatForever> create(RefPtr<IntervalAction> action);
    void start(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return false; }

protected:
    explicit RepeatForever(RefPtr<IntervalAction> action) : action_(std::move(action)) {}
    RefPtr<IntervalAction> action_;
};

}  // namespace engine
