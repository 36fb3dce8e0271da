// Texture upload cost by size, headless: glTexImage2D with pixels, without pixels (the storage
// alone), and glTexSubImage2D into storage made before, so the frame-end upload budget can be
// set from figures rather than guesses.
//   SDL_VIDEODRIVER=offscreen bench_uploads [--rounds R]
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "command_line.h"
#include "engine/app/window.h"
#include "engine/render/gl.h"

using namespace engine;

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One way of getting w x h pixels into a texture; glFinish so the driver's deferred work counts.
double timeUpload(int w, int h, const std::vector<uint8_t>& pixels, int way) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    if (way == 2) glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFinish();
    const auto start = Clock::now();
    switch (way) {
        case 0: glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()); break;
        case 1: glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr); break;
        default: glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data()); break;
    }
    glFinish();
    const double ms = msSince(start);
    glDeleteTextures(1, &id);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 15;
    bench::CommandLine(argc, argv, "usage: bench_uploads [--rounds R]   (default 15, the median is kept)\n")
        .number("--rounds", 1, 100000, rounds)
        .finish();
    auto window = Window::open({.title = "bench", .width = 64, .height = 64, .vsync = false});
    if (!window) return 1;
    window->makeCurrent();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    struct Size2 {
        int w, h;
    };
    const Size2 sizes[] = {{256, 256}, {512, 512}, {640, 960}, {1024, 1024}, {644, 1876}, {2048, 1024}, {2048, 2048}};
    std::printf("| pixels | MB | with pixels ms | storage alone ms | sub-image into storage ms |\n|---|--:|--:|--:|--:|\n");
    for (const Size2 s : sizes) {
        std::vector<uint8_t> pixels(size_t(s.w) * size_t(s.h) * 4);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
        double figures[3];
        for (int way = 0; way < 3; ++way) {
            std::vector<double> ms;
            for (int r = 0; r < rounds; ++r) ms.push_back(timeUpload(s.w, s.h, pixels, way));
            figures[way] = median(ms);
        }
        std::printf("| %d x %d | %.1f | %.2f | %.2f | %.2f |\n", s.w, s.h, double(pixels.size()) / 1e6, figures[0],
                    figures[1], figures[2]);
    }
    return 0;
}
