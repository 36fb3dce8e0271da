// The desktop launcher: the text it is written with, the program's path quoted to arrive as it
// is, and no second launcher beside an installed one.
#include <gtest/gtest.h>

#include <optional>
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

TEST_F(DesktopLauncherTest, TheLauncherStartsTheRunningGame) {
    EXPECT_EQ(launcher.add().outcome, DesktopLauncher::Outcome::Added);
    EXPECT_EQ(readAll(written()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Eye Clinic\n"
              "Comment=Look after the eyes of four young patients\n"
              "TryExec=/opt/Eye Clinic/bin/eyeclinic\n"
              "Exec=\"/opt/Eye Clinic/bin/eyeclinic\"\n"
              "Terminal=false\n"
              "Categories=Game;KidsGame;\n");
    EXPECT_EQ(listing(dir / "applications"), (std::set<std::string>{DesktopLauncher::kLauncherFileName}));

    DesktopLauncher running;
    EXPECT_EQ(running.executable(), fs::read_symlink("/proc/self/exe"));
}

// An installed game brings its launcher (in a system data folder, or the user's own under the
// app's id): no second one is written, and where the first is comes back.
TEST_F(DesktopLauncherTest, AnInstalledLauncherIsNotAddedTwice) {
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
        const DesktopLauncher::Result added = launcher.add();
        EXPECT_EQ(fs::exists(written()), c.written);
        if (c.written) {
            EXPECT_EQ(added.outcome, DesktopLauncher::Outcome::Added);
            EXPECT_EQ(added.where, written());
        } else {
            EXPECT_EQ(added.outcome, DesktopLauncher::Outcome::AlreadyInstalled);
            EXPECT_EQ(added.where, c.existing);
            EXPECT_EQ(launcher.installedLauncher(), c.existing);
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
