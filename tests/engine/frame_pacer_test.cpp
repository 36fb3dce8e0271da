// The real-time loop's pacing on a fake clock: what it sleeps for when the swap returns early,
// waits, or a frame runs late.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "engine/app/frame_pacer.h"

using namespace engine;
using namespace std::chrono_literals;
using Clock = FramePacer::Clock;
using Ms = std::chrono::milliseconds;

namespace {

// A loop on a clock that only moves when a frame works or the pacer sleeps.
struct FakeLoop {
    Clock::time_point now{};
    // How much later than asked each sleep wakes.
    Ms oversleep{0};
    std::vector<Ms> sleepsUntil;  // since the clock's start
    std::vector<Ms> frameStarts;
    FramePacer pacer{[this] { return now; }, [this](Clock::time_point until) {
                         sleepsUntil.push_back(std::chrono::duration_cast<Ms>(until - Clock::time_point{}));
                         now = std::max(now, until) + oversleep;
                     }};

    // Each frame takes `work` (drawing and the swap) and is then paced.
    void run(const std::vector<Ms>& work, Ms interval) {
        for (const Ms w : work) {
            frameStarts.push_back(std::chrono::duration_cast<Ms>(pacer.frameStart() - Clock::time_point{}));
            now += w;
            pacer.endFrame(interval);
        }
    }
};

}  // namespace

TEST(FramePacerTest, SleepsWhatIsLeftOfTheIntervalAndNeverCatchesUp) {
    struct Case {
        const char* label;
        std::vector<Ms> work;
        Ms oversleep;
        std::vector<Ms> sleepsUntil;
        std::vector<Ms> frameStarts;
    };
    const Case cases[] = {
        {"no vsync: the swap returns at once", {1ms, 1ms, 1ms}, 0ms, {16ms, 32ms, 48ms}, {0ms, 16ms, 32ms}},
        {"vsync: the swap waits the interval out", {16ms, 16ms, 16ms}, 0ms, {}, {0ms, 16ms, 32ms}},
        // A faster display's vsync still leaves part of the interval.
        {"a 144 Hz display", {7ms, 7ms}, 0ms, {16ms, 32ms}, {0ms, 16ms}},
        {"a slow frame starts the next at once, then one a tick", {30ms, 1ms, 1ms}, 0ms, {46ms, 62ms},
         {0ms, 30ms, 46ms}},
        {"a sleep that overshoots is taken from the next", {1ms, 1ms, 1ms}, 3ms, {16ms, 32ms, 48ms},
         {0ms, 16ms, 32ms}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeLoop loop;
        loop.oversleep = c.oversleep;
        loop.run(c.work, 16ms);
        EXPECT_EQ(loop.sleepsUntil, c.sleepsUntil);
        EXPECT_EQ(loop.frameStarts, c.frameStarts);
    }
}

TEST(FramePacerTest, AnIdleLoopDrawsOneFrameAnInterval) {
    // A quick frame (an idle screen, no vsync) for ten seconds of the clock, at 1/60 s.
    FakeLoop loop;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
    int frames = 0;
    while (loop.now < Clock::time_point{} + 10s) {
        loop.now += 1ms;
        loop.pacer.endFrame(interval);
        ++frames;
    }
    EXPECT_LE(frames, 601);
    EXPECT_GE(frames, 599);
}
