// End to end: the scripted player plays patient 1 through real touches from the title, through
// every examination on the way, dresses the patient, draws on the result, saves and mails it and
// replays to the title. The saved picture must show the dressed face and the drawing.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "engine/app/user_defaults.h"
#include "engine/render/image.h"
#include "engine/render/image_saver.h"
#include "game/app/ScreenTable.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/screens/DisplayScene.h"
#include "game/screens/PN_GameStart.h"
#include "game/screens/SummaryNotePopUp.h"
#include "game/support/JWUtilities.h"
#include "game_fixture.h"

using namespace engine;

namespace {

// Examinations not built yet, stood in for by what each leaves in the shared state when done.
// Delete a row when its screen lands: the player then plays the real one.
struct Shortcut {
    GameScreen screen;
    int stepIndex;
    int GameSharedService::*grade;  // null: none
    int gradeValue;
};
const Shortcut kShortcuts[] = {
    {GameScreen::CheckMyopia, 2, &GameSharedService::myopiaCheckResult, 3},
    {GameScreen::InstrumentCheck, 3, &GameSharedService::instrumentCheckResult, 0},
    {GameScreen::Optometry, 6, nullptr, 0},
};

// Patient 1's examinations in order.
const GameScreen kPatientOneRoute[] = {
    GameScreen::CleanEye,     GameScreen::CheckMyopia, GameScreen::InstrumentCheck, GameScreen::NumberCheck,
    GameScreen::MachineCheck, GameScreen::Optometry,   GameScreen::OranamentEye,
};

// The way on from a note, jumping over examinations that are not built.
RefPtr<Scene> sceneSkippingShortcuts(GameScreen next, std::vector<GameScreen>& skipped) {
    GameSharedService* game = GameSharedService::getGameInstance();
    while (!ScreenTable::isBuilt(next)) {
        const auto s = std::find_if(std::begin(kShortcuts), std::end(kShortcuts),
                                    [next](const Shortcut& c) { return c.screen == next; });
        if (s == std::end(kShortcuts)) return nullptr;
        game->stepIndex = s->stepIndex;
        if (s->grade) game->*(s->grade) = s->gradeValue;
        skipped.push_back(next);
        next = game->nextScreen();
    }
    return ScreenTable::sceneFor(next);
}

std::vector<std::string> reachedScreens(const std::string& out) {
    std::vector<std::string> reached;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("reached ", 0) == 0) reached.push_back(line.substr(8));
    }
    return reached;
}

int differingPixels(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const auto p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30) ++n;
        }
    }
    return n;
}

template <class T>
T* findIn(Node* n) {
    if (auto* hit = dynamic_cast<T*>(n)) return hit;
    for (const auto& c : n->children()) {
        if (T* hit = findIn<T>(c.get())) return hit;
    }
    return nullptr;
}

class FullGameTest : public GameTest {
protected:
    void TearDown() override {
        SummaryNotePopUp::setSceneSource(nullptr);
        GameTest::TearDown();
    }
    // Plays until `stopAt` is reached; returns the screens reached.
    std::vector<std::string> play(const std::string& stopAt, const std::string& shots) {
        AutoplayOptions options;
        options.patient = 1;
        options.maxSeconds = 300;
        options.stopAt = stopAt;
        options.shotsDir = (shotsDir / shots).string();
        std::filesystem::create_directories(options.shotsDir);
        Autoplayer player(options);
        testing::internal::CaptureStdout();
        const bool ok = player.play();
        const std::string out = testing::internal::GetCapturedStdout();
        std::fputs(out.c_str(), stdout);
        EXPECT_TRUE(ok) << out;
        lastOutput = out;
        return reachedScreens(out);
    }

    std::filesystem::path shotsDir;
    std::string lastOutput;
};

}  // namespace

