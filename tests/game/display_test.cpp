// The result display: which glasses it shows, the saved and mailed picture, the album numbers,
// the stars, the drawing board's hand-over, replay and the scripted player's move.
#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>

#include "engine/app/user_defaults.h"
#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/image_saver.h"
#include "engine/scene/sprite.h"
#include "engine/ui/control_button.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/bridge/TRBridge.h"
#include "game/app/ScreenTable.h"
#include "game/screens/DisplayScene.h"
#include "game/bridge/GrownUpMessages.h"
#include "game/support/JWUtilities.h"
#include "game/support/MessagePopUp.h"
#include "game_fixture.h"
#include "gate_support.h"

using namespace engine;

namespace {

class DisplayTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        UserDefaults::instance().setIntegerForKey("CAKE_PICTURE", 0);
        // The dressing screen's leftovers: a face tree and glasses in layers of its own scene.
        exam = Scene::create();
        auto faceLayer = Layer::create();
        exam->addChild(faceLayer, 1);
        face = Node::create();
        auto head = Sprite::create("brn_nv_face.png");
        head->setAnchorPoint({0, 1});
        head->setPosition(0, 480);
        face->addChild(head);
        faceLayer->addChild(face);
        glasses = Sprite::create("g_3.png");
        glasses->setPosition(160, 376);
        faceLayer->addChild(glasses, 23);
        GameSharedService* game = GameSharedService::getGameInstance();
        game->faceNode = face;
        game->glassesNode = glasses;
        game->patientId = 1;
        game->stepIndex = 7;
        game->myopiaCheckResult = 3;
        game->numberCheckResult = 2;
        game->instrumentCheckResult = 0;
    }
    void TearDown() override {
        face.reset();
        glasses.reset();
        exam.reset();
        GameTest::TearDown();
    }

    // Builds the result the way the last notebook does and puts it on the stage.
    DisplayScene* showResult() {
        auto scene = DisplayScene::sceneFromGameState();
        director().replaceScene(scene);
        frames(1);
        for (const auto& c : scene->children()) {
            if (auto* d = dynamic_cast<DisplayScene*>(c.get())) return d;
        }
        return nullptr;
    }
    // A picture is read back the frame after it is drawn and written on the saver's worker;
    // this waits for them and tells the results.
    void saved() {
        frames(1);
        ImageSaver::instance().finish();
    }
    void press(const char* picture) {
        Autoplayer player({});
        const Node* button = player.find(picture);
        ASSERT_TRUE(button) << picture;
        tap(Autoplayer::centreOf(button));
    }
    static std::filesystem::path shots() {
        auto dir = std::filesystem::path(::testing::TempDir()) / "eyeclinic-shots";
        std::filesystem::create_directories(dir);
        return dir;
    }

    RefPtr<Scene> exam;
    RefPtr<Node> face;
    RefPtr<Sprite> glasses;
};

bool hasAlpha(const std::filesystem::path& png) {
    FILE* f = std::fopen(png.c_str(), "rb");
    if (!f) return true;
    unsigned char header[26] = {};
    const size_t got = std::fread(header, 1, sizeof header, f);
    std::fclose(f);
    return got != sizeof header || header[25] != 2;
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

}  // namespace

TEST_F(DisplayTest, GlassesAreShownOnlyIfLeftOnTheFace) {
    struct Case {
        float scaleX, scaleY;
        bool shown;
    };
    const Case cases[] = {{1, 1, true}, {0.6f, 0.6f, false}, {0.9999f, 0.9999f, false}, {1, 0.6f, false}};
    for (const Case& c : cases) {
        glasses->removeFromParent();
        exam->addChild(glasses);
        glasses->setScale(c.scaleX, c.scaleY);
        DisplayScene* d = showResult();
        ASSERT_TRUE(d);
        EXPECT_EQ(face->parent(), d->photoNode()) << "the face always comes along";
        EXPECT_EQ(glasses->parent() == d->photoNode(), c.shown) << c.scaleX << " x " << c.scaleY;
        if (c.shown) {
            EXPECT_EQ(glasses->zOrder(), 5);
        }
    }
}

