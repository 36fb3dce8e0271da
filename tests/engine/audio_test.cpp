// Music and effects on SDL's dummy audio driver (which really plays, in real time), bad sound
// files, and the silent engine when no device opens. Test sounds are written here, not shipped.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/file_utils.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"

using namespace engine;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A mono 16-bit PCM WAV with a quiet tone.
std::string wav(double seconds, int rate = 22050) {
    // A part of a sample is cut off: 0.05 s at 22050 a second is 1102.5, so 1102 are written.
    const auto samples = uint32_t(seconds * rate);
    std::string out;
    const auto put32 = [&](uint32_t v) {
        // WAV numbers are stored low byte first, so the bytes are shifted out one by one whatever
        // the machine's own order.
        for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff);
    };
    const auto put16 = [&](uint16_t v) {
        out += char(v & 0xff);
        out += char(v >> 8);
    };
    out += "RIFF";
    // The RIFF size counts everything after this field: 36 more header bytes and two bytes a
    // sample. Three seconds are 66150 samples, which makes 132336.
    put32(36 + samples * 2);
    out += "WAVEfmt ";
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(uint32_t(rate));
    // Bytes a second, followed by bytes per sample frame and bits per sample. One 16-bit channel
    // at 22050 samples a second takes 44100 bytes.
    put32(uint32_t(rate) * 2);
    put16(2);
    put16(16);
    out += "data";
    put32(samples * 2);
    // The peak of 1000 is far below the 16-bit limit of 32767. Going through int16_t first keeps
    // the bit pattern of negative samples when they are written as unsigned.
    for (uint32_t i = 0; i < samples; ++i) put16(uint16_t(int16_t(1000 * std::sin(i * 0.05))));
    return out;
}

// Polls until the condition holds or the deadline passes; sound runs on SDL's own thread.
bool becomes(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is asked before the clock is looked at, so one that already holds returns at
    // once, and after the last sleep it gets one more chance.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Sets an environment variable for as long as the object lives, then restores the old value, or
// removes the variable if there was none. Only the pointer to the name is kept, so the name must
// outlive the object; the tests pass literals.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied because setenv may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct AudioTest : ::testing::Test {
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "audio_XXXXXX").string();
        dir = mkdtemp(pattern.data());
        const auto put = [&](const char* name, const std::string& bytes) {
            std::ofstream(dir / name, std::ios::binary) << bytes;
        };
        // The long sound outlasts the fixed waits in the tests, while the short ones end well
        // within them.
        put("long.wav", wav(3));
        put("short.wav", wav(0.05));
        put("tenth.wav", wav(0.1));
        put("junk.wav", "this is not a sound at all, just text that pretends");
        // Twenty bytes reach just past the length of the format chunk, so the header looks right
        // but the format itself is absent.
        put("cut.wav", wav(1).substr(0, 20));
        // The text begins with the letters of an ID3 tag, as many real MP3 files do, so the first
        // bytes alone do not give it away.
        put("text.mp3", "ID3? no: plain text in a file named like music");
        oldRoot = files().resourceRoot();
        files().setResourceRoot(dir);
        previous = setLogSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
        // The engine is shared and may still be open. Closing it first makes the open below happen
        // under this fixture's driver setting.
        audio().close();
        ASSERT_TRUE(audio().open()) << lines.front();
        // Lines logged while opening are dropped, so that tests can count just their own.
        lines.clear();
    }
    void TearDown() override {
        audio().close();
        // Volumes survive closing the engine, so they must be set back by hand or they would carry
        // over into the next test.
        audio().setMusicVolume(1);
        audio().setEffectsVolume(1);
        files().setResourceRoot(oldRoot);
        files().setMissingFileNotice(true);
        setLogSink(std::move(previous));
        fs::remove_all(dir);
    }
    static AudioEngine& audio() { return AudioEngine::instance(); }
    static FileUtils& files() { return FileUtils::instance(); }

    // The dummy driver really plays, so every test gets the same device whatever the caller's.
    ScopedEnv driver{"SDL_AUDIODRIVER", "dummy"};
    fs::path dir, oldRoot;
    std::vector<std::string> lines;
    LogSink previous;
};

}  // namespace

