// Painting on the drawing canvas, headless at density 2: the time to paint 500 dabs of each brush
// kind into the canvas (drawing submitted and finished by the rasteriser), and whole frames while
// a finger drags fast across the canvas over a full-screen picture, against an idle canvas.
//   SDL_VIDEODRIVER=offscreen bench_draw_canvas [--rounds R] [--frames F] [--speed POINTS_PER_FRAME]
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "command_line.h"
#include "headless.h"
#include "timing.h"
#include "engine/app/director.h"
#include "engine/app/event_injector.h"
#include "engine/app/file_utils.h"
#include "engine/input/touch.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/scene/sprite.h"
#include "game/draw/DrawPenCanvas.h"

using namespace engine;
using namespace LiradoDraw;
using bench::Clock;
using bench::msSince;
using bench::percentile;

namespace {

constexpr float kStageW = 320, kStageH = 480;
// The drawing scene's canvas: the screen below its 57-point top bar.
constexpr float kCanvasH = kStageH - 57;
constexpr int kDabs = 500;
// A straight line of 500 points fits the canvas corner to corner (300 x 400 points).
constexpr float kDiagonal = 500;

struct Kind {
    const char* name;
    std::function<RefPtr<Brush>()> make;
};

// The brushes as the drawing scene builds them from its starting choices.
std::vector<Kind> kinds() {
    return {
        {"pencil 1.0",
         [] {
             auto b = NormalPen::create();
             b->setColor({196, 0, 0});
             return RefPtr<Brush>(b);
         }},
        {"highlighter 0.5",
         [] {
             auto b = LightPen::create();
             b->setMainColor({0, 120, 255});
             b->setShadowColor({0, 120, 255});
             b->setCenterColor({255, 255, 255});
             b->setScale(0.5f);
             return RefPtr<Brush>(b);
         }},
        {"two-colour pen 0.5",
         [] {
             auto b = DoubleColorPen::create();
             b->setOutsideColor({255, 233, 0});
             b->setInsideColor({196, 0, 0});
             b->setScale(0.5f);
             return RefPtr<Brush>(b);
         }},
        {"chalk 1.0",
         [] {
             auto b = ChalkPen::create();
             b->setColor({0, 120, 255});
             return RefPtr<Brush>(b);
         }},
        {"colour pen 1.0", [] { return RefPtr<Brush>(RandomColorPen::create()); }},
        {"stamp 1.0",
         [] {
             // No stamp sheet yet: a loose 48-point picture of the game stands in for a stamp.
             auto b = Stamp::create();
             b->setFileName("dh.png");
             return RefPtr<Brush>(b);
         }},
        {"eraser 3.0",
         [] {
             auto b = Eraser::create();
             b->setScale(3);
             return RefPtr<Brush>(b);
         }},
    };
}

// A point of a zigzag over the canvas, `distance` points along it.
Vec2 zigzag(float distance) {
    const float span = kStageW - 40, rise = 23;
    const float leg = std::fmod(distance, 2 * span);
    const float x = leg < span ? 20 + leg : 20 + 2 * span - leg;
    const float y = 30 + std::fmod(distance / span * rise, kCanvasH - 60);
    return {x, y};
}

// A point `distance` points along a straight diagonal of the canvas, walked there and back.
Vec2 diagonal(float distance) {
    const float leg = std::fmod(distance, 2 * kDiagonal);
    const float t = leg < kDiagonal ? leg : 2 * kDiagonal - leg;
    return Vec2{10, 10} + Vec2{0.6f, 0.8f} * t;
}

// 500 dabs of one brush in one stroke along the diagonal, in straight segments of `segment`
// points (each layer of a segment is one batch); stamps as 500 taps. Painted inside a frame of
// the renderer, so that its draw calls and quads are counted.
struct DabTimes {
    double submitMs = 0, finishedMs = 0;
    int drawCalls = 0, quads = 0;
};
DabTimes paintDabs(DrawPenCanvas& canvas, float segment) {
    Renderer& renderer = *Renderer::current();
    const bool stamp = canvas.getBrush()->getBrushType() == Brush::kStamp;
    // Chalk lays a dab every few points; the others one a point.
    Sprite* dab = canvas.getBrushSprite1();
    const bool chalk = canvas.getBrush()->getBrushType() == Brush::kChalkPen;
    const float perDab = chalk ? std::max(1.f, std::floor(dab->contentSize().width * dab->scaleX() / 2.5f)) : 1;
    glFinish();
    const Clock::time_point t0 = Clock::now();
    renderer.beginFrame(Size{640, 960}, Size{kStageW, kStageH});
    if (stamp) {
        for (int i = 0; i < kDabs; ++i) canvas.touchBeganAtPoint(diagonal(float(i) * 7));
    } else {
        const float length = float(kDabs) * perDab;
        canvas.touchBeganAtPoint(diagonal(0));
        for (float d = 0; d < length; d += segment) canvas.touchMovedAtPoint(diagonal(d), diagonal(d + segment));
    }
    renderer.endFrame();
    DabTimes t;
    t.submitMs = msSince(t0);
    glFinish();
    t.finishedMs = msSince(t0);
    t.drawCalls = renderer.drawCallsLastFrame();
    t.quads = renderer.quadsLastFrame();
    return t;
}

// Painting one dab into the picture and then one into the overlay, 100 times: what a switch of
// render target costs the GL on its own.
double targetSwitchMs(DrawPenCanvas& canvas) {
    Renderer& renderer = *Renderer::current();
    Sprite* dab = canvas.getBrushSprite1();
    dab->setPosition(30, 30);
    glFinish();
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < 100; ++i) {
        for (RenderTexture* rt : {canvas.getRenderTexture(), canvas.getAuxRenderTexture()}) {
            rt->begin();
            dab->visit(renderer, Affine::identity());
            rt->end();
        }
    }
    glFinish();
    canvas.getAuxRenderTexture()->clear({0, 0, 0, 0});
    return msSince(t0) / 200;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 15, frameCount = 300;
    float speed = 40;
    bench::CommandLine(argc, argv, "usage: bench_draw_canvas [--rounds R] [--frames F] [--speed POINTS_PER_FRAME]\n")
        .number("--rounds", 1, 100000, rounds)
        .number("--frames", 10, 1000000, frameCount)
        .number("--speed", 1.f, 1000.f, speed)
        .finish();
    bench::useHeadlessDefaults();
    DirectorConfig config;
    config.window.width = 640;
    config.window.height = 960;
    config.density = 2;
    Director& director = Director::instance();
    if (!director.start(config)) return 1;

