// The scripted player at the window shapes the game supports, from a 16:9 landscape monitor to a
// 19.5:9 phone: on each the stage's layers are scaled and pinned differently, and a push or a
// drag sized for the 2:3 layout, or a place on the stage taken for one on the design frame, is
// refused or misses on the others.
#include <cstdio>
#include <string>

#include "e2e_fixture.h"
#include "game/app/ScreenTable.h"

using namespace engine;

class WindowShapeTest : public E2ETest, public testing::WithParamInterface<WindowShape> {
protected:
    void SetUp() override {
        E2ETest::SetUp();
        launch(1, GetParam().width, GetParam().height);
    }

    // Patient 1's game from the running scene on, as far as `stopAt` (empty: to the end).
    bool play(const std::string& stopAt = {}) {
        AutoplayOptions options;
        options.patient = 1;
        options.maxSeconds = 300;
        options.stopAt = stopAt;
        Autoplayer player(options);
        testing::internal::CaptureStdout();
        const bool ok = player.play();
        printed = testing::internal::GetCapturedStdout();
        std::fputs(printed.c_str(), stdout);
        return ok;
    }
    bool printedLines(const std::string& lines) const { return printed.find(lines + "\n") != std::string::npos; }

    std::string printed;
};

// Every examination from the number chart on, and the screens after them.
TEST_P(WindowShapeTest, PatientOnePlaysFromTheNumberChartToTheEnd) {
    GameSharedService* game = GameSharedService::getGameInstance();
    game->patientId = 1;
    game->stepIndex = 3;
    director().replaceScene(ScreenTable::sceneFor(GameScreen::NumberCheck));
    EXPECT_TRUE(play());
    EXPECT_TRUE(printedLines("reached DisplayScene\nreached PN_GameStart\nfinished"));
}

const WindowShape kShapes[] = {{640, 960}, {640, 853}, {768, 1024}, {720, 1280}, {1280, 720}, {1080, 2340}};
INSTANTIATE_TEST_SUITE_P(Shapes, WindowShapeTest, testing::ValuesIn(kShapes), windowShapeName);

// The lever steers the first lens part over the right eye: the push is the lever's own travel,
// whatever the stage makes of it.
class LeverAtShapeTest : public WindowShapeTest {};

TEST_P(LeverAtShapeTest, SteersTheFirstLensPartOntoTheEye) {
    ASSERT_TRUE(play("InstrumentCheckScene")) << printed;
    AutoplayOptions options;
    options.patient = 1;
    Autoplayer player(options);
    ASSERT_EQ(player.screenShowing(), "InstrumentCheckScene");
    EXPECT_EQ(player.finishScreen(), Autoplayer::Outcome::Next);
    // The checked part has left; the other one is in play.
    EXPECT_FALSE(player.find("yiqijianchayanjing-1.png"));
    EXPECT_TRUE(player.find("yiqijianchayanjing-111.png"));
}

INSTANTIATE_TEST_SUITE_P(Shapes, LeverAtShapeTest, testing::ValuesIn(kShapes), windowShapeName);

// Whole games. On a window wider than 2:3 the instrument stays with the face, so both lens parts
// reach their eyes.
class WholeGameAtShapeTest : public WindowShapeTest {};

TEST_P(WholeGameAtShapeTest, PatientOnePlaysFromTheTitleToTheEnd) {
    EXPECT_TRUE(play());
    // The instrument check's end: both lens parts checked, its notebook page written.
    EXPECT_TRUE(printedLines("reached InstrumentCheckScene\nreached SummaryNotePopUp\nstate stepIndex=3 patientId=1 "
                             "fruit=-10 number=-10 myopia=3 instrument=0"));
    EXPECT_TRUE(printedLines("reached DisplayScene\nreached PN_GameStart\nfinished"));
}

INSTANTIATE_TEST_SUITE_P(Shapes, WholeGameAtShapeTest, testing::ValuesIn(kShapes), windowShapeName);
