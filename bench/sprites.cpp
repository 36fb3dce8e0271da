// Sprite throughput: N moving, turning, tinted 16x16 point sprites from one atlas, drawn by our
// renderer and then by SDL_Renderer's opengles2 back end in the same run, headless.
//   SDL_VIDEODRIVER=offscreen bench_sprites [--frames F] [--counts 1000,10000,50000]
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/app/window.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite.h"
#include "engine/scene/sprite_frame.h"

using namespace engine;

namespace {

constexpr int kWidthPx = 640, kHeightPx = 960, kDensity = 2;
constexpr float kStageW = 320, kStageH = 480, kSpritePoints = 16;
constexpr int kFramePx = int(kSpritePoints) * kDensity;
constexpr int kWarmUp = 10;

// A 2x2 atlas of 32x32 px discs (straight alpha), one colour each.
Image makeAtlas() {
    Image img = Image::blank(kFramePx * 2, kFramePx * 2);
    const Color4B colours[4] = {{255, 255, 255, 255}, {255, 200, 80, 255}, {80, 200, 255, 255}, {200, 255, 120, 255}};
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const int cell = (y / kFramePx) * 2 + x / kFramePx;
            const float dx = float(x % kFramePx) + 0.5f - kFramePx / 2.f;
            const float dy = float(y % kFramePx) + 0.5f - kFramePx / 2.f;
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
        if (s.x < 0 || s.x > kStageW) s.vx = -s.vx;
        if (s.y < 0 || s.y > kStageH) s.vy = -s.vy;
    }
}

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

struct Result {
    double ms = 0;
    int drawCalls = 0;
};

Result runEngine(Renderer& renderer, const std::vector<RefPtr<SpriteFrame>>& frames, int n, int frameCount) {
    std::vector<Mover> movers = makeMovers(n);
    RefPtr<Node> scene = Node::create();
    std::vector<Sprite*> sprites;
    for (const Mover& m : movers) {
        RefPtr<Sprite> s = Sprite::createWithSpriteFrame(frames[size_t(m.frame)]);
        s->setColor({m.r, m.g, m.b});
        sprites.push_back(s.get());
        scene->addChild(s);
    }
    double total = 0;
    int drawCalls = 0;
    for (int f = 0; f < kWarmUp + frameCount; ++f) {
        const Clock::time_point t0 = Clock::now();
        step(movers, 1 / 60.f);
        for (size_t i = 0; i < movers.size(); ++i) {
            sprites[i]->setPosition(movers[i].x, movers[i].y);
            sprites[i]->setRotation(movers[i].angle);
        }
        renderer.beginFrame({kWidthPx, kHeightPx}, {kStageW, kStageH});
        scene->visit(renderer, Affine::identity());
        renderer.endFrame();
        if (getenv("BENCH_SPLIT") && f == kWarmUp) std::printf("cpu %.2f\n", msSince(t0));
        // Count the GPU's (llvmpipe's) work, not just the queueing.
        glFinish();
        if (f >= kWarmUp) total += msSince(t0);
        drawCalls = renderer.drawCallsLastFrame();
    }
    return {total / frameCount, drawCalls};
}

Result runSdl(SDL_Renderer* sdl, SDL_Texture* atlas, int n, int frameCount, void (*finish)()) {
    std::vector<Mover> movers = makeMovers(n);
    double total = 0;
    for (int f = 0; f < kWarmUp + frameCount; ++f) {
        const Clock::time_point t0 = Clock::now();
        step(movers, 1 / 60.f);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        for (const Mover& m : movers) {
            const SDL_Rect src{(m.frame % 2) * kFramePx, (m.frame / 2) * kFramePx, kFramePx, kFramePx};
            // SDL's y points down and its angle turns clockwise, like ours.
            const SDL_FRect dst{(m.x - kSpritePoints / 2) * kDensity, (kStageH - m.y - kSpritePoints / 2) * kDensity,
                                float(kFramePx), float(kFramePx)};
            SDL_SetTextureColorMod(atlas, m.r, m.g, m.b);
            SDL_RenderCopyExF(sdl, atlas, &src, &dst, m.angle, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderFlush(sdl);
        finish();
        if (f >= kWarmUp) total += msSince(t0);
    }
    return {total / frameCount, -1};
}

std::vector<int> parseCounts(const char* text) {
    std::vector<int> counts;
    for (const char* p = text; *p;) {
        counts.push_back(std::atoi(p));
        while (*p && *p != ',') ++p;
        if (*p == ',') ++p;
    }
    return counts;
}

}  // namespace

int main(int argc, char** argv) {
    int frameCount = 60;
    std::vector<int> counts = {1000, 10000, 50000};
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--frames") == 0) frameCount = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--counts") == 0) counts = parseCounts(argv[i + 1]);
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const Image atlasImage = makeAtlas();
    std::vector<Result> ours, theirs;

    {
        auto window = Window::open({.title = "bench", .width = kWidthPx, .height = kHeightPx, .vsync = false});
        if (!window) return 1;
        auto renderer = Renderer::create();
        if (!renderer) return 1;
        std::printf("GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        RefPtr<Texture> atlas = Texture::createFromImage(atlasImage, kDensity);
        std::vector<RefPtr<SpriteFrame>> frames;
        for (int i = 0; i < 4; ++i) {
            frames.push_back(SpriteFrame::create(atlas, Rect(float(i % 2) * kSpritePoints, float(i / 2) * kSpritePoints,
                                                             kSpritePoints, kSpritePoints)));
        }
        for (int n : counts) ours.push_back(runEngine(*renderer, frames, n, frameCount));
    }

    {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
        // Naming a driver turns SDL's command batching off unless asked for; ask, to be fair.
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_Window* window = SDL_CreateWindow("bench-sdl", 0, 0, kWidthPx, kHeightPx, SDL_WINDOW_OPENGL);
        SDL_Renderer* sdl = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
        if (!sdl) {
            std::fprintf(stderr, "SDL_Renderer: %s\n", SDL_GetError());
            return 1;
        }
        SDL_RendererInfo info;
        SDL_GetRendererInfo(sdl, &info);
        std::printf("SDL_Renderer driver: %s\n", info.name);
        SDL_Texture* atlas = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, atlasImage.width,
                                               atlasImage.height);
        SDL_UpdateTexture(atlas, nullptr, atlasImage.pixels.data(), atlasImage.width * 4);
        SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
        auto finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
        for (int n : counts) theirs.push_back(runSdl(sdl, atlas, n, frameCount, finish));
        SDL_DestroyTexture(atlas);
        SDL_DestroyRenderer(sdl);
        SDL_DestroyWindow(window);
    }

    std::printf("\n%8s | %12s | %10s | %16s | %s\n", "sprites", "engine ms", "draw calls", "SDL_Renderer ms",
                "SDL / engine");
    for (size_t i = 0; i < counts.size(); ++i) {
        std::printf("%8d | %12.2f | %10d | %16.2f | %.2fx\n", counts[i], ours[i].ms, ours[i].drawCalls, theirs[i].ms,
                    theirs[i].ms / ours[i].ms);
    }
    return 0;
}
