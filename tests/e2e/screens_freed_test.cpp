// Every node of a screen is freed once the screen is replaced: each built screen shown alone and
// played through by the scripted player, and every patient's whole game from the title. Under the
// sanitizer build the same runs are checked for memory errors and leaks.
#include <cstdio>

#include "e2e_fixture.h"
#include "game/app/ScreenTable.h"

using namespace engine;

namespace {

int subtreeSize(const Node* n) {
    if (!n) return 0;
    int size = 1;
    for (const auto& c : n->children()) size += subtreeSize(c.get());
    return size;
}

// Nodes the shared state keeps on purpose between screens (the finished face and glasses).
int keptByTheGame() {
    const GameSharedService* game = GameSharedService::getGameInstance();
    return subtreeSize(game->faceNode.get()) + subtreeSize(game->glassesNode.get());
}

// Live nodes besides what the game keeps on purpose.
int liveNodes() { return Node::liveCount() - keptByTheGame(); }

constexpr GameScreen kScreens[] = {
    GameScreen::GameStart,   GameScreen::SelectBaby,   GameScreen::CleanEye,    GameScreen::EyeDrops,
    GameScreen::CheckMyopia, GameScreen::InstrumentCheck, GameScreen::NumberCheck, GameScreen::FruitCheck,
    GameScreen::MachineCheck, GameScreen::Optometry,   GameScreen::OranamentEye, GameScreen::Display,
};

}  // namespace

class ScreensFreedTest : public E2ETest {
protected:
    // Puts an empty scene in place of whatever runs and lets the director finish with the old one,
    // and with any screen under it (the result under the drawing board).
    void clearStage() {
        while (director().sceneStackDepth() > 1) {
            director().popScene();
            frames(1);
        }
        director().replaceScene(Scene::create());
        frames(5);
    }
};

TEST_F(ScreensFreedTest, EveryScreenIsFreedOnceReplaced) {
    director().runWithScene(Scene::create());
    frames(3);
    for (const GameScreen screen : kScreens) {
        if (!ScreenTable::isBuilt(screen)) continue;
        for (int patient = 1; patient <= 4; ++patient) {
            SCOPED_TRACE(std::string(ScreenTable::nameOf(screen)) + ", patient " + std::to_string(patient));
            GameSharedService* game = GameSharedService::getGameInstance();
            game->resetForReplay();
            game->patientId = patient;
            srand48(patient);
            const int before = liveNodes();
            RefPtr<Scene> scene = ScreenTable::sceneFor(screen);
            ASSERT_TRUE(scene);
            director().replaceScene(std::move(scene));
            AutoplayOptions options;
            options.patient = patient;
            Autoplayer player(options);
            player.wait(0.5f);
            // As far as the player takes this screen (to the next one, or a pop-up over it).
            testing::internal::CaptureStdout();
            if (!player.screenShowing().empty()) player.finishScreen();
            testing::internal::GetCapturedStdout();
            clearStage();
            EXPECT_EQ(liveNodes(), before);
        }
    }
}

TEST_F(ScreensFreedTest, WholeGamesLeaveOnlyWhatTheGameKeeps) {
    for (int patient = 1; patient <= 4; ++patient) {
        SCOPED_TRACE("patient " + std::to_string(patient));
        launch(patient);
        AutoplayOptions options;
        options.patient = patient;
        options.seed = patient;
        Autoplayer player(options);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(player.play());
        const std::string out = testing::internal::GetCapturedStdout();
        std::fputs(out.c_str(), stdout);
        const int nodesInPlay = Node::liveCount();
        clearStage();
        // The empty scene stands where the game's last screen was; nothing else of the game is left.
        EXPECT_EQ(liveNodes(), 1) << nodesInPlay << " nodes were live on " << player.lastScreen();
    }
}
