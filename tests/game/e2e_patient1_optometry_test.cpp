// End to end: patient 1 from the eye rinse through the finger count, the instrument and the tilt
// test to the notebook after it, played by the scripted player through real touches and the
// desktop's emulated tilt, with a screenshot of every screen reached.
#include <cstdio>
#include <filesystem>

#include "engine/app/desktop_input.h"
#include "game/app/ScreenTable.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/screens/SummaryNotePopUp.h"
#include "game_fixture.h"

using namespace engine;

namespace {

class EndToEndTest : public GameTest {
protected:
    void TearDown() override {
        SummaryNotePopUp::setSceneSource(nullptr);
        DesktopInput::instance().setEmulatedTilt(0, 0);
        GameTest::TearDown();
    }
};

TEST_F(EndToEndTest, PatientOnePlaysFromTheRinseToTheNoteAfterTheTiltTest) {
    GameSharedService* game = GameSharedService::getGameInstance();
    game->patientId = 1;
    DesktopInput::instance().setSensorDisabled(true);
    // The number check and the machine check are not on this branch: the way to the number check
    // records what the two would (a grade of 2 and the machine check's step) and goes on to the
    // tilt test, as the machine check's note would.
    SummaryNotePopUp::setSceneSource([game](GameScreen next) -> RefPtr<Scene> {
        if (next == GameScreen::NumberCheck) {
            game->numberCheckResult = 2;
            game->stepIndex = 5;
            return ScreenTable::sceneFor(game->nextScreen());
        }
        return ScreenTable::sceneFor(next);
    });
    registerAutoplayMoves();
    RefPtr<Scene> first = ScreenTable::sceneFor(GameScreen::CleanEye);
    ASSERT_TRUE(first);
    director().runWithScene(first);

    AutoplayOptions options;
    options.patient = 1;
    options.wrongAnswers = 1;
    options.maxSeconds = 200;
    options.shotsDir = (writable / "shots").string();
    if (const char* keep = std::getenv("EYECLINIC_SHOTS")) options.shotsDir = keep;
    std::filesystem::create_directories(options.shotsDir);
    Autoplayer player(options);

    testing::internal::CaptureStdout();
    const bool ok = player.play();
    const std::string out = testing::internal::GetCapturedStdout();
    std::fputs(out.c_str(), stdout);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out,
              "reached CleanEyeScene\n"
              "reached SummaryNotePopUp\n"
              "state stepIndex=1 patientId=1 fruit=-10 number=-10 myopia=-10 instrument=-10\n"
              "reached CheckMyopiaScene\n"
              "reached SummaryNotePopUp\n"
              "state stepIndex=2 patientId=1 fruit=-10 number=-10 myopia=2 instrument=-10\n"
              "reached InstrumentCheckScene\n"
              "reached SummaryNotePopUp\n"
              "state stepIndex=3 patientId=1 fruit=-10 number=-10 myopia=2 instrument=0\n"
              "reached OptometryScene\n"
              "reached SummaryNotePopUp\n"
              "state stepIndex=6 patientId=1 fruit=-10 number=2 myopia=2 instrument=0\n"
              "finished\n");

    // The note after the tilt test stays (the lenses and glasses are not built yet): rows 1 to 6
    // stamped, the finger count's and the number check's rows with their grade.
    ASSERT_TRUE(player.find("book.png"));
    EXPECT_EQ(player.findAll("done.png").size(), 4u);
    EXPECT_EQ(player.findAll("good.png").size(), 2u);
    EXPECT_TRUE(director().saveScreenshot(options.shotsDir + "/note-after-optometry.png"));
}

}  // namespace