TEST_F(DisplayTest, TheSavedPictureIsTheBackgroundAndThePictureOnly) {
    DisplayScene* d = showResult();
    ASSERT_TRUE(d);
    seconds(2);
    EXPECT_TRUE(director().saveScreenshot((shots() / "display.png").string()));
    const auto screen = Image::loadPNG((shots() / "display.png").string());
    ASSERT_TRUE(screen);

    press("photo.png");
    saved();
    const auto saved = writable / "0.png";
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_FALSE(hasAlpha(saved));
    const auto picture = Image::loadPNG(saved.string());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 960);

    // The same background without the face, for comparison; rows run from the top.
    ASSERT_TRUE(JWUtilities::saveScreenToFile("empty.png", {d->displayBackground()}));
    const auto empty = Image::loadPNG((writable / "empty.png").string());
    ASSERT_TRUE(empty);
    EXPECT_GT(differingPixels(*picture, *empty, 200, 100, 440, 400), 20000) << "the face is in the picture";
    // Beside the patient's shoulders, where the launcher button shows on screen, the picture is
    // just the background.
    EXPECT_GT(differingPixels(*screen, *empty, 600, 890, 640, 960), 200) << "the button is on screen";
    EXPECT_EQ(differingPixels(*picture, *empty, 600, 890, 640, 960), 0) << "no buttons";
    std::filesystem::copy_file(saved, shots() / "display_saved.png", std::filesystem::copy_options::overwrite_existing);
}

TEST_F(DisplayTest, AlbumPicturesAreNumberedByTheCounter) {
    ASSERT_TRUE(showResult());
    struct Step {
        int answer;  // the platform's reply to this save; -1: none
        const char* file;
    };
    // A picture the album refused is kept under its name: the next save takes the next one.
    const Step steps[] = {{1, "0.png"}, {0, "1.png"}, {-1, "2.png"}};
    for (const Step& s : steps) {
        press("photo.png");
        saved();
        EXPECT_EQ(bridge->calls.back(), "saveToAlbumWithFile " + (writable / s.file).string());
        EXPECT_TRUE(std::filesystem::exists(writable / s.file)) << s.file;
        if (s.answer >= 0) TRSharers::pictureDidSave(s.answer);
    }
    EXPECT_EQ(UserDefaults::instance().integerForKey("CAKE_PICTURE"), 1);
}

// Saving showed nothing; a failed save was only a log line. Now the tap flashes the screen and
// sends the picture flying into the photo button (both gone after), and the album's refusal
// comes up as a grown-up's message on the result screen.
TEST_F(DisplayTest, SavingShowsItHappenedAndAFailureSaysSo) {
    MessagePopUp::showPlatformMessages();
    DisplayScene* d = showResult();
    ASSERT_TRUE(d);
    Node* stage = d->parent();
    press("photo.png");
    const Node* flash = stage->childByTag(DisplayScene::kFlashTag);
    const Node* flying = stage->childByTag(DisplayScene::kFlyingPictureTag);
    ASSERT_TRUE(flash);
    ASSERT_TRUE(flying);
    const Vec2 startedAt = flying->position();
    const float startScale = flying->scaleX();
    seconds(DisplayScene::kFlightSeconds / 2);
    ASSERT_TRUE(stage->childByTag(DisplayScene::kFlyingPictureTag));
    EXPECT_LT(flying->scaleX(), startScale);
    const Vec2 button = Autoplayer::centreOf(Autoplayer({}).find("photo.png"));
    EXPECT_LT((flying->position() - button).length(), (startedAt - button).length()) << "on its way to the button";
    seconds(DisplayScene::kFlightSeconds);
    EXPECT_FALSE(stage->childByTag(DisplayScene::kFlashTag));
    EXPECT_FALSE(stage->childByTag(DisplayScene::kFlyingPictureTag));

    saved();
    EXPECT_FALSE(MessagePopUp::current());
    TRSharers::pictureDidSave(0);
    frames(1);
    ASSERT_TRUE(MessagePopUp::current());
    EXPECT_EQ(MessagePopUp::current()->text(), GrownUpMessages::text(GrownUpMessages::kSaveFailed));
    EXPECT_EQ(MessagePopUp::current()->parent(), stage);
}

