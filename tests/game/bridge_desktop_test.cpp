// The desktop back end: album copies that never overwrite and report failures without raising
// the counter, the launcher file, mail and link programs that tell the grown-up when they fail,
// and programs started with their arguments exactly as given.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/director.h"
#include "engine/app/main_thread.h"
#include "game/bridge/DesktopBridge.h"
#include "tests/game/bridge_test_support.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string pngBytes(std::string_view body) { return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(body); }

// Every name in a folder, hidden ones included; empty when the folder does not exist.
std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
    return names;
}

// Runs frames until every started program has been reaped.
bool waitForChildren() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ChildProcesses::running() > 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine::drainMainThreadTasks();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    engine::drainMainThreadTasks();
    return true;
}

// Root writes into any folder whatever its mode; without CAP_DAC_OVERRIDE a 0555 folder is
// read-only for this process too (put back afterwards).
class WithoutDacOverride {
public:
    WithoutDacOverride() {
        if (geteuid() != 0 || syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        syscall(SYS_capset, &header_, lowered);
    }
    ~WithoutDacOverride() { syscall(SYS_capset, &header_, saved_); }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};

// Files grow no further than `bytes` while alive: a disk that fills up mid-write.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousSignal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previousSignal_);
    }

private:
    rlimit saved_{};
    sighandler_t previousSignal_;
};

