// The eyeclinic program: the game in a window, or played by the scripted player (headless when
// there is no display).
#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/director.h"
#include "engine/app/event_injector.h"
#include "engine/app/file_utils.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/render/texture_cache.h"
#include "game/app/AppShell.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/autoplay/SelfPlayBridge.h"
#include "game/bridge/ParentalGate.h"
#include "game/bridge/PlatformBridge.h"
#ifdef __EMSCRIPTEN__
#include "game/bridge/WebBridge.h"
using HostBridge = WebBridge;
#else
#include "game/bridge/DesktopBridge.h"
using HostBridge = DesktopBridge;
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// The scripted player's frames wait for the browser's next animation frame, so the page stays
// live and the frames are paced as the game's own are (the self-play build is asyncified).
EM_ASYNC_JS(void, eyeclinic_next_animation_frame, (), {
    // index.html?autoplay&fast=N gives the browser its turn every N frames only (tests that play
    // their way to a screen); the frame's own work is timed for the benchmark.
    const now = performance.now();
    if (Module.selfPlayResumed !== undefined) {
        const ms = now - Module.selfPlayResumed;
        (Module.selfPlayFrameMs = Module.selfPlayFrameMs || []).push(ms);
        // Where a slow frame went, for the benchmark's report.
        if (ms > 40) (Module.selfPlaySlowFrames = Module.selfPlaySlowFrames || []).push(UTF8ToString(_eyeclinic_frame_parts()));
    }
    Module.selfPlayFrames = (Module.selfPlayFrames || 0) + 1;
    if (Module.selfPlayFrames % (Module.selfPlayFramesPerTick || 1) == 0) {
        await new Promise(resolve => requestAnimationFrame(resolve));
    }
    Module.selfPlayResumed = performance.now();
    if (Module.onFirstFrame && !Module.selfPlayFramed) {
        Module.selfPlayFramed = true;
        Module.onFirstFrame();
    }
});

// The last frame's parts in ms, and the pictures decoded at once so far (the benchmark's report).
extern "C" EMSCRIPTEN_KEEPALIVE const char* eyeclinic_frame_parts() {
    static char text[160];
    const engine::FrameStats& f = engine::Director::instance().lastFrameStats();
    const engine::TextureCacheStats& t = engine::TextureCache::instance().stats();
    std::snprintf(text, sizeof text, "input %.1f, update %.1f, draw %.1f, upload %.1f; decoded at once so far %d",
                  f.inputMs, f.updateMs, f.drawMs, t.lastUploadMs, t.synchronousDecodes);
    return text;
}

// The browser's Back button, as the device's Back key (the page calls it).
extern "C" EMSCRIPTEN_KEEPALIVE void eyeclinic_back() { engine::inject::keyPress(SDLK_ESCAPE); }

// Where the page shows each visible node with this picture (a texture or atlas frame name), as
// the scripted player sees it: "x,y" in CSS pixels, ";" between them; empty when none shows.
// The browser tests aim their touches with it; it reads the scene and changes nothing.
extern "C" EMSCRIPTEN_KEEPALIVE const char* eyeclinic_locate(const char* picture) {
    static std::string found;
    found.clear();
    if (!engine::Director::instance().runningScene()) return found.c_str();
    const Autoplayer seer{AutoplayOptions{}};
    std::vector<engine::Node*> nodes = seer.findAll(picture);
    if (nodes.empty()) nodes = seer.findAllFrames(picture);
    for (const engine::Node* n : nodes) {
        const engine::Vec2 at = engine::Director::instance().convertToUI(Autoplayer::centreOf(n));
        found += (found.empty() ? "" : ";") + std::to_string(at.x) + "," + std::to_string(at.y);
    }
    return found.c_str();
}

// The screen the scripted player would say is showing (empty for one it does not know).
extern "C" EMSCRIPTEN_KEEPALIVE const char* eyeclinic_screen() {
    static std::string screen;
    screen = engine::Director::instance().runningScene() ? Autoplayer{AutoplayOptions{}}.screenShowing() : "";
    return screen.c_str();
}
#endif

using namespace engine;

