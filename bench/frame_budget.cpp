// The frame budget of the game as built: the scripted player plays every patient's game from the
// title, headless at density 2, and each screen's frames are measured (logic, drawing, draw calls,
// texture memory), then the peak memory and the time from process start to the first drawn frame.
// A second pass waits for the software rasteriser, so its drawing figure is the whole frame's.
#include <SDL.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "headless.h"
#include "engine/app/director.h"
#include "engine/app/transition.h"
#include "engine/app/file_utils.h"
#include "engine/audio/audio_engine.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "game/app/AppShell.h"
#include "game/app/GameSharedService.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/bridge/PlatformBridge.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

const Clock::time_point gMainEntered = Clock::now();

// Nothing leaves the process: no album, no mail, no dialogs.
class QuietBridge : public PlatformBridge {
    void addToScreen() override {}
    void openmoxelUrl() override {}
    void showExitConfirmDlg() override {}
    void saveToAlbumWithFile(const std::string&) override {}
    void shareByEmailWithFile(const std::string&) override {}
    void showLoadingIndicator() override {}
    void hideLoadingIndicator() override {}
    void loadChartBoost() override {}
};

// Milliseconds since the kernel started this process (10 ms steps: the clock ticks of /proc).
double msSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Field 22, counted after the command name, which may hold spaces but ends at the last ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {}
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double startedSec = std::stod(field) / double(sysconf(_SC_CLK_TCK));
    return (double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - startedSec) * 1000;
}

double peakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