// A hand-edited settings file: a counter outside 0..10^9 restarts from the first free name (one
// log line), so it never runs past the largest int into negative names and nothing is replaced;
// a counter in range moves on past pictures kept in the game's folder.
TEST_F(DisplayTest, AnAlbumCounterOutOfRangeGoesOnFromTheFirstFreeName) {
    DisplayScene* d = showResult();
    ASSERT_TRUE(d);
    for (const char* taken : {"0.png", "1.png", "3.png"}) std::ofstream(writable / taken) << "an earlier picture";
    constexpr int kFirstFree = 2;
    const struct {
        const char* what;
        std::optional<int> stored;
        int named;
    } cases[] = {
        {"absent", std::nullopt, kFirstFree},
        {"0", 0, kFirstFree},
        {"7", 7, 7},
        {"the largest kept", TRSharers::kMaxPictureNumber, TRSharers::kMaxPictureNumber},
        {"past the largest kept", TRSharers::kMaxPictureNumber + 1, kFirstFree},
        {"the largest int", std::numeric_limits<int>::max(), kFirstFree},
        {"the smallest int", std::numeric_limits<int>::min(), kFirstFree},
        {"negative", -5, kFirstFree},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& defaults = UserDefaults::instance();
        if (c.stored) defaults.setIntegerForKey("CAKE_PICTURE", *c.stored);
        else defaults.removeKey("CAKE_PICTURE");
        std::vector<std::string> log;
        const LogSink previous = setLogSink([&](LogLevel, std::string_view line) { log.emplace_back(line); });
        EXPECT_EQ(d->getPicturePath(), std::to_string(c.named) + ".png");
        TRSharers::pictureDidSave(1);
        setLogSink(previous);
        EXPECT_EQ(defaults.integerForKey("CAKE_PICTURE"), c.named + 1);
        const bool outOfRange = c.stored && (*c.stored < 0 || *c.stored > TRSharers::kMaxPictureNumber);
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("picture counter") != std::string::npos; }),
                  outOfRange ? 1 : 0);
    }
}

TEST_F(DisplayTest, TheAlbumIsAskedOnceThePictureIsWrittenAndAShutdownDoesNotLoseIt) {
    ASSERT_TRUE(showResult());
    const auto albumCalls = [&](const char* name = "0.png") {
        return std::count(bridge->calls.begin(), bridge->calls.end(), "saveToAlbumWithFile " + (writable / name).string());
    };
    press("photo.png");
    // The tap's frame only draws the picture, the next reads it back; the file is written off the
    // frame, then reported.
    EXPECT_EQ(albumCalls(), 0);
    frames(1);
    EXPECT_EQ(albumCalls(), 0);
    framesUntilBackgroundWorkIsDone();
    frames(1);
    EXPECT_EQ(albumCalls(), 1);
    EXPECT_TRUE(Image::loadPNG((writable / "0.png").string()));
    frames(10);
    EXPECT_EQ(albumCalls(), 1) << "told once";

    // Quitting right after a tap still writes the picture and hands it to the album, under a
    // name of its own: the first is still waiting for the album's answer.
    press("photo.png");
    director().shutdown();
    EXPECT_EQ(albumCalls("1.png"), 1);
    EXPECT_TRUE(Image::loadPNG((writable / "0.png").string()));
    EXPECT_TRUE(Image::loadPNG((writable / "1.png").string()));
}