TEST_F(AudioTest, EffectIdsStopOnlyTheirOwnSound) {
    audio().preloadEffect("long.wav");
    const int first = audio().playEffect("long.wav");
    const int second = audio().playEffect("long.wav");
    // An id of 0 means that nothing was played, so it must be ruled out before the ids are
    // compared.
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_TRUE(audio().isEffectPlaying(first));
    EXPECT_TRUE(audio().isEffectPlaying(second));

    audio().stopEffect(first);
    EXPECT_FALSE(audio().isEffectPlaying(first));
    EXPECT_TRUE(audio().isEffectPlaying(second));

    // The freed channel plays a new effect; the old id must not reach it.
    const int third = audio().playEffect("long.wav");
    ASSERT_NE(third, 0);
    audio().stopEffect(first);
    EXPECT_TRUE(audio().isEffectPlaying(third));

    audio().stopAllEffects();
    EXPECT_FALSE(audio().isEffectPlaying(second));
    EXPECT_FALSE(audio().isEffectPlaying(third));
    // Stopping the same id twice must not be logged as a problem either.
    EXPECT_TRUE(lines.empty());
}

TEST_F(AudioTest, EffectsEndByThemselvesUnlessLooping) {
    const int once = audio().playEffect("short.wav");
    const int looping = audio().playEffect("short.wav", true);
    ASSERT_NE(once, 0);
    // Both effects play the same 0.05 s sound, so by the time the single one has ended, the other
    // has run through its first pass and can only be playing because it loops.
    EXPECT_TRUE(becomes([&] { return !audio().isEffectPlaying(once); }));
    EXPECT_TRUE(audio().isEffectPlaying(looping));
    audio().stopEffect(looping);
    EXPECT_FALSE(audio().isEffectPlaying(looping));
}

TEST_F(AudioTest, MusicPlaysPausesResumesAndStops) {
    audio().preloadMusic("tenth.wav");
    // Music loops unless told otherwise, unlike effects, which play once by default.
    audio().playMusic("tenth.wav");
    EXPECT_TRUE(audio().isMusicPlaying());
    // Looping: still playing well after the 0.1 s piece has run out.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(audio().isMusicPlaying());

    audio().pauseMusic();
    EXPECT_FALSE(audio().isMusicPlaying());
    audio().resumeMusic();
    EXPECT_TRUE(audio().isMusicPlaying());

    // A new piece plays even when the last was paused.
    audio().pauseMusic();
    audio().playMusic("long.wav");
    EXPECT_TRUE(audio().isMusicPlaying());

    audio().stopMusic();
    EXPECT_FALSE(audio().isMusicPlaying());

    // Played once this time, so the music must report its own end without a call to stop it.
    audio().playMusic("tenth.wav", false);
    EXPECT_TRUE(audio().isMusicPlaying());
    EXPECT_TRUE(becomes([&] { return !audio().isMusicPlaying(); }));
    EXPECT_TRUE(lines.empty());
}

TEST_F(AudioTest, VolumesAreClampedAndApplied) {
    // Each pair holds the volume asked for and the one kept: 2 is cut to 1, and -1 is raised to 0.
    const std::pair<float, float> cases[] = {{0.2f, 0.2f}, {2, 1}, {-1, 0}, {1, 1}};
    for (const auto& [asked, kept] : cases) {
        audio().setMusicVolume(asked);
        audio().setEffectsVolume(asked);
        EXPECT_EQ(audio().musicVolume(), kept);
        EXPECT_EQ(audio().effectsVolume(), kept);
        // A volume of -1 asks SDL_mixer for the current value without changing it. Its scale ends
        // at 128, so 0.2 becomes 25.6, rounded to 26.
        EXPECT_EQ(Mix_VolumeMusic(-1), int(kept * MIX_MAX_VOLUME + 0.5f));
        EXPECT_EQ(Mix_Volume(0, -1), int(kept * MIX_MAX_VOLUME + 0.5f));
    }
}