    // The drawing board as the child sees it: the result picture under the canvas.
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Sprite> background = Sprite::create("bg1.png");
    if (!background) return 1;
    background->setPosition(kStageW / 2, kStageH / 2);
    scene->addChild(background, 1);
    RefPtr<DrawPenCanvas> canvas = DrawPenCanvas::create(int(kStageW), int(kCanvasH));
    if (!canvas) return 1;
    // The overlay is timed below; it is made at once rather than in the frames after.
    canvas->finishSetUp();
    canvas->setPosition(kStageW / 2, kCanvasH / 2);
    scene->addChild(canvas, 2);
    director.replaceScene(scene);
    director.step(1.f / 60);
    touchDispatcher().addStandard(canvas.get(), 0, canvas.get());
    director.setMeasureGpu(true);

    std::printf("window 640x960 pixels (320x480 points at density 2), canvas 320x%.0f points\n\n", double(kCanvasH));
    std::printf("500 dabs of a stroke: median of %d rounds, ms until the rasteriser has finished (submission alone)\n",
                rounds);
    std::printf("| brush | quads | 500-point segments | draw calls | 50-point moves | draw calls |\n");
    std::printf("|---|--:|--:|--:|--:|--:|\n");
    for (const Kind& k : kinds()) {
        RefPtr<Brush> brush = k.make();
        canvas->setBrush(brush.get());
        std::string row;
        int quads = 0;
        for (float segment : {kDiagonal, 50.f}) {
            std::vector<double> submit, finished;
            int calls = 0;
            for (int r = 0; r < rounds + 2; ++r) {
                canvas->getRenderTexture()->clear({0, 0, 0, 0});
                const DabTimes t = paintDabs(*canvas, segment);
                if (segment == kDiagonal) quads = t.quads;
                calls = t.drawCalls;
                if (r < 2) continue;  // warm-up: first uploads, first shader use
                submit.push_back(t.submitMs);
                finished.push_back(t.finishedMs);
            }
            char cell[96];
            std::snprintf(cell, sizeof cell, " %.2f (%.2f) | %d |", percentile(finished, 0.5), percentile(submit, 0.5),
                          calls);
            row += cell;
        }
        std::printf("| %s | %d |%s\n", k.name, quads, row.c_str());
        // Lift, so the overlay is merged and emptied.
        auto t = Touch::create(99, {0, 0}, {0, 0});
        std::vector<Touch*> one{t.get()};
        canvas->touchesBegan(one);
        canvas->touchesEnded(one);
    }
    canvas->setBrush(kinds().front().make().get());
    std::printf("\nswitching render target (one dab into the picture, one into the overlay): %.3f ms a switch\n\n",
                targetSwitchMs(*canvas));