namespace {

constexpr const char* kUsage =
    "usage: eyeclinic [--window WxH] [--fullscreen] [--headless] [--res DIR] [--version]\n"
    "                 [--autoplay [--patient N] [--seed S] [--wrong N] [--stop-at SCREEN] [--shots DIR]\n"
    "                  [--album DIR] [--resume] [--stay]]\n"
    "  --window WxH   window size in pixels (default: 320 x 480 points at the sharpest density that fits);\n"
    "                 a window wider than 3:4 shows the game at 3:4, centred, the background beside it\n"
    "  --fullscreen   fills the screen; F11 switches fullscreen on and off while playing\n"
    "  --headless     no window (SDL's offscreen driver); implied by --autoplay without a display.\n"
    "                 Without --autoplay nobody plays: the game starts, waits for nothing and exits\n"
    "  --res DIR      the cooked resource folder (default: res/ next to the program, or $EYECLINIC_RES)\n"
    "  --autoplay     the scripted player plays from the title to the end; exit status 0 only when it\n"
    "                 got there (or to the --stop-at screen), 1 when it did not, 2 for a usage error\n"
    "  --patient N    the patient to pick, 1 to 4 (default 1)\n"
    "  --seed S       seeds the game's random numbers and the player's choices (default 1)\n"
    "  --wrong N      answers the graded checks get wrong on purpose (default 0)\n"
    "  --stop-at SCREEN  stops on arriving at that screen (a class name, e.g. InstrumentCheckScene)\n"
    "  --shots DIR    a screenshot of every screen reached\n"
    "  --album DIR    where self-play's saved pictures go (default: a folder of self-play's own, beside\n"
    "                 its own settings in the game's data folder; never the player's album)\n"
    "  --resume       on the title, goes on with the game kept from a run cut short (its go-on button);\n"
    "                 prints \"nothing to resume\" and starts anew when there is none\n"
    "  --stay         once the player got there, the game goes on running where it stopped, in real\n"
    "                 time, for a person (or a benchmark) to go on; it ends when the window is closed\n"
    "  --version      prints the version and exits\n"
    "  --help, -h     this text\n"
    "An option's value may also follow an equals sign: --window=1280x720.\n";

struct Options {
    int width = 0, height = 0;
    bool fullscreen = false;
    bool headless = false;
    std::string res;
    std::string album;
    bool autoplay = false;
    bool stay = false;
    AutoplayOptions play;
};

// The whole of `text` as a number from `lo` to `hi`: "12x", "", " 3" and "1.5" are not numbers.
template <class Number>
bool parseNumber(std::string_view text, Number lo, Number hi, Number& out) {
    // Parsed into a local, so `out` keeps its old value when the text is refused.
    Number n{};
    // from_chars stops at the first character that does not fit, so "12x" ends early and fails the
    // comparison with the end of the text. A number too large for the type comes back as an error
    // in `ec`, not as a wrapped value.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < lo || n > hi) return false;
    out = n;
    return true;
}

// WIDTHxHEIGHT in pixels, each from 1 to a size no screen reaches.
bool parseWindow(std::string_view text, int& width, int& height) {
    constexpr int kLargest = 16384;
    // The first 'x' divides the text: "640x960" gives 640 and 960, while "640x960x2" fails because
    // "960x2" is not a number. `width` may already be written when the height is refused, so the
    // caller must give up on false.
    const size_t x = text.find('x');
    return x != std::string_view::npos && parseNumber(text.substr(0, x), 1, kLargest, width) &&
           parseNumber(text.substr(x + 1), 1, kLargest, height);
}

// A screen the scripted player can tell, so that it can stop there.
bool isKnownScreen(const std::string& name) {
    // One copy is kept so that begin and end belong to the same vector.
    const std::vector<std::string> known = Autoplayer::knownScreens();
    return std::find(known.begin(), known.end(), name) != known.end();
}

std::string knownScreenList() {
    std::string list;
    for (const std::string& name : Autoplayer::knownScreens()) list += (list.empty() ? "" : ", ") + name;
    return list;
}

// Returns false so that parse() can report a fault and fail in one statement.
bool usageError(const std::string& fault) {
    std::fprintf(stderr, "eyeclinic: %s\n%s", fault.c_str(), kUsage);
    return false;
}

std::string quoted(const std::string& value) { return "\"" + value + "\""; }

// Reads the command line into `o`; false (with the fault on stderr) for a usage error.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        // "--name=value" reads as "--name value".
        std::string a = argv[i];
        std::optional<std::string> attached;
        if (const size_t eq = a.find('='); a.starts_with("--") && eq != std::string::npos) {
            attached = a.substr(eq + 1);
            a.resize(eq);
        }
        bool* const flag = a == "--headless"     ? &o.headless
                           : a == "--autoplay"   ? &o.autoplay
                           : a == "--fullscreen" ? &o.fullscreen
                           : a == "--resume"     ? &o.play.resume
                           : a == "--stay"       ? &o.stay
                                                 : nullptr;
        const bool help = a == "--help" || a == "-h";
        const bool version = a == "--version";
        if ((flag || help || version) && attached) return usageError(a + " takes no value");
        if (help) {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (version) {
            std::printf("eyeclinic %s\n", EYECLINIC_VERSION);
            std::exit(0);
        }
        if (flag) {
            *flag = true;
            continue;
        }
        const bool takesValue = a == "--window" || a == "--res" || a == "--patient" || a == "--seed" ||
                                a == "--wrong" || a == "--stop-at" || a == "--shots" || a == "--album";
        if (!takesValue) return usageError("unknown option " + a);
        if (!attached && i + 1 >= argc) return usageError(a + " needs a value");
        const std::string v = attached ? *attached : argv[++i];
        if (a == "--window") {
            if (!parseWindow(v, o.width, o.height))
                return usageError("--window wants WIDTHxHEIGHT in pixels, e.g. 640x960, not " + quoted(v));
        } else if (a == "--res") {
            o.res = v;
        } else if (a == "--patient") {
            if (!parseNumber(v, 1, 4, o.play.patient)) return usageError("--patient is 1 to 4, not " + quoted(v));
        } else if (a == "--seed") {
            if (!parseNumber(v, std::numeric_limits<long>::min(), std::numeric_limits<long>::max(), o.play.seed))
                return usageError("--seed wants a whole number, not " + quoted(v));
        } else if (a == "--wrong") {
            if (!parseNumber(v, 0, std::numeric_limits<int>::max(), o.play.wrongAnswers))
                return usageError("--wrong wants a number of answers from 0, not " + quoted(v));
        } else if (a == "--stop-at") {
            if (!isKnownScreen(v))
                return usageError("--stop-at: the player knows no screen " + quoted(v) + "; it knows " + knownScreenList());
            o.play.stopAt = v;
        } else if (a == "--shots") {
            o.play.shotsDir = v;
        } else if (a == "--album") {
            if (v.empty()) return usageError("--album needs a folder");
            o.album = v;
        }
    }
    if (o.stay && !o.autoplay) return usageError("--stay goes with --autoplay: it stays where the player stopped");
    return true;
}

