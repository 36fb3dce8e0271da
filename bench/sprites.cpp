// Sprite throughput: N moving, turning, tinted 16x16 point sprites from one atlas, drawn by our
// renderer and then by SDL_Renderer's opengles2 back end in the same run, headless.
//   SDL_VIDEODRIVER=offscreen bench_sprites [--frames F] [--rounds R] [--counts 1000,10000,50000] [--nearest]
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "command_line.h"
#include "engine/app/window.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite.h"
#include "engine/scene/sprite_frame.h"

using namespace engine;

namespace {

// Times two ways of drawing the same crowd of sprites. For every sprite count, main makes two
// identical sets of movers, lets the two sides take turns through the rounds, and prints the
// median frame time of each with their ratio. A frame's time covers moving the movers, issuing the
// draws and waiting for GL to finish, so both sides must do the same work between the clock
// readings. Each side has its own GL context on the one thread, which has to be current before
// that side draws.
constexpr int kWidthPx = 640, kHeightPx = 960, kDensity = 2;
// In points, with y up. Times kDensity it must give the window in pixels (320 x 2 = 640, 480 x 2 =
// 960), or the two sides would draw at different scales.
constexpr float kStageW = 320, kStageH = 480, kSpritePoints = 16;
constexpr int kFramePx = int(kSpritePoints) * kDensity;
constexpr int kWarmUp = 10;

// A 2x2 atlas of 32x32 px discs (straight alpha), one colour each.
Image makeAtlas() {
    Image img = Image::blank(kFramePx * 2, kFramePx * 2);
    const Color4B colours[4] = {{255, 255, 255, 255}, {255, 200, 80, 255}, {80, 200, 255, 255}, {200, 255, 120, 255}};
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            // Row by row: pixel (40, 5) is in column 1 of row 0, so cell 1. The frame rectangles
            // of both sides count the same way.
            const int cell = (y / kFramePx) * 2 + x / kFramePx;
            const float dx = float(x % kFramePx) + 0.5f - kFramePx / 2.f;
            const float dy = float(y % kFramePx) + 0.5f - kFramePx / 2.f;
            // Radius 16 squared is 256; a cell's corner pixel gives 2 x 15.5 x 15.5 = 480.5 and
            // stays blank.
            if (dx * dx + dy * dy > kFramePx * kFramePx / 4.f) continue;
            img.setPixel(x, y, colours[cell]);
        }
    }
    return img;
}

// The moving scene, shared by both renderers.
struct Mover {
    float x, y, vx, vy, angle, spin;
    uint8_t r, g, b;
    int frame;
};

std::vector<Mover> makeMovers(int n) {
    // The fixed seed makes two calls with the same n return equal movers, which main relies on to
    // give both sides the same scene.
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> ux(0, kStageW), uy(0, kStageH), uv(-60, 60), us(-180, 180);
    std::uniform_int_distribution<int> uc(64, 255), uf(0, 3);
    std::vector<Mover> m(static_cast<size_t>(n));
    for (Mover& s : m) {
        s = {ux(rng), uy(rng), uv(rng), uv(rng), us(rng), us(rng), uint8_t(uc(rng)), uint8_t(uc(rng)), uint8_t(uc(rng)),
             uf(rng)};
    }
    return m;
}

void step(std::vector<Mover>& movers, float dt) {
    for (Mover& s : movers) {
        s.x += s.vx * dt, s.y += s.vy * dt, s.angle += s.spin * dt;
        // The position isn't clamped: a mover at 319.5 going 1 point a frame reaches 320.5, turns,
        // and is back at 319.5 on the next step.
        if (s.x < 0 || s.x > kStageW) s.vx = -s.vx;
        if (s.y < 0 || s.y > kStageH) s.vy = -s.vy;
    }
}

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Takes a copy, so the caller's times keep their order. An even count gives the upper middle
// value: 3 rounds of 60 frames make 180 times, and v[90] is returned.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Members are destroyed from last to first, so the frames and the renderer go while the window
// still exists; keep this order.
struct EngineSide {
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::vector<RefPtr<SpriteFrame>> frames;
};

