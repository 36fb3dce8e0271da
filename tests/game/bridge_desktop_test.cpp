// The desktop back end as the game uses it: mail and link programs started with the picture or
// the page, a grown-up told in the game what to do by hand when they fail, the launcher
// button's answer, and the leave question.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "engine/app/director.h"
#include "game/bridge/DesktopBridge.h"
#include "game/bridge/GrownUpMessages.h"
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
        GrownUpMessages::setPresenter([this](const std::string& text) { told.push_back(text); }, nullptr);
    }
    void TearDown() override {
        GrownUpMessages::setPresenter(nullptr, nullptr);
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
    std::vector<std::string> told;
};

TEST_F(DesktopBridgeTest, MailOpensTheComposerWithThePictureAttached) {
    const fs::path source = picture("screen shot 'one'.png");
    bridge.shareByEmailWithFile(source.string());
    ASSERT_TRUE(waitForChildren());
    EXPECT_EQ(recorded(), "--attach\n" + source.string() + "\n");
}

// A program that cannot start and one that gives up: either way the grown-up is told, in the
// game, what to do by hand. For the mail that means where the picture is: a copy in the album,
// not the game's hidden data folder.
TEST_F(DesktopBridgeTest, WithoutAWorkingMailProgramOrBrowserTheGrownUpIsToldWhatToDo) {
    const fs::path failing = dir / "failing-program";
    writeFile(failing, "#!/bin/sh\nexit 3\n");
    fs::permissions(failing, fs::perms::owner_all);
    const fs::path source = picture("screen.png");
    const fs::path albumCopy = dir / "Pictures" / DesktopBridge::kAlbumFolderName / "mail.png";
    const struct {
        const char* what;
        std::function<void(const std::string& program)> use;
        std::function<void()> ask;
        std::vector<std::string> mentions;  // the album copy of the second try gets the next name
    } cases[] = {
        {"mail", [&](const std::string& p) { bridge.setMailProgram(p); }, [&] { bridge.shareByEmailWithFile(source.string()); },
         {albumCopy.string(), (albumCopy.parent_path() / "mail-1.png").string()}},
        {"link", [&](const std::string& p) { bridge.setBrowserProgram(p); }, [&] { bridge.openmoxelUrl(); },
         {DesktopBridge::kMakerUrl, DesktopBridge::kMakerUrl}},
    };
    for (const auto& c : cases) {
        size_t attempt = 0;
        for (const fs::path& program : {dir / "no-such-program", failing}) {
            SCOPED_TRACE(std::string(c.what) + " with " + program.string());
            c.use(program.string());
            c.ask();
            ASSERT_TRUE(waitForChildren());
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(told[0].find(c.mentions[attempt]), std::string::npos) << told[0];
            EXPECT_EQ(told[0].find(source.parent_path().string() + "/screen.png"), std::string::npos) << told[0];
            told.clear();
            ++attempt;
        }
    }
    EXPECT_EQ(readAll(albumCopy), pngBytes("picture"));
}

TEST_F(DesktopBridgeTest, TheLinkOpensInTheBrowser) {
    bridge.openmoxelUrl();
    ASSERT_TRUE(waitForChildren());
    EXPECT_EQ(recorded(), std::string(DesktopBridge::kMakerUrl) + "\n");
}

// The launcher button tells the grown-up what came of it, in the game.
TEST_F(DesktopBridgeTest, TheLauncherButtonSaysWhatCameOfIt) {
    const fs::path installed = dir / "usr-share/applications" / DesktopLauncher::kInstalledLauncherFileName;
    const struct {
        const char* what;
        bool installedBefore;
        const char* said;
    } cases[] = {
        {"written", false, GrownUpMessages::kLauncherAdded},
        {"written again", false, GrownUpMessages::kLauncherAdded},
        {"already installed", true, GrownUpMessages::kLauncherThere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.installedBefore) writeFile((fs::create_directories(installed.parent_path()), installed), "[Desktop Entry]\n");
        bridge.addToScreen();
        EXPECT_EQ(told, std::vector<std::string>{c.said});
        told.clear();
    }
}

// Back asks in the game whether to leave; only the yes ends it. Nothing to ask with (headless,
// before the game is up): the game stays.
TEST_F(DesktopBridgeTest, LeavingIsAskedInTheGameAndOnlyAYesEndsIt) {
    engine::Director& director = engine::Director::instance();
    ASSERT_FALSE(director.quitRequested());
    GrownUpMessages::setPresenter(nullptr, nullptr);
    bridge.showExitConfirmDlg();
    EXPECT_FALSE(director.quitRequested()) << "nothing to ask with";
    for (const bool yes : {false, true}) {
        std::string asked;
        GrownUpMessages::setPresenter(nullptr, [&](const std::string& question, const std::string& leave, const std::string& stay,
                                                   std::function<void()> onYes) {
            asked = question + " / " + leave + " / " + stay;
            if (yes) onYes();
        });
        bridge.showExitConfirmDlg();
        EXPECT_EQ(asked, "Leave Eye Clinic? / Leave / Stay");
        EXPECT_EQ(director.quitRequested(), yes);
    }
}

}  // namespace