class DesktopBridgeTest : public ::testing::Test {
public:
    void SetUp() override {
        testDefaults();
        std::string pattern = (fs::path(::testing::TempDir()) / "desktop_bridge_XXXXXX").string();
        dir = mkdtemp(pattern.data());
        pictures = dir / "Pictures";
        album = pictures / DesktopBridge::kAlbumFolderName;
        bridge.setPicturesFolder(pictures);
        bridge.setApplicationsFolder(dir / "applications");
        bridge.setExecutable("/opt/Eye Clinic/bin/eyeclinic");
        // The helper programs write their arguments, one a line, next to themselves.
        recorder = dir / "recorder";
        writeFile(recorder, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
        fs::permissions(recorder, fs::perms::owner_all);
        bridge.setMailProgram(recorder.string());
        bridge.setBrowserProgram(recorder.string());
        // The system's own launchers are looked for here, not on this machine.
        if (const char* dirs = getenv("XDG_DATA_DIRS")) savedDataDirs = dirs;
        setenv("XDG_DATA_DIRS", ((dir / "usr-local-share").string() + ":" + (dir / "usr-share").string()).c_str(), 1);
    }
    void TearDown() override {
        if (savedDataDirs) setenv("XDG_DATA_DIRS", savedDataDirs->c_str(), 1);
        else unsetenv("XDG_DATA_DIRS");
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        std::error_code ec;
        fs::permissions(album, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir);
    }

    fs::path picture(const std::string& name, std::string_view body = "picture") {
        const fs::path p = dir / name;
        writeFile(p, pngBytes(body));
        return p;
    }
    fs::path launcher() const { return dir / "applications" / DesktopBridge::kLauncherFileName; }
    std::string recorded() const { return readAll(recorder.string() + ".args"); }

    fs::path dir, pictures, album, recorder;
    DesktopBridge bridge;
    std::optional<std::string> savedDataDirs;
};

// --- album ------------------------------------------------------------------------------------

TEST_F(DesktopBridgeTest, SavingTheSamePictureTwiceKeepsBothAndOverwritesNothing) {
    fs::create_directories(album);
    writeFile(album / "7-1.png", "someone else's picture");
    const fs::path source = picture("7.png", "first");
    const int before = pictureCounter();

    bridge.saveToAlbumWithFile(source.string());
    writeFile(source, pngBytes("second"));
    bridge.saveToAlbumWithFile(source.string());

    EXPECT_EQ(listing(album), (std::set<std::string>{"7.png", "7-1.png", "7-2.png"}));
    EXPECT_EQ(readAll(album / "7.png"), pngBytes("first"));
    EXPECT_EQ(readAll(album / "7-1.png"), "someone else's picture");
    EXPECT_EQ(readAll(album / "7-2.png"), pngBytes("second"));
    EXPECT_EQ(pictureCounter(), before + 2);
}

TEST_F(DesktopBridgeTest, TheEnvironmentCanChooseThePicturesFolder) {
    const fs::path elsewhere = dir / "elsewhere";
    setenv("EYECLINIC_PICTURES_DIR", elsewhere.c_str(), 1);
    DesktopBridge fresh;
    EXPECT_EQ(fresh.picturesFolder(), elsewhere);
    EXPECT_EQ(fresh.copyToAlbum(picture("1.png")), elsewhere / DesktopBridge::kAlbumFolderName / "1.png");
    unsetenv("EYECLINIC_PICTURES_DIR");
}

// Without HOME and a passwd entry the album was a relative "Pictures/Eye Clinic" in whatever
// folder the game started in. Now it is in the game's private data folder, and no launcher is
// written anywhere. Run in a child that has become a user without a passwd entry.
TEST_F(DesktopBridgeTest, WithoutAnyHomePicturesStayInThePrivateDataFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "becoming a user without a passwd entry needs root";
    uid_t nobody = 54321;
    while (getpwuid(nobody)) ++nobody;
    const fs::path scratch = dir / "scratch";
    fs::create_directories(scratch);
    ASSERT_EQ(chown(scratch.c_str(), nobody, nobody), 0);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_exec);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const auto report = [&](const std::string& fault) {
            (void)!write(fds[1], fault.data(), fault.size());
            _exit(0);
        };
        if (setgid(nobody) != 0 || setuid(nobody) != 0) report("cannot become a user without a passwd entry");
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_PICTURES_DIR", "EYECLINIC_PICTURES_DIR"})
            unsetenv(name);
        setenv("TMPDIR", scratch.c_str(), 1);
        if (chdir(scratch.c_str()) != 0) report("cannot enter " + scratch.string());
        const engine::LogSink quiet = engine::setLogSink([](engine::LogLevel, std::string_view) {});
        DesktopBridge homeless;
        const fs::path own = engine::privateDataFolder();
        if (own.empty() || own.parent_path() != scratch) report("no private folder under " + scratch.string());
        if (homeless.picturesFolder() != own / "Pictures") report("pictures go to " + homeless.picturesFolder().string());
        if (!homeless.applicationsFolder().empty()) report("a launcher would go to " + homeless.applicationsFolder().string());
        const fs::path source = scratch / "4.png";
        writeFile(source, pngBytes("homeless"));
        const fs::path saved = homeless.copyToAlbum(source);
        if (saved != own / "Pictures" / DesktopBridge::kAlbumFolderName / "4.png") report("saved to " + saved.string());
        if (fs::exists(scratch / "Pictures")) report("a relative Pictures folder was made");
        homeless.addToScreen();
        report("");
    }
    close(fds[1]);
    char buf[512];
    std::string fault;
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) fault.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(fault, "");
}

// Each failure: one log line naming the picture, the counter as it was, the album unchanged
// (no half-written or temporary file left).
TEST_F(DesktopBridgeTest, AFailedSaveSaysWhyAndChangesNothing) {
    const struct {
        const char* what;
        std::function<fs::path(DesktopBridgeTest&)> arrange;  // returns the picture to save
        rlim_t fileSizeLimit = RLIM_INFINITY;
    } cases[] = {
        {"missing picture", [](DesktopBridgeTest& t) { return t.dir / "gone.png"; }},
        {"not a picture", [](DesktopBridgeTest& t) {
             writeFile(t.dir / "text.png", "hello");
             return t.dir / "text.png";
         }},
        {"no Pictures folder can be made", [](DesktopBridgeTest& t) {
             fs::remove_all(t.pictures);
             writeFile(t.pictures, "a file where the folder should be");
             return t.picture("1.png");
         }},
        {"read-only album folder", [](DesktopBridgeTest& t) {
             fs::create_directories(t.album);
             fs::permissions(t.album, fs::perms::owner_read | fs::perms::owner_exec);
             return t.picture("2.png");
         }},
        {"disk full while writing", [](DesktopBridgeTest& t) {
             fs::create_directories(t.album);
             return t.picture("3.png", std::string(64 * 1024, 'x'));
         }, 4096},
    };
    for (const auto& c : cases) {
        const fs::path source = c.arrange(*this);
        const auto albumBefore = listing(album);
        const int before = pictureCounter();
        LogCapture log;
        {
            const WithoutDacOverride noRootBypass;
            const FileSizeLimit limit(c.fileSizeLimit);
            bridge.saveToAlbumWithFile(source.string());
        }
        EXPECT_EQ(pictureCounter(), before) << c.what;
        EXPECT_EQ(listing(album), albumBefore) << c.what;
        ASSERT_EQ(log.lines.size(), 1u) << c.what;
        EXPECT_NE(log.lines[0].find(source.string()), std::string::npos) << c.what << ": " << log.lines[0];
        std::error_code ec;
        fs::permissions(album, fs::perms::owner_all, ec);
        fs::remove_all(pictures);
    }
}

