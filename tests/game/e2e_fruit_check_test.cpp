// End to end: the colour check for the patients who play it, with the state the earlier
// examinations leave, through its note, the lens machine and the note after it, played by the
// scripted player through real touches with a chosen number of wrong answers.
#include <cstdio>
#include <filesystem>

#include "game/app/ScreenTable.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game_fixture.h"

using namespace engine;

// Runs three patients through one loop: each pass resets the shared game state, plants the results
// of earlier examinations, starts at the colour check and lets the player run on. The player's
// printed log then shows whether the screens and the state after each note came in the right
// order, and the shared state is checked once more at the end.
TEST_F(GameTest, ThePatientsOfTheFruitCheckPlayItAndTheMachineToTheirNotes) {
    struct Case {
        int patient;
        int stepBefore;  // as the examination before the colour check leaves it
        int numberGrade;
        int wrong;
        int fruitStep, fruitGrade, machineStep;
    };
    registerAutoplayMoves();
    // In these rows the expected colour grade is 3 less the wrong answers: none gives 3, one gives
    // 2, two give 1. Each of the two examinations moves the step on by one, so patient 2 goes 3,
    // 4, 5.
    for (const Case c : {Case{2, 3, GameSharedService::kNotPlayed, 1, 4, 2, 5}, Case{3, 5, 3, 0, 6, 3, 7},
                         Case{4, 5, 2, 2, 6, 1, 7}}) {
        SCOPED_TRACE("patient " + std::to_string(c.patient));
        GameSharedService* game = GameSharedService::getGameInstance();
        // Must come before the assignments below, since the reset would overwrite the patient,
        // step and grades they set.
        game->resetForReplay();
        game->patientId = c.patient;
        game->stepIndex = c.stepBefore;
        game->myopiaCheckResult = 3;
        game->instrumentCheckResult = 0;
        game->numberCheckResult = c.numberGrade;
        // Seeds the drand48 family, so draws from it repeat from run to run.
        srand48(c.patient);
        RefPtr<Scene> first = ScreenTable::sceneFor(GameScreen::FruitCheck);
        ASSERT_TRUE(first);
        director().replaceScene(first);

        AutoplayOptions options;
        options.patient = c.patient;
        options.wrongAnswers = c.wrong;
        options.maxSeconds = 240;
        options.stopAt = "OptometryScene";
        options.shotsDir = (writable / ("shots-" + std::to_string(c.patient))).string();
        // The patient number in the folder name keeps the three runs from overwriting each other's
        // pictures.
        if (const char* keep = std::getenv("EYECLINIC_SHOTS")) options.shotsDir = std::string(keep) + "/fruit-" + std::to_string(c.patient);
        std::filesystem::create_directories(options.shotsDir);
        Autoplayer player(options);

        testing::internal::CaptureStdout();
        const bool ok = player.play();
        const std::string out = testing::internal::GetCapturedStdout();
        // Capturing swallowed the player's log, so it is printed again for whoever reads the test
        // run.
        std::fputs(out.c_str(), stdout);
        EXPECT_TRUE(ok);
        // Gives the position of the exact state line in the log, or npos if any value differs. The
        // two notes share their grades and are told apart by the step alone.
        auto stateLine = [&](int step, int fruit) {
            char line[128];
            std::snprintf(line, sizeof line, "state stepIndex=%d patientId=%d fruit=%d number=%d myopia=3 instrument=0\n",
                          step, c.patient, fruit, c.numberGrade);
            return out.find(line);
        };
        const int fruitGrade = c.fruitGrade;
        const size_t fruit = out.find("reached FruitCheckScene\n");
        const size_t fruitNote = stateLine(c.fruitStep, fruitGrade);
        const size_t machine = out.find("reached MachineCheckScene\n");
        const size_t machineNote = stateLine(c.machineStep, fruitGrade);
        // These come before the order checks because npos is the largest size_t: a missing last
        // note would otherwise pass as coming after the machine. A failure here also ends the test
        // for the remaining patients.
        ASSERT_NE(fruit, std::string::npos) << out;
        ASSERT_NE(fruitNote, std::string::npos) << out;
        ASSERT_NE(machine, std::string::npos) << out;
        ASSERT_NE(machineNote, std::string::npos) << out;
        EXPECT_LT(fruit, fruitNote);
        EXPECT_LT(fruitNote, machine);
        EXPECT_LT(machine, machineNote);
        EXPECT_EQ(game->stepIndex, c.machineStep);
        EXPECT_EQ(game->fruitCheckResult, fruitGrade);
    }
}