struct SdlSide {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* atlas = nullptr;
    void (*finish)() = nullptr;
};

// Our scene: one sprite node per mover under one root.
struct EngineScene {
    RefPtr<Node> root = Node::create();
    // Borrowed, with sprites[i] belonging to movers[i]; the nodes live through root, so it must
    // outlive any use of these.
    std::vector<Sprite*> sprites;
};

EngineScene buildScene(const EngineSide& side, const std::vector<Mover>& movers) {
    EngineScene scene;
    for (const Mover& m : movers) {
        RefPtr<Sprite> s = Sprite::createWithSpriteFrame(side.frames[size_t(m.frame)]);
        s->setColor({m.r, m.g, m.b});
        scene.sprites.push_back(s.get());
        scene.root->addChild(s);
    }
    return scene;
}

// Appends each measured frame's time; returns the draw calls of the last frame.
int runEngine(EngineSide& side, EngineScene& scene, std::vector<Mover>& movers, int frameCount,
              std::vector<double>& times) {
    // SDL's renderer shares the thread and leaves its own context current, so ours is taken back
    // before any GL call.
    side.window->makeCurrent();
    Renderer& renderer = *side.renderer;
    for (int f = 0; f < kWarmUp + frameCount; ++f) {
        const Clock::time_point t0 = Clock::now();
        step(movers, 1 / 60.f);
        for (size_t i = 0; i < movers.size(); ++i) {
            scene.sprites[i]->setPosition(movers[i].x, movers[i].y);
            scene.sprites[i]->setRotation(movers[i].angle);
        }
        renderer.beginFrame(Size{kWidthPx, kHeightPx}, {kStageW, kStageH});
        scene.root->visit(renderer, Affine::identity());
        renderer.endFrame();
        // Count llvmpipe's drawing threads too, not just the queueing.
        glFinish();
        if (f >= kWarmUp) times.push_back(msSince(t0));
    }
    return renderer.drawCallsLastFrame();
}

void runSdl(SdlSide& side, std::vector<Mover>& movers, int frameCount, std::vector<double>& times) {
    for (int f = 0; f < kWarmUp + frameCount; ++f) {
        const Clock::time_point t0 = Clock::now();
        step(movers, 1 / 60.f);
        SDL_SetRenderDrawColor(side.renderer, 0, 0, 0, 255);
        SDL_RenderClear(side.renderer);
        for (const Mover& m : movers) {
            const SDL_Rect src{(m.frame % 2) * kFramePx, (m.frame / 2) * kFramePx, kFramePx, kFramePx};
            // SDL's y points down and its angle turns clockwise, like ours.
            const SDL_FRect dst{(m.x - kSpritePoints / 2) * kDensity, (kStageH - m.y - kSpritePoints / 2) * kDensity,
                                float(kFramePx), float(kFramePx)};
            // The tint is state of the shared texture, so it is set before every copy; our sprites
            // keep theirs from buildScene.
            SDL_SetTextureColorMod(side.atlas, m.r, m.g, m.b);
            SDL_RenderCopyExF(side.renderer, side.atlas, &src, &dst, m.angle, nullptr, SDL_FLIP_NONE);
        }
        // Batched copies wait in SDL's queue until this; without it glFinish could return before
        // they had been sent to GL.
        SDL_RenderFlush(side.renderer);
        side.finish();
        if (f >= kWarmUp) times.push_back(msSince(t0));
    }
}

