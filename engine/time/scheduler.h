// Timers owned by a target node, run every frame in the order they were armed.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class Node;

// Identifies a node's timer: the method it calls, or a name.
struct TimerKey {
    std::array<unsigned char, 24> bytes{};

    template <class M>
    static TimerKey of(M method) {
        static_assert(sizeof(M) <= 16, "member function pointer too large for a TimerKey");
        TimerKey k;
        k.bytes[0] = 1;
        std::memcpy(k.bytes.data() + 8, &method, sizeof(M));
        return k;
    }
    static TimerKey named(std::string_view name);
    bool operator==(const TimerKey&) const = default;
};

class Scheduler {
public:
    static constexpr unsigned kForever = 0;
    using Callback = std::function<void(float)>;

    // `times` is how often it fires in all (kForever: until unscheduled). Arming an armed
    // timer keeps its progress and only changes the interval.
    void schedule(Node* target, TimerKey key, Callback fn, float interval, unsigned times = kForever,
                  float delay = 0);
    void unschedule(const Node* target, TimerKey key);
    void unscheduleAll(const Node* target);
    bool isScheduled(const Node* target, TimerKey key) const;
    size_t timerCount(const Node* target) const;

    // Marks the start of a frame, before its input (see ActionManager::beginFrame).
    void beginFrame() { ++epoch_; }
    // Runs one frame. A timer armed during this frame first counts time next frame, so it fires
    // in the first frame at or after arming time + interval; each whole interval elapsed fires it
    // once and the remainder carries over. Timers of nodes off the stage or paused wait.
    void update(float dt);

    // Seconds until the next timer of a node on the stage fires (0 for one that fires every
    // frame, infinity when none waits): how long an idle loop may sleep.
    double secondsToNextTimer() const;

    // Drops every timer (a test or an engine restart).
    void clear();

private:
    struct Timer {
        Node* target;
        TimerKey key;
        Callback fn;
        double interval;
        double delay;
        double elapsed = 0;
        unsigned remaining;  // 0 = forever
        int64_t armedEpoch;  // kCounting once it has seen a frame
        bool started = false;
        bool dead = false;
    };
    Timer* find(const Node* target, TimerKey key) const;
    void compact();

    std::vector<std::unique_ptr<Timer>> timers_;
    static constexpr int64_t kCounting = -1;
    int64_t epoch_ = 0;
    bool walking_ = false;
    bool hasDead_ = false;
};

// The one scheduler of the program.
Scheduler& scheduler();

}  // namespace engine