TEST_F(DisplayTest, MailingReplacesScreenPngEachTime) {
    DisplayScene* d = showResult();
    ASSERT_TRUE(d);
    const auto mailed = writable / "screen.png";
    Autoplayer grownUp({});
    // Mail leads out of the game: no picture and no mail until a grown-up answers the gate.
    press("mail.png");
    saved();
    EXPECT_EQ(bridge->calls.back(), "loadChartBoost");
    EXPECT_FALSE(std::filesystem::exists(mailed));
    ASSERT_TRUE(answerGateRightly(grownUp));
    saved();
    EXPECT_EQ(bridge->calls.back(), "shareByEmailWithFile " + mailed.string());
    const auto first = Image::loadPNG(mailed.string());
    ASSERT_TRUE(first);
    face->setPosition(0, -200);
    press("mail.png");
    ASSERT_TRUE(answerGateRightly(grownUp));
    saved();
    EXPECT_EQ(bridge->calls.back(), "shareByEmailWithFile " + mailed.string());
    const auto second = Image::loadPNG(mailed.string());
    ASSERT_TRUE(second);
    EXPECT_GT(differingPixels(*first, *second, 0, 0, 640, 960), 1000) << "the second mail shows the moved face";
    EXPECT_FALSE(std::filesystem::exists(writable / "0.png")) << "mailing adds nothing to the album";
}