// A process id that was just in use and is gone now.
pid_t finishedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

// A game killed while copying leaves its hidden copy; the next game's first save removes it and
// nothing else: not a picture, not a copy a live game is writing, not anyone else's file.
TEST_F(DesktopBridgeTest, TheFirstSaveRemovesOnlyCopiesLeftByAClosedGame) {
    const pid_t gone = finishedProcess();
    const std::string goneCopy = ".eyeclinic-" + std::to_string(gone) + ".png.tmp";
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const auto later = fs::file_time_type::clock::now() + std::chrono::hours(1);
    const struct {
        std::string name;
        bool removed;
        fs::file_time_type written;
        bool folder = false;
    } files[] = {
        {goneCopy, true, hourAgo},
        {".eyeclinic-" + std::to_string(getpid()) + ".png.tmp", false, hourAgo},  // this game's own
        {".eyeclinic-1.png.tmp", false, hourAgo},                                  // a live process
        {".eyeclinic-" + std::to_string(finishedProcess()) + ".png.tmp", false, later},  // after this start
        {"3.png", false, hourAgo},
        {"3-1.png", false, hourAgo},
        {".eyeclinic-" + std::to_string(gone) + ".png.tmp.bak", false, hourAgo},
        {"eyeclinic-" + std::to_string(gone) + ".png.tmp", false, hourAgo},
        {".eyeclinic-" + std::to_string(gone) + ".jpg.tmp", false, hourAgo},
        {".eyeclinic-x" + std::to_string(gone) + ".png.tmp", false, hourAgo},
        {".eyeclinic-.png.tmp", false, hourAgo},
        {"other.tmp", false, hourAgo},
        {".eyeclinic-" + std::to_string(finishedProcess()) + ".png.tmp", false, hourAgo, true},
    };
    fs::create_directories(album);
    for (const auto& f : files) {
        if (f.folder) fs::create_directories(album / f.name);
        else writeFile(album / f.name, pngBytes(f.name));
        fs::last_write_time(album / f.name, f.written);
    }

    EXPECT_EQ(DesktopBridge::removeStaleCopies(album), 1);
    for (const auto& f : files) {
        EXPECT_EQ(fs::exists(album / f.name), !f.removed) << f.name;
        if (!f.removed && !f.folder) {
            EXPECT_EQ(readAll(album / f.name), pngBytes(f.name)) << f.name;
        }
    }

    // The bridge sweeps before its first save only: a leftover appearing later waits for the
    // next game.
    for (const char* body : {"left before", "left later"}) {
        writeFile(album / goneCopy, body);
        fs::last_write_time(album / goneCopy, hourAgo);
        ASSERT_FALSE(bridge.copyToAlbum(picture("9.png")).empty());
        EXPECT_EQ(fs::exists(album / goneCopy), body == std::string("left later")) << body;
    }
    EXPECT_EQ(readAll(album / "9.png"), pngBytes("picture"));
    EXPECT_EQ(readAll(album / "9-1.png"), pngBytes("picture"));
}

// --- mail and link ---------------------------------------------------------------------------

