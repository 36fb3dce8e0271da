// A game cut short goes on: the progress kept when a notebook page closes, the go-on button on
// the title, the result dressed again with its drawing, what forgets the kept game, the drawing
// kept from the board at most once a second, and the pause keeping what is not kept yet.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/image_saver.h"
#include "engine/render/texture_cache.h"
#include "game/app/AppShell.h"
#include "game/app/GameProgress.h"
#include "game/bridge/TRBridge.h"
#include "game/draw/DrawScene.h"
#include "game/exams/CheckMyopiaScene.h"
#include "game/exams/InstrumentCheckScene.h"
#include "game/exams/OranamentEyeScene.h"
#include "game/screens/DisplayScene.h"
#include "game/screens/PN_GameStart.h"
#include "game/screens/PN_SelectBaby.h"
#include "game_fixture.h"

using namespace engine;
namespace fs = std::filesystem;
using Record = GameProgress::Record;

namespace {

// The board's drawing area is centred on the screen below its top bar: on a 2:3 screen a point
// of it lies this much higher on the screen, and on the result.
const float kUp = LiradoDraw::DrawScene::topBarHeight() / 2;

template <class T>
T* findIn(Node* n) {
    if (!n) return nullptr;
    if (auto* hit = dynamic_cast<T*>(n)) return hit;
    for (const auto& c : n->children()) {
        if (T* hit = findIn<T>(c.get())) return hit;
    }
    return nullptr;
}

// Every sprite under `n` showing the picture.
int countShowing(const Node* n, const std::string& picture) {
    int count = shows(n, picture) ? 1 : 0;
    for (const auto& c : n->children()) count += countShowing(c.get(), picture);
    return count;
}

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// Patient 2 dressed: lens 5, glasses 3 left on the face; the step after the last examination.
Record dressedPatientTwo() {
    Record r;
    r.patientId = 2;
    r.stepIndex = 7;
    r.myopiaCheckResult = 3;
    r.fruitCheckResult = 1;
    r.instrumentCheckResult = 0;
    r.dressing = {5, 3, {160, 300}, true};
    return r;
}

bool sameRecord(const Record& a, const Record& b) {
    return GameProgress::textOf(a) == GameProgress::textOf(b);
}

class ResumeTest : public GameTest, protected DrawPixels {
protected:
    void SetUp() override {
        GameTest::SetUp();
        oldSink = setLogSink([this](LogLevel level, std::string_view line) {
            if (level >= LogLevel::Warning) warnings.emplace_back(line);
        });
    }
    void TearDown() override {
        director().replaceScene(Scene::create());
        frames(2);
        GameProgress::forget();
        TRSharers::setPictureSavedListener(nullptr);
        setLogSink(oldSink);
        GameTest::TearDown();
    }