// Resident memory now, from /proc/self/statm.
double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// The C heap in use now (the GL driver's buffers included, since it allocates there too).
double heapMb() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024 * 1024);
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = size_t(std::ceil(p * double(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// One frame as measured, kept small and in one list for every screen: the benchmark's own
// records must not weigh on the memory it measures.
struct Record {
    float logic, update, draw, whole, calls, upload;
    // Of a frame drawn: the share of the screen drawn again, in per cent; below 0 when not drawn.
    float redrawn;
    uint16_t screen;
};

// One screen's frames in one pass, gathered from the records for the table.
struct Frames {
    std::vector<double> logic, update, draw, whole, calls, upload, redrawn;
    size_t count = 0;
    // Pictures decoded on the main thread (not ready from the loader's worker).
    int mainThreadDecodes = 0;
    size_t textureBytes = 0;
    double residentMb = 0, heapMb = 0;
    void note(int decodes, double resident, double heap) {
        ++count;
        mainThreadDecodes += decodes;
        residentMb = std::max(residentMb, resident);
        heapMb = std::max(heapMb, heap);
        textureBytes = std::max(textureBytes, Texture::liveBytes());
    }
    void gather(const Record& r) {
        logic.push_back(r.logic);
        update.push_back(r.update);
        draw.push_back(r.draw);
        whole.push_back(r.whole);
        calls.push_back(r.calls);
        upload.push_back(r.upload);
        if (r.redrawn >= 0) redrawn.push_back(r.redrawn);
    }
};

// Screens in the order first reached; the frames of each across every patient's game.
struct Pass {
    std::vector<std::string> order;
    std::vector<Frames> screens;
    Frames all;
    std::vector<Record> records;
    // Room for the games to come, so that the list is not copied to a larger one while the game
    // is measured (pages reserved and not yet written are not resident).
    explicit Pass(size_t games) { records.reserve(games * 10000); }
    uint16_t screen(const std::string& name) {
        const auto it = std::find(order.begin(), order.end(), name);
        if (it != order.end()) return uint16_t(it - order.begin());
        order.push_back(name);
        screens.emplace_back();
        return uint16_t(order.size() - 1);
    }
    void add(uint16_t screen, const FrameStats& s, const TextureCacheStats& textures, int decodes,
             double resident, double heap) {
        Record r{};
        r.logic = float(s.inputMs + s.updateMs);
        r.update = float(s.updateMs);
        r.draw = float(s.drawMs);
        r.whole = float(s.inputMs + s.updateMs + s.drawMs + textures.lastUploadMs);
        // What drawing the frame whole takes, drawn in part or not at all as it may be.
        r.calls = float(Director::instance().renderer().drawCallsForWholeFrame());
        r.upload = float(textures.lastUploadMs);
        r.redrawn = -1;
        if (s.drawn) {
            const Size px = Director::instance().winSizeInPixels();
            r.redrawn = float(100.0 * double(s.redrawnPixels) / double(px.width * px.height));
        }
        r.screen = screen;
        records.push_back(r);
        screens[screen].note(decodes, resident, heap);
        all.note(decodes, resident, heap);
    }
    // Once the games are over: each screen's figures for the table.
    void gather() {
        for (const Record& r : records) {
            screens[r.screen].gather(r);
            all.gather(r);
        }
    }
    size_t recordBytes() const { return records.size() * sizeof(Record); }
};

// Resident and heap memory after each game, for growth from game to game, less this benchmark's
// own per-frame records (recordsMb), which grow with every frame played.
struct AfterGame {
    int patient;
    double residentMb, heapMb, recordsMb;
    size_t textures;
    int nodes;
};

// Frames whose logic took longer than this are listed as they happen (0: none).
double gSlowMs = 0;
// Frames of the rasteriser pass whose whole frame took longer than this are listed (0: none).
double gOverMs = 0;

// The live textures when the process was at its largest, and on which screen.
struct AtPeak {
    double mb = 0;
    std::string screen;
    std::vector<Texture::LiveInfo> textures;
    void look(const std::string& name, double now) {
        if (now <= mb) return;
        mb = now;
        screen = name;
        textures = Texture::liveInfo();
    }
} gAtPeak;

void playEveryPatient(const std::vector<int>& patients, long seed, Pass& pass, std::vector<AfterGame>* after = nullptr) {
    Director& director = Director::instance();
    for (const int patient : patients) {
        GameSharedService::getGameInstance()->resetForReplay();
        director.replaceScene(AppShell::firstScene());
        director.step(1.f / 60);
        srand48(seed);
        AutoplayOptions options;
        options.patient = patient;
        options.seed = seed;
        Autoplayer* player = nullptr;
        int decodesSoFar = TextureCache::instance().stats().synchronousDecodes;
        options.afterFrame = [&] {
            if (!director.isAnimating()) return;
            const TextureCacheStats& textures = TextureCache::instance().stats();
            const int decodes = textures.synchronousDecodes - decodesSoFar;
            decodesSoFar = textures.synchronousDecodes;
            // Frames between two screens (a transition) count towards the screen being left.
            std::string name = player->screenShowing();
            if (name.empty()) name = player->lastScreen().empty() ? "(launch)" : player->lastScreen();
            const uint16_t screen = pass.screen(name);
            const FrameStats& stats = director.lastFrameStats();
            if (gSlowMs > 0 && stats.inputMs + stats.updateMs > gSlowMs) {
                std::printf("  slow: %s frame %zu: input %.2f ms, update %.2f ms\n", name.c_str(),
                            pass.screens[screen].count, stats.inputMs, stats.updateMs);
            }
            const double whole = stats.inputMs + stats.updateMs + stats.drawMs + textures.lastUploadMs;
            if (gOverMs > 0 && director.measuresGpu() && whole > gOverMs) {
                const Size px = director.winSizeInPixels();
                std::printf("  over: %s frame %zu%s: %.1f ms, draw %.1f ms, %d calls, %.0f %% redrawn\n", name.c_str(),
                            pass.screens[screen].count,
                            dynamic_cast<TransitionScene*>(director.runningScene()) ? " (transition)" : "", whole,
                            stats.drawMs, stats.drawCalls,
                            stats.drawn ? 100.0 * double(stats.redrawnPixels) / double(px.width * px.height) : 0.0);
            }
            const double resident = residentMb(), heap = heapMb();
            pass.add(screen, stats, textures, decodes, resident, heap);
            gAtPeak.look(name, resident);
        };
        if (gSlowMs > 0) {
            // A slow frame is most often a picture the loader had not decoded ahead: name it.
            TextureCache::instance().setLoadObserver([&](std::string_view name, TextureLoad how) {
                if (how == TextureLoad::Prefetched) return;
                std::printf("  decoded on the game thread (%s): %.*s\n",
                            how == TextureLoad::Waited ? "waited" : "not ahead", int(name.size()),
                            name.data());
            });
        }
        Autoplayer autoplayer(options);
        player = &autoplayer;
        std::printf("patient %d:\n", patient);
        if (!autoplayer.play()) std::printf("  (the player did not finish patient %d's game)\n", patient);
        if (after) {
            const double records = double(pass.recordBytes()) / (1024 * 1024);
            after->push_back({patient, residentMb() - records, heapMb() - records, records, Texture::liveCount(),
                              Node::liveCount()});
        }
    }
}

void printTable(const char* title, Pass& pass, bool rasterised) {
    std::printf("\n%s\n", title);
    // With the rasteriser waited for, a frame is the whole frame: those over 1/60 s drop one.
    std::printf("| screen | frames | drawn | redrawn %% med / p90 | logic med / p99 / max ms | update med / p99 ms | draw med / p99 ms%s | upload p99 / max ms | main-thread decodes | draw calls med / max | textures MB | resident / heap MB |%s\n",
                rasterised ? " (incl. rasteriser)" : " (CPU)", rasterised ? " whole frame p99 / max ms | frames over 16.7 ms |" : "");
    std::printf("|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|%s\n", rasterised ? "--:|--:|" : "");
    auto row = [rasterised](const std::string& name, const Frames& f) {
        std::printf(
            "| %s | %zu | %zu | %.1f / %.1f | %.3f / %.3f / %.3f | %.3f / %.3f | %.2f / %.2f | %.2f / %.2f | "
            "%d | %.0f / %.0f | %.1f | %.0f / %.0f |",
            name.c_str(), f.count, f.redrawn.size(), percentile(f.redrawn, 0.5), percentile(f.redrawn, 0.9),
            percentile(f.logic, 0.5), percentile(f.logic, 0.99), percentile(f.logic, 1),
            percentile(f.update, 0.5), percentile(f.update, 0.99), percentile(f.draw, 0.5),
            percentile(f.draw, 0.99), percentile(f.upload, 0.99), percentile(f.upload, 1),
            f.mainThreadDecodes, percentile(f.calls, 0.5), percentile(f.calls, 1),
            double(f.textureBytes) / (1024 * 1024), f.residentMb, f.heapMb);
        if (rasterised) {
            const auto over = std::count_if(f.whole.begin(), f.whole.end(), [](double ms) { return ms > 1000.0 / 60; });
            std::printf(" %.2f / %.2f | %td |", percentile(f.whole, 0.99), percentile(f.whole, 1), over);
        }
        std::printf("\n");
    };
    pass.gather();
    for (size_t i = 0; i < pass.order.size(); ++i) row(pass.order[i], pass.screens[i]);
    row("**every frame**", pass.all);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> patients = {1, 2, 3, 4};
    long seed = 1;
    bool cpuOnly = false;
    long games = 0;
    bench::CommandLine(argc, argv, "usage: bench_frame_budget [--patients 1,2,3,4] [--seed S] [--cpu-only] [--games N] [--slow MS] [--over MS]\n"
                                   "  --games N  the CPU pass plays N games, the patients in turn (default: each once)\n"
                                   "  --slow MS  lists every frame whose logic takes longer than MS, as it happens\n"
                                   "  --over MS  lists every frame of the rasteriser pass whose whole frame takes longer than MS\n")
        .numbers("--patients", 1, 4, patients)
        .number("--seed", std::numeric_limits<long>::min(), std::numeric_limits<long>::max(), seed)
        .flag("--cpu-only", cpuOnly)
        .number("--games", 1L, 1000L, games)
        .number("--slow", 0.0, 1000.0, gSlowMs)
        .number("--over", 0.0, 1000.0, gOverMs)
        .finish();
    std::vector<int> cpuGames;
    for (size_t i = 0; i < size_t(games > 0 ? games : long(patients.size())); ++i) cpuGames.push_back(patients[i % patients.size()]);
    const bool rasterPass = !cpuOnly;
    bench::useHeadlessDefaults();
    // Settings and pictures go to a folder of the benchmark's own.
    char folder[] = "/tmp/eyeclinic-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    FileUtils::instance().setWritableFolder(folder);
    PlatformBridge::setCurrent(std::make_unique<QuietBridge>());

    // Launch as the program does, and the first frame drawn to its end.
    DirectorConfig config;
    config.window.width = 640;
    config.window.height = 960;
    config.density = 2;
    Director& director = Director::instance();
    if (!director.start(config)) return 1;
    const double residentEngine = residentMb(), heapEngine = heapMb();
    AppShell app;
    if (app.start(config) != 0) return 1;
    director.setMeasureGpu(true);
    director.step(1.f / 60);
    const double firstFrameMs = msSinceProcessStart();
    const double firstFrameFromMainMs = std::chrono::duration<double, std::milli>(Clock::now() - gMainEntered).count();
    const double rssAtFirstFrame = peakResidentMb();
    registerAutoplayMoves();

    Pass cpu(cpuGames.size()), raster(patients.size());
    std::vector<AfterGame> afterGames;
    director.setMeasureGpu(false);
    playEveryPatient(cpuGames, seed, cpu, &afterGames);
    const double peakFirstGamesMb = peakResidentMb();
    if (rasterPass) {
        director.setMeasureGpu(true);
        playEveryPatient(patients, seed, raster);
    }
    const double peakMb = peakResidentMb();

    std::printf("\nwindow 640x960 pixels (320x480 points at density 2), seed %ld\n", seed);
    printTable("CPU pass (draw = visiting and issuing GL calls)", cpu, false);
    if (rasterPass) printTable("Rasteriser pass (setMeasureGpu: draw waits for glFinish)", raster, true);
    std::printf("\nfirst frame drawn: %.0f ms after the process started (%.0f ms after main)\n", firstFrameMs,
                firstFrameFromMainMs);
    std::printf("resident / heap: %.1f / %.1f MB with the window and GL context alone, %.1f MB peak at the first frame, %.1f MB peak in all\n",
                residentEngine, heapEngine, rssAtFirstFrame, peakMb);
    std::printf("peak resident over the CPU pass's %zu games: %.1f MB\n", cpuGames.size(), peakFirstGamesMb);
    std::printf("after each game of the CPU pass (patient: resident / heap MB less the benchmark's records, live textures / nodes):");
    for (const AfterGame& g : afterGames) {
        std::printf(" %d: %.1f / %.1f, %zu / %d", g.patient, g.residentMb, g.heapMb, g.textures, g.nodes);
    }
    std::printf("\n");
    std::printf("live textures at the resident peak (%.1f MB, %s):", gAtPeak.mb, gAtPeak.screen.c_str());
    std::sort(gAtPeak.textures.begin(), gAtPeak.textures.end(),
              [](const auto& a, const auto& b) { return a.width * a.height > b.width * b.height; });
    for (const Texture::LiveInfo& t : gAtPeak.textures) {
        std::printf(" %s%s %dx%d (%.1f MB);", t.source.empty() ? "(unnamed)" : t.source.c_str(),
                    t.renderTarget ? " [target]" : "", t.width, t.height, double(t.width) * t.height * 4 / (1024 * 1024));
    }
    std::printf("\n");
    if (!afterGames.empty()) {
        std::printf("the benchmark's own per-frame records: %.1f MB after the last game (left out above)\n",
                    afterGames.back().recordsMb);
    }
    // Growth is taken from the end of the first round of patients on, once every screen's
    // pictures and the driver's pools have been used once.
    double growthMb = 0;
    const size_t round = patients.size();
    if (afterGames.size() > round) {
        growthMb = (afterGames.back().residentMb - afterGames[round - 1].residentMb) / double(afterGames.size() - round);
        std::printf("resident growth from game %zu to game %zu: %.2f MB a game (heap %.2f MB a game)\n", round,
                    afterGames.size(), growthMb,
                    (afterGames.back().heapMb - afterGames[round - 1].heapMb) / double(afterGames.size() - round));
    }

    // The goals, each met or not.
    const double busiestLogic = percentile(cpu.all.logic, 1);
    const double busiestUpdate = percentile(cpu.all.update, 1);
    const double mostCalls = percentile(cpu.all.calls, 1);
    const Pass& whole = rasterPass ? raster : cpu;
    const double busiestWhole = percentile(whole.all.whole, 1);
    const double wholeP99 = percentile(whole.all.whole, 0.99);
    auto goal = [](bool met, const char* what, double value, const char* unit) {
        std::printf("%-4s %s: %.3f %s\n", met ? "MET" : "MISS", what, value, unit);
    };
    std::printf("\n");
    goal(busiestUpdate < 0.5, "busiest frame's update (timers, actions, scene switch) < 0.5 ms", busiestUpdate, "ms");
    goal(busiestLogic < 0.5, "busiest frame's logic (input + update) < 0.5 ms", busiestLogic, "ms");
    goal(mostCalls <= 20, "draw calls per frame (drawn whole) <= 20", mostCalls, "calls");
    goal(busiestLogic <= 4, "busiest frame's logic (input + update) <= 4 ms", busiestLogic, "ms");
    // The CPU pass plays frames back to back, faster than the rasteriser draws them, and a GL call
    // in an update can then wait for it; in the rasteriser pass each frame starts with the last one
    // drawn, as at 60 frames a second.
    if (rasterPass) {
        const double pacedLogic = percentile(raster.all.logic, 1);
        goal(pacedLogic <= 4,
             "busiest frame's logic, the last frame drawn before each (rasteriser pass) <= 4 ms", pacedLogic,
             "ms");
    }
    goal(wholeP99 < 8, "whole frame incl. the rasteriser at 2x, 99th percentile < 8 ms", wholeP99, "ms");
    goal(busiestWhole < 8, "whole frame incl. the rasteriser at 2x, busiest < 8 ms", busiestWhole, "ms");
    goal(peakMb <= 150, "peak resident memory <= 150 MB", peakMb, "MB");
    if (afterGames.size() > round) goal(growthMb < 0.1, "resident growth from game to game < 0.1 MB", growthMb, "MB");
    goal(firstFrameMs < 500, "first frame < 500 ms after process start", firstFrameMs, "ms");

    director.shutdown();
    TextureCache::instance().removeAll();
    AudioEngine::instance().close();
    std::filesystem::remove_all(folder);
    return 0;
}
