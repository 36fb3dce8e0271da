// Killed at any moment: a child process raises the picture counter (a settings write) and saves
// pictures to the album over and over until it is SIGKILLed, at a different moment each round.
// What the next start finds must be whole: the counter at a value the child reached, never below
// the last one it reported done, and every picture already in the album intact; and once that
// start has saved, no hidden copy a kill cut short is left. The same for the game's progress and
// its drawing: the next start goes on at a step the child finished, or starts anew.
#include <fcntl.h>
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
#include "engine/render/image_saver.h"
#include "game/app/GameProgress.h"
#include "game/app/ScreenTable.h"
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

// The n-th progress the child keeps: patient 3's steps in turn, each with grades of its own, so a
// record mixing two writes would show.
GameProgress::Record nthProgress(int n) {
    GameProgress::Record r;
    r.patientId = 3;
    r.stepIndex = 1 + n % 9;
    r.myopiaCheckResult = n % 4;
    r.numberCheckResult = (n / 4) % 4;
    r.dressing = {1 + n % 20, 1 + (n / 20) % 20, {float(n % 300), 200}, n % 2 == 0};
    return r;
}

// The child for the progress: keeps one record after another, and every third one a drawing as
// the picture saver writes it (encoded, then written atomically), saying after each which it was.
[[noreturn]] void keepProgressForever(int out, const fs::path& data, int first) {
    FileUtils::instance().setWritableFolder(data);
    Image drawing = Image::blank(kWidth, kHeight);
    for (int n = first;; ++n) {
        GameProgress::apply(nthProgress(n), *GameSharedService::getGameInstance());
        if (!GameProgress::keep()) _exit(5);
        ImageSaver::instance().finish();
        if (write(out, &n, sizeof n) != sizeof n) _exit(4);
        if (n % 3 != 0) continue;
        for (int x = 0; x < kWidth; ++x) drawing.setPixel(x, n % kHeight, {uint8_t(n), 40, 200, 255});
        std::string fault;
        const std::vector<uint8_t> png = drawing.encodePNG(true, fault);
        if (!writeFileAtomically(GameProgress::drawingFile(),
                                 {reinterpret_cast<const char*>(png.data()), png.size()}, fault))
            _exit(6);
    }
}

// The program itself, headless, told to go on with the kept game and stop at `screen`, its data
// in <xdg>/eyeclinic. What it printed, or empty when it did not exit 0.
std::string goOnWithTheProgram(const fs::path& xdg, const std::string& screen) {
    const fs::path out = xdg / "stdout";
    const pid_t child = fork();
    if (child == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("EYECLINIC_RES", EYECLINIC_TEST_RES, 1);
        setenv("XDG_DATA_HOME", xdg.c_str(), 1);
        alarm(120);
        execl(EYECLINIC_PROGRAM, EYECLINIC_PROGRAM, "--autoplay", "--resume", "--stop-at", screen.c_str(),
              nullptr);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return readAll(out);
}

}  // namespace

TEST(KillTest, ProgressSurvivesAKillAtAnyMoment) {
    const fs::path root =
        fs::path(testing::TempDir()) / ("eyeclinic-kill-progress-" + std::to_string(getpid()));
    fs::remove_all(root);
    // Self-play keeps its game in a folder of its own, as it keeps its settings.
    const fs::path xdg = root / "data", data = xdg / "eyeclinic" / "self-play";
    fs::create_directories(data);
    FileUtils::instance().setWritableFolder(data);
    // A start must never find the progress damaged.
    std::vector<std::string> warnings;
    const LogSink previous = setLogSink([&](LogLevel level, std::string_view line) {
        if (level >= LogLevel::Warning) warnings.emplace_back(line);
    });

    int next = 0;  // the record the next child starts with
    int startedAnew = 0, killedMidProgress = 0, killedMidDrawing = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            keepProgressForever(fds[1], data, next);
        }
        close(fds[1]);
        // From the very first write to many, in uneven steps.
        std::this_thread::sleep_for(std::chrono::microseconds((round * 7919) % 30000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status))
            << "the child stopped by itself with exit code " << WEXITSTATUS(status);
        int last = -1, n = 0;
        while (read(fds[0], &n, sizeof n) == sizeof n) last = n;
        close(fds[0]);

        // The next start: the last record the child said it kept, or the one after it (kept,
        // then killed before it could say so), whole; or, before anything was kept, none.
        const std::optional<GameProgress::Record> found = GameProgress::load();
        if (!found) {
            EXPECT_TRUE(last < 0 && next == 0) << "a kept game was lost";
            ++startedAnew;
            continue;
        }
        const int said = std::max(last, next - 1);
        const bool isSaid =
            said >= 0 && GameProgress::textOf(*found) == GameProgress::textOf(nthProgress(said));
        const bool isAfter = GameProgress::textOf(*found) == GameProgress::textOf(nthProgress(said + 1));
        EXPECT_TRUE(isSaid || isAfter) << GameProgress::textOf(*found);
        EXPECT_NE(GameSharedService::nextScreen(found->stepIndex, found->patientId), GameScreen::None);
        next = (isAfter ? said + 1 : said) + 1;

        // The drawing beside it is a whole picture, whatever moment the kill cut.
        killedMidProgress += fs::exists(atomicWriteTempPath(GameProgress::file()));
        killedMidDrawing += fs::exists(atomicWriteTempPath(GameProgress::drawingFile()));
        if (fs::exists(GameProgress::drawingFile())) {
            const std::optional<Image> drawing = Image::loadPNG(GameProgress::drawingFile().string());
            ASSERT_TRUE(drawing);
            EXPECT_EQ(drawing->width, kWidth);
            EXPECT_EQ(drawing->height, kHeight);
        }

        // Now and then the game itself starts on what the kill left: from the title straight to
        // the screen after the step kept.
        if (round % 6 != 5) continue;
        const std::string screen =
            ScreenTable::nameOf(GameSharedService::nextScreen(found->stepIndex, found->patientId));
        const std::string printed = goOnWithTheProgram(xdg, screen);
        EXPECT_NE(printed.find("reached PN_GameStart\nreached " + screen + "\nfinished\n"), std::string::npos)
            << "the game did not go on to " << screen << ":\n"
            << printed;
    }
    setLogSink(previous);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    std::printf(
        "%d kills: %d records kept in all, %d starts found none yet, %d kills cut a progress write short, "
        "%d a drawing's\n",
        kRounds, next, startedAnew, killedMidProgress, killedMidDrawing);
    fs::remove_all(root);
}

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