#ifndef __EMSCRIPTEN__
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
#endif

// Self-play keeps to a data folder of its own (settings, kept pictures) and saves into its own
// album, or the one --album names: a test run never adds to the player's album, nor takes the
// player's kept pictures along into its own.
std::unique_ptr<HostBridge> selfPlayPlatform(const Options& o) {
    FileUtils& files = FileUtils::instance();
    const std::filesystem::path own = files.writableFolder() / "self-play";
    files.setWritableFolder(own);
    auto host = std::make_unique<HostBridge>();
    std::error_code ec;
    const std::filesystem::path album = o.album.empty() ? own / "album" : std::filesystem::absolute(o.album, ec);
    host->setAlbumFolder(album);
    logInfo("self-play: pictures are saved in %s", album.c_str());
    return host;
}

}  // namespace

int main(int argc, char** argv) {
    // The moves first: they name the screens --stop-at may ask for.
    registerAutoplayMoves();
    Options options;
    if (!parse(argc, argv, options)) return 2;
#ifdef __EMSCRIPTEN__
    // The page is the display.
    const bool noDisplay = false;
#else
    // Before SDL's video starts: the window belongs to the launcher of the same id.
    DesktopLauncher::useAppIdAsWindowClass();
    const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
#endif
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

    if (options.autoplay) {
        PlatformBridge::setCurrent(std::make_unique<SelfPlayBridge>(selfPlayPlatform(options)));
    } else {
        PlatformBridge::setCurrent(std::make_unique<HostBridge>());
    }
    DirectorConfig config;
#ifdef __EMSCRIPTEN__
    // The canvas's size comes from the page (it fills it); the site carries the 3x art only, and
    // the page its own icons.
    config.density = 3;
#ifdef EYECLINIC_SELFPLAY_BUILD
    options.play.afterFrame = [] { eyeclinic_next_animation_frame(); };
#else
    if (options.autoplay) {
        std::fputs("eyeclinic: self-play needs the self-play build (index.html?autoplay loads it)\n", stderr);
        return 2;
    }
#endif
#else
    pickWindow(options, config.window);
    config.window.icon = "icons/eyeclinic-64.png";
#endif
    config.window.fullscreen = options.fullscreen;
    AppShell app;
    int status = 0;
    if (options.autoplay) {
        // The player runs on the virtual clock: no waiting for the display between frames.
        config.window.vsync = false;
        srand48(options.play.seed);
        // The gate's sums from the same seeded draws, so a run replays whatever it types there.
        ParentalGate::setDraws(ParentalGate::Draws::Seeded);
        status = app.start(config);
        // Headless, nobody sees the frames: only the screenshots are drawn.
        if (options.headless) Director::instance().setDrawingEnabled(false);
        if (status == 0) status = Autoplayer(options.play).play() ? 0 : 1;
#ifdef __EMSCRIPTEN__
        // Sent to a screen, the player hands the game over there to the page's own touches.
        if (status == 0 && !options.play.stopAt.empty()) return Director::instance().run();
#endif
        if (status == 0 && options.stay) {
            std::fflush(stdout);
            Director::instance().setDrawingEnabled(true);
            status = Director::instance().run();
        }
        app.willTerminate();
        Director::instance().shutdown();
    } else if (options.headless) {
        // Nobody can play a game no one sees: starting it (and so finding its resources) is all
        // there is to do.
        status = app.start(config);
        if (status == 0) std::fputs("eyeclinic: headless without --autoplay: the game started; it waits for nothing and exits\n", stderr);
        Director::instance().shutdown();
    } else {
        status = app.run(config);
    }
    AudioEngine::instance().close();
    return status;
}
