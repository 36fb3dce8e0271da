// End to end: patient 1 from the eye rinse to the notebook that follows it, played by the
// scripted player through real touches, with a screenshot of every screen it reaches.
#include <cstdio>
#include <filesystem>

#include "game/app/ScreenTable.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/screens/SummaryNotePopUp.h"
#include "game_fixture.h"

using namespace engine;

TEST_F(GameTest, PatientOnePlaysTheRinseToTheNote) {
    GameSharedService* game = GameSharedService::getGameInstance();
    game->patientId = 1;
    game->stepIndex = 0;
    RefPtr<Scene> first = ScreenTable::sceneFor(GameScreen::CleanEye);
    ASSERT_TRUE(first);
    director().runWithScene(first);
    registerAutoplayMoves();

    AutoplayOptions options;
    options.patient = 1;
    options.maxSeconds = 120;
    options.shotsDir = (writable / "shots").string();
    std::filesystem::create_directories(options.shotsDir);
    if (const char* keep = std::getenv("EYECLINIC_SHOTS")) options.shotsDir = keep;
    Autoplayer player(options);

    testing::internal::CaptureStdout();
    const bool ok = player.play();
    const std::string out = testing::internal::GetCapturedStdout();
    std::fputs(out.c_str(), stdout);
    EXPECT_TRUE(ok);
    EXPECT_NE(out.find("reached CleanEyeScene\n"), std::string::npos);
    EXPECT_NE(out.find("reached SummaryNotePopUp\n"), std::string::npos);
    EXPECT_NE(out.find("state stepIndex=1 patientId=1 fruit=-10 number=-10 myopia=-10 instrument=-10\n"),
              std::string::npos);
    EXPECT_EQ(game->stepIndex, 1);

    // The note stays (the myopia check is not built yet), showing row 1's stamp.
    ASSERT_TRUE(player.find("book.png"));
    EXPECT_TRUE(player.find("done.png"));
    EXPECT_EQ(player.findAll("done.png").size(), 1u);
    EXPECT_LT(player.elapsed(), 40);
    EXPECT_TRUE(director().saveScreenshot(options.shotsDir + "/note-stamped.png"));
    // A screenshot of each screen reached.
    int shots = 0;
    for (const auto& f : std::filesystem::directory_iterator(options.shotsDir))
        shots += f.path().extension() == ".png";
    EXPECT_GE(shots, 2);
}
