// The desktop launcher: the text it is written with, the program's path quoted to arrive as it
// is, and no second launcher beside an installed one.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <set>
#include <string>

#include "game/bridge/DesktopLauncher.h"
#include "tests/game/bridge_test_support.h"

namespace {

using namespace bridge_test;

class DesktopLauncherTest : public ::testing::Test {
public:
    void SetUp() override {
        dir = scratch.path();
        launcher.setApplicationsFolder(dir / "applications");
        launcher.setExecutable("/opt/Eye Clinic/bin/eyeclinic");
        // The system's own launchers are looked for here, not on this machine.
        if (const char* dirs = getenv("XDG_DATA_DIRS")) savedDataDirs = dirs;
        setenv("XDG_DATA_DIRS", ((dir / "usr-local-share").string() + ":" + (dir / "usr-share").string()).c_str(), 1);
    }
    void TearDown() override {
        if (savedDataDirs) setenv("XDG_DATA_DIRS", savedDataDirs->c_str(), 1);
        else unsetenv("XDG_DATA_DIRS");
    }
    fs::path written() const { return dir / "applications" / DesktopLauncher::kLauncherFileName; }

    ScratchFolder scratch{"desktop_launcher"};
    fs::path dir;
    DesktopLauncher launcher;
    std::optional<std::string> savedDataDirs;
};

// "Key=value" lines of a Desktop Entry, by key.
std::map<std::string, std::string> entries(const std::string& text) {
    std::map<std::string, std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) found[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return found;
}

// The launcher had no icon, another name than the packaged one and no window class. Now it is
// the packaged launcher (every name and summary, in English and Japanese) with this copy's
// program and icon, and the window's class is the same id.
TEST_F(DesktopLauncherTest, TheLauncherIsThePackagedOneStartingTheRunningGame) {
    const DesktopLauncher::Result added = launcher.add();
    EXPECT_EQ(added.outcome, DesktopLauncher::Outcome::Added);
    EXPECT_EQ(added.where, written());
    EXPECT_EQ(written().filename(), std::string(DesktopLauncher::kAppId) + ".desktop");
    const auto ours = entries(readAll(written()));
    const auto packaged = entries(readAll(fs::path(EYECLINIC_SOURCE_DIR) / "dist" / DesktopLauncher::kLauncherFileName));
    ASSERT_FALSE(packaged.empty());
    for (const auto& [key, value] : packaged) {
        if (key == "Exec" || key == "Icon") continue;
        EXPECT_EQ(ours.count(key) ? ours.at(key) : "(missing)", value) << key;
    }
    EXPECT_EQ(ours.at("Exec"), "\"/opt/Eye Clinic/bin/eyeclinic\"");
    EXPECT_EQ(ours.at("TryExec"), "/opt/Eye Clinic/bin/eyeclinic");
    EXPECT_EQ(ours.at("StartupWMClass"), DesktopLauncher::kAppId);
    const fs::path icon = ours.at("Icon");
    EXPECT_TRUE(icon.is_absolute() && fs::is_regular_file(icon)) << icon;
    EXPECT_EQ(listing(dir / "applications"), (std::set<std::string>{DesktopLauncher::kLauncherFileName}));
    // The desktop's own validator takes it, where it is installed.
    if (!ChildProcesses::readOutput({"sh", "-c", "command -v desktop-file-validate"}).empty()) {
        EXPECT_EQ(ChildProcesses::readOutput({"sh", "-c", "desktop-file-validate \"$0\" && echo valid", written().string()}), "valid\n");
    }

    // The window's class, unless the environment names one already.
    const char* before = getenv("SDL_VIDEO_X11_WMCLASS");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    unsetenv("SDL_VIDEO_X11_WMCLASS");
    DesktopLauncher::useAppIdAsWindowClass();
    EXPECT_STREQ(getenv("SDL_VIDEO_X11_WMCLASS"), ours.at("StartupWMClass").c_str());
    setenv("SDL_VIDEO_X11_WMCLASS", "chosen", 1);
    DesktopLauncher::useAppIdAsWindowClass();
    EXPECT_STREQ(getenv("SDL_VIDEO_X11_WMCLASS"), "chosen");
    if (saved) setenv("SDL_VIDEO_X11_WMCLASS", saved->c_str(), 1);
    else unsetenv("SDL_VIDEO_X11_WMCLASS");

    DesktopLauncher running;
    EXPECT_EQ(running.executable(), fs::read_symlink("/proc/self/exe"));
}

// An installed game brings its launcher (in a system data folder, or the user's own under the
// app's id): no second one is written, and where the first is comes back. One the game wrote
// itself is written again, and an older game's goes.
TEST_F(DesktopLauncherTest, AnInstalledLauncherIsNotAddedTwice) {
    const std::string someonesOwn = "[Desktop Entry]\nType=Application\nName=Eye Clinic\nExec=eyeclinic\n";
    const std::string olderGames = "[Desktop Entry]\nType=Application\nName=Eye Clinic\n"
                                   "Comment=Look after the eyes of four young patients\nExec=\"/old/eyeclinic\"\n";
    const struct {
        const char* what;
        fs::path existing;  // empty: none
        std::string text;
        bool added;
        bool existingStays;
    } cases[] = {
        {"installed in the first system folder", dir / "usr-local-share/applications/com.moxel.EyeClinic.desktop", someonesOwn, false, true},
        {"installed in the second system folder", dir / "usr-share/applications/com.moxel.EyeClinic.desktop", someonesOwn, false, true},
        {"the user's own under the app's id", written(), someonesOwn, false, true},
        {"one the game wrote before", written(), DesktopLauncher::launcherText("/old/eyeclinic"), true, true},
        {"an older game's", dir / "applications/eyeclinic.desktop", olderGames, true, false},
        {"someone's own under the old name", dir / "applications/eyeclinic.desktop", someonesOwn, true, true},
        {"another app's launcher", dir / "usr-share/applications/com.moxel.Other.desktop", someonesOwn, true, true},
        {"the app's id in another folder", dir / "usr-share/com.moxel.EyeClinic.desktop", someonesOwn, true, true},
        {"none", {}, {}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.existing.empty()) {
            fs::create_directories(c.existing.parent_path());
            writeFile(c.existing, c.text);
        }
        const DesktopLauncher::Result added = launcher.add();
        if (c.added) {
            EXPECT_EQ(added.outcome, DesktopLauncher::Outcome::Added);
            EXPECT_EQ(added.where, written());
            EXPECT_EQ(readAll(written()), DesktopLauncher::launcherText("/opt/Eye Clinic/bin/eyeclinic", entries(readAll(written()))["Icon"]));
        } else {
            EXPECT_EQ(added.outcome, DesktopLauncher::Outcome::AlreadyInstalled);
            EXPECT_EQ(added.where, c.existing);
            EXPECT_EQ(launcher.installedLauncher(), c.existing);
            EXPECT_EQ(readAll(c.existing), c.text);
        }
        if (!c.existing.empty() && c.existing != written()) {
            EXPECT_EQ(fs::exists(c.existing), c.existingStays);
        }
        fs::remove(written());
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
    for (const auto& c : cases) EXPECT_EQ(DesktopLauncher::execArgument(c.path), c.exec) << c.path;
}

// Without any home there is nowhere to keep a launcher: none is written, not even relative.
TEST_F(DesktopLauncherTest, WithoutAnyHomeNoLauncherIsWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "becoming a user without a passwd entry needs root";
    const fs::path home = dir / "scratch";
    const std::string fault = asUserWithoutPasswdEntry(home, [&]() -> std::string {
        DesktopLauncher homeless;
        homeless.setExecutable("/usr/games/eyeclinic");
        if (!homeless.applicationsFolder().empty()) return "a launcher would go to " + homeless.applicationsFolder().string();
        if (homeless.add().outcome != DesktopLauncher::Outcome::NoHome) return "not told there is no home";
        if (fs::exists(home / ".local")) return "a relative launcher folder was made";
        return "";
    });
    EXPECT_EQ(fault, "");
}

}  // namespace