    GameSharedService& game() { return *GameSharedService::getGameInstance(); }
    // The record as a closed notebook page writes it, then the process ends: nothing of the
    // game is left in memory.
    void keepAndEnd(const Record& r) {
        GameProgress::apply(r, game());
        ASSERT_TRUE(GameProgress::keep());
        endProcess();
    }
    void endProcess() {
        director().replaceScene(Scene::create());
        frames(2);
        ImageSaver::instance().finish();
        game().resetForReplay();
    }
    PN_GameStart* openTitle() {
        director().replaceScene(PN_GameStart::scene());
        seconds(1.2f);
        return findIn<PN_GameStart>(director().runningScene());
    }
    template <class Screen>
    Screen* showing() {
        return findIn<Screen>(director().runningScene());
    }
    // Title, go-on, and whatever it opens.
    void goOn() {
        PN_GameStart* title = openTitle();
        ASSERT_TRUE(title && title->goOnItem()) << "the title offers no game to go on with";
        tap(centreOf(title->goOnItem()));
        seconds(0.5f);
    }
    // The drawing board pushed over the result showing now.
    LiradoDraw::DrawScene* openBoard() {
        DisplayScene* result = showing<DisplayScene>();
        if (!result) return nullptr;
        result->clickDrawButton(nullptr);
        frames(2);
        return showing<LiradoDraw::DrawScene>();
    }
    // One finger across the board at height y (board points), a frame an event.
    void strokeAt(float y) {
        inject::fingerDown(0, {40, y});
        frames(1);
        for (float x = 60; x <= 280; x += 20) {
            inject::fingerMove(0, {x, y});
            frames(1);
        }
        inject::fingerUp(0, {280, y});
        frames(1);
    }
    // The kept drawing as written, once every write asked for has ended.
    Image keptDrawing() {
        ImageSaver::instance().finish();
        std::optional<Image> image = Image::loadPNG(GameProgress::drawingFile().string());
        return image ? std::move(*image) : Image::blank(1, 1);
    }
    size_t warningsNaming(const std::string& text) const {
        return size_t(std::count_if(warnings.begin(), warnings.end(),
                                    [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
    std::vector<fs::path> setAside() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(writable)) {
            if (e.path().filename().string().find(".corrupt-") != std::string::npos)
                found.push_back(e.path());
        }
        return found;
    }

    std::vector<std::string> warnings;
    LogSink oldSink;
};

}  // namespace

TEST_F(ResumeTest, AKeptGameReadsBackAndABadFileIsSetAsideWithOneLineNamingIt) {
    const Record kept = dressedPatientTwo();
    const std::string good = GameProgress::textOf(kept);
    std::string fault;
    const std::optional<Record> back = GameProgress::parse(good, fault);
    ASSERT_TRUE(back) << fault;
    EXPECT_TRUE(sameRecord(*back, kept));
    EXPECT_EQ(good.substr(0, good.find('\n')), "eyeclinic-progress\t1")
        << "the file names its format and version";

    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        const char* fault;  // in the log line
    };
    const Case cases[] = {
        {"empty", "", "empty"},
        {"cut short", good.substr(0, good.size() - 4), "cut short"},
        {"the settings file", UserDefaults::textOf({{"CAKE_PICTURE", 3}}), "not a eyeclinic-progress file"},
        {"a newer game's", replaced("eyeclinic-progress\t1", "eyeclinic-progress\t2"), "newer game"},
        {"a picture", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "not a eyeclinic-progress file"},
        {"no such patient", replaced("patient\ti\t2", "patient\ti\t7"), "\"patient\" is 7"},
        {"a step with nothing after it", replaced("step\ti\t7", "step\ti\t8"), "step 8"},
        {"a grade no check gives", replaced("myopia\ti\t3", "myopia\ti\t5"), "\"myopia\" is 5"},
        {"a lens that is not there", replaced("lens\ti\t5", "lens\ti\t21"), "lens 21"},
        {"glasses far off", replaced("glassesX\tf\t160", "glassesX\tf\tinf"), "far off"},
        {"a grade missing", replaced("fruit\ti\t1\n", ""), "\"fruit\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& old : setAside()) fs::remove(old);
        writeText(GameProgress::file(), c.text);
        warnings.clear();
        EXPECT_FALSE(GameProgress::load());
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(GameProgress::file().string()), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(c.fault), std::string::npos) << warnings[0];
        EXPECT_FALSE(fs::exists(GameProgress::file())) << "set aside, so it is not read again";
        ASSERT_EQ(setAside().size(), 1u);
        std::ifstream in(setAside()[0], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text) << "kept as it was";
    }

    // A title built over a bad file starts anew, with the one line.
    writeText(GameProgress::file(), "eyeclinic-progress\t1\npatient\ti\t");
    warnings.clear();
    PN_GameStart* title = openTitle();
    ASSERT_TRUE(title);
    EXPECT_FALSE(title->goOnItem());
    EXPECT_EQ(warningsNaming(GameProgress::kFileName), 1u);

    // Nothing kept, or only the temporary file of a write a kill cut short: nothing to say.
    warnings.clear();
    writeText(atomicWriteTempPath(GameProgress::file()), good.substr(0, 20));
    EXPECT_FALSE(GameProgress::load());
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(ResumeTest, TheTitleOffersTheKeptPatientAndGoesOnAfterTheLastFinishedExamination) {
    PN_GameStart* fresh = openTitle();
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->goOnItem()) << "nothing kept: only the start button";

