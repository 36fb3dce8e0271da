// End to end: patient 1 from the number chart, with the state the earlier examinations leave,
// through its note, the lens machine and the note after it, played by the scripted player through
// real touches, with a screenshot of every screen it reaches.
#include <cstdio>
#include <filesystem>

#include "game/app/ScreenTable.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game_fixture.h"

using namespace engine;

TEST_F(GameTest, PatientOnePlaysTheNumberChartAndTheMachineToTheirNotes) {
    GameSharedService* game = GameSharedService::getGameInstance();
    // As the rinse, the myopia check (all right) and the instrument check leave it.
    game->patientId = 1;
    game->stepIndex = 3;
    game->myopiaCheckResult = 3;
    game->instrumentCheckResult = 0;
    srand48(11);
    RefPtr<Scene> first = ScreenTable::sceneFor(GameScreen::NumberCheck);
    ASSERT_TRUE(first);
    director().runWithScene(first);
    registerAutoplayMoves();

    AutoplayOptions options;
    options.patient = 1;
    options.wrongAnswers = 1;
    options.maxSeconds = 240;
    options.stopAt = "OptometryScene";
    options.shotsDir = (writable / "shots").string();
    std::filesystem::create_directories(options.shotsDir);
    if (const char* keep = std::getenv("EYECLINIC_SHOTS")) options.shotsDir = keep;
    Autoplayer player(options);

    testing::internal::CaptureStdout();
    const bool ok = player.play();
    const std::string out = testing::internal::GetCapturedStdout();
    std::fputs(out.c_str(), stdout);
    EXPECT_TRUE(ok);
    const size_t number = out.find("reached NumberCheckScene\n");
    const size_t numberNote =
        out.find("state stepIndex=4 patientId=1 fruit=-10 number=2 myopia=3 instrument=0\n");
    const size_t machine = out.find("reached MachineCheckScene\n");
    const size_t machineNote =
        out.find("state stepIndex=5 patientId=1 fruit=-10 number=2 myopia=3 instrument=0\n");
    ASSERT_NE(number, std::string::npos);
    ASSERT_NE(numberNote, std::string::npos);
    ASSERT_NE(machine, std::string::npos);
    ASSERT_NE(machineNote, std::string::npos);
    EXPECT_LT(number, numberNote);
    EXPECT_LT(numberNote, machine);
    EXPECT_LT(machine, machineNote);
    EXPECT_EQ(game->stepIndex, 5);
    EXPECT_EQ(game->numberCheckResult, 2);

    if (!ScreenTable::isBuilt(GameScreen::Optometry)) {
        // The note stays, rows 1 to 5 stamped: row 2 the myopia grade, row 4 the number grade.
        ASSERT_TRUE(player.find("book.png"));
        EXPECT_EQ(player.findAll("done.png").size(), 3u);
        EXPECT_EQ(player.findAll("great.png").size(), 1u);
        EXPECT_EQ(player.findAll("good.png").size(), 1u);
        EXPECT_TRUE(director().saveScreenshot(options.shotsDir + "/note-after-machine.png"));
    }
    // Both tests of eight lenses and eight cards, with their waits, in well under two minutes.
    EXPECT_LT(player.elapsed(), 90);
    int shots = 0;
    for (const auto& f : std::filesystem::directory_iterator(options.shotsDir))
        shots += f.path().extension() == ".png";
    EXPECT_GE(shots, 4);
}
