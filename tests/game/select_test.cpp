// The patient selection: the check mark and the next button, the first examination of each
// patient (played from the title by the scripted player), Back, and the layout in windows of
// several shapes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "engine/app/event_injector.h"
#include "engine/core/log.h"
#include "game/autoplay/Autoplayer.h"
#include "game/app/ScreenTable.h"
#include "game/autoplay/Moves.h"
#include "game/screens/PN_SelectBaby.h"
#include "game/support/JWUtilities.h"
#include "game_fixture.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.f / 60;

// The build's folder for pictures a test run writes (never committed).
std::filesystem::path shotsDir() {
    if (const char* dir = std::getenv("EYECLINIC_SHOTS")) return dir;
    return std::filesystem::path(EYECLINIC_TEST_RES).parent_path() / "test-shots";
}

Rect worldBox(const Node* node) {
    const Size s = node->contentSize();
    const Vec2 a = node->convertToWorldSpace({0, 0});
    const Vec2 b = node->convertToWorldSpace({s.width, s.height});
    return Rect{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
}

PN_SelectBaby* selectionOf(Scene* scene) {
    if (!scene) return nullptr;
    for (const auto& child : scene->children()) {
        if (auto* screen = dynamic_cast<PN_SelectBaby*>(child.get())) return screen;
    }
    return nullptr;
}

class SelectTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        previousSink = setLogSink([this](LogLevel, std::string_view line) { logLines.emplace_back(line); });
    }
    void TearDown() override {
        setLogSink(std::move(previousSink));
        GameTest::TearDown();
    }
    void openSelection() {
        auto scene = PN_SelectBaby::scene();
        selection = selectionOf(scene.get());
        ASSERT_TRUE(selection);
        director().replaceScene(scene);
        player.wait(1.0f);  // the banner drops in
    }
    Node* card(int patient) const { return player.find("select" + std::to_string(patient) + ".png"); }
    // The check marks showing, and the card each sits on.
    std::vector<int> checkedCards() const {
        std::vector<int> tags;
        for (Node* mark : player.findAll("ui_dgt.png")) tags.push_back(mark->parent()->tag());
        return tags;
    }
    bool logged(const std::string& text) const {
        return std::any_of(logLines.begin(), logLines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
    }

    Autoplayer player{AutoplayOptions{}};
    PN_SelectBaby* selection = nullptr;
    LogSink previousSink;
    std::vector<std::string> logLines;
};

}  // namespace

TEST_F(SelectTest, TheCheckMarkFollowsTheLastTappedPatient) {
    openSelection();
    EXPECT_EQ(bridge->calls, (std::vector<std::string>{"loadChartBoost"}));
    Scene* scene = director().runningScene();

    // Nothing chosen: no next button, and its place does nothing.
    ASSERT_TRUE(selection->nextItem());
    EXPECT_FALSE(selection->nextItem()->isVisible());
    EXPECT_FALSE(player.find("next_1.png"));
    player.tap(Autoplayer::centreOf(selection->nextItem()));
    player.wait(0.5f);
    EXPECT_EQ(director().runningScene(), scene);
    EXPECT_EQ(GameSharedService::getGameInstance()->patientId, 0);
    EXPECT_FALSE(logged("not built yet"));

    struct Step {
        int tap;
        int expectedTag;
    };
    // Patient 3, patient 3 again (a fresh mark), then patient 1: one mark, on the last one.
    const Step steps[] = {{3, 103}, {3, 103}, {1, 101}};
    for (const Step& step : steps) {
        Node* picture = card(step.tap);
        ASSERT_TRUE(picture);
        player.tap(picture);
        EXPECT_EQ(checkedCards(), (std::vector<int>{step.expectedTag})) << "after tapping " << step.tap;
        EXPECT_EQ(selection->patientChoice(), step.tap);
        Sprite* mark = selection->checkMark();
        ASSERT_TRUE(mark);
        const Size cardSize = mark->parent()->contentSize();
        EXPECT_EQ(mark->position(), (Vec2{0.78f * cardSize.width, 0.33f * cardSize.height}));
        // It fades in over 0.3 s.
        EXPECT_LT(mark->opacity(), 255) << "after tapping " << step.tap;
        player.wait(0.3f - 2 * kFrame);
        EXPECT_LT(mark->opacity(), 255);
        player.wait(2 * kFrame + 1e-4f);
        EXPECT_EQ(mark->opacity(), 255);
        EXPECT_TRUE(player.find("next_1.png"));
    }
    EXPECT_EQ(GameSharedService::getGameInstance()->patientId, 0) << "stored only when going on";

    player.back();
    EXPECT_EQ(bridge->calls, (std::vector<std::string>{"loadChartBoost", "showExitConfirmDlg"}));
    EXPECT_EQ(director().runningScene(), scene);
}

