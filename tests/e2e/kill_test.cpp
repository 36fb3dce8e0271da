// Killed at any moment: a child process raises the picture counter (a settings write) and saves
// pictures to the album over and over until it is SIGKILLed, at a different moment each round.
// What the next start finds must be whole: the counter at a value the child reached, never below
// the last one it reported done, and every picture already in the album intact; and once that
// start has saved, no hidden copy a kill cut short is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/file_utils.h"
#include "engine/app/user_defaults.h"
#include "engine/core/log.h"
#include "engine/render/image.h"
#include "game/bridge/DesktopAlbum.h"
#include "game/bridge/TRBridge.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 24;
constexpr int kWidth = 320, kHeight = 480;
constexpr const char* kCounter = "CAKE_PICTURE";

// What the child tells the parent after each step has returned.
struct Report {
    char what;  // 'c': the counter was written with `value`; 'p': a picture was saved
    int value;
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A screen-sized picture with enough detail that writing it takes a while.
void writeSourcePicture(const fs::path& file) {
    Image image = Image::blank(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
            image.setPixel(x, y, {uint8_t(h), uint8_t(h >> 8), uint8_t(x + y), 255});
        }
    }
    ASSERT_TRUE(image.savePNG(file.string(), false));
}

// The child: never returns. Exit code 3 means the shared settings were already bound to another
// file in this process (run the test in a process of its own, as ctest does).
[[noreturn]] void raiseAndSaveForever(int out, const fs::path& data, const fs::path& pictures, const fs::path& source) {
    FileUtils::instance().setWritableFolder(data);
    if (UserDefaults::instance().file() != data / UserDefaults::kFileName) _exit(3);
    DesktopAlbum album;
    album.setPicturesFolder(pictures);
    for (;;) {
        TRSharers::pictureDidSave(1);
        const Report counter{'c', UserDefaults::instance().integerForKey(kCounter)};
        if (write(out, &counter, sizeof counter) != sizeof counter) _exit(4);
        if (album.copyToAlbum(source).empty()) _exit(5);
        const Report picture{'p', 0};
        if (write(out, &picture, sizeof picture) != sizeof picture) _exit(4);
    }
}

// A game started afresh that saves one picture and quits; exit code 5 when the save failed.
[[noreturn]] void saveOnceAndExit(const fs::path& pictures, const fs::path& source) {
    DesktopAlbum album;
    album.setPicturesFolder(pictures);
    _exit(album.copyToAlbum(source).empty() ? 5 : 0);
}

}  // namespace

TEST(KillTest, CounterAndAlbumSurviveAKillAtAnyMoment) {
    // Named after this process: other test runs may share the temporary folder.
    const fs::path root = fs::path(testing::TempDir()) / ("eyeclinic-kill-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path data = root / "data", pictures = root / "Pictures", source = root / "5.png";
    fs::create_directories(data);
    fs::create_directories(pictures);
    writeSourcePicture(source);
    const std::string sourceBytes = readAll(source);
    const fs::path album = pictures / DesktopAlbum::kAlbumFolderName;

    // Loading the settings must never find them damaged.
    std::vector<std::string> warnings;
    const LogSink previous = setLogSink([&](LogLevel level, std::string_view line) {
        if (level >= LogLevel::Warning) warnings.emplace_back(line);
    });

    int counter = 0;             // as the last start found it
    std::set<fs::path> checked;  // album pictures already decoded
    int shownBefore = 0, killedMidPicture = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            raiseAndSaveForever(fds[1], data, pictures, source);
        }
        close(fds[1]);
        // From the very first write to several rounds of both, in uneven steps.
        std::this_thread::sleep_for(std::chrono::microseconds((round * 7919) % 60000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with exit code " << WEXITSTATUS(status);

        int lastCounter = -1, reportedNow = 0;
        Report r{};
        while (read(fds[0], &r, sizeof r) == sizeof r) {
            if (r.what == 'c') lastCounter = r.value;
            else ++reportedNow;
        }
        close(fds[0]);

        // The next start: the counter is one the child wrote, at least the last it reported done
        // and at most one further (written, then killed before it could say so).
        const UserDefaults reloaded(data / UserDefaults::kFileName);
        const int found = reloaded.integerForKey(kCounter, 0);
        const int floor = std::max(counter, lastCounter);
        EXPECT_GE(found, floor);
        EXPECT_LE(found, floor + 1);
        counter = found;

        // Every picture in the album is the whole picture; a half-written one never shows.
        int shown = 0;
        std::error_code none;
        for (const auto& entry : fs::directory_iterator(album, none)) {
            const fs::path file = entry.path();
            if (file.filename().string().front() == '.') {
                ++killedMidPicture;
                continue;
            }
            ++shown;
            EXPECT_EQ(file.extension(), ".png") << file;
            EXPECT_TRUE(readAll(file) == sourceBytes) << file << " is not the picture that was saved";
            if (!checked.insert(file).second) continue;
            const std::optional<Image> image = Image::loadPNG(file.string());
            ASSERT_TRUE(image) << file;
            EXPECT_EQ(image->width, kWidth);
            EXPECT_EQ(image->height, kHeight);
        }
        // Each reported picture is there, and at most one more (named, then killed before saying so).
        EXPECT_GE(shown, shownBefore + reportedNow);
        EXPECT_LE(shown, shownBefore + reportedNow + 1);
        shownBefore = shown;

        // The next start: its first save removes the hidden copy the kill left, keeps every
        // picture and adds its own. A process's start time is known to a clock tick, so it starts
        // two ticks after the kill to be sure it started later.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * 1000 / sysconf(_SC_CLK_TCK) + 1));
        const pid_t next = fork();
        ASSERT_GE(next, 0);
        if (next == 0) saveOnceAndExit(pictures, source);
        ASSERT_EQ(waitpid(next, &status, 0), next);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the next start could not save";
        int afterNext = 0;
        for (const auto& entry : fs::directory_iterator(album, none)) {
            const fs::path file = entry.path();
            EXPECT_NE(file.filename().string().front(), '.') << file << " survived the next start";
            EXPECT_TRUE(readAll(file) == sourceBytes) << file << " is not the picture that was saved";
            ++afterNext;
        }
        EXPECT_EQ(afterNext, shown + 1);
        shownBefore = afterNext;
    }
    setLogSink(previous);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    std::printf("%d kills: counter reached %d, %d pictures in the album, %d kills cut a picture's copy short\n",
                kRounds, counter, shownBefore, killedMidPicture);
    fs::remove_all(root);
}
