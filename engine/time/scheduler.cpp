// The scheduler's walk: safe against timers armed, cancelled or freed from inside a call-back.
#include "engine/time/scheduler.h"

#include <algorithm>
#include <limits>

#include "engine/scene/node.h"

namespace engine {
namespace {
// Float clocks drift; a timer due within this much of now fires now.
constexpr double kEpsilon = 1e-6;
}  // namespace

// Byte 0 is 2 here and 1 in TimerKey::of, so a name and a method never make the same key. Two
// names match when their hash and first eight bytes agree; unused bytes stay zero, which the
// bytewise comparison relies on.
TimerKey TimerKey::named(std::string_view name) {
    TimerKey k;
    k.bytes[0] = 2;
    const size_t h = std::hash<std::string_view>{}(name);
    std::memcpy(k.bytes.data() + 8, &h, sizeof h);
    const size_t n = std::min(name.size(), size_t(8));
    std::memcpy(k.bytes.data() + 16, name.data(), n);
    return k;
}

Scheduler& scheduler() {
    static Scheduler s;
    return s;
}

Scheduler::Timer* Scheduler::find(const Node* target, TimerKey key) const {
    for (const auto& t : timers_) {
        // Dead timers are skipped, so a call-back that cancels its own timer can arm the same key
        // again and gets a new one.
        if (!t->dead && t->target == target && t->key == key) return t.get();
    }
    return nullptr;
}

void Scheduler::schedule(Node* target, TimerKey key, Callback fn, float interval, unsigned times, float delay) {
    if (Timer* t = find(target, key)) {
        t->interval = std::max(0.f, interval);
        return;
    }
    // Outside a walk the current epoch is recorded, so an update in the same frame adds no time to
    // the timer. Inside one the timer lies past the walk's count and gathers time from the next
    // update.
    timers_.push_back(std::make_unique<Timer>(Timer{target, key, std::move(fn), std::max(0.f, interval),
                                                    std::max(0.f, delay), 0, times,
                                                    walking_ ? kCounting : epoch_}));
}

void Scheduler::unschedule(const Node* target, TimerKey key) {
    if (Timer* t = find(target, key)) {
        t->dead = true;
        hasDead_ = true;
    }
    compact();
}

void Scheduler::unscheduleAll(const Node* target) {
    for (auto& t : timers_) {
        if (t->target == target && !t->dead) {
            t->dead = true;
            hasDead_ = true;
        }
    }
    compact();
}

bool Scheduler::isScheduled(const Node* target, TimerKey key) const { return find(target, key) != nullptr; }

size_t Scheduler::timerCount(const Node* target) const {
    return size_t(std::count_if(timers_.begin(), timers_.end(),
                                [target](const auto& t) { return !t->dead && t->target == target; }));
}

void Scheduler::compact() {
    // Erasing during a walk would shift its indexes and free the function that is running, so the
    // outermost update sweeps instead.
    if (walking_ || !hasDead_) return;
    std::erase_if(timers_, [](const auto& t) { return t->dead; });
    hasDead_ = false;
}

void Scheduler::clear() {
    for (auto& t : timers_) t->dead = true;
    hasDead_ = true;
    compact();
}

double Scheduler::secondsToNextTimer() const {
    double next = std::numeric_limits<double>::infinity();
    for (const auto& t : timers_) {
        if (t->dead || !t->target->isTicking()) continue;
        // A delay of 2 with 0.5 elapsed leaves 1.5; once started, or without a delay, the interval
        // counts. An overdue timer gives 0.
        const double due = t->started ? t->interval : t->delay > 0 ? t->delay : t->interval;
        next = std::min(next, std::max(0.0, due - t->elapsed));
    }
    return next;
}

void Scheduler::update(float dt) {
    const bool outer = !walking_;
    walking_ = true;
    // Timers armed during the walk are appended and wait for the next frame.
    const size_t count = timers_.size();
    for (size_t i = 0; i < count; ++i) {
        Timer* t = timers_[i].get();
        // The target is a raw pointer, read here before it is retained, so a node's timers must be
        // dropped before the node is freed.
        if (t->dead || !t->target->isTicking()) continue;
        if (t->armedEpoch != epoch_) t->elapsed += dt;
        t->armedEpoch = kCounting;

        // Keeps the target alive while its call-backs run, whatever they remove.
        const RefPtr<Node> keep(t->target);
        if (!t->started) {
            if (t->elapsed + kEpsilon < t->delay) continue;
            t->started = true;
            // The first firing after a delay reports the delay and carries the excess over: delay
            // 1 with 1.2 elapsed leaves 0.2 toward the interval, which is tested next frame.
            if (t->delay > 0) {
                t->elapsed -= t->delay;
                t->fn(float(t->delay));
                if (t->remaining != kForever && --t->remaining == 0) t->dead = true;
                continue;
            }
        }
        if (t->interval == 0) {
            t->elapsed = 0;
            t->fn(dt);
            if (!t->dead && t->remaining != kForever && --t->remaining == 0) t->dead = true;
            continue;
        }
        // With interval 0.5, elapsed 0.3 and dt 0.8, the 1.1 fires twice and leaves 0.1. The dead
        // test stops the catch-up once a call-back cancels the timer.
        while (!t->dead && t->elapsed + kEpsilon >= t->interval) {
            t->elapsed -= t->interval;
            t->fn(float(t->interval));
            if (!t->dead && t->remaining != kForever && --t->remaining == 0) t->dead = true;
        }
        if (t->dead) hasDead_ = true;
    }
    if (outer) {
        walking_ = false;
        // The delayed and every-frame branches mark a spent timer dead without setting hasDead_,
        // so those are gathered here.
        for (auto& t : timers_) hasDead_ = hasDead_ || t->dead;
        compact();
    }
}

}  // namespace engine