TEST_F(AudioTest, PauseAllHoldsEverythingAndResumeAllRestoresIt) {
    audio().playMusic("long.wav");
    const int effect = audio().playEffect("tenth.wav");
    audio().pauseAll();
    // Paused music counts as not playing, but a paused effect still counts as playing, as the
    // check after the wait shows.
    EXPECT_FALSE(audio().isMusicPlaying());
    // A paused 0.1 s effect is still there long after it would have ended.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(audio().isEffectPlaying(effect));
    audio().resumeAll();
    EXPECT_TRUE(audio().isMusicPlaying());
    EXPECT_TRUE(becomes([&] { return !audio().isEffectPlaying(effect); }));

    // Music the game paused itself stays paused across background and foreground.
    audio().pauseMusic();
    audio().pauseAll();
    audio().resumeAll();
    // pauseAll must tell music it stopped itself from music that was already paused, since
    // resumeAll may restart only the former.
    EXPECT_FALSE(audio().isMusicPlaying());
    audio().resumeMusic();
    EXPECT_TRUE(audio().isMusicPlaying());
}

TEST_F(AudioTest, BadSoundFilesAreReportedOnceAndPlayNothing) {
    // Each bad name must give a single line whichever way the file notice is set, so the file
    // lookup and the engine must not both report it.
    for (const bool notice : {true, false}) {
        for (const char* name : {"missing.wav", "junk.wav", "cut.wav", "text.mp3"}) {
            SCOPED_TRACE(std::string(name) + (notice ? " with the file notice" : " without it"));
            // The same names come round again in the second pass. Reopening makes the engine
            // forget which ones it has reported; otherwise that pass would log nothing.
            audio().close();
            ASSERT_TRUE(audio().open());
            files().setMissingFileNotice(notice);

            lines.clear();
            EXPECT_EQ(audio().playEffect(name), 0);
            EXPECT_EQ(audio().playEffect(name), 0);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(name), std::string::npos) << lines[0];

            lines.clear();
            // The name was already reported as an effect, yet it gives one line again here: music
            // and effects keep separate account of what they have reported.
            audio().playMusic(name);
            audio().playMusic(name);
            EXPECT_FALSE(audio().isMusicPlaying());
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(name), std::string::npos) << lines[0];
        }
    }
    // Good sounds still play after the bad ones.
    EXPECT_NE(audio().playEffect("short.wav"), 0);
}

TEST_F(AudioTest, WithoutADeviceEveryCallIsASilentNoOp) {
    audio().close();
    {
        // SDL has no driver of this name, so opening fails. The variable goes back to the dummy
        // driver at the end of the block, which lets the later open succeed.
        const ScopedEnv broken("SDL_AUDIODRIVER", "nonexistent");
        EXPECT_FALSE(audio().open());
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(audio().isSilent());

    audio().preloadMusic("long.wav");
    audio().preloadEffect("long.wav");
    audio().playMusic("long.wav");
    EXPECT_FALSE(audio().isMusicPlaying());
    const int id = audio().playEffect("long.wav");
    EXPECT_EQ(id, 0);
    // The id 0 from a failed play can be passed on to the other effect calls: it never counts as
    // playing, and stopping it does nothing.
    EXPECT_FALSE(audio().isEffectPlaying(id));
    audio().stopEffect(id);
    audio().stopAllEffects();
    audio().pauseMusic();
    audio().resumeMusic();
    audio().pauseAll();
    audio().resumeAll();
    audio().stopMusic();
    audio().unloadEffect("long.wav");
    // Volumes are kept and take effect once there is sound again.
    audio().setMusicVolume(0.3f);
    EXPECT_EQ(audio().musicVolume(), 0.3f);
    // Still just the line from the failed open: none of the calls made in silence may log
    // anything.
    EXPECT_EQ(lines.size(), 1u);

    ASSERT_TRUE(audio().open());
    // The volume set in silence reaches the mixer on opening: 0.3 of 128 is 38.4, which rounds to
    // 38.
    EXPECT_EQ(Mix_VolumeMusic(-1), int(0.3f * MIX_MAX_VOLUME + 0.5f));
    audio().playMusic("long.wav");
    EXPECT_TRUE(audio().isMusicPlaying());
}
