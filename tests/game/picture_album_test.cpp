// The album as every platform shares it, here over the desktop's: a picture kept after a failed
// save is never overwritten by a later one and goes into the album with the next save that gets
// through; the game's own copy goes once the album has the picture.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "engine/app/main_thread.h"
#include "game/bridge/DesktopBridge.h"
#include "game/bridge/GrownUpMessages.h"
#include "game/bridge/PictureAlbum.h"
#include "game/bridge/TRBridge.h"
#include "tests/game/bridge_test_support.h"

namespace {

using namespace bridge_test;

class PictureAlbumTest : public ::testing::Test {
public:
    void SetUp() override {
        testDefaults().setIntegerForKey("CAKE_PICTURE", 0);
        std::string pattern = (fs::path(::testing::TempDir()) / "picture_album_XXXXXX").string();
        dir = mkdtemp(pattern.data());
        writable = dir / "data";
        album = dir / "Pictures" / DesktopBridge::kAlbumFolderName;
        fs::create_directories(writable);
        fs::create_directories(album);
        previousWritable = engine::FileUtils::instance().writableFolder();
        engine::FileUtils::instance().setWritableFolder(writable);
        auto desktop = std::make_unique<DesktopBridge>();
        desktop->album().setPicturesFolder(dir / "Pictures");
        PlatformBridge::setCurrent(std::move(desktop));
        PictureAlbum::reset();
    }
    void TearDown() override {
        PlatformBridge::setCurrent(nullptr);
        PictureAlbum::reset();
        GrownUpMessages::setPresenter(nullptr, nullptr);
        engine::FileUtils::instance().setWritableFolder(previousWritable);
        fs::permissions(album, fs::perms::owner_all);
        fs::remove_all(dir);
    }

    // What the result screen does: the picture written under the next name, then handed over.
    std::string saveGame(const std::string& picture, bool albumWritable) {
        const fs::path path = writable / (std::to_string(TRSharers::pictureNumber()) + ".png");
        std::ofstream(path, std::ios::binary) << pngBytes(picture);
        fs::permissions(album, albumWritable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_exec);
        {
            const WithoutDacOverride noRootBypass;
            TRSharers::saveToAlbumWithFile(path.string());
            // The kept ones follow one a frame.
            for (int frame = 0; frame < 5; ++frame) engine::drainMainThreadTasks();
        }
        return path.filename().string();
    }

