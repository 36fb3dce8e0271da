// The game as it launches (the shell's first screen, its music and its background handling) on
// the headless game fixture, for tests that play whole games.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

#include "engine/app/desktop_input.h"
#include "game/app/AppShell.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "tests/game/game_fixture.h"

class E2ETest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        static const bool registered = (registerAutoplayMoves(), true);
        (void)registered;
    }
    void TearDown() override {
        // The shell is this fixture's: the director must not call it once the test is over.
        director().setAppEventListener({});
        engine::DesktopInput::instance().setEmulatedTilt(0, 0);
        engine::DesktopInput::instance().cancelAll();
        GameTest::TearDown();
    }

    // A new game from the title, with the game's random numbers seeded, in a window of that size.
    void launch(long seed, int width = 320, int height = 480) {
        const engine::Size window = director().winSizeInPixels();
        if (director().sceneStackDepth() > 0 || window.width != float(width) || window.height != float(height)) {
            director().setAppEventListener({});
            director().shutdown();
            engine::TextureCache::instance().removeAll();
            startDirector(width, height);
        }
        GameSharedService::getGameInstance()->resetForReplay();
        srand48(seed);
        ASSERT_EQ(app.start({}), 0);
    }

    // The last screen the player reaches when it plays `patient` from the title undisturbed
    // (with the same seed), remembered for the process.
    std::string furthestScreen(int patient, long seed) {
        static std::map<std::pair<int, long>, std::string> known;
        const auto key = std::make_pair(patient, seed);
        if (auto it = known.find(key); it != known.end()) return it->second;
        launch(seed);
        AutoplayOptions options;
        options.patient = patient;
        options.seed = seed;
        options.maxSeconds = 300;
        Autoplayer player(options);
        testing::internal::CaptureStdout();
        const bool ok = player.play();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ok) << "patient " << patient << " does not play through undisturbed";
        return known[key] = player.lastScreen();
    }

    // Integer settings for the size of a run (a soak sets them higher).
    static long fromEnvironment(const char* name, long fallback) {
        const char* v = std::getenv(name);
        if (!v || !*v) return fallback;
        char* end = nullptr;
        const long n = std::strtol(v, &end, 10);
        return *end == '\0' && n > 0 ? n : fallback;
    }

    AppShell app;
};

// A window shape a whole-game test runs at, named "WIDTHxHEIGHT" in the test's name.
struct WindowShape {
    int width, height;
};

inline std::string windowShapeName(const testing::TestParamInfo<WindowShape>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}