// Every way out of the game on this screen waits for a grown-up; the album does not.
TEST_F(DisplayTest, MailTheLinkAndTheLauncherWaitForAGrownUp) {
    DisplayScene* d = showResult();
    ASSERT_TRUE(d);
    Autoplayer grownUp({});
    grownUp.wait(1.5f);  // the badge has popped up
    const Node* badge = nullptr;
    for (const auto& c : d->drawLayer()->children()) {
        if (dynamic_cast<const ControlButton*>(c.get())) badge = c.get();
    }
    ASSERT_TRUE(badge);
    const struct {
        const char* what;
        const Node* button;
        std::string call;
    } cases[] = {
        {"mail", grownUp.find("mail.png"), "shareByEmailWithFile " + (writable / "screen.png").string()},
        {"badge", badge, "openmoxelUrl"},
        {"home screen", grownUp.find("add_2_screen.png"), "addToScreen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.button);
        const size_t before = bridge->calls.size();
        tap(Autoplayer::centreOf(c.button));
        ASSERT_TRUE(ParentalGatePopUp::current());
        grownUp.wait(1);
        EXPECT_EQ(bridge->calls.size(), before);
        ASSERT_TRUE(answerGateRightly(grownUp));
        saved();
        ASSERT_EQ(bridge->calls.size(), before + 1);
        EXPECT_EQ(bridge->calls.back(), c.call);
    }
    press("photo.png");
    EXPECT_FALSE(ParentalGatePopUp::current()) << "saving to the album stays in the game";
}

TEST_F(DisplayTest, FiveStarsTwinkleForAsLongAsTheScreenLives) {
    DisplayScene* d = showResult();
    ASSERT_TRUE(d);
    int shown = 0;
    for (int i = 0; i < 600; ++i) {
        ASSERT_EQ(d->starLayer()->childCount(), 5u) << "frame " << i;
        for (const auto& star : d->starLayer()->children()) shown += star->opacity() > 0;
        frames(1);
    }
    EXPECT_GT(shown, 0);
}

TEST_F(DisplayTest, TheDrawingBoardBorrowsThePictureAndGivesItBackWithTheDrawing) {
    DisplayScene* d = showResult();
    ASSERT_TRUE(d);
    Node* scene = d->parent();
    Node* photo = d->backgroundNode(nullptr);
    ASSERT_EQ(photo, d->photoNode());
    EXPECT_EQ(d->displayBackground()->parent(), photo);
    EXPECT_EQ(d->displayBackground()->zOrder(), DisplayScene::kLentBackgroundZOrder);
    EXPECT_EQ(d->coverDoodleNode(nullptr), d->coverNode());

    // The board keeps the picture while the child draws, then hands it back with a snapshot.
    auto board = Scene::create();
    const RefPtr<Node> lent(photo);
    lent->removeFromParent();
    board->addChild(lent);
    lent->setPosition(10, 10);
    auto doodle = Sprite::create("ui_gy.png");
    board->addChild(doodle);
    d->didDoodleFinish(lent.get(), doodle.get());

    EXPECT_EQ(lent->parent(), d->pictureLayer());
    EXPECT_EQ(lent->position(), (Vec2{160, 240}));
    EXPECT_EQ(d->displayBackground()->parent(), scene);
    EXPECT_EQ(d->displayBackground()->zOrder(), DisplayScene::kLentBackgroundZOrder);
    EXPECT_EQ(doodle->parent(), d->pictureLayer());
    EXPECT_EQ(doodle->zOrder(), 100);
    EXPECT_EQ(d->coverDoodleNode(nullptr), doodle.get()) << "the next visit starts from this drawing";
    // Without a background the board changed nothing.
    d->didDoodleFinish(nullptr, nullptr);
    EXPECT_EQ(d->coverNode(), doodle.get());
}

TEST_F(DisplayTest, ReplayLeavesNothingOfTheGameBehind) {
    GameSharedService* game = GameSharedService::getGameInstance();
    const WeakPtr<Node> faceAlive(face.get()), headAlive(face->children().front().get()), glassesAlive(glasses.get());
    face.reset();
    glasses.reset();
    exam.reset();  // the dressing screen is gone; the state keeps the face and glasses
    ASSERT_TRUE(faceAlive.get() && glassesAlive.get());
    ASSERT_TRUE(showResult());

    press("menu.png");
    EXPECT_EQ(game->patientId, 0);
    EXPECT_EQ(game->stepIndex, 1);
    EXPECT_TRUE(game->musicOn);
    for (int result : {game->fruitCheckResult, game->numberCheckResult, game->myopiaCheckResult,
                       game->instrumentCheckResult}) {
        EXPECT_EQ(result, GameSharedService::kNotPlayed);
    }
    EXPECT_FALSE(game->faceNode);
    EXPECT_FALSE(game->glassesNode);

    // Once the result screen has gone (to the title, or here by hand while there is none), the
    // face, its parts and the glasses go with it.
    seconds(0.5f);
    if (director().runningScene() && ScreenTable::isBuilt(GameScreen::GameStart) == false) {
        director().replaceScene(Scene::create());
        frames(2);
    }
    EXPECT_FALSE(faceAlive.get());
    EXPECT_FALSE(headAlive.get());
    EXPECT_FALSE(glassesAlive.get());
}

TEST_F(DisplayTest, BackAsksToLeaveTheApp) {
    ASSERT_TRUE(showResult());
    inject::keyPress(SDLK_ESCAPE);
    frames(1);
    EXPECT_EQ(bridge->calls.back(), "showExitConfirmDlg");
    EXPECT_TRUE(face->parent());
}

TEST_F(DisplayTest, TheScriptedPlayerDrawsSavesMailsThroughTheGateAndPlaysAgain) {
    registerDisplaySceneMove();
    registerDrawSceneMove();
    registerParentalGatePopUpMove();
    // Replay leads to the title: the player must know it to end the game there.
    registerPN_GameStartMove();
    DisplayScene* d = showResult();
    ASSERT_TRUE(d);
    const RefPtr<DisplayScene> keep(d);
    Autoplayer player({});
    testing::internal::CaptureStdout();
    EXPECT_TRUE(player.play());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("reached DisplayScene\nreached DrawScene\nreached DrawPensMenu\n"), std::string::npos) << out;
    EXPECT_NE(out.find("reached DrawStampsMenu\nundo\nredo\nreached DisplayScene\n"), std::string::npos) << out;
    EXPECT_TRUE(dynamic_cast<RenderTexture*>(d->coverNode())) << "the drawing came back onto the picture";
    saved();
    const auto called = [&](const std::string& call) {
        return std::find(bridge->calls.begin(), bridge->calls.end(), call) != bridge->calls.end();
    };
    EXPECT_TRUE(called("saveToAlbumWithFile " + (writable / "0.png").string()));
    EXPECT_TRUE(called("shareByEmailWithFile " + (writable / "screen.png").string()));
    EXPECT_EQ(GameSharedService::getGameInstance()->patientId, 0) << "replay was pressed";
}