    fs::path dir, writable, album, previousWritable;
};

// The Pictures folder read-only for games 1 and 2, writable for game 3: game 2 kept its picture
// under a name of its own instead of over game 1's, and game 3's save took both along.
TEST_F(PictureAlbumTest, AKeptPictureIsNeverOverwrittenAndGoesIntoTheAlbumWithTheNextSave) {
    std::vector<std::string> told;
    GrownUpMessages::setPresenter([&](const std::string& text) { told.push_back(text); }, nullptr);
    const std::string failed = GrownUpMessages::text(GrownUpMessages::kSaveFailed);

    EXPECT_EQ(saveGame("game 1", false), "0.png");
    EXPECT_EQ(saveGame("game 2", false), "1.png");
    // Each failure is told, not only logged.
    EXPECT_EQ(told, (std::vector<std::string>{failed, failed}));
    EXPECT_EQ(readAll(writable / "0.png"), pngBytes("game 1"));
    EXPECT_EQ(readAll(writable / "1.png"), pngBytes("game 2"));
    EXPECT_EQ(listing(album), std::set<std::string>{});
    EXPECT_EQ(pictureCounter(), 0);

    EXPECT_EQ(saveGame("game 3", true), "2.png");
    EXPECT_EQ(listing(album), (std::set<std::string>{"0.png", "1.png", "2.png"}));
    EXPECT_EQ(readAll(album / "0.png"), pngBytes("game 1"));
    EXPECT_EQ(readAll(album / "1.png"), pngBytes("game 2"));
    EXPECT_EQ(readAll(album / "2.png"), pngBytes("game 3"));
    EXPECT_EQ(listing(writable).count("0.png") + listing(writable).count("1.png") + listing(writable).count("2.png"), 0u);
    EXPECT_EQ(pictureCounter(), 3);
    EXPECT_EQ(told.size(), 2u);

    // Nothing is sent twice, and the next picture gets the next name.
    EXPECT_EQ(saveGame("game 4", true), "3.png");
    EXPECT_EQ(listing(album), (std::set<std::string>{"0.png", "1.png", "2.png", "3.png"}));
}

// The album fails again while the kept pictures catch up: the one refused waits for the next
// save that gets through, and goes then.
TEST_F(PictureAlbumTest, AKeptPictureRefusedOnTheWayInGoesWithTheSaveAfter) {
    EXPECT_EQ(saveGame("game 1", false), "0.png");
    PlatformBridge::setCurrent(std::make_unique<NullBridge>());
    // A save that gets through, answered by hand; the kept picture is sent next frame...
    std::ofstream(writable / "1.png", std::ios::binary) << pngBytes("game 2");
    TRSharers::saveToAlbumWithFile((writable / "1.png").string());
    TRSharers::pictureDidSave(1);
    engine::drainMainThreadTasks();
    // ...and refused.
    TRSharers::pictureDidSave(0);
    EXPECT_EQ(readAll(writable / "0.png"), pngBytes("game 1"));
    auto desktop = std::make_unique<DesktopBridge>();
    desktop->album().setPicturesFolder(dir / "Pictures");
    PlatformBridge::setCurrent(std::move(desktop));
    EXPECT_EQ(saveGame("game 3", true), "2.png");
    EXPECT_EQ(listing(album), (std::set<std::string>{"0.png", "2.png"}));
    EXPECT_EQ(readAll(album / "0.png"), pngBytes("game 1"));
    EXPECT_FALSE(fs::exists(writable / "0.png"));
}

// The picture the game wrote into its own folder goes once the album has its copy; when the copy
// fails it stays (nothing saved is lost), and a picture from elsewhere is never touched.
TEST_F(PictureAlbumTest, TheGamesOwnCopyGoesOnceTheAlbumHasThePicture) {
    const struct {
        const char* what;
        fs::path source;
        bool albumWritable;
        bool saved, kept;
    } cases[] = {
        {"saved", writable / "5.png", true, true, false},
        {"the album copy failed", writable / "6.png", false, false, true},
        {"a picture from elsewhere", dir / "7.png", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(c.source, std::ios::binary) << pngBytes(c.what);
        fs::permissions(album, c.albumWritable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_exec);
        const int before = pictureCounter();
        {
            const WithoutDacOverride noRootBypass;
            TRSharers::saveToAlbumWithFile(c.source.string());
        }
        fs::permissions(album, fs::perms::owner_all);
        EXPECT_EQ(pictureCounter() > before, c.saved);
        EXPECT_EQ(fs::exists(album / c.source.filename()), c.saved);
        if (c.saved) {
            EXPECT_EQ(readAll(album / c.source.filename()), pngBytes(c.what));
        }
        EXPECT_EQ(fs::exists(c.source), c.kept);
        fs::remove(c.source);
        PictureAlbum::reset();
    }
}

// Answers come in the order the saves were made: each raises the counter past its own picture,
// and a picture still waiting for its answer holds its name.
TEST_F(PictureAlbumTest, WaitingSavesHoldTheirNamesAndTheCounterMovesPastEach) {
    PlatformBridge::setCurrent(std::make_unique<NullBridge>());
    const auto write = [&](int n) {
        std::ofstream(writable / (std::to_string(n) + ".png")) << pngBytes("x");
        TRSharers::saveToAlbumWithFile((writable / (std::to_string(n) + ".png")).string());
    };
    testDefaults().setIntegerForKey("CAKE_PICTURE", 4);
    EXPECT_EQ(TRSharers::pictureNumber(), 4);
    write(4);
    EXPECT_EQ(TRSharers::pictureNumber(), 5);
    write(5);
    TRSharers::pictureDidSave(1);
    EXPECT_EQ(pictureCounter(), 5);
    EXPECT_FALSE(fs::exists(writable / "4.png"));
    TRSharers::pictureDidSave(1);
    EXPECT_EQ(pictureCounter(), 6);
    EXPECT_EQ(PictureAlbum::keptPictures(), std::vector<fs::path>{});
}

}  // namespace
