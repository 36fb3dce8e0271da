// Keeps the real-time loop to one frame per interval on its own clock, so a display that does
// not wait in the swap (no vsync: VMs, remote desktops, Xvfb, some drivers) does not draw flat out.
#pragma once

#include <chrono>
#include <functional>

namespace engine {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using SleepUntil = std::function<void(Clock::time_point)>;

    // On the steady clock, sleeping the thread.
    FramePacer();
    // On a given clock and sleeper (tests). The first frame begins now.
    FramePacer(Now now, SleepUntil sleepUntil);

    // Call when a frame is done (after its swap). A frame that ended before its interval was up
    // sleeps to the next tick; one that ran late lets the next begin at once, without catching
    // up, so frames never begin less than an interval apart. Returns when the next frame begins.
    Clock::time_point endFrame(Clock::duration interval);
    Clock::time_point frameStart() const { return start_; }

private:
    Now now_;
    SleepUntil sleepUntil_;
    Clock::time_point start_;
};

}  // namespace engine
