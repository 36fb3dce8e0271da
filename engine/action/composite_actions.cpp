// Sequence, spawn and repeat. A call-back inside may stop the whole action (say, by removing its
// node with clean-up): every loop checks that the target is still set before going on.
#include "engine/action/composite_actions.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// Runs actions inside an action. In Sequence, Spawn and Repeat, update turns the fraction it gets
// back into seconds or rounds and drives the inner actions through start, update and stop, without
// calling their step. RepeatForever has no end, so it works in step and relies on its inner
// action's own clock. An inner action that runs to its end gets update(1) and then stop; next_
// with running_, finished_ and completed_ record which ones are still owed a stop.
constexpr double kEpsilon = 1e-6;
}

// Sequence -----------------------------------------------------------------------------------

Sequence::Sequence(std::vector<RefPtr<FiniteAction>> actions, float duration)
    : IntervalAction(duration), actions_(std::move(actions)) {
    float at = 0;
    for (const auto& a : actions_) {
        starts_.push_back(at);
        at += a->duration();
    }
}

RefPtr<Sequence> Sequence::create(std::initializer_list<RefPtr<FiniteAction>> actions) {
    return create(std::vector<RefPtr<FiniteAction>>(actions));
}

RefPtr<Sequence> Sequence::create(std::vector<RefPtr<FiniteAction>> actions) {
    std::erase(actions, nullptr);
    float total = 0;
    for (const auto& a : actions) total += a->duration();
    return RefPtr<Sequence>(new Sequence(std::move(actions), total));
}

void Sequence::start(Node* target) {
    IntervalAction::start(target);
    // Nothing inside starts yet: each action starts when update reaches it, and so captures the
    // state the one before left.
    next_ = 0;
    running_ = false;
}

void Sequence::stop() {
    if (running_ && next_ < actions_.size()) actions_[next_]->stop();
    running_ = false;
    IntervalAction::stop();
}

void Sequence::update(float t) {
    // A long frame may pass through several actions: with 1 and 2 seconds and t = 0.5, now is 1.5,
    // so the first ends with update(1) and the second gets (1.5 - 1) / 2 = 0.25.
    const double now = double(t) * duration_;
    while (next_ < actions_.size() && target_) {
        FiniteAction& a = *actions_[next_];
        const double begin = starts_[next_];
        const double end = begin + a.duration();
        if (now + kEpsilon < begin && t < 1) return;
        if (!running_) {
            running_ = true;
            a.start(target_);
        }
        if (now + kEpsilon < end && t < 1) {
            // An instant action never gets here, since its end is its begin, so this doesn't
            // divide by zero.
            a.update(float((now - begin) / a.duration()));
            return;
        }
        a.update(1);
        if (!target_) return;  // stopped from inside
        // Cleared before a.stop(), so that if that call stops the whole sequence, this action
        // isn't stopped twice.
        running_ = false;
        a.stop();
        ++next_;
    }
}

// Spawn --------------------------------------------------------------------------------------

Spawn::Spawn(std::vector<RefPtr<FiniteAction>> actions, float duration)
    : IntervalAction(duration), actions_(std::move(actions)), finished_(actions_.size(), false) {}

RefPtr<Spawn> Spawn::create(std::initializer_list<RefPtr<FiniteAction>> list) {
    std::vector<RefPtr<FiniteAction>> actions(list);
    std::erase(actions, nullptr);
    float longest = 0;
    for (const auto& a : actions) longest = std::max(longest, a->duration());
    return RefPtr<Spawn>(new Spawn(std::move(actions), longest));
}

void Spawn::start(Node* target) {
    IntervalAction::start(target);
    for (size_t i = 0; i < actions_.size(); ++i) {
        finished_[i] = false;
        actions_[i]->start(target);
    }
}

void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (!finished_[i]) actions_[i]->stop();
        finished_[i] = true;
    }
    IntervalAction::stop();
}

void Spawn::update(float t) {
    const double now = double(t) * duration_;
    for (size_t i = 0; i < actions_.size() && target_; ++i) {
        if (finished_[i]) continue;
        FiniteAction& a = *actions_[i];
        // At t = 1 whatever is left ends, despite rounding. A zero duration always ends, which
        // keeps the division below from dividing by zero.
        const bool ends = t >= 1 || now + kEpsilon >= a.duration();
        a.update(ends ? 1.f : float(now / a.duration()));
        // Without a target, Spawn::stop has already run and stopped this action.
        if (ends && target_) {
            finished_[i] = true;
            a.stop();
        }
    }
}

// Repeat -------------------------------------------------------------------------------------

Repeat::Repeat(RefPtr<FiniteAction> action, unsigned times)
    : IntervalAction(action->duration() * float(times)), action_(std::move(action)), times_(times) {}

RefPtr<Repeat> Repeat::create(RefPtr<FiniteAction> action, unsigned times) {
    assert(action && "Repeat::create: the action is null");
    return RefPtr<Repeat>(new Repeat(std::move(action), std::max(1u, times)));
}

void Repeat::start(Node* target) {
    IntervalAction::start(target);
    completed_ = 0;
    action_->start(target);
}

void Repeat::stop() {
    if (completed_ < times_) action_->stop();
    // Marks the rounds as over, so a second stop() doesn't reach the action again.
    completed_ = times_;
    IntervalAction::stop();
}

void Repeat::update(float t) {
    // With 3 times and t = 0.5 this is 1.5: one round ends, the next starts and gets 0.5.
    const double rounds = t >= 1 ? double(times_) : double(t) * times_;
    while (completed_ < times_ && rounds + kEpsilon >= completed_ + 1) {
        action_->update(1);
        if (!target_) return;
        action_->stop();
        if (++completed_ < times_) action_->start(target_);
    }
    if (completed_ < times_) action_->update(float(rounds - completed_));
}

// RepeatForever ------------------------------------------------------------------------------

RefPtr<RepeatForever> RepeatForever::create(RefPtr<IntervalAction> action) {
    assert(action && "RepeatForever::create: the action is null");
    return RefPtr<RepeatForever>(new RepeatForever(std::move(action)));
}

void RepeatForever::start(Node* target) {
    Action::start(target);
    action_->start(target);
}

void RepeatForever::stop() {
    action_->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    action_->step(dt);
    // A zero-length round repeats once a frame rather than spinning.
    if (action_->isDone() && target_) {
        // Read before start() clears the clock. A 1 second round that reached 1.2 passes 0.2 on,
        // so the rounds don't drift. It can be just below zero, as a step may end a round within a
        // rounding margin.
        const double over = action_->elapsed() - action_->duration();
        action_->stop();
        action_->start(target_);
        if (over > 0 && action_->duration() > 0) action_->step(float(over));
    }
}

}  // namespace engine
