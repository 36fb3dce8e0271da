// The screens' picture lists are honest: through a whole game from the title, every picture a
// screen loads while being built is in its list and was decoded ahead, off the main thread, and
// no picture at all is decoded on the main thread after the first screen.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "game/app/ScreenTable.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game_fixture.h"

using namespace engine;

namespace {

struct Load {
    std::string name;
    TextureLoad how;
};

// The screens a game shows, by the name the player knows them by.
GameScreen screenNamed(const std::string& name) {
    for (int s = int(GameScreen::None); s <= int(GameScreen::Draw); ++s) {
        if (name == ScreenTable::nameOf(GameScreen(s))) return GameScreen(s);
    }
    return GameScreen::None;
}

bool isDecodedOnTheMainThread(TextureLoad how) { return how == TextureLoad::Synchronous || how == TextureLoad::Hurried; }

bool contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

class PrefetchGameTest : public GameTest {
protected:
    void TearDown() override {
        TextureCache::instance().setLoadObserver(nullptr);
        GameTest::TearDown();
    }
};

TEST_F(PrefetchGameTest, EveryScreenBuiltInAGameFindsItsPicturesDecodedAhead) {
    struct Case {
        int patient;
        const char* lastBuilt;  // the last screen the game builds for this patient
    };
    const Case cases[] = {
        // Every patient's game goes to the result and back to the title.
        {1, "PN_GameStart"},
        {2, "PN_GameStart"},
        {3, "PN_GameStart"},
        {4, "PN_GameStart"},
    };
    registerAutoplayMoves();
    for (const Case& c : cases) {
        SCOPED_TRACE("patient " + std::to_string(c.patient));
        GameSharedService::getGameInstance()->resetForReplay();
        std::vector<Load> frameLoads;
        TextureCache::instance().setLoadObserver(
            [&](std::string_view name, TextureLoad how) { frameLoads.push_back({std::string(name), how}); });
        director().replaceScene(ScreenTable::sceneFor(GameScreen::GameStart));
        frames(1);
        frameLoads.clear();

        AutoplayOptions options;
        options.patient = c.patient;
        options.maxSeconds = 400;
        Autoplayer* player = nullptr;
        const Scene* shown = director().runningScene();
        // A screen built in the last frame whose name the player has yet to see, with its loads.
        std::vector<Load> building;
        bool awaitingName = false;
        std::vector<std::string> built;
        options.afterFrame = [&] {
            const std::string showing = player->screenShowing();
            if (awaitingName && !showing.empty() && showing != "SummaryNotePopUp") {
                awaitingName = false;
                built.push_back(showing);
                const GameScreen screen = screenNamed(showing);
                const std::vector<std::string> list =
                    ScreenTable::picturesOf(screen, GameSharedService::getGameInstance()->patientId);
                for (const Load& l : building) {
                    EXPECT_TRUE(contains(list, l.name)) << showing << " loads " << l.name << " but does not list it";
                    EXPECT_FALSE(isDecodedOnTheMainThread(l.how))
                        << showing << " decoded " << l.name << " in the frame that built it";
                }
            }
            if (director().runningScene() != shown) {
                shown = director().runningScene();
                building = frameLoads;
                awaitingName = true;
            } else if (showing == "SummaryNotePopUp") {
                for (const Load& l : frameLoads) {
                    EXPECT_TRUE(contains(ScreenTable::notePictures(), l.name) ||
                                contains(ScreenTable::picturesOf(screenNamed(player->lastScreen()),
                                                                 GameSharedService::getGameInstance()->patientId),
                                         l.name))
                        << "the note over " << player->lastScreen() << " loads " << l.name << " unlisted";
                }
            }
            for (const Load& l : frameLoads) {
                EXPECT_FALSE(isDecodedOnTheMainThread(l.how))
                    << (showing.empty() ? player->lastScreen() : showing) << " decoded " << l.name << " on the main thread";
            }
            frameLoads.clear();
            // The real game's frames give the worker 16 ms each; the virtual clock gives none,
            // so the worker is given a little time (more under the sanitizers) to keep up.
            for (int i = 0; i < 50 && TextureCache::instance().prefetchDecodesPending(); ++i) usleep(1000);
        };
        Autoplayer autoplayer(options);
        player = &autoplayer;
        testing::internal::CaptureStdout();
        const bool ok = autoplayer.play();
        const std::string out = testing::internal::GetCapturedStdout();
        // The player's lines, and any failure met during play.
        std::fputs(out.c_str(), stdout);
        EXPECT_TRUE(ok) << out;
        ASSERT_FALSE(built.empty()) << out;
        EXPECT_EQ(built.back(), c.lastBuilt) << out;
        TextureCache::instance().setLoadObserver(nullptr);
    }
}

TEST(ScreenPictures, EveryListedPictureIsInTheArt) {
    // A misspelt name would be prefetched by no one and decoded in the frame that needs it.
    testing::internal::CaptureStderr();
    if (const char* res = std::getenv("EYECLINIC_RES")) FileUtils::instance().setResourceRoot(res);
    FileUtils::instance().setDensity(2);
    for (int patient = 0; patient <= 4; ++patient) {
        std::vector<std::string> all = ScreenTable::notePictures();
        for (int s = int(GameScreen::None); s <= int(GameScreen::Draw); ++s) {
            for (std::string& n : ScreenTable::picturesOf(GameScreen(s), patient)) all.push_back(std::move(n));
        }
        for (const std::string& name : all) {
            EXPECT_FALSE(!TextureCache::instance().hasPicture(name)) << name << " (patient " << patient << ")";
        }
    }
    testing::internal::GetCapturedStderr();
}

}  // namespace
