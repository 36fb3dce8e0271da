// A headless game for tests: the director on a 320 x 480 window at density 2, the cooked
// resources, a temporary writable folder, and a bridge that records what the game asks for.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/director.h"
#include "engine/app/event_injector.h"
#include "engine/app/file_utils.h"
#include "engine/render/image_saver.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/sprite.h"
#include "engine/ui/menu.h"
#include "game/app/GameProgress.h"
#include "game/app/GameSharedService.h"
#include "game/app/ScreenTable.h"
#include "game/bridge/GrownUpMessages.h"
#include "game/bridge/ParentalGate.h"
#include "game/bridge/PictureAlbum.h"
#include "game/bridge/PlatformBridge.h"
#include "game/support/JWKeyPadScence.h"

// Whether the node is a sprite showing the picture of that name (loose or on a sheet).
inline bool shows(const engine::Node* n, const std::string& picture) {
    const auto* s = dynamic_cast<const engine::Sprite*>(n);
    if (!s || !s->texture()) return false;
    const std::string& source = s->texture()->source();
    return source.size() > picture.size() &&
           source.compare(source.size() - picture.size(), picture.size(), picture) == 0 &&
           source[source.size() - picture.size() - 1] == '/';
}

// The centre of a node's box, in stage points.
inline engine::Vec2 centreOf(const engine::Node* n) {
    const engine::Size s = n->contentSize();
    return n->convertToWorldSpace({s.width / 2, s.height / 2});
}

// Records every call; the album answer is set by the test.
class RecordingBridge : public PlatformBridge {
public:
    std::vector<std::string> calls;
    void addToScreen() override { calls.push_back("addToScreen"); }
    void openmoxelUrl() override { calls.push_back("openmoxelUrl"); }
    void showExitConfirmDlg() override { calls.push_back("showExitConfirmDlg"); }
    void saveToAlbumWithFile(const std::string& path) override { calls.push_back("saveToAlbumWithFile " + path); }
    void shareByEmailWithFile(const std::string& path) override { calls.push_back("shareByEmailWithFile " + path); }
    void showLoadingIndicator() override { calls.push_back("showLoadingIndicator"); }
    void hideLoadingIndicator() override { calls.push_back("hideLoadingIndicator"); }
    void loadChartBoost() override { calls.push_back("loadChartBoost"); }
};

// A screen with one button (at `at`) that counts its taps: what a pop-up over it must hold.
struct CountingScreen : JWGameScene {
    static engine::RefPtr<CountingScreen> make(engine::Vec2 at) {
        engine::RefPtr<CountingScreen> s(new CountingScreen());
        s->init();
        auto button = engine::MenuItemImage::create("mail.png", "mail.png");
        button->setCallback([raw = s.get()](engine::Node*) { ++raw->taps; });
        button->setPosition(at);
        auto menu = engine::Menu::create({button});
        menu->setPosition(0, 0);
        s->addChild(menu);
        return s;
    }
    int taps = 0;
};

class GameTest : public ::testing::Test {
protected:
    void SetUp() override { startDirector(320, 480); }
    void TearDown() override {
        engine::Director::instance().shutdown();
        engine::TextureCache::instance().removeAll();
        PlatformBridge::setCurrent(nullptr);
        // Nothing of this test's game is kept for the next one.
        GameProgress::forget();
        GameSharedService::getGameInstance()->resetForReplay();
    }

    void startDirector(int width, int height) {
        // The gate's sums follow the seeded draws, so a test asks the same ones every run.
        ParentalGate::setDraws(ParentalGate::Draws::Seeded);
        if (const char* res = std::getenv("EYECLINIC_RES")) engine::FileUtils::instance().setResourceRoot(res);
        writable = std::filesystem::path(::testing::TempDir()) /
                   ("eyeclinic-" + std::to_string(getpid()) + "-" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(writable);
        std::filesystem::create_directories(writable);
        engine::FileUtils::instance().setWritableFolder(writable);
        // Saves another test left waiting for an answer are not this test's, nor are the pop-ups
        // a started game set up for the platform's messages.
        PictureAlbum::reset();
        GrownUpMessages::setPresenter(nullptr, nullptr);
        auto b = std::make_unique<RecordingBridge>();
        bridge = b.get();
        PlatformBridge::setCurrent(std::move(b));
        engine::DirectorConfig config;
        config.window.width = width;
        config.window.height = height;
        config.density = 2;
        ASSERT_TRUE(director().start(config));
        // The tests look at the scene graph; pixels are read back from pictures drawn on purpose.
        director().setDrawingEnabled(false);
    }

    static engine::Director& director() { return engine::Director::instance(); }
    void frames(int n, float dt = 1.f / 60) {
        for (int i = 0; i < n; ++i) director().step(dt);
    }
    void seconds(float s) { frames(int(s * 60 + 0.5f)); }
    // Frames until the pictures asked for ahead are decoded and sent and the pictures asked to be
    // saved are written (the workers run in real time, the frames here do not): for counting
    // what a screen holds once it has settled.
    void framesUntilBackgroundWorkIsDone() {
        for (int i = 0; i < 2000 && (engine::TextureCache::instance().hasWorkPending() ||
                                     engine::ImageSaver::instance().pending() > 0);
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frames(1);
        }
    }
    // A tap, and the frames a screen it asked for waits for its pictures (as a person gives it).
    void tap(engine::Vec2 at) {
        engine::inject::fingerDown(0, at);
        frames(1);
        engine::inject::fingerUp(0, at);
        frames(1);
        for (int i = 0; i < 2000 && ScreenTable::isWaitingForPictures(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frames(1);
        }
    }

    RecordingBridge* bridge = nullptr;
    std::filesystem::path writable;
};