// Fingers are quicker than the screen: taps that arrive after the way on was tapped, in the same
// frame, must not reach the selection any more (they once stored another patient for the game
// that had already started).
TEST_F(SelectTest, TapsAfterGoingOnReachNothingOnTheOldScreen) {
    openSelection();
    player.tap(card(1));
    player.wait(0.3f);
    ASSERT_TRUE(selection->nextItem()->isVisible());
    const Vec2 next = Autoplayer::centreOf(selection->nextItem());
    const Vec2 other = Autoplayer::centreOf(card(2));
    // One frame's events: next, patient 2, next again, each a finger of its own.
    int finger = 0;
    for (Vec2 at : {next, other, next}) {
        inject::fingerDown(finger, at);
        inject::fingerUp(finger, at);
        ++finger;
    }
    frames(1);
    player.wait(1.0f);
    EXPECT_EQ(GameSharedService::getGameInstance()->patientId, 1);
    EXPECT_FALSE(selectionOf(director().runningScene()));
    EXPECT_TRUE(player.find("brn_nv_face.png")) << "patient 1's rinse";
    EXPECT_FALSE(logged("not built yet"));
}

// A child may go on before the worker has decoded what comes next (a quick tap, a slow device):
// the examination is built once its pictures are in, not decoded in the tap's frame, and the
// selection takes no more taps meanwhile.
TEST_F(SelectTest, GoingOnWaitsForTheExaminationsPicturesWithoutDecodingThemInTheTap) {
    openSelection();
    player.tap(card(1));
    player.wait(0.3f);
    // As the selection is when it has just come in: the rinse's pictures are still to come.
    TextureCache& cache = TextureCache::instance();
    const std::vector<std::string> rinse = ScreenTable::picturesOf(GameScreen::CleanEye, 1);
    cache.prefetch({}, rinse);
    cache.resetStats();
    ASSERT_TRUE(cache.isLoading(rinse));
    const auto tapNow = [this](Node* node) {
        const Vec2 at = Autoplayer::centreOf(node);
        inject::fingerDown(0, at);
        inject::fingerUp(0, at);
        frames(1);
    };
    tapNow(selection->nextItem());
    EXPECT_TRUE(selectionOf(director().runningScene())) << "the selection stays while the pictures come in";
    EXPECT_TRUE(ScreenTable::isWaitingForPictures());
    tapNow(card(2));
    EXPECT_EQ(checkedCards(), (std::vector<int>{PN_SelectBaby::kPatientTagBase + 1}))
        << "a tap meanwhile reaches nothing";

    for (int i = 0; i < 5000 && ScreenTable::isWaitingForPictures(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        frames(1);
    }
    seconds(1);
    EXPECT_FALSE(selectionOf(director().runningScene()));
    EXPECT_TRUE(player.find("brn_nv_face.png")) << "patient 1's rinse";
    EXPECT_EQ(cache.stats().synchronousDecodes, 0) << "nothing decoded on the game thread";
    EXPECT_EQ(GameSharedService::getGameInstance()->patientId, 1);
    EXPECT_TRUE(director().isInputEnabled());
}

TEST_F(SelectTest, EachPatientStartsWithTheirFirstExamination) {
    static const bool registered = (registerAutoplayMoves(), true);
    (void)registered;
    struct Case {
        int patient;
        const char* firstExamination;
        const char* other;
    };
    const Case cases[] = {
        {1, "CleanEyeScene", "EyeDropsScene"},
        {2, "EyeDropsScene", "CleanEyeScene"},
        {3, "CleanEyeScene", "EyeDropsScene"},
        {4, "CleanEyeScene", "EyeDropsScene"},
    };
    for (const Case& c : cases) {
        director().shutdown();
        startDirector(320, 480);
        GameSharedService::getGameInstance()->resetForReplay();
        logLines.clear();
        AutoplayOptions options;
        options.patient = c.patient;
        // The player stops on arriving at the examination, where one is built.
        options.stopAt = c.firstExamination;
        const bool built = ScreenTable::isBuilt(GameSharedService::firstExamination(c.patient));
        // Played from the title, as a child would.
        director().replaceScene(ScreenTable::sceneFor(GameScreen::GameStart));
        Autoplayer play(options);
        ::testing::internal::CaptureStdout();
        const bool ok = play.play();
        const std::string printed = ::testing::internal::GetCapturedStdout();
        // An examination that is not built yet is never reached: the player says so and fails.
        EXPECT_EQ(ok, built) << printed;
        const std::string first = c.firstExamination;
        EXPECT_EQ(printed, "reached PN_GameStart\nreached PN_SelectBaby\n" +
                               (built ? "reached " + first + "\nfinished\n"
                                      : "did not reach " + first + ": the game went no further than PN_SelectBaby\n"));
        EXPECT_NE(logged(std::string("screen ") + c.firstExamination + " is not built yet"), built) << c.patient;
        EXPECT_FALSE(logged(c.other)) << c.patient;
        const GameSharedService* game = GameSharedService::getGameInstance();
        EXPECT_EQ(game->patientId, c.patient);
        EXPECT_EQ(game->stepIndex, 1);
        if (built) {
            EXPECT_FALSE(selectionOf(director().runningScene())) << c.patient;
            continue;
        }
        // Until that examination is built, the selection stays with the patient checked.
        PN_SelectBaby* shown = selectionOf(director().runningScene());
        ASSERT_TRUE(shown) << c.patient;
        EXPECT_EQ(checkedCards(), (std::vector<int>{PN_SelectBaby::kPatientTagBase + c.patient}));
    }
}

TEST_F(SelectTest, FillsWindowsOfEveryShape) {
    struct Case {
        int w, h;
        const char* shot;  // a screenshot name, or null
    };
    const Case cases[] = {{640, 960, "select-2x3.png"}, {720, 1280, "select-9x16.png"}, {600, 800, nullptr}};
    for (const Case& c : cases) {
        director().shutdown();
        startDirector(c.w, c.h);
        openSelection();
        player.tap(card(2));
        player.wait(0.5f);
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
        const float W = JWUtilities::windowSize().width, H = JWUtilities::windowSize().height;
        const float s = JWUtilities::calculateFitScaleTimes({320, 480});

        // The banner hugs the top edge.
        Node* banner = player.find("select_name.png");
        ASSERT_TRUE(banner) << name;
        EXPECT_NEAR(worldBox(banner).midY(), H - s * (480 - 432), 0.01) << name;
        // The cards stand on the bottom edge, centred across the window.
        const Rect first = worldBox(card(1)), second = worldBox(card(2)), fourth = worldBox(card(4));
        EXPECT_NEAR((first.minX() + second.maxX()) / 2, W / 2, 0.01) << name;
        EXPECT_NEAR(fourth.midY(), s * (240 - 0.55f * card(4)->contentSize().height), 0.01) << name;
        EXPECT_NEAR(selection->position().x, W / 2 - s * 160, 0.01) << name;
        EXPECT_EQ(selection->position().y, 0) << name;
        // The next button sits on the bottom edge of its left-bottom frame.
        const Rect next = worldBox(player.find("next_1.png"));
        EXPECT_NEAR(next.minY(), 0, 0.01) << name;
        EXPECT_NEAR(next.maxX(), s * 320, 0.01) << name;
        // The background covers the window.
        const Rect bg = worldBox(player.find("select.png"));
        EXPECT_LE(bg.minX(), 0.01) << name;
        EXPECT_LE(bg.minY(), 0.01) << name;
        EXPECT_GE(bg.maxX(), W - 0.01) << name;
        EXPECT_GE(bg.maxY(), H - 0.01) << name;

        if (c.shot) {
            std::filesystem::create_directories(shotsDir());
            EXPECT_TRUE(director().saveScreenshot((shotsDir() / c.shot).string())) << name;
        }
    }
}
