// Update cost of the action manager and the scheduler: 10 000 nodes on the stage, each running a
// repeating sequence of moves, scales, fades and a call-back, and each with a 0.05 s timer.
//   bench_actions [--nodes N] [--frames F]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "command_line.h"
#include "engine/action/action_manager.h"
#include "engine/action/actions.h"
#include "engine/scene/node.h"

using namespace engine;

namespace {

class Ticking : public Node {
public:
    static RefPtr<Ticking> make() { return RefPtr<Ticking>(new Ticking()); }
    void tick(float) { ++ticks; }
    int ticks = 0;
};

// Takes a copy, so the caller's vector keeps its frame order. An even count gives the upper middle
// value: of 600 frames, index 300, the 301st smallest. The vector must hold something, which the
// lower limit of 1 on --frames ensures.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int nodes = 10000, frames = 600;
    bench::CommandLine(argc, argv, "usage: bench_actions [--nodes N] [--frames F]   (default 10000 nodes, 600 frames)\n")
        .number("--nodes", 1, 10000000, nodes)
        .number("--frames", 1, 10000000, frames)
        .finish();
    auto stage = Node::create();
    // No director runs here, so the stage is entered by hand, and left by hand at the end.
    stage->onEnter();
    int calls = 0;
    for (int i = 0; i < nodes; ++i) {
        auto n = Ticking::make();
        stage->addChild(n);
        // Seven phases from 0 to 0.6 s make one pass of the sequence last 1.2 to 1.8 s, so the
        // nodes do not all change step in the same frame.
        const float phase = float(i % 7) * 0.1f;
        n->runAction(RepeatForever::create(Sequence::create(
            {MoveBy::create(0.4f + phase, {10, 0}), EaseInOut::create(ScaleTo::create(0.3f, 1.5f), 2),
             FadeTo::create(0.2f, 128), JumpTo::create(0.3f, {0, 0}, 20, 1), CallFunc::create([&calls] { ++calls; })})));
        n->schedule(&Ticking::tick, 0.05f);
    }
    std::vector<double> actionUs, timerUs;
    for (int f = 0; f < frames; ++f) {
        const auto t0 = std::chrono::steady_clock::now();
        // A fixed step of 1/60 s keeps the simulated time independent of the machine's speed: 600
        // frames are 10 s. The reading t1 ends the actions' share and starts the timers'.
        actionManager().update(1.f / 60);
        const auto t1 = std::chrono::steady_clock::now();
        scheduler().update(1.f / 60);
        const auto t2 = std::chrono::steady_clock::now();
        actionUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        timerUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    std::printf("nodes %d, frames %d: actions median %.0f us/frame (max %.0f), timers median %.0f us/frame (max %.0f), %d call-backs\n",
                nodes, frames, median(actionUs), *std::max_element(actionUs.begin(), actionUs.end()), median(timerUs),
                *std::max_element(timerUs.begin(), timerUs.end()), calls);
    stage->onExit();
    return 0;
}
