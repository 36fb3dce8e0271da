// The eyeclinic program as a script or a CI job runs it: self-play's exit status says whether it
// got where it was sent, and a command line it cannot read is a usage error (status 2, the fault
// on stderr) before anything starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/image.h"
#include "game/app/GameProgress.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kSecondsAllowed = 120;

struct Exit {
    int status = -1;
    std::string out, err;
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CommandLineTest : public testing::Test {
protected:
    void SetUp() override {
        home = fs::path(testing::TempDir()) /
               ("eyeclinic-cli-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home);
        fs::create_directories(home);
    }
    void TearDown() override { fs::remove_all(home); }

    // The program, headless, with its settings and album in a folder of this test's own.
    // `meanwhile` runs while the program does, given its process id.
    Exit eyeclinic(const std::vector<std::string>& args, const std::string& res = EYECLINIC_TEST_RES,
                   const std::function<void(pid_t)>& meanwhile = {}) {
        const fs::path out = home / "stdout", err = home / "stderr";
        const pid_t child = fork();
        if (child == 0) {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(o, 1);
            dup2(e, 2);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("EYECLINIC_RES", res.c_str(), 1);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
            setenv("XDG_PICTURES_DIR", (home / "Pictures").c_str(), 1);
            // Our stand-ins for the desktop's mail composer and browser come first on the path.
            setenv("PATH", ((home / "bin").string() + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")).c_str(), 1);
            // A command line taken for a game to play in a window would never end: the alarm
            // outlives the exec and ends it.
            alarm(kSecondsAllowed);
            std::vector<char*> argv{const_cast<char*>(EYECLINIC_PROGRAM)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(EYECLINIC_PROGRAM, argv.data());
            _exit(127);
        }
        if (child > 0 && meanwhile) meanwhile(child);
        Exit run;
        int status = 0;
        // Killed (by the alarm, say): no exit status.
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
        run.out = readAll(out);
        run.err = readAll(err);
        return run;
    }

    fs::path home;
};

std::string joined(const std::vector<std::string>& args) {
    std::ostringstream line;
    for (const std::string& a : args) line << ' ' << a;
    return line.str();
}

}  // namespace

TEST_F(CommandLineTest, ExitStatusSaysWhetherSelfPlayGotWhereItWasSent) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* printed;  // on stdout
    };
    const Case cases[] = {
        {{"--autoplay", "--patient", "1"}, 0, "reached DisplayScene\nreached DrawScene\nreached DrawPensMenu\n"},
        // A menu the board's own move opens is a screen to stop at too.
        {{"--autoplay", "--stop-at", "DrawStampsMenu"}, 0, "reached DrawStampsMenu\nfinished\n"},
        {{"--autoplay", "--stop-at", "InstrumentCheckScene"}, 0, "reached InstrumentCheckScene\nfinished\n"},
        // Patient 2's game has no rinse: never reaching it is no success.
        {{"--autoplay", "--patient", "2", "--stop-at", "CleanEyeScene"}, 1, "did not reach CleanEyeScene"},
        {{"--autoplay", "--patient", "2"}, 0, "reached DrawStampsMenu\nundo\nredo\nreached DisplayScene\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("eyeclinic" + joined(c.args));
        const Exit run = eyeclinic(c.args);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE(run.out.find(c.printed), std::string::npos) << run.out;
        if (c.status != 0) {
            EXPECT_EQ(run.out.find("finished"), std::string::npos) << run.out;
        }
        // A whole game goes through the drawing board once.
        const bool wholeGame = std::find(c.args.begin(), c.args.end(), "--stop-at") == c.args.end();
        if (c.status == 0 && wholeGame) {
            EXPECT_NE(run.out.find("finished\n"), std::string::npos) << run.out;
            const size_t first = run.out.find("reached DrawScene\n");
            EXPECT_NE(first, std::string::npos) << run.out;
            EXPECT_EQ(run.out.find("reached DrawScene\n", first + 1), std::string::npos) << run.out;
        }
    }
}

TEST_F(CommandLineTest, ResumeGoesOnWithTheGameARunCutShortLeft) {
    // Self-play keeps its game in a folder of its own, as it keeps its settings.
    const fs::path data = home / "data" / "eyeclinic" / "self-play";
    const fs::path progress = data / GameProgress::kFileName, drawing = data / GameProgress::kDrawingFileName;

    // Nothing kept: it says so and starts anew.
    const Exit none = eyeclinic({"--autoplay", "--resume", "--stop-at", "PN_SelectBaby"});
    EXPECT_EQ(none.status, 0) << none.out << none.err;
    EXPECT_NE(none.out.find("nothing to resume\nreached PN_SelectBaby\n"), std::string::npos) << none.out;

    // Cut short on arriving at the instrument check: the next run goes from the title straight
    // there, and on to the end, which forgets the game.
    const Exit cut = eyeclinic({"--autoplay", "--patient", "3", "--stop-at", "InstrumentCheckScene"});
    ASSERT_EQ(cut.status, 0) << cut.out << cut.err;
    EXPECT_TRUE(fs::exists(progress));
    const Exit on = eyeclinic({"--autoplay", "--resume"});
    EXPECT_EQ(on.status, 0) << on.out << on.err;
    EXPECT_NE(on.out.find("reached PN_GameStart\nreached InstrumentCheckScene\n"), std::string::npos)
        << on.out;
    EXPECT_NE(on.out.find("finished\n"), std::string::npos) << on.out;
    EXPECT_EQ(on.out.find("nothing to resume"), std::string::npos) << on.out;
    EXPECT_FALSE(fs::exists(progress)) << "a finished game is not kept";

    // Cut short on the board with its strokes drawn: the next run brings the result back with
    // them on it.
    const Exit drew = eyeclinic({"--autoplay", "--patient", "2", "--stop-at", "DrawStampsMenu"});
    ASSERT_EQ(drew.status, 0) << drew.out << drew.err;
    const std::optional<engine::Image> strokes = engine::Image::loadPNG(drawing.string());
    ASSERT_TRUE(strokes) << "the drawing is kept";
    const fs::path shots = home / "shots";
    const Exit back =
        eyeclinic({"--autoplay", "--resume", "--stop-at", "DisplayScene", "--shots", shots.string()});
    EXPECT_EQ(back.status, 0) << back.out << back.err;
    EXPECT_NE(back.out.find("reached PN_GameStart\nreached DisplayScene\nfinished\n"), std::string::npos)
        << back.out;
    const std::optional<engine::Image> shot =
        engine::Image::loadPNG((shots / "01-DisplayScene.png").string());
    ASSERT_TRUE(shot);
    // The drawing area is centred on the picture, which fills the 2:3 window: each opaque pixel
    // of the drawing shows on the result (but where a twinkling star lies over it).
    const int top = (shot->height - strokes->height) / 2;
    int inked = 0, shown = 0;
    for (int y = 0; y < strokes->height; ++y) {
        for (int x = 0; x < strokes->width; ++x) {
            const engine::Color4B d = strokes->pixel(x, y);
            if (d.a != 255) continue;
            ++inked;
            const engine::Color4B s = shot->pixel(x, y + top);
            shown += std::abs(s.r - d.r) <= 8 && std::abs(s.g - d.g) <= 8 && std::abs(s.b - d.b) <= 8;
        }
    }
    EXPECT_GT(inked, 1000) << "strokes were drawn";
    EXPECT_GE(shown, inked * 95 / 100) << shown << " of " << inked << " drawn pixels show on the result";
}

TEST_F(CommandLineTest, WhatItCannotReadIsAUsageError) {
    struct Case {
        std::vector<std::string> args;
        const char* fault;  // on stderr
    };
    const Case cases[] = {
        {{"--autoplay", "--stop-at", "Nonsense"}, "no screen \"Nonsense\""},
        {{"--autoplay", "--stop-at", "cleaneyescene"}, "no screen \"cleaneyescene\""},
        {{"--autoplay", "--seed", "abc"}, "--seed wants a whole number, not \"abc\""},
        {{"--autoplay", "--seed", "12x"}, "--seed"},
        {{"--autoplay", "--seed", ""}, "--seed"},
        {{"--autoplay", "--seed", "99999999999999999999999"}, "--seed"},
        {{"--autoplay", "--patient", "abc"}, "--patient is 1 to 4"},
        {{"--autoplay", "--patient", "1.5"}, "--patient"},
        {{"--autoplay", "--patient", "0"}, "--patient"},
        {{"--autoplay", "--patient", "5"}, "--patient"},
        {{"--autoplay", "--wrong", "two"}, "--wrong"},
        {{"--autoplay", "--wrong", "-1"}, "--wrong"},
        {{"--autoplay", "--wrong", "1e3"}, "--wrong"},
        {{"--autoplay", "--window", "640"}, "--window wants WIDTHxHEIGHT"},
        {{"--autoplay", "--window", "640x"}, "--window"},
        {{"--autoplay", "--window", "x960"}, "--window"},
        {{"--autoplay", "--window", "640x960x2"}, "--window"},
        {{"--autoplay", "--window", "640x960px"}, "--window"},
        {{"--autoplay", "--window", " 640x960"}, "--window"},
        {{"--autoplay", "--window", "0x960"}, "--window"},
        {{"--autoplay", "--window", "-640x960"}, "--window"},
        {{"--autoplay", "--seed"}, "--seed needs a value"},
        {{"--autoplay", "--patient", "--seed", "3"}, "--patient"},
        {{"--autoplay", "--bogus"}, "unknown option --bogus"},
        {{"--autoplay", "--bogus=1"}, "unknown option --bogus"},
        {{"--autoplay", "--window=640x"}, "--window wants WIDTHxHEIGHT"},
        {{"--autoplay", "--window="}, "--window wants WIDTHxHEIGHT in pixels, e.g. 640x960, not \"\""},
        {{"--autoplay", "--window=640=960"}, "not \"640=960\""},
        {{"--autoplay", "--patient=5"}, "--patient is 1 to 4"},
        {{"--autoplay", "--headless=yes"}, "--headless takes no value"},
        {{"--autoplay=1"}, "--autoplay takes no value"},
        {{"--autoplay", "--fullscreen=no"}, "--fullscreen takes no value"},
        {{"--help=me"}, "--help takes no value"},
        {{"--stay"}, "--stay goes with --autoplay"},
        {{"--autoplay", "--stay=1"}, "--stay takes no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("eyeclinic" + joined(c.args));
        const Exit run = eyeclinic(c.args);
        EXPECT_EQ(run.status, 2) << run.out << run.err;
        EXPECT_NE(run.err.find(c.fault), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("usage: eyeclinic"), std::string::npos) << run.err;
        // Nothing was played.
        EXPECT_EQ(run.out.find("reached"), std::string::npos) << run.out;
    }
    const Exit help = eyeclinic({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: eyeclinic"), std::string::npos);
}

// Every option the program reads has its own line in the help.
TEST_F(CommandLineTest, TheHelpDescribesEveryOption) {
    const Exit help = eyeclinic({"--help"});
    ASSERT_EQ(help.status, 0);
    for (const std::string option :
         {"--window", "--fullscreen", "--headless", "--res", "--autoplay", "--patient", "--seed", "--wrong",
          "--stop-at", "--shots", "--album", "--resume", "--stay", "--help"}) {
        const size_t line = help.out.find("\n  " + option);
        ASSERT_NE(line, std::string::npos) << option << " has no line";
        EXPECT_NE(std::string(" ,").find(help.out[line + 3 + option.size()]), std::string::npos) << option;
        // Read, not taken for an unknown option (the help ends the run either way).
        const Exit run = eyeclinic({option + "=x", "--help"});
        EXPECT_EQ(run.err.find("unknown option"), std::string::npos) << option << ": " << run.err;
    }
}

// A value after an equals sign is the same as the next argument; the window asked for is the one
// opened, and a landscape one gets the 3:4 stage.
TEST_F(CommandLineTest, OptionsTakeTheirValueEitherWay) {
    struct Case {
        std::vector<std::string> args;
        const char* logged;  // on stderr
    };
    const Case cases[] = {
        {{"--autoplay", "--window", "1280x720", "--stop-at", "PN_SelectBaby"}, "stage 320x427 points, window 1280x720 pixels"},
        {{"--autoplay", "--window=1280x720", "--stop-at=PN_SelectBaby"}, "stage 320x427 points, window 1280x720 pixels"},
        {{"--autoplay", "--window=640x960", "--patient=2", "--seed=7", "--stop-at=PN_SelectBaby"},
         "stage 320x480 points, window 640x960 pixels"},
        {{"--autoplay", "--fullscreen", "--stop-at=PN_SelectBaby"}, "(fullscreen)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("eyeclinic" + joined(c.args));
        const Exit run = eyeclinic(c.args);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("reached PN_SelectBaby\nfinished\n"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.logged), std::string::npos) << run.err;
    }
}

// Headless, nobody plays unless the scripted player does: the game starts (its resources found)
// and the program says it waits for nothing and ends, instead of running unseen for ever.
TEST_F(CommandLineTest, HeadlessWithoutSelfPlayStartsAndExits) {
    const Exit run = eyeclinic({"--headless"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("headless without --autoplay: the game started; it waits for nothing and exits"),
              std::string::npos)
        << run.err;
    // A broken install: the game cannot start, and says that instead.
    fs::create_directories(home / "no-resources");
    const Exit missing = eyeclinic({"--headless", "--window=1280x720", "--res=" + (home / "no-resources").string()});
    EXPECT_EQ(missing.status, 1) << missing.out << missing.err;
    EXPECT_EQ(missing.err.find("waits for nothing"), std::string::npos) << missing.err;
}

// A picture the result screen needs is missing from the cooked resources: the player loses its
// way after the last notebook page, and says so.
TEST_F(CommandLineTest, SelfPlayThatGetsLostFails) {
    const fs::path res = home / "res";
    fs::copy(EYECLINIC_TEST_RES, res, fs::copy_options::recursive);
    for (const char* density : {"1x", "2x", "3x"}) {
        const fs::path sheets = res / density / "sheets.tsv";
        std::istringstream in(readAll(sheets));
        std::ofstream out(sheets, std::ios::trunc);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("photo.png\t", 0) != 0) out << line << '\n';
        }
    }
    const Exit run = eyeclinic({"--autoplay", "--patient", "1"}, res.string());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("reached OranamentEyeScene"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("lost after SummaryNotePopUp"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("finished"), std::string::npos) << run.out;
}

TEST_F(CommandLineTest, SelfPlayOpensNothingOutsideTheGame) {
    // Stand-ins that leave a mark when started, where the real ones would open a window.
    fs::create_directories(home / "bin");
    for (const char* program : {"xdg-email", "xdg-open"}) {
        const fs::path script = home / "bin" / program;
        std::ofstream(script) << "#!/bin/sh\ntouch \"$HOME/started-" << program << "\"\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    const Exit run = eyeclinic({"--autoplay", "--patient", "1"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // It mailed through the grown-up gate, and its own album got its picture, not the player's.
    EXPECT_NE(run.err.find("would be mailed now"), std::string::npos) << run.err;
    const fs::path own = home / "data" / "eyeclinic" / "self-play";
    EXPECT_TRUE(fs::exists(own / "album" / "0.png"));
    EXPECT_NE(run.err.find("self-play: pictures are saved in " + (own / "album").string()), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(home / "Pictures"));
    // Its copy in its own data folder went once the album had it; the mailed picture stays.
    EXPECT_FALSE(fs::exists(own / "0.png"));
    EXPECT_TRUE(fs::exists(own / "screen.png"));
    // The player's own settings are not touched.
    EXPECT_FALSE(fs::exists(home / "data" / "eyeclinic" / "UserDefaults.txt"));
    EXPECT_FALSE(fs::exists(home / "started-xdg-email"));
    EXPECT_FALSE(fs::exists(home / "started-xdg-open"));
    EXPECT_FALSE(fs::exists(home / "data" / "applications"));
}

// An album that cannot take the picture: the game says so, the player plays on to the end, and
// the picture stays in self-play's data folder.
TEST_F(CommandLineTest, SelfPlayWhoseAlbumFailsPlaysOnAndKeepsThePicture) {
    const fs::path blocked = home / "not a folder";
    std::ofstream(blocked) << "a file where the album should be";
    const Exit run = eyeclinic({"--autoplay", "--patient", "1", "--album", (blocked / "album").string()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("finished\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("The picture could not be saved in the album."), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(home / "data" / "eyeclinic" / "self-play" / "0.png"));
}

// Every run saved into the player's Pictures folder. Now only where --album says, when asked.
TEST_F(CommandLineTest, SelfPlaySavesIntoTheAlbumItIsGiven) {
    const fs::path album = home / "chosen album";
    const Exit run = eyeclinic({"--autoplay", "--patient", "2", "--album", album.string()});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fs::exists(album / "0.png"));
    EXPECT_FALSE(fs::exists(home / "Pictures"));
    EXPECT_FALSE(fs::exists(home / "data" / "eyeclinic" / "self-play" / "album"));
}

// With --stay the game goes on where the player stopped, in real time, until it is asked to quit.
TEST_F(CommandLineTest, StayKeepsTheGameRunningWhereThePlayerStopped) {
    bool stayed = false;
    const Exit run = eyeclinic({"--autoplay", "--stop-at", "PN_SelectBaby", "--stay"}, EYECLINIC_TEST_RES, [&](pid_t child) {
        const fs::path out = home / "stdout";
        for (int i = 0; i < 600 && readAll(out).find("finished") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int status = 0;
        stayed = waitpid(child, &status, WNOHANG) == 0;
        // As a window manager closing the window would.
        kill(child, SIGTERM);
    });
    EXPECT_TRUE(stayed) << run.out << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("reached PN_SelectBaby\nfinished\n"), std::string::npos) << run.out;
}
