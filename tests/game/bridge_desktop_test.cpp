// The desktop back end as the game uses it: mail and link programs started with the picture or
// the page, a grown-up told what to do by hand when they fail, and the launcher button's answer.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "game/bridge/DesktopBridge.h"
#include "tests/game/bridge_test_support.h"

namespace {

using namespace bridge_test;

class DesktopBridgeTest : public ::testing::Test {
public:
    void SetUp() override {
        dir = scratch.path();
        bridge.album().setPicturesFolder(dir / "Pictures");
        bridge.launcher().setApplicationsFolder(dir / "applications");
        bridge.launcher().setExecutable("/opt/Eye Clinic/bin/eyeclinic");
        // The helper programs write their arguments, one a line, next to themselves.
        recorder = dir / "recorder";
        writeFile(recorder, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
        fs::permissions(recorder, fs::perms::owner_all);
        bridge.setMailProgram(recorder.string());
        bridge.setBrowserProgram(recorder.string());
        if (const char* dirs = getenv("XDG_DATA_DIRS")) savedDataDirs = dirs;
        setenv("XDG_DATA_DIRS", (dir / "usr-share").c_str(), 1);
    }
    void TearDown() override {
        if (savedDataDirs) setenv("XDG_DATA_DIRS", savedDataDirs->c_str(), 1);
        else unsetenv("XDG_DATA_DIRS");
    }

    fs::path picture(const std::string& name) {
        const fs::path p = dir / name;
        writeFile(p, pngBytes("picture"));
        return p;
    }
    std::string recorded() const { return readAll(recorder.string() + ".args"); }

    ScratchFolder scratch{"desktop_bridge"};
    fs::path dir, recorder;
    DesktopBridge bridge;
    std::optional<std::string> savedDataDirs;
};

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

// The launcher button tells the grown-up what came of it, in one line (and, on a display, more).
TEST_F(DesktopBridgeTest, TheLauncherButtonSaysWhatCameOfIt) {
    const fs::path installed = dir / "usr-share/applications" / DesktopLauncher::kInstalledLauncherFileName;
    const struct {
        const char* what;
        bool installedBefore;
        const char* said;
    } cases[] = {
        {"written", false, "is now in your applications menu"},
        {"already installed", true, "already in your applications menu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.installedBefore) writeFile((fs::create_directories(installed.parent_path()), installed), "[Desktop Entry]\n");
        LogCapture log;
        bridge.addToScreen();
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.said), std::string::npos) << log.lines[0];
    }
}

}  // namespace
