// The drawing board's undo history at density 3 (the largest art): 30 steps of each kind of
// stroke a child makes, from short dabs to scribbles over the whole canvas, and then each of the
// 30 undone and redone. Prints what the history holds, the time a step's end spends keeping it,
// how long its packing takes after that and the most a frame spends on it,
// the time an undo or a redo takes until the picture's texture holds the result (glFinish), and
// the frame drawn after it.
//   SDL_VIDEODRIVER=offscreen bench_draw_history [--steps N] [--tall]
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "command_line.h"
#include "headless.h"
#include "timing.h"
#include "engine/app/director.h"
#include "engine/input/touch.h"
#include "engine/render/renderer.h"
#include "game/draw/DrawPenCanvas.h"

using namespace engine;
using namespace LiradoDraw;
using bench::Clock;
using bench::msSince;
using bench::percentile;

namespace {

struct Scenario {
    const char* name;
    std::function<RefPtr<Brush>(int step)> brush;
    // The points of step `step`'s stroke, in canvas points.
    std::function<std::vector<Vec2>(int step, Size canvas)> path;
};

Color3B colourOf(int step) {
    static const Color3B colours[] = {{196, 0, 0}, {0, 120, 255}, {19, 185, 1}, {255, 180, 0}, {144, 0, 255}};
    return colours[step % 5];
}

// A zigzag over the whole canvas, shifted a little each step.
std::vector<Vec2> scribble(int step, Size c) {
    std::vector<Vec2> points;
    const float rows = 14, offset = float(step % 7) * 3;
    for (int r = 0; r <= rows; ++r) {
        const float y = 10 + offset + (c.height - 30) * float(r) / rows;
        const float from = r % 2 ? c.width - 10 : 10, to = r % 2 ? 10 : c.width - 10;
        for (int i = 0; i <= 20; ++i) points.push_back({from + (to - from) * float(i) / 20, y});
    }
    return points;
}

// A short stroke somewhere on the canvas, as most of a child's strokes are.
std::vector<Vec2> shortStroke(int step, Size c) {
    const Vec2 at{30 + std::fmod(float(step) * 73, c.width - 90), 30 + std::fmod(float(step) * 131, c.height - 90)};
    std::vector<Vec2> points;
    for (int i = 0; i <= 12; ++i) points.push_back(at + Vec2{float(i) * 5, std::sin(float(i)) * 12});
    return points;
}

std::vector<Scenario> scenarios() {
    return {
        {"short pencil strokes (scale 1.0)",
         [](int s) {
             auto b = NormalPen::create();
             b->setColor(colourOf(s));
             return RefPtr<Brush>(b);
         },
         shortStroke},
        {"stamps",
         [](int) {
             auto b = Stamp::create();
             b->setFileName("dh.png");
             return RefPtr<Brush>(b);
         },
         [](int s, Size c) { return std::vector<Vec2>{shortStroke(s, c).front()}; }},
        {"whole-canvas pencil scribbles (scale 2.5)",
         [](int s) {
             auto b = NormalPen::create();
             b->setColor(colourOf(s));
             b->setScale(2.5f);
             return RefPtr<Brush>(b);
         },
         scribble},
        {"whole-canvas chalk scribbles (scale 2.5)",
         [](int s) {
             auto b = ChalkPen::create();
             b->setColor(colourOf(s));
             b->setScale(2.5f);
             return RefPtr<Brush>(b);
         },
         scribble},
        {"whole-canvas highlighter scribbles (scale 1.25)",
         [](int s) {
             auto b = LightPen::create();
             b->setMainColor(colourOf(s));
             b->setShadowColor(colourOf(s));
             b->setCenterColor({255, 255, 255});
             b->setScale(1.25f);
             return RefPtr<Brush>(b);
         },
         scribble},
        {"whole-canvas colour-pen scribbles, then the eraser (3.0) over half of them",
         [](int s) {
             if (s % 2) {
                 auto e = Eraser::create();
                 e->setScale(3);
                 return RefPtr<Brush>(e);
             }
             auto b = RandomColorPen::create();
             b->setScale(2.5f);
             return RefPtr<Brush>(b);
         },
         scribble},
    };
}

}  // namespace