TEST_F(DesktopBridgeTest, MailOpensTheComposerWithThePictureAttached) {
    const fs::path source = picture("screen shot 'one'.png");
    bridge.shareByEmailWithFile(source.string());
    ASSERT_TRUE(waitForChildren());
    EXPECT_EQ(recorded(), "--attach\n" + source.string() + "\n");
}

// A program that cannot start and one that gives up: either way one line (and, on a display, a
// dialog) tells the grown-up what to do by hand.
TEST_F(DesktopBridgeTest, WithoutAWorkingMailProgramOrBrowserTheGrownUpIsToldWhatToDo) {
    const fs::path failing = dir / "failing-program";
    writeFile(failing, "#!/bin/sh\nexit 3\n");
    fs::permissions(failing, fs::perms::owner_all);
    const fs::path source = picture("screen.png");
    const struct {
        const char* what;
        std::function<void(const std::string& program)> use;
        std::function<void()> ask;
        std::string mentions;
    } cases[] = {
        {"mail", [&](const std::string& p) { bridge.setMailProgram(p); }, [&] { bridge.shareByEmailWithFile(source.string()); },
         source.string()},
        {"link", [&](const std::string& p) { bridge.setBrowserProgram(p); }, [&] { bridge.openmoxelUrl(); },
         DesktopBridge::kMakerUrl},
    };
    for (const auto& c : cases) {
        for (const fs::path& program : {dir / "no-such-program", failing}) {
            c.use(program.string());
            LogCapture log;
            c.ask();
            ASSERT_TRUE(waitForChildren());
            ASSERT_EQ(log.lines.size(), 1u) << c.what << " " << program;
            EXPECT_NE(log.lines[0].find(c.mentions), std::string::npos) << log.lines[0];
        }
    }
}

TEST_F(DesktopBridgeTest, TheLinkOpensInTheBrowser) {
    bridge.openmoxelUrl();
    ASSERT_TRUE(waitForChildren());
    EXPECT_EQ(recorded(), std::string(DesktopBridge::kMakerUrl) + "\n");
}

// --- launcher ---------------------------------------------------------------------------------