TEST_F(FullGameTest, PatientOnePlaysFromTheTitleToTheResultAndBack) {
    shotsDir = writable / "shots";
    if (const char* keep = std::getenv("EYECLINIC_SHOTS")) shotsDir = std::filesystem::path(keep) / "full-game";
    std::filesystem::create_directories(shotsDir);
    UserDefaults::instance().setIntegerForKey("CAKE_PICTURE", 0);
    std::vector<GameScreen> skipped;
    SummaryNotePopUp::setSceneSource([&skipped](GameScreen next) { return sceneSkippingShortcuts(next, skipped); });
    registerAutoplayMoves();
    director().replaceScene(PN_GameStart::scene());

    // Title to result: every examination built so far, each followed by its note.
    std::vector<std::string> expected = {"PN_GameStart", "PN_SelectBaby"};
    for (GameScreen exam : kPatientOneRoute) {
        if (!ScreenTable::isBuilt(exam)) continue;
        expected.push_back(ScreenTable::nameOf(exam));
        expected.push_back("SummaryNotePopUp");
    }
    expected.push_back("DisplayScene");
    EXPECT_EQ(play("DisplayScene", "to-result"), expected);
    for (const Shortcut& s : kShortcuts) {
        EXPECT_EQ(std::count(skipped.begin(), skipped.end(), s.screen), ScreenTable::isBuilt(s.screen) ? 0 : 1)
            << ScreenTable::nameOf(s.screen);
    }
    EXPECT_NE(lastOutput.find("state stepIndex=7 patientId=1 fruit=-10 number=3 myopia=3 instrument=0\n"),
              std::string::npos)
        << "the last note, after dressing";

    // The result shows the dressed face and the glasses the player put on.
    GameSharedService* game = GameSharedService::getGameInstance();
    DisplayScene* result = findIn<DisplayScene>(director().runningScene());
    ASSERT_TRUE(result);
    ASSERT_TRUE(game->faceNode);
    ASSERT_TRUE(game->glassesNode);
    EXPECT_EQ(game->faceNode->parent(), result->photoNode());
    EXPECT_EQ(game->glassesNode->parent(), result->photoNode());
    ASSERT_TRUE(JWUtilities::saveScreenToFile("empty.png", {result->displayBackground()}));
    // The picture as it will be saved, before anything is drawn on it.
    ASSERT_TRUE(JWUtilities::saveScreenToFile("undrawn.png", {result->displayBackground(), result->pictureLayer()}));

    // The drawing board (a stroke with every pen kind, each chosen in the pens menu, a stamp
    // chosen in the stamps menu, the strokes erased in their middle), then photo, mail, replay:
    // back on the title with nothing of this game left.
    EXPECT_EQ(play("PN_GameStart", "replay"),
              (std::vector<std::string>{"DisplayScene", "DrawScene", "DrawPensMenu", "DrawPensMenu", "DrawPensMenu",
                                        "DrawPensMenu", "DrawPensMenu", "DrawStampsMenu", "DisplayScene",
                                        "PN_GameStart"}));
    ASSERT_TRUE(director().runningScene());
    EXPECT_TRUE(findIn<PN_GameStart>(director().runningScene()));
    EXPECT_FALSE(game->faceNode);
    EXPECT_FALSE(game->glassesNode);
    EXPECT_EQ(game->stepIndex, 1);
    EXPECT_EQ(game->patientId, 0);
    EXPECT_EQ(game->numberCheckResult, GameSharedService::kNotPlayed);

    // The pictures are written off the frame; the virtual clock runs ahead of the worker.
    ImageSaver::instance().finish();
    const auto saved = writable / "0.png";
    EXPECT_NE(std::find(bridge->calls.begin(), bridge->calls.end(), "saveToAlbumWithFile " + saved.string()),
              bridge->calls.end());
    EXPECT_TRUE(std::filesystem::exists(writable / "screen.png")) << "mailed";
    const auto picture = Image::loadPNG(saved.string());
    const auto empty = Image::loadPNG((writable / "empty.png").string());
    const auto undrawn = Image::loadPNG((writable / "undrawn.png").string());
    ASSERT_TRUE(picture);
    ASSERT_TRUE(empty);
    ASSERT_TRUE(undrawn);
    // The window, 320 x 480 points at density 2.
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 960);
    // Rows from the top: the head fills the upper part, the eyes (with lenses and glasses) across
    // the middle of it.
    EXPECT_GT(differingPixels(*picture, *empty, 200, 100, 440, 400), 20000) << "the face is in the picture";
    EXPECT_GT(differingPixels(*picture, *empty, 100, 380, 540, 520), 10000) << "the eyes and glasses";
    // A stroke of each pen kind across the lower part of the picture, one above the other, each
    // erased in its middle, the picture showing there again.
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE("pen kind " + std::to_string(kind));
        // On the board a tenth of the drawing area's height up and 7 % more for each kind; on the
        // result higher by half the top bar.
        const float y = (0.1f + 0.07f * float(kind)) * 423 + 57.f / 2;
        const int row = int((480 - y) * 2);
        EXPECT_GT(differingPixels(*picture, *undrawn, 100, row - 2, 240, row + 3), 100) << "left of the erased stretch";
        EXPECT_GT(differingPixels(*picture, *undrawn, 400, row - 2, 540, row + 3), 100) << "right of it";
        EXPECT_EQ(differingPixels(*picture, *undrawn, 310, row - 2, 330, row + 3), 0) << "erased";
    }
    std::filesystem::copy_file(saved, shotsDir / "saved-picture.png", std::filesystem::copy_options::overwrite_existing);
}
