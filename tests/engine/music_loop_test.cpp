// The game's music loops without a gap: played as the game plays it (AudioEngine, looping), on
// SDL's disk audio driver running as fast as it can decode, and listened to around the point
// where the piece starts again. The figure printed is the longest stretch of near-silence there.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/file_utils.h"
#include "engine/audio/audio_engine.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;  // the rate AudioEngine opens the device at
// Below this (-40 dBFS) the tune is as good as silent under any room noise.
constexpr int kNearSilence = 328;

class EnvOverride {
public:
    EnvOverride(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvOverride() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// What the mixer sends to the device, as the louder of the two channels per frame.
struct Capture {
    std::mutex mutex;
    std::vector<int16_t> peaks;
    size_t wanted = 0;
    std::atomic<bool> full{false};

    static void take(void* self, Uint8* stream, int len) {
        auto& c = *static_cast<Capture*>(self);
        const auto* s = reinterpret_cast<const int16_t*>(stream);
        std::lock_guard lock(c.mutex);
        for (int i = 0; i + 1 < len / 2 && c.peaks.size() < c.wanted; i += 2) {
            c.peaks.push_back(int16_t(std::max(std::abs(int(s[i])), std::abs(int(s[i + 1])))));
        }
        if (c.peaks.size() >= c.wanted) c.full = true;
    }
};

struct QuietRun {
    size_t start = 0, length = 0;
};

// The longest run of near-silent frames that touches [from, to), measured in full.
QuietRun longestQuiet(const std::vector<int16_t>& peaks, size_t from, size_t to) {
    const auto quiet = [&](size_t i) { return peaks[i] < kNearSilence; };
    QuietRun best;
    for (size_t i = from; i < std::min(to, peaks.size()); ++i) {
        if (!quiet(i)) continue;
        size_t start = i, end = i;
        while (start > 0 && quiet(start - 1)) --start;
        while (end < peaks.size() && quiet(end)) ++end;
        if (end - start > best.length) best = {start, end - start};
        i = end;
    }
    return best;
}

double ms(size_t frames) { return 1000.0 * double(frames) / kRate; }

}  // namespace

TEST(MusicLoop, TheTuneRunsIntoItsStartWithoutSilence) {
    // EYECLINIC_MUSIC names another encoding of it (the web build's game.ogg, say).
    const char* other = std::getenv("EYECLINIC_MUSIC");
    const std::string music = other && *other ? other : "game.mp3";
    const std::string path = FileUtils::instance().fullPath(music);
    ASSERT_FALSE(path.empty()) << music << " is not among the cooked resources";

    AudioEngine& audio = AudioEngine::instance();
    const bool wasOpen = !audio.isSilent();
    audio.close();
    const fs::path sink = fs::path(::testing::TempDir()) / "music_loop_disk_audio.raw";
    {
        EnvOverride driver("SDL_AUDIODRIVER", "disk");
        EnvOverride file("SDL_DISKAUDIOFILE", sink.string());
        EnvOverride delay("SDL_DISKAUDIODELAY", "0");  // as fast as the decoder goes
        ASSERT_TRUE(audio.open());

        // The length one pass decodes to, as SDL_mixer itself reports it.
        Mix_Music* probe = Mix_LoadMUS(path.c_str());
        ASSERT_NE(probe, nullptr) << Mix_GetError();
        const double seconds = Mix_MusicDuration(probe);
        Mix_FreeMusic(probe);
        ASSERT_GT(seconds, 2.0);

        Capture capture;
        capture.wanted = size_t((seconds + 1.5) * kRate);
        Mix_SetPostMix(&Capture::take, &capture);
        audio.playMusic(music);
        // Seconds of music decoded in well under one; the bound only keeps a stuck device from
        // hanging the suite, it measures nothing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!capture.full && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Mix_SetPostMix(nullptr, nullptr);
        audio.close();
        ASSERT_TRUE(capture.full) << "the disk driver stopped before the music looped";

        std::lock_guard lock(capture.mutex);
        const auto& peaks = capture.peaks;
        // The device may run a buffer or two before the music starts: exact zeros.
        const size_t first = size_t(std::find_if(peaks.begin(), peaks.end(), [](int16_t p) { return p != 0; }) -
                                    peaks.begin());
        ASSERT_LT(first, size_t(kRate)) << "no music came out";
        // The stretch of near-silence at the loop point (the last note's end, the first's start);
        // for comparison, the longest one anywhere, which lies at a bar line of the piece.
        const size_t seam = first + size_t(seconds * kRate);
        const size_t slack = kRate / 4;  // a quarter second either side, should the reported length be off
        const QuietRun quiet = longestQuiet(peaks, seam - slack, seam + slack);
        const QuietRun anywhere = longestQuiet(peaks, first, peaks.size());
        std::printf("music loop: %.3f s a pass; near-silence (< -40 dBFS) at the loop point %.1f ms "
                    "(from %.3f s), longest anywhere %.1f ms (from %.3f s)\n",
                    seconds, ms(quiet.length), double(quiet.start - first) / kRate, ms(anywhere.length),
                    double(anywhere.start - first) / kRate);
        EXPECT_LT(ms(quiet.length), 20.0) << "the music falls silent where it loops";
    }
    fs::remove(sink);
    if (wasOpen) audio.open();
}