int main(int argc, char** argv) {
    int steps = 30;
    bool tall = false;
    bench::CommandLine(argc, argv, "usage: bench_draw_history [--steps N] [--tall]\n")
        .number("--steps", 1, 1000, steps)
        .flag("--tall", tall)
        .finish();
    bench::useHeadlessDefaults();
    // 2:3, or 1:2 (the tallest canvas of the phones the game is made for).
    DirectorConfig config;
    config.window.width = 960;
    config.window.height = tall ? 1920 : 1440;
    config.density = 3;
    Director& director = Director::instance();
    if (!director.start(config)) return 1;
    const Size stage = director.winSize();
    const Size area{stage.width, stage.height - 57};

    std::printf("density 3, canvas %.0f x %.0f points (%.0f x %.0f pixels), %d steps a run\n\n", double(area.width),
                double(area.height), double(area.width * 3), double(area.height * 3), steps);
    std::printf("| strokes | history after %d steps | of which steps | step end (keeping it) median / max ms | "
                "packed after, median / max ms | a frame's share of packing, max ms | "
                "undo median / max ms | redo median / max ms | the frame after, median ms | undos available |\n",
                steps);
    std::printf("|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
    for (const Scenario& s : scenarios()) {
        RefPtr<Scene> scene = Scene::create();
        RefPtr<DrawPenCanvas> canvas = DrawPenCanvas::create(int(area.width), int(area.height));
        if (!canvas) return 1;
        canvas->setPosition(area.width / 2, area.height / 2);
        scene->addChild(canvas);
        director.replaceScene(scene);
        director.step(1.f / 60);
        Renderer& renderer = *Renderer::current();

        std::vector<double> keep, undo, redo, packed, frameShare;
        for (int i = 0; i < steps; ++i) {
            canvas->setBrush(s.brush(i).get());
            const std::vector<Vec2> points = s.path(i, area);
            // The last point's lift is where the step is kept: timed from the stroke's last move.
            auto t = Touch::create(7, {0, 0}, points.front());
            std::vector<Touch*> one{t.get()};
            canvas->touchesBegan(one);
            for (size_t k = 1; k < points.size(); ++k) {
                t->moveTo({0, 0}, points[k]);
                canvas->touchesMoved(one);
            }
            glFinish();
            const Clock::time_point t0 = Clock::now();
            canvas->touchesEnded(one);
            glFinish();
            keep.push_back(msSince(t0));
            // Then frames until the step is packed, as before the next stroke: what each frame
            // spends on it (taking in the worker's result, or a slice) and how long it takes.
            const Clock::time_point p0 = Clock::now();
            for (;;) {
                const Clock::time_point f0 = Clock::now();
                const bool more = canvas->history().pack(std::chrono::milliseconds(3));
                frameShare.push_back(msSince(f0));
                if (!more) break;
                SDL_Delay(1);
            }
            packed.push_back(msSince(p0));
        }
        const size_t held = canvas->history().bytes();
        const size_t kept = canvas->history().undoCount();
        const size_t picture = size_t(area.width * 3) * size_t(area.height * 3) * 4;
        // Each undo (then each redo) until its pixels are in the picture's texture, and the frame
        // that shows it: the canvas drawn to a window of the stage's size.
        const auto timed = [&](bool (DrawPenCanvas::*op)(), std::vector<double>& opMs, std::vector<double>& frameMs) {
            for (size_t i = 0; i < kept; ++i) {
                glFinish();
                const Clock::time_point t0 = Clock::now();
                (canvas.get()->*op)();
                glFinish();
                opMs.push_back(msSince(t0));
                const Clock::time_point t1 = Clock::now();
                renderer.beginFrame(stage * 3, stage);
                canvas->visit(renderer, Affine::identity());
                renderer.endFrame();
                glFinish();
                frameMs.push_back(msSince(t1));
            }
        };
        std::vector<double> undoFrame, redoFrame;
        timed(&DrawPenCanvas::undo, undo, undoFrame);
        timed(&DrawPenCanvas::redo, redo, redoFrame);
        undoFrame.insert(undoFrame.end(), redoFrame.begin(), redoFrame.end());
        std::printf("| %s | %.2f MB | %.2f MB | %.1f / %.1f | %.0f / %.0f | %.2f | %.2f / %.2f | %.2f / %.2f | %.2f | %zu |\n",
                    s.name, double(held) / (1 << 20), double(held - picture) / (1 << 20), percentile(keep, 0.5),
                    percentile(keep, 1), percentile(packed, 0.5), percentile(packed, 1), percentile(frameShare, 1),
                    percentile(undo, 0.5), percentile(undo, 1), percentile(redo, 0.5),
                    percentile(redo, 1), percentile(undoFrame, 0.5), kept);
        canvas.reset();
        scene.reset();
    }
    director.shutdown();
    return 0;
}