bool openEngine(EngineSide& side, const Image& atlasImage, bool smooth) {
    side.window = Window::open({.title = "bench", .width = kWidthPx, .height = kHeightPx, .vsync = false});
    if (!side.window) return false;
    side.renderer = Renderer::create();
    if (!side.renderer) return false;
    std::printf("GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    RefPtr<Texture> atlas = Texture::createFromImage(atlasImage, kDensity);
    atlas->setSmooth(smooth);
    for (int i = 0; i < 4; ++i) {
        // In points, not pixels: frame 3 is (16, 16, 16, 16), which at density 2 is the same cell
        // as SDL's source rectangle (32, 32, 32, 32).
        side.frames.push_back(SpriteFrame::create(
            atlas, Rect(float(i % 2) * kSpritePoints, float(i / 2) * kSpritePoints, kSpritePoints, kSpritePoints)));
    }
    return true;
}

bool openSdl(SdlSide& side, const Image& atlasImage, bool smooth) {
    // Hints count only if set in time: SDL reads the driver and batching when it makes the
    // renderer, and the scale quality when it makes the texture.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    // Naming a driver turns SDL's command batching off unless asked for; ask, to be fair.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // The same filtering as ours (SDL's own default is nearest).
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, smooth ? "linear" : "nearest");
    side.window = SDL_CreateWindow("bench-sdl", 0, 0, kWidthPx, kHeightPx, SDL_WINDOW_OPENGL);
    side.renderer = side.window ? SDL_CreateRenderer(side.window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!side.renderer) {
        std::fprintf(stderr, "SDL_Renderer: %s\n", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(side.renderer, &info);
    std::printf("SDL_Renderer driver: %s\n", info.name);
    side.atlas = SDL_CreateTexture(side.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, atlasImage.width,
                                   atlasImage.height);
    SDL_UpdateTexture(side.atlas, nullptr, atlasImage.pixels.data(), atlasImage.width * 4);
    SDL_SetTextureBlendMode(side.atlas, SDL_BLENDMODE_BLEND);
    side.finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    return side.finish != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    int frameCount = 60;
    int rounds = 3;
    std::vector<int> counts = {1000, 10000, 50000};
    bool nearest = false;
    bench::CommandLine(argc, argv,
                       "usage: bench_sprites [--frames F] [--rounds R] [--counts N,N,...] [--nearest]\n"
                       "  (default 60 frames, 3 rounds, 1000,10000,50000 sprites, linear filtering)\n")
        .number("--frames", 1, 1000000, frameCount)
        .number("--rounds", 1, 1000000, rounds)
        .numbers("--counts", 1, 10000000, counts)
        .flag("--nearest", nearest)
        .finish();
    const bool smooth = !nearest;
    // The 0 keeps a driver already named in the environment. SDL reads the variable when its video
    // starts, so this comes before any window is opened.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const Image atlasImage = makeAtlas();
    EngineSide engine;
    SdlSide sdl;
    if (!openEngine(engine, atlasImage, smooth) || !openSdl(sdl, atlasImage, smooth)) return 1;
    std::printf("%s filtering, %d rounds of %d frames each (median frame time)\n\n", smooth ? "linear" : "nearest",
                rounds, frameCount);

    std::printf("%8s | %10s | %10s | %16s | %s\n", "sprites", "engine ms", "draw calls", "SDL_Renderer ms",
                "SDL / engine");
    for (int n : counts) {
        std::vector<Mover> ourMovers = makeMovers(n), sdlMovers = makeMovers(n);
        EngineScene scene = buildScene(engine, ourMovers);
        std::vector<double> ours, theirs;
        int drawCalls = 0;
        // Taking turns spreads any change in the machine's load over both.
        for (int r = 0; r < rounds; ++r) {
            drawCalls = runEngine(engine, scene, ourMovers, frameCount, ours);
            runSdl(sdl, sdlMovers, frameCount, theirs);
        }
        const double a = median(ours), b = median(theirs);
        // A ratio above 1 means ours is faster: 4 ms against 12 ms prints 3.00x.
        std::printf("%8d | %10.2f | %10d | %16.2f | %.2fx\n", n, a, drawCalls, b, b / a);
        std::fflush(stdout);
    }
    // Destroying the renderer frees its textures too, so the atlas has to go first.
    SDL_DestroyTexture(sdl.atlas);
    SDL_DestroyRenderer(sdl.renderer);
    SDL_DestroyWindow(sdl.window);
    return 0;
}