TEST_F(DesktopBridgeTest, TheLauncherStartsTheRunningGame) {
    bridge.addToScreen();
    EXPECT_EQ(readAll(launcher()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Eye Clinic\n"
              "Comment=Look after the eyes of four young patients\n"
              "TryExec=/opt/Eye Clinic/bin/eyeclinic\n"
              "Exec=\"/opt/Eye Clinic/bin/eyeclinic\"\n"
              "Terminal=false\n"
              "Categories=Game;KidsGame;\n");
    EXPECT_EQ(listing(dir / "applications"), (std::set<std::string>{DesktopBridge::kLauncherFileName}));

    DesktopBridge running;
    EXPECT_EQ(running.executable(), fs::read_symlink("/proc/self/exe"));
}

// An installed game brings its launcher (in a system data folder, or the user's own under the
// app's id): the button then writes no second one and tells the grown-up it is already there.
TEST_F(DesktopBridgeTest, AnInstalledLauncherIsNotAddedTwice) {
    const struct {
        const char* what;
        fs::path existing;  // empty: none
        bool written;
    } cases[] = {
        {"installed in the first system folder", dir / "usr-local-share/applications/com.moxel.EyeClinic.desktop", false},
        {"installed in the second system folder", dir / "usr-share/applications/com.moxel.EyeClinic.desktop", false},
        {"the user's own under the app's id", dir / "applications/com.moxel.EyeClinic.desktop", false},
        {"another app's launcher", dir / "usr-share/applications/com.moxel.Other.desktop", true},
        {"the app's id in another folder", dir / "usr-share/com.moxel.EyeClinic.desktop", true},
        {"none", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.existing.empty()) {
            fs::create_directories(c.existing.parent_path());
            writeFile(c.existing, "[Desktop Entry]\nType=Application\nName=Eye Clinic\nExec=eyeclinic\n");
        }
        LogCapture log;
        bridge.addToScreen();
        EXPECT_EQ(fs::exists(launcher()), c.written);
        ASSERT_EQ(log.lines.size(), 1u);
        if (c.written) {
            EXPECT_NE(log.lines[0].find("is now in your applications menu"), std::string::npos) << log.lines[0];
        } else {
            EXPECT_NE(log.lines[0].find("already in your applications menu"), std::string::npos) << log.lines[0];
            EXPECT_NE(log.lines[0].find(c.existing.string()), std::string::npos) << log.lines[0];
            EXPECT_EQ(bridge.installedLauncher(), c.existing);
        }
        fs::remove(launcher());
        if (!c.existing.empty()) fs::remove(c.existing);
    }
}

// The Desktop Entry rules: quoted whole; `"`, backtick, `$` and `\` escaped inside the quotes;
// then `\` escaped again as a string value (so a literal backslash is four); `%` doubled.
TEST(DesktopLauncherExec, AnArgumentIsQuotedSoItArrivesAsItIs) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/games/eyeclinic", R"("/usr/games/eyeclinic")"},
        {"/home/kid/Eye Clinic/eyeclinic", R"("/home/kid/Eye Clinic/eyeclinic")"},
        {R"(/opt/say "hi"/eyeclinic)", R"("/opt/say \\"hi\\"/eyeclinic")"},
        {"/opt/$HOME/`id`/eyeclinic", R"("/opt/\\$HOME/\\`id\\`/eyeclinic")"},
        {R"(/opt/back\slash/eyeclinic)", R"("/opt/back\\\\slash/eyeclinic")"},
        {"/opt/100%/eyeclinic", R"("/opt/100%%/eyeclinic")"},
        {"/opt/it's; rm -rf ~/eyeclinic", R"("/opt/it's; rm -rf ~/eyeclinic")"},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopBridge::execArgument(c.path), c.exec) << c.path;
}

// --- child processes --------------------------------------------------------------------------

TEST_F(DesktopBridgeTest, ProgramsGetTheirArgumentsLiterallyAndAreReaped) {
    const fs::path out = dir / "args";
    const std::vector<std::string> args = {"two words", "it's", "\"quoted\"", "$(touch pwned)", "*", "", "a\\b;c|d"};
    std::vector<std::string> argv = {"/bin/sh", "-c", "printf '%s\\n' \"$@\" > \"$0\"; exit 7", out.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    int exitCode = -100;
    ASSERT_TRUE(ChildProcesses::spawn(argv, [&](int code) { exitCode = code; }));
    ASSERT_TRUE(waitForChildren());

    std::string expected;
    for (const auto& a : args) expected += a + "\n";
    EXPECT_EQ(readAll(out), expected);
    EXPECT_EQ(exitCode, 7);
    EXPECT_FALSE(fs::exists("pwned"));
    // No zombie left behind: nothing is left to wait for.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ChildProcessesTest, AMissingProgramIsReportedAtOnce) {
    std::string error;
    EXPECT_FALSE(ChildProcesses::spawn({"/nonexistent/xdg-email", "--attach", "x"}, {}, &error));
    EXPECT_NE(error.find("/nonexistent/xdg-email"), std::string::npos) << error;
    EXPECT_EQ(ChildProcesses::running(), 0u);
}

TEST(ChildProcessesTest, AQueryGivesItsOutputOnlyWhenItSucceeds) {
    EXPECT_EQ(ChildProcesses::readOutput({"printf", "%s|", "a b", "c"}), "a b|c|");
    EXPECT_EQ(ChildProcesses::readOutput({"sh", "-c", "echo partial; exit 1"}), "");
    EXPECT_EQ(ChildProcesses::readOutput({"/nonexistent/xdg-user-dir", "PICTURES"}), "");
    EXPECT_EQ(ChildProcesses::readOutput({"sleep", "5"}, 50), "");
}

// --- dialogs without a display ---------------------------------------------------------------

TEST(DesktopDialogs, WithoutADisplayLeavingIsNotConfirmedAndTheGameStays) {
    LogCapture log;
    DesktopBridge bridge;
    bridge.showExitConfirmDlg();
    bridge.showLoadingIndicator();
    bridge.hideLoadingIndicator();
    EXPECT_FALSE(engine::Director::instance().quitRequested());
    EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
