// The frame pacer: sleep out what is left of a frame's interval.
#include "engine/app/frame_pacer.h"

#include <thread>
#include <utility>

namespace engine {

FramePacer::FramePacer()
    : FramePacer([] { return Clock::now(); }, [](Clock::time_point until) { std::this_thread::sleep_until(until); }) {}

FramePacer::FramePacer(Now now, SleepUntil sleepUntil)
    : now_(std::move(now)), sleepUntil_(std::move(sleepUntil)), start_(now_()) {}

FramePacer::Clock::time_point FramePacer::endFrame(Clock::duration interval) {
    const Clock::time_point tick = start_ + interval;
    const Clock::time_point now = now_();
    if (now >= tick) {
        start_ = now;
        return start_;
    }
    sleepUntil_(tick);
    // The tick, not the waking time: a sleep that overshoots is taken back from the next frame's,
    // so the rate holds.
    start_ = tick;
    return start_;
}

}  // namespace engine
