// The Android start-up entry, on the desktop: the activity's arguments, the first surface
// launching the game at the surface's shape, and a later surface (or SDL's word that the context
// was made again) bringing the GL objects back under the same scene.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/director.h"
#include "engine/app/file_utils.h"
#include "engine/render/image_saver.h"
#include "engine/render/texture_cache.h"
#include "game/app/AndroidMain.h"
#include "game/app/GameProgress.h"
#include "game/app/GameSharedService.h"
#include "game/bridge/PlatformBridge.h"
#include "tests/game/bridge_test_support.h"

using namespace engine;

namespace {

class AndroidMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* res = std::getenv("EYECLINIC_RES")) FileUtils::instance().setResourceRoot(res);
        const auto writable = std::filesystem::path(::testing::TempDir()) / ("android-main-" + std::to_string(getpid()));
        std::filesystem::create_directories(writable);
        FileUtils::instance().setWritableFolder(writable);
        PlatformBridge::setCurrent(std::make_unique<NullBridge>());
    }
    void TearDown() override {
        AndroidMain::shutdown();
        TextureCache::instance().removeAll();
        PlatformBridge::setCurrent(nullptr);
        GameSharedService::getGameInstance()->resetForReplay();
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) Director::instance().step(1.f / 60);
    }

    // The game started on a surface, one frame run, and a picture of the title with the GL
    // texture it has now.
    struct Started {
        Scene* scene = nullptr;
        RefPtr<Texture> picture;
        GLuint texture = 0;
    };
    static Started start(int width, int height) {
        Started s;
        if (!AndroidMain::surfaceCreated(width, height)) return s;
        frames(1);
        s.scene = Director::instance().runningScene();
        s.picture = TextureCache::instance().textureForFile("pt.png");
        if (s.picture) s.texture = s.picture->id();
        return s;
    }
};

TEST_F(AndroidMainTest, ArgumentsNameTheResourceAndFilesFolders) {
    const struct {
        std::vector<const char*> args;
        bool ok;
        const char* res;
        const char* files;
    } cases[] = {
        {{"--res", "/r", "--files", "/f"}, true, "/r", "/f"},
        {{"--files", "/f", "--res", "/r"}, true, "/r", "/f"},
        // Without --files the platform's own folder (none on the desktop).
        {{"--res", "/r"}, true, "/r", ""},
        {{}, false, "", ""},
        {{"--files", "/f"}, false, "", ""},
        {{"--res"}, false, "", ""},
        {{"--res", ""}, false, "", ""},
        {{"--res", "/r", "--density", "2"}, false, "", ""},
    };
    for (const auto& c : cases) {
        std::vector<char*> argv{const_cast<char*>("eyeclinic")};
        std::string shown;
        for (const char* a : c.args) {
            argv.push_back(const_cast<char*>(a));
            shown += std::string(" ") + a;
        }
        SCOPED_TRACE(shown);
        LogCapture log;
        const auto parsed = AndroidMain::parseArguments(int(argv.size()), argv.data());
        ASSERT_EQ(parsed.has_value(), c.ok);
        EXPECT_EQ(log.lines.size(), c.ok ? 0u : 1u);
        if (!parsed) continue;
        EXPECT_EQ(parsed->resourceFolder, c.res);
        EXPECT_EQ(parsed->filesFolder, c.files);
    }
}

TEST_F(AndroidMainTest, TheFirstSurfaceLaunchesTheGameAtItsShape) {
    const struct {
        int width, height;
        float stageHeight;
    } cases[] = {{640, 960, 480}, {720, 1280, 568.9f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ASSERT_TRUE(AndroidMain::surfaceCreated(c.width, c.height));
        frames(1);
        EXPECT_EQ(Director::instance().winSizeInPixels(), (Size{float(c.width), float(c.height)}));
        EXPECT_NEAR(Director::instance().winSize().height, c.stageHeight, 0.1);
        EXPECT_NE(Director::instance().runningScene(), nullptr);
        AndroidMain::shutdown();
    }
}

TEST_F(AndroidMainTest, ALaterSurfaceRestoresTheContextUnderTheSameScene) {
    const Started game = start(720, 1280);
    ASSERT_TRUE(game.scene && game.picture);

    ASSERT_TRUE(AndroidMain::surfaceCreated(720, 1280));
    EXPECT_NE(game.picture->id(), game.texture) << "the texture was not made again";
    frames(1);
    EXPECT_EQ(Director::instance().runningScene(), game.scene);
}

// SDL says so from inside its event pump; the restore waits for the start of the next frame.
TEST_F(AndroidMainTest, SDLsWordThatTheContextIsNewRestoresItOnTheNextFrame) {
    const Started game = start(640, 960);
    ASSERT_TRUE(game.scene && game.picture);

    SDL_Event reset{};
    reset.type = SDL_RENDER_DEVICE_RESET;
    SDL_PushEvent(&reset);
    EXPECT_EQ(game.picture->id(), game.texture);
    frames(2);
    EXPECT_NE(game.picture->id(), game.texture) << "the texture was not made again";
    EXPECT_EQ(Director::instance().runningScene(), game.scene);
}

// SDL's activity, paused, sends the app's background events, and does not stop the game's thread
// before the game has taken them: the game writes its progress then, the one that could not be
// written when its notebook page closed (the disk was full, say) too.
TEST_F(AndroidMainTest, TheActivitysPauseWritesTheProgress) {
    const Started game = start(640, 960);
    ASSERT_TRUE(game.scene);
    GameSharedService& state = *GameSharedService::getGameInstance();
    state.patientId = 3;
    state.stepIndex = 3;
    state.myopiaCheckResult = 2;
    const std::filesystem::path progress = GameProgress::file();
    std::filesystem::remove_all(progress);
    // A folder where the file goes: the write fails, as on a full disk.
    std::filesystem::create_directories(progress);
    {
        LogCapture log;
        EXPECT_TRUE(GameProgress::keep());
        ImageSaver::instance().finish();
        EXPECT_EQ(log.lines.size(), 1u);
    }
    std::filesystem::remove_all(progress);

    for (const Uint32 type : {SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERBACKGROUND}) {
        SDL_Event pause{};
        pause.type = type;
        SDL_PushEvent(&pause);
    }
    frames(1);
    const std::optional<GameProgress::Record> kept = GameProgress::load();
    ASSERT_TRUE(kept) << "the pause did not write the progress";
    EXPECT_EQ(kept->patientId, 3);
    EXPECT_EQ(kept->stepIndex, 3);
    EXPECT_EQ(kept->myopiaCheckResult, 2);

    SDL_Event back{};
    back.type = SDL_APP_DIDENTERFOREGROUND;
    SDL_PushEvent(&back);
    frames(1);
    GameProgress::forget();
}

}  // namespace
