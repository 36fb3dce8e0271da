// The eyeclinic program: the game in a window, or played by the scripted player (headless when
// there is no display).
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/app/director.h"
#include "engine/app/file_utils.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "game/app/AppShell.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/bridge/DesktopBridge.h"
#include "game/bridge/PlatformBridge.h"

using namespace engine;

namespace {

constexpr const char* kUsage =
    "usage: eyeclinic [--window WxH] [--headless] [--res DIR]\n"
    "                 [--autoplay [--patient N] [--seed S] [--wrong N] [--stop-at SCREEN] [--shots DIR]]\n"
    "  --window WxH   window size in pixels (default: 320 x 480 points at the sharpest density that fits)\n"
    "  --headless     no window (SDL's offscreen driver); implied by --autoplay without a display\n"
    "  --res DIR      the cooked resource folder (default: res/ next to the program, or $EYECLINIC_RES)\n"
    "  --autoplay     the scripted player plays from the title to the end\n";

struct Options {
    int width = 0, height = 0;
    bool headless = false;
    std::string res;
    bool autoplay = false;
    AutoplayOptions play;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        auto need = [&]() {
            if (!v) std::fprintf(stderr, "eyeclinic: %s needs a value\n%s", a.c_str(), kUsage);
            ++i;
            return v != nullptr;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--window") {
            if (!need() || std::sscanf(v, "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0) {
                std::fprintf(stderr, "eyeclinic: --window wants WIDTHxHEIGHT in pixels, e.g. 640x960\n");
                return false;
            }
        } else if (a == "--res") {
            if (!need()) return false;
            o.res = v;
        } else if (a == "--patient") {
            if (!need()) return false;
            o.play.patient = std::atoi(v);
            if (o.play.patient < 1 || o.play.patient > 4) {
                std::fprintf(stderr, "eyeclinic: --patient is 1 to 4\n");
                return false;
            }
        } else if (a == "--seed") {
            if (!need()) return false;
            o.play.seed = std::strtol(v, nullptr, 10);
        } else if (a == "--wrong") {
            if (!need()) return false;
            o.play.wrongAnswers = std::atoi(v);
        } else if (a == "--stop-at") {
            if (!need()) return false;
            o.play.stopAt = v;
        } else if (a == "--shots") {
            if (!need()) return false;
            o.play.shotsDir = v;
        } else {
            std::fprintf(stderr, "eyeclinic: unknown option %s\n%s", a.c_str(), kUsage);
            return false;
        }
    }
    return true;
}

// 320 x 480 points at the largest whole density whose window fits the usable screen.
void pickWindow(Options& o, WindowConfig& w) {
    if (o.width > 0) {
        w.width = o.width;
        w.height = o.height;
        return;
    }
    int density = 2;
    SDL_Rect usable;
    if (!o.headless && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        density = 1;
        for (int d = 3; d >= 1; --d) {
            if (320 * d <= usable.w && 480 * d + 40 <= usable.h) {
                density = d;
                break;
            }
        }
    }
    w.width = 320 * density;
    w.height = 480 * density;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return 2;
    const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    if (options.headless || (options.autoplay && noDisplay)) {
        options.headless = true;
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // No one is listening to a headless run.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    if (!options.res.empty()) FileUtils::instance().setResourceRoot(options.res);
    if (!options.play.shotsDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.play.shotsDir, ec);
        if (ec) {
            std::fprintf(stderr, "eyeclinic: cannot create %s: %s\n", options.play.shotsDir.c_str(), ec.message().c_str());
            return 1;
        }
    }

    PlatformBridge::setCurrent(std::make_unique<DesktopBridge>());
    DirectorConfig config;
    pickWindow(options, config.window);
    AppShell app;
    int status = 0;
    if (options.autoplay) {
        // The player runs on the virtual clock: no waiting for the display between frames.
        config.window.vsync = false;
        srand48(options.play.seed);
        status = app.start(config);
        // Headless, nobody sees the frames: only the screenshots are drawn.
        if (options.headless) Director::instance().setDrawingEnabled(false);
        if (status == 0) {
            registerAutoplayMoves();
            status = Autoplayer(options.play).play() ? 0 : 1;
        }
        Director::instance().shutdown();
    } else {
        status = app.run(config);
    }
    AudioEngine::instance().close();
    return status;
}