    // Whole frames: the director's step with the rasteriser's finish (input with its painting,
    // update, drawing the scene, the swap).
    std::printf("\nframes while one finger drags %.0f points a frame (%.0f points a second), %d frames a brush\n",
                double(speed), double(speed * 60), frameCount);
    std::printf("| brush | frame median ms | p99 ms | max ms | input (painting) median ms | draw calls |\n");
    std::printf("|---|--:|--:|--:|--:|--:|\n");
    auto measure = [&](const char* name, bool finger) {
        std::vector<double> frame, input;
        int calls = 0;
        float along = 0;
        if (finger) inject::fingerDown(0, zigzag(along));
        director.step(1.f / 60);
        for (int f = 0; f < frameCount; ++f) {
            if (finger) {
                along += speed;
                inject::fingerMove(0, zigzag(along));
            }
            const Clock::time_point t0 = Clock::now();
            director.step(1.f / 60);
            frame.push_back(msSince(t0));
            input.push_back(director.lastFrameStats().inputMs);
            calls = std::max(calls, director.lastFrameStats().drawCalls);
        }
        if (finger) inject::fingerUp(0, zigzag(along));
        director.step(1.f / 60);
        std::printf("| %s | %.2f | %.2f | %.2f | %.3f | %d |\n", name, percentile(frame, 0.5), percentile(frame, 0.99),
                    percentile(frame, 1.0), percentile(input, 0.5), calls);
    };
    canvas->setVisible(false);
    measure("no canvas (the picture under it alone)", false);
    canvas->setVisible(true);
    measure("idle canvas, no finger", false);
    for (const Kind& k : kinds()) {
        RefPtr<Brush> brush = k.make();
        canvas->setBrush(brush.get());
        canvas->getRenderTexture()->clear({0, 0, 0, 0});
        measure(k.name, true);
    }

    // Keeping the drawing: at a stroke's end the board reads the canvas back on the GL thread
    // and lays it into a screen-sized picture as its snapshot on leaving holds it; the encoding
    // and the write go to the picture saver's worker.
    const auto snapshot = [&] {
        const Image area = canvas->getRenderTexture()->readPixels();
        Image picture = Image::blank(640, 960);
        picture.premultiplied = area.premultiplied;
        picture.paste(area, 0, (960 - area.height) / 2);
        return picture;
    };
    std::vector<double> afterStroke, readAlone, encode;
    canvas->setBrush(kinds().front().make().get());
    Image picture;
    for (int r = 0; r < rounds + 2; ++r) {
        paintDabs(*canvas, kDiagonal);
        Clock::time_point t0 = Clock::now();
        picture = snapshot();
        const double stroke = msSince(t0);
        t0 = Clock::now();
        picture = snapshot();
        const double alone = msSince(t0);
        std::string fault;
        t0 = Clock::now();
        const size_t bytes = picture.encodePNG(true, fault).size();
        const double encoded = msSince(t0);
        if (r < 2 || bytes == 0) continue;
        afterStroke.push_back(stroke);
        readAlone.push_back(alone);
        encode.push_back(encoded);
    }
    std::printf("\nkeeping the drawing (%dx%d pixels), median of %d rounds\n", picture.width, picture.height, rounds);
    std::printf("| step | median ms | max ms |\n|---|--:|--:|\n");
    std::printf("| read back and laid out right after a 500-dab pencil stroke (GL thread) | %.2f | %.2f |\n",
                percentile(afterStroke, 0.5), percentile(afterStroke, 1.0));
    std::printf("| read back and laid out again, the rasteriser idle (GL thread) | %.2f | %.2f |\n",
                percentile(readAlone, 0.5), percentile(readAlone, 1.0));
    std::printf("| PNG encoding (the saver's worker) | %.2f | %.2f |\n", percentile(encode, 0.5),
                percentile(encode, 1.0));

    touchDispatcher().remove(canvas.get());
    canvas.reset();
    scene.reset();
    director.shutdown();
    return 0;
}
