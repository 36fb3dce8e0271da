// End to end: patient 1 to the notebook after the eye rinse, played by the scripted player through
// real touches from the title (and from the rinse itself), with a screenshot of every screen reached.
#include <cstdio>
#include <filesystem>

#include "game/app/ScreenTable.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/screens/SummaryNotePopUp.h"
#include "game_fixture.h"

using namespace engine;

TEST_F(GameTest, PatientOnePlaysToTheNoteAfterTheRinse) {
    struct Case {
        GameScreen start;
        std::vector<std::string> reached;
    };
    const Case cases[] = {
        {GameScreen::GameStart, {"PN_GameStart", "PN_SelectBaby", "CleanEyeScene", "SummaryNotePopUp"}},
        {GameScreen::CleanEye, {"CleanEyeScene", "SummaryNotePopUp"}},
    };
    registerAutoplayMoves();
    // This test ends at the rinse's note: the way on is held back (later screens have their own).
    SummaryNotePopUp::setSceneSource([](GameScreen) { return RefPtr<Scene>(); });
    for (const Case& c : cases) {
        const std::string name = ScreenTable::nameOf(c.start);
        SCOPED_TRACE("from " + name);
        GameSharedService* game = GameSharedService::getGameInstance();
        game->resetForReplay();
        // Starting at the rinse stands in for the selection.
        if (c.start == GameScreen::CleanEye) game->patientId = 1;
        RefPtr<Scene> first = ScreenTable::sceneFor(c.start);
        ASSERT_TRUE(first);
        director().runWithScene(first);

        AutoplayOptions options;
        options.patient = 1;
        options.maxSeconds = 120;
        options.shotsDir = (writable / ("shots-" + name)).string();
        if (const char* keep = std::getenv("EYECLINIC_SHOTS"))
            options.shotsDir = std::string(keep) + "/" + name;
        std::filesystem::create_directories(options.shotsDir);
        Autoplayer player(options);

        testing::internal::CaptureStdout();
        const bool ok = player.play();
        const std::string out = testing::internal::GetCapturedStdout();
        std::fputs(out.c_str(), stdout);
        EXPECT_TRUE(ok);
        std::string expected;
        for (const std::string& screen : c.reached) expected += "reached " + screen + "\n";
        expected +=
            "state stepIndex=1 patientId=1 fruit=-10 number=-10 myopia=-10 instrument=-10\nfinished\n";
        EXPECT_EQ(out, expected);
        EXPECT_EQ(game->stepIndex, 1);

        // The note stays, showing row 1's stamp alone.
        ASSERT_TRUE(player.find("book.png"));
        EXPECT_EQ(player.findAll("done.png").size(), 1u);
        EXPECT_TRUE(director().saveScreenshot(options.shotsDir + "/note-stamped.png"));
        int shots = 0;
        for (const auto& f : std::filesystem::directory_iterator(options.shotsDir))
            shots += f.path().extension() == ".png";
        EXPECT_EQ(shots, int(c.reached.size()) + 1);

        director().shutdown();
        startDirector(320, 480);
    }
    SummaryNotePopUp::setSceneSource(nullptr);
}
