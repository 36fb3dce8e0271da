// The desktop album: copies that never overwrite, report every failure in one line and leave
// no temporary file; the sweep of copies a killed game left; the Pictures folder found without
// ever being relative.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "game/bridge/DesktopAlbum.h"
#include "tests/game/bridge_test_support.h"

namespace {

using namespace bridge_test;

class DesktopAlbumTest : public ::testing::Test {
public:
    void SetUp() override {
        dir = scratch.path();
        pictures = dir / "Pictures";
        folder = pictures / DesktopAlbum::kAlbumFolderName;
        album.setPicturesFolder(pictures);
    }

    fs::path picture(const std::string& name, std::string_view body = "picture") {
        const fs::path p = dir / name;
        writeFile(p, pngBytes(body));
        return p;
    }

    ScratchFolder scratch{"desktop_album"};
    fs::path dir, pictures, folder;
    DesktopAlbum album;
};

TEST_F(DesktopAlbumTest, SavingTheSamePictureTwiceKeepsBothAndOverwritesNothing) {
    fs::create_directories(folder);
    writeFile(folder / "7-1.png", "someone else's picture");
    const fs::path source = picture("7.png", "first");
    EXPECT_EQ(album.copyToAlbum(source), folder / "7.png");
    writeFile(source, pngBytes("second"));
    EXPECT_EQ(album.copyToAlbum(source), folder / "7-2.png");

    EXPECT_EQ(listing(folder), (std::set<std::string>{"7.png", "7-1.png", "7-2.png"}));
    EXPECT_EQ(readAll(folder / "7.png"), pngBytes("first"));
    EXPECT_EQ(readAll(folder / "7-1.png"), "someone else's picture");
    EXPECT_EQ(readAll(folder / "7-2.png"), pngBytes("second"));
}

TEST_F(DesktopAlbumTest, TheEnvironmentCanChooseThePicturesFolder) {
    const fs::path elsewhere = dir / "elsewhere";
    setenv("EYECLINIC_PICTURES_DIR", elsewhere.c_str(), 1);
    DesktopAlbum fresh;
    EXPECT_EQ(fresh.picturesFolder(), elsewhere);
    EXPECT_EQ(fresh.copyToAlbum(picture("1.png")), elsewhere / DesktopAlbum::kAlbumFolderName / "1.png");
    // A relative one would depend on where the game was started: it is not taken.
    setenv("EYECLINIC_PICTURES_DIR", "relative/Pictures", 1);
    EXPECT_TRUE(fresh.picturesFolder().is_absolute());
    unsetenv("EYECLINIC_PICTURES_DIR");
}

// Each failure: no copy, one log line naming the picture, the album unchanged (no half-written
// or temporary file left).
TEST_F(DesktopAlbumTest, AFailedSaveSaysWhyAndChangesNothing) {
    const struct {
        const char* what;
        std::function<fs::path(DesktopAlbumTest&)> arrange;  // returns the picture to save
        rlim_t fileSizeLimit = RLIM_INFINITY;
    } cases[] = {
        {"missing picture", [](DesktopAlbumTest& t) { return t.dir / "gone.png"; }},
        {"not a picture", [](DesktopAlbumTest& t) {
             writeFile(t.dir / "text.png", "hello");
             return t.dir / "text.png";
         }},
        {"no Pictures folder can be made", [](DesktopAlbumTest& t) {
             fs::remove_all(t.pictures);
             writeFile(t.pictures, "a file where the folder should be");
             return t.picture("1.png");
         }},
        {"read-only album folder", [](DesktopAlbumTest& t) {
             fs::create_directories(t.folder);
             fs::permissions(t.folder, fs::perms::owner_read | fs::perms::owner_exec);
             return t.picture("2.png");
         }},
        {"disk full while writing", [](DesktopAlbumTest& t) {
             fs::create_directories(t.folder);
             return t.picture("3.png", std::string(64 * 1024, 'x'));
         }, 4096},
    };
    for (const auto& c : cases) {
        const fs::path source = c.arrange(*this);
        const auto albumBefore = listing(folder);
        LogCapture log;
        fs::path copied;
        {
            const WithoutDacOverride noRootBypass;
            const FileSizeLimit limit(c.fileSizeLimit);
            copied = album.copyToAlbum(source);
        }
        EXPECT_EQ(copied, fs::path()) << c.what;
        EXPECT_EQ(listing(folder), albumBefore) << c.what;
        ASSERT_EQ(log.lines.size(), 1u) << c.what;
        EXPECT_NE(log.lines[0].find(source.string()), std::string::npos) << c.what << ": " << log.lines[0];
        std::error_code ec;
        fs::permissions(folder, fs::perms::owner_all, ec);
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
TEST_F(DesktopAlbumTest, TheFirstSaveRemovesOnlyCopiesLeftByAClosedGame) {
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
    fs::create_directories(folder);
    for (const auto& f : files) {
        if (f.folder) fs::create_directories(folder / f.name);
        else writeFile(folder / f.name, pngBytes(f.name));
        fs::last_write_time(folder / f.name, f.written);
    }

    EXPECT_EQ(DesktopAlbum::removeStaleCopies(folder), 1);
    for (const auto& f : files) {
        EXPECT_EQ(fs::exists(folder / f.name), !f.removed) << f.name;
        if (!f.removed && !f.folder) {
            EXPECT_EQ(readAll(folder / f.name), pngBytes(f.name)) << f.name;
        }
    }

    // The album sweeps before its first copy only: a leftover appearing later waits for the
    // next game.
    for (const char* body : {"left before", "left later"}) {
        writeFile(folder / goneCopy, body);
        fs::last_write_time(folder / goneCopy, hourAgo);
        ASSERT_FALSE(album.copyToAlbum(picture("9.png")).empty());
        EXPECT_EQ(fs::exists(folder / goneCopy), body == std::string("left later")) << body;
    }
    EXPECT_EQ(readAll(folder / "9.png"), pngBytes("picture"));
    EXPECT_EQ(readAll(folder / "9-1.png"), pngBytes("picture"));
}

// Without HOME and a passwd entry the album was a relative "Pictures/Eye Clinic" in whatever
// folder the game started in. Now it is in the game's private data folder.
TEST_F(DesktopAlbumTest, WithoutAnyHomePicturesStayInThePrivateDataFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "becoming a user without a passwd entry needs root";
    const fs::path home = dir / "scratch";
    const std::string fault = asUserWithoutPasswdEntry(home, [&]() -> std::string {
        const engine::LogSink quiet = engine::setLogSink([](engine::LogLevel, std::string_view) {});
        DesktopAlbum homeless;
        const fs::path own = engine::privateDataFolder();
        if (own.empty() || own.parent_path() != home) return "no private folder under " + home.string();
        if (homeless.picturesFolder() != own / "Pictures") return "pictures go to " + homeless.picturesFolder().string();
        const fs::path source = home / "4.png";
        writeFile(source, pngBytes("homeless"));
        const fs::path saved = homeless.copyToAlbum(source);
        if (saved != own / "Pictures" / DesktopAlbum::kAlbumFolderName / "4.png") return "saved to " + saved.string();
        if (fs::exists(home / "Pictures")) return "a relative Pictures folder was made";
        return "";
    });
    EXPECT_EQ(fault, "");
}

}  // namespace