    struct Case {
        int patient, step;
        const char* next;
    };
    const Case cases[] = {
        {3, 3, "the instrument check"},
        {2, 1, "the myopia check"},
        {1, 6, "the dressing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        Record r;
        r.patientId = c.patient;
        r.stepIndex = c.step;
        r.myopiaCheckResult = c.step >= 3 ? 2 : GameSharedService::kNotPlayed;
        keepAndEnd(r);

        PN_GameStart* title = openTitle();
        ASSERT_TRUE(title && title->goOnItem() && title->goOnFaceItem());
        const std::string face = "select" + std::to_string(c.patient) + ".png";
        EXPECT_GT(countShowing(title->goOnFaceItem(), face), 0) << "the patient's face beside the button";
        for (const Node* item :
             {static_cast<const Node*>(title->goOnItem()), static_cast<const Node*>(title->goOnFaceItem())}) {
            const Vec2 a = item->convertToWorldSpace({0, 0});
            const Vec2 b = item->convertToWorldSpace({item->contentSize().width, item->contentSize().height});
            EXPECT_GE(b.x - a.x, 44.f) << "a child's finger needs 44 points";
            EXPECT_GE(b.y - a.y, 44.f);
        }

        tap(centreOf(title->goOnItem()));
        seconds(0.5f);
        const bool arrived = c.patient == 3   ? showing<InstrumentCheckScene>() != nullptr
                             : c.patient == 2 ? showing<CheckMyopiaScene>() != nullptr
                                              : showing<OranamentEyeScene>() != nullptr;
        EXPECT_TRUE(arrived);
        EXPECT_TRUE(sameRecord(GameProgress::of(game()), r)) << "the game goes on as it was left";
        EXPECT_TRUE(fs::exists(GameProgress::file())) << "kept until the game is finished or started anew";
    }
}

TEST_F(ResumeTest, StartingAnewOrFinishingForgetsTheKeptGame) {
    // Start: a new game.
    keepAndEnd(dressedPatientTwo());
    PN_GameStart* title = openTitle();
    ASSERT_TRUE(title);
    tap(centreOf(title->startItem()));
    seconds(0.5f);
    EXPECT_TRUE(showing<PN_SelectBaby>());
    ImageSaver::instance().finish();
    EXPECT_FALSE(fs::exists(GameProgress::file()));

    // The title reached from the result.
    keepAndEnd(dressedPatientTwo());
    goOn();
    DisplayScene* result = showing<DisplayScene>();
    ASSERT_TRUE(result);
    result->replayClickCallBack(nullptr);
    // The title built in that tap offers nothing to go on with, though the removal is the
    // saver's to do.
    EXPECT_FALSE(GameProgress::load());
    ImageSaver::instance().finish();
    EXPECT_FALSE(fs::exists(GameProgress::file()));

    // The result saved to the album; a stroke drawn after that is a new thing to keep.
    keepAndEnd(dressedPatientTwo());
    goOn();
    ASSERT_TRUE(showing<DisplayScene>());
    TRSharers::pictureDidSave(1);
    ImageSaver::instance().finish();
    EXPECT_FALSE(fs::exists(GameProgress::file()));
    ASSERT_TRUE(openBoard());
    strokeAt(100);
    ImageSaver::instance().finish();
    EXPECT_TRUE(fs::exists(GameProgress::drawingFile()));
    const std::optional<Record> again = GameProgress::load();
    ASSERT_TRUE(again);
    EXPECT_TRUE(sameRecord(*again, dressedPatientTwo()));
    // A failed album save finishes nothing.
    TRSharers::pictureDidSave(0);
    EXPECT_TRUE(fs::exists(GameProgress::file()));
}

TEST_F(ResumeTest, TheProgressFilesAreWrittenAndRemovedInTheOrderAsked) {
    // The game let go while the board's drawing is still being written: the drawing is removed
    // after it lands, and its late word does not keep the game again.
    keepAndEnd(dressedPatientTwo());
    goOn();
    ASSERT_TRUE(openBoard());
    strokeAt(100);
    ASSERT_GT(ImageSaver::instance().pending(), 0u) << "the stroke's drawing is being kept";
    GameProgress::forget();
    EXPECT_FALSE(GameProgress::load()) << "a game let go is gone before the disk has caught up";
    // Until the saver is idle, whatever the results asked for in turn.
    do {
        ImageSaver::instance().finish();
    } while (ImageSaver::instance().pending() > 0);
    EXPECT_FALSE(fs::exists(GameProgress::file()));
    EXPECT_FALSE(fs::exists(GameProgress::drawingFile()));

    // Kept again at once after being let go: what is read back is the new record.
    Record later = dressedPatientTwo();
    later.stepIndex = 5;
    GameProgress::apply(later, game());
    ASSERT_TRUE(GameProgress::keep());
    const std::optional<Record> read = GameProgress::load();
    ASSERT_TRUE(read);
    EXPECT_TRUE(sameRecord(*read, later));
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(ResumeTest, AResultGoneOnWithIsDressedAgainWithItsDrawingAndTheBoardOpensOnIt) {
    // The game reached the result and the child drew on it; then the process ended.
    GameProgress::apply(dressedPatientTwo(), game());
    ASSERT_TRUE(GameProgress::keep());
    OranamentEyeScene::dressAgain(game());
    director().replaceScene(DisplayScene::sceneFromGameState());
    frames(1);
    LiradoDraw::DrawScene* board = openBoard();
    ASSERT_TRUE(board);
    strokeAt(100);
    const Image canvas = board->getDrawPenCanvas()->getRenderTexture()->readPixels();
    const Color4B ink = at(canvas, {160, 100});
    ASSERT_EQ(ink.a, 255) << "the stroke is on the canvas";
    // Kept as the board hands its drawing back: the screen's size, the drawing area centred.
    const Image kept = keptDrawing();
    ASSERT_EQ(kept.width, 640);
    ASSERT_EQ(kept.height, 960);
    EXPECT_TRUE(near(at(kept, {160, 100 + kUp}), ink)) << "the kept drawing is the canvas's";
    EXPECT_TRUE(near(at(kept, {160, 300 + kUp}), kClear));
    endProcess();
    TextureCache::instance().removeAll();

    goOn();
    DisplayScene* result = showing<DisplayScene>();
    ASSERT_TRUE(result);
    // Dressed as the child left it: the lens on both eyes, the glasses where they were put.
    ASSERT_TRUE(game().faceNode);
    EXPECT_EQ(game().faceNode->parent(), result->photoNode());
    EXPECT_EQ(countShowing(game().faceNode.get(), "meitong5.png"), 2);
    ASSERT_TRUE(game().glassesNode);
    EXPECT_TRUE(shows(game().glassesNode.get(), "g_3.png"));
    EXPECT_EQ(game().glassesNode->parent(), result->photoNode());
    EXPECT_EQ(game().glassesNode->position(), (Vec2{160, 300}));

    // The drawing lies on the picture where it was drawn.
    const Image picture = drawn(result->pictureLayer(), {320, 480});
    EXPECT_TRUE(near(at(picture, {160, 100 + kUp}), ink)) << "the stroke is on the result";
    result->coverNode()->setVisible(false);
    EXPECT_FALSE(near(at(drawn(result->pictureLayer(), {320, 480}), {160, 100 + kUp}), ink, 20))
        << "without the drawing the picture is another colour there";
    result->coverNode()->setVisible(true);

    // The board opens on it.
    LiradoDraw::DrawScene* again = openBoard();
    ASSERT_TRUE(again);
    const Image reopened = again->getDrawPenCanvas()->getRenderTexture()->readPixels();
    EXPECT_TRUE(near(at(reopened, {160, 100}), ink));
    EXPECT_TRUE(near(at(reopened, {160, 300}), kClear));
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(ResumeTest, TheBoardKeepsItsDrawingAtMostOnceASecondAndThePauseKeepsTheRest) {
    GameProgress::apply(dressedPatientTwo(), game());
    ASSERT_TRUE(GameProgress::keep());
    OranamentEyeScene::dressAgain(game());
    director().replaceScene(DisplayScene::sceneFromGameState());
    frames(1);
    LiradoDraw::DrawScene* board = openBoard();
    ASSERT_TRUE(board);
    const auto inked = [&](float y) {
        const Image kept = keptDrawing();
        return kept.width > 1 && at(kept, {160, y + kUp}).a == 255;
    };

    // The first stroke is kept at once; one drawn within the second after it waits its turn.
    strokeAt(100);
    EXPECT_TRUE(inked(100));
    seconds(0.2f);
    strokeAt(200);
    EXPECT_FALSE(inked(200)) << "kept twice within a second";
    seconds(0.9f);
    EXPECT_TRUE(inked(200)) << "kept once the second is up";

    // A stroke the second has not come round for yet: the pause keeps it.
    strokeAt(300);
    EXPECT_FALSE(inked(300));
    AppShell shell;
    const fs::path progress = GameProgress::file();
    fs::remove(progress);
    shell.didEnterBackground();
    EXPECT_TRUE(inked(300));
    EXPECT_TRUE(fs::exists(progress)) << "the pause writes the progress too";
    shell.willEnterForeground();

    // An undo changes the picture as a stroke does: kept the same way.
    seconds(2.1f);
    ASSERT_TRUE(board->getDrawPenCanvas()->undo());
    EXPECT_FALSE(inked(300)) << "the undone stroke is still in the kept drawing";
    EXPECT_TRUE(inked(200));

    // Leaving the board keeps it too.
    seconds(0.1f);
    strokeAt(350);
    board->backButtonPressedCallback(nullptr);
    frames(2);
    EXPECT_TRUE(inked(350));
}

// Whatever the window's shape, the kept drawing is the picture the board hands the result on
// leaving, pixel for pixel. (The shapes are whole points tall: on a stage of a fractional height
// the snapshot, drawn on the GPU, resamples the drawing by a fraction of a pixel; the kept one is
// copied.)
TEST_F(ResumeTest, TheKeptDrawingIsTheBoardsOwnSnapshotAtEveryWindowShape) {
    for (const Size window : {Size{320, 480}, Size{320, 569}, Size{320, 693}}) {
        SCOPED_TRACE(std::to_string(int(window.width)) + "x" + std::to_string(int(window.height)));
        director().shutdown();
        TextureCache::instance().removeAll();
        startDirector(int(window.width), int(window.height));
        GameProgress::apply(dressedPatientTwo(), game());
        OranamentEyeScene::dressAgain(game());
        director().replaceScene(DisplayScene::sceneFromGameState());
        frames(1);
        DisplayScene* result = showing<DisplayScene>();
        LiradoDraw::DrawScene* board = openBoard();
        ASSERT_TRUE(result && board);
        strokeAt(40);
        strokeAt(board->getDrawPenCanvas()->contentSize().height - 40);
        board->backButtonPressedCallback(nullptr);
        frames(2);
        auto* snapshot = dynamic_cast<RenderTexture*>(result->coverNode());
        ASSERT_TRUE(snapshot) << "the board handed its snapshot back";
        const Image handed = snapshot->readPixels();
        // The file holds straight alpha; the snapshot reads back premultiplied.
        Image kept = keptDrawing();
        kept.premultiply();
        ASSERT_EQ(kept.width, handed.width);
        ASSERT_EQ(kept.height, handed.height);
        int inked = 0, differ = 0;
        for (int y = 0; y < kept.height; ++y) {
            for (int x = 0; x < kept.width; ++x) {
                const Color4B a = kept.pixel(x, y), b = handed.pixel(x, y);
                inked += b.a == 255;
                differ += !near(a, b, 8);
            }
        }
        EXPECT_GT(inked, 1000);
        EXPECT_EQ(differ, 0);
    }
}
