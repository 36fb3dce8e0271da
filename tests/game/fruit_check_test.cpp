// The colour check, played through real taps on the virtual clock: three colours a turn with the
// asked one among them, no fruit twice, one answer per turn, the score, the step and the gauge,
// the same fruits again from the same clock, and buttons and timers outliving the scene.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <set>
#include <thread>

#include "engine/ui/menu.h"
#include "game/app/ScreenTable.h"
#include "game/exams/FruitCheckScene.h"
#include "game/screens/SummaryNotePopUp.h"
#include "game/support/JWPopLayer.h"
#include "game_fixture.h"

using namespace engine;

namespace {


// The marks on a button: the sprites added over its three pictures.
std::vector<Node*> marks(const FruitMenuItemImage* b) {
    std::vector<Node*> found;
    for (const auto& c : b->children()) {
        if (c.get() != b->normalImage() && c.get() != b->selectedImage() && c.get() != b->disabledImage())
            found.push_back(c.get());
    }
    return found;
}


// One turn as the scene built it.
struct Turn {
    std::vector<int> fruits;
    int asked = 0;
    bool operator==(const Turn&) const = default;
};

class FruitCheckTest : public GameTest {
protected:
    void start(int patient = 3, long seed = 1) {
        GameSharedService::getGameInstance()->patientId = patient;
        srand48(seed);
        RefPtr<Scene> scene = FruitCheckScene::scene();
        game = nullptr;
        for (const auto& child : scene->children()) {
            if (auto* layer = dynamic_cast<FruitCheckScene*>(child.get())) game = layer;
        }
        ASSERT_TRUE(game);
        director().replaceScene(scene);
        frames(1);
    }
    // Runs the virtual clock on to `t` seconds with nothing to play.
    void clockTo(double t) {
        while (director().time() + 0.1 <= t) director().step(0.1f);
        if (director().time() < t) director().step(float(t - director().time()));
    }
    std::vector<FruitMenuItemImage*> buttons() const {
        std::vector<FruitMenuItemImage*> all;
        if (!game->fruitMenu()) return all;
        for (const auto& c : game->fruitMenu()->children()) all.push_back(dynamic_cast<FruitMenuItemImage*>(c.get()));
        return all;
    }
    FruitMenuItemImage* button(bool right) const {
        for (FruitMenuItemImage* b : buttons()) {
            if ((b->colour == game->askedColours().back()) == right) return b;
        }
        return nullptr;
    }
    Turn turnShown() const {
        Turn t;
        for (FruitMenuItemImage* b : buttons()) t.fruits.push_back(b->fruitId);
        t.asked = game->askedColours().back();
        return t;
    }
    // Waits for the fruits to be tappable, taps right or wrong, waits for the next turn.
    void answer(bool right) {
        seconds(0.35f);
        tap(centreOf(button(right)));
        seconds(1.1f);
    }
    SummaryNotePopUp* note() const {
        for (const auto& child : game->playLayer()->children()) {
            if (auto* pop = dynamic_cast<JWUI::JWPopLayer*>(child.get())) {
                if (!pop->children().empty()) return dynamic_cast<SummaryNotePopUp*>(pop->children().front().get());
            }
        }
        return nullptr;
    }

    FruitCheckScene* game = nullptr;
};

}  // namespace

TEST_F(FruitCheckTest, FruitAndCardPicturesFollowTheColourTable) {
    const std::map<int, std::string> fruits = {{1, "green_1.png"},  {5, "green_5.png"},  {6, "orange_1.png"},
                                               {8, "orange_3.png"}, {9, "purple.png"},   {10, "red_1.png"},
                                               {13, "red_4.png"},   {14, "yellow_1.png"}, {17, "yellow_4.png"}};
    for (const auto& [id, picture] : fruits) EXPECT_EQ(FruitCheckScene::fruitPicture(id), picture) << id;
    const char* cards[] = {"tip_green.png", "tip_orange.png", "tip_purple.png", "tip_red.png", "tip_yellow.png"};
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(FruitCheckScene::cardPicture(c), cards[c - 1]);
    const int colours[] = {1, 1, 1, 1, 1, 2, 2, 2, 3, 4, 4, 4, 4, 5, 5, 5, 5};
    for (int id = 1; id <= 17; ++id) EXPECT_EQ(FruitCheckScene::colourOfFruit(id), colours[id - 1]) << id;
}

TEST_F(FruitCheckTest, AFruitWithoutItsPictureIsABlankButtonThatStillAnswers) {
    struct Target : Node {
        void tapped(Node* sender) { taps.push_back(sender); }
        std::vector<Node*> taps;
    };
    RefPtr<Target> target(new Target());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(FruitMenuItemImage::createLockItem("no_such_fruit.png", "no_such_fruit.png", "no_such_fruit.png",
                                                    target.get(), &Target::tapped));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("no_such_fruit.png"), std::string::npos) << log;

    RefPtr<FruitMenuItemImage> blank =
        FruitMenuItemImage::createBlank({96, 96}, FruitMenuItemImage::weakAction(target.get(), &Target::tapped));
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->contentSize(), (Size{96, 96}));
    EXPECT_EQ(blank->colour, 0);
    EXPECT_EQ(blank->fruitId, 0);
    blank->setPosition(160, 240);
    RefPtr<Scene> stage = Scene::create();
    stage->addChild(Menu::create({blank}));
    director().runWithScene(stage);
    frames(1);
    tap({160, 240});
    ASSERT_EQ(target->taps.size(), 1u);
    EXPECT_EQ(target->taps.front(), blank.get());
}

TEST_F(FruitCheckTest, BuildsTheTableGaugeFruitsAndCard) {
    start(1);
    EXPECT_EQ(game->faceLayer()->zOrder(), 1);
    EXPECT_EQ(game->bottomLayer()->zOrder(), 2);
    EXPECT_EQ(game->playLayer()->zOrder(), 3);
    EXPECT_EQ(game->topLayer()->zOrder(), 3);
    EXPECT_TRUE(game->face()->isBlinkEnabled());
    EXPECT_TRUE(game->isTouchEnabled());
    const Rect table = game->tableSprite()->boundingBox();
    EXPECT_EQ(table.origin, (Vec2{0, 0}));
    EXPECT_FLOAT_EQ(table.size.width, 320);
    const float tableHeight = game->tableSprite()->contentSize().height;
    EXPECT_EQ(game->progressFrame()->parent(), game->faceLayer());
    EXPECT_EQ(game->progressFrame()->position(), (Vec2{288, 288}));
    EXPECT_EQ(game->progressBar()->zOrder(), -1);
    EXPECT_EQ(game->progressBar()->getProgressPercent(), 0);
    EXPECT_EQ(game->turnCount(), 1);
    EXPECT_EQ(game->menuCount(), 1);

    // The card slides in from the right over 0.5 s, behind the table.
    Sprite* card = game->colourTip();
    ASSERT_TRUE(card);
    EXPECT_EQ(game->playLayer()->childByTag(FruitCheckScene::kCardTag), card);
    EXPECT_EQ(card->zOrder(), -1);
    EXPECT_GT(card->position().x, 160);
    EXPECT_TRUE(shows(card, FruitCheckScene::cardPicture(game->askedColours().back())));
    // The fruits come in disabled from the right and are tappable after 0.3 s.
    ASSERT_TRUE(game->fruitMenu());
    EXPECT_FALSE(game->fruitMenu()->isEnabled());
    EXPECT_GT(game->fruitMenu()->position().x, 160);
    seconds(0.3f);
    EXPECT_TRUE(game->fruitMenu()->isEnabled());
    EXPECT_EQ(game->fruitMenu()->position(), (Vec2{160, tableHeight * 0.75f}));
    seconds(0.22f);
    EXPECT_EQ(card->position(), (Vec2{160, 384}));

    ASSERT_EQ(buttons().size(), 3u);
    for (FruitMenuItemImage* b : buttons()) {
        ASSERT_TRUE(b);
        EXPECT_EQ(b->tag(), FruitCheckScene::kButtonTagBase + b->colour);
        EXPECT_EQ(FruitCheckScene::colourOfFruit(b->fruitId), b->colour);
        const std::string picture = FruitCheckScene::fruitPicture(b->fruitId);
        for (Node* image : {b->normalImage(), b->selectedImage(), b->disabledImage()}) EXPECT_TRUE(shows(image, picture));
        EXPECT_GT(b->contentSize().width, 0);
        EXPECT_GE(centreOf(b).x - b->contentSize().width / 2, 0);
        EXPECT_LE(centreOf(b).x + b->contentSize().width / 2, 320);
    }

    // The eyeballs turn towards a touch anywhere.
    const Vec2 before = game->face()->leftEyeball()->position();
    inject::fingerDown(3, {5, 470});
    frames(1);
    inject::fingerUp(3, {5, 470});
    frames(1);
    EXPECT_NE(game->face()->leftEyeball()->position(), before);
}

TEST_F(FruitCheckTest, ThreeColoursATurnAndNoFruitTwiceWhateverTheClock) {
    // Every examination's draws start from the clock's whole second: one examination for each of
    // many seconds, its turns drawn back to back within that second.
    director().runWithScene(Scene::create());
    std::set<int> fruitsSeen, coloursAsked;
    bool sawPurple = false, sawAllOranges = false;
    for (int second = 0; second < 300; ++second) {
        SCOPED_TRACE("clock " + std::to_string(second) + " s");
        clockTo(second + 0.5);
        srand48(second);
        GameSharedService::getGameInstance()->patientId = 1 + second % 4;
        RefPtr<FruitCheckScene> layer = FruitCheckScene::create();
        ASSERT_TRUE(layer);
        game = layer.get();
        for (int turn = 1; turn <= FruitCheckScene::kTurns; ++turn) {
            if (turn > 1) game->removeHandTip(game->fruitMenu());
            ASSERT_EQ(game->turnCount(), turn);
            ASSERT_EQ(game->menuCount(), turn);
            const Turn t = turnShown();
            ASSERT_EQ(t.fruits.size(), 3u);
            std::set<int> colours;
            for (int f : t.fruits) colours.insert(FruitCheckScene::colourOfFruit(f));
            EXPECT_EQ(colours.size(), 3u);
            EXPECT_EQ(colours.count(t.asked), 1u);
            EXPECT_EQ(game->playLayer()->childByTag(FruitCheckScene::kCardTag), game->colourTip());
            coloursAsked.insert(t.asked);
        }
        const auto& all = game->fruitButtons();
        ASSERT_EQ(all.size(), 12u);
        std::map<int, int> perColour;
        std::set<int> ids;
        for (const auto& b : all) {
            ids.insert(b->fruitId);
            ++perColour[b->colour];
            fruitsSeen.insert(b->fruitId);
        }
        EXPECT_EQ(ids.size(), 12u) << "a fruit shown twice";
        EXPECT_LE(perColour[3], 1);
        EXPECT_LE(perColour[2], 3);
        sawPurple |= perColour[3] == 1;
        sawAllOranges |= perColour[2] == 3;
        game = nullptr;
    }
    // The draws reach every fruit and ask every colour, the used-up colours included.
    EXPECT_EQ(fruitsSeen.size(), 17u);
    EXPECT_EQ(coloursAsked.size(), 5u);
    EXPECT_TRUE(sawPurple);
    EXPECT_TRUE(sawAllOranges);
}

TEST_F(FruitCheckTest, OneAnswerPerTurnWithItsMarkAndFace) {
    start(2);
    // Before the fruits arrive, a tap does nothing.
    seconds(0.1f);
    FruitMenuItemImage* wrong = button(false);
    tap(centreOf(wrong));
    EXPECT_TRUE(marks(wrong).empty());
    EXPECT_EQ(game->progressBar()->getProgressPercent(), 0);

    seconds(0.3f);
    tap(centreOf(wrong));
    EXPECT_FALSE(game->fruitMenu()->isEnabled());
    EXPECT_FALSE(wrong->isEnabled());
    ASSERT_EQ(marks(wrong).size(), 1u);
    EXPECT_TRUE(shows(marks(wrong).front(), "cc.png"));
    EXPECT_EQ(marks(wrong).front()->position(), (Vec2{wrong->contentSize().width * 0.5f, wrong->contentSize().height * 0.8f}));
    // The tapped fruit shows its disabled picture, the same fruit.
    ASSERT_TRUE(wrong->disabledImage());
    EXPECT_TRUE(wrong->disabledImage()->isVisible());
    EXPECT_FALSE(wrong->normalImage()->isVisible());
    EXPECT_TRUE(shows(wrong->disabledImage(), FruitCheckScene::fruitPicture(wrong->fruitId)));
    EXPECT_TRUE(shows(game->face()->mouth(), "hr_nv_mouth_3.png"));
    EXPECT_FLOAT_EQ(game->progressBar()->getProgressPercent(), 0.25f);
    // A second tap, on the right fruit, changes nothing.
    FruitMenuItemImage* right = button(true);
    tap(centreOf(right));
    EXPECT_EQ(game->rightCount(), 0);
    EXPECT_TRUE(marks(right).empty());
    EXPECT_TRUE(right->isEnabled());

    // The cross stays in view half a second; then card and fruits leave to the left together.
    const Vec2 menuAt = game->fruitMenu()->position();
    seconds(0.4f);
    EXPECT_EQ(game->fruitMenu()->position(), menuAt);
    seconds(0.3f);
    EXPECT_LT(game->fruitMenu()->position().x, menuAt.x);
    EXPECT_LT(game->colourTip()->position().x, 160);
    EXPECT_EQ(game->turnCount(), 1);
    seconds(0.4f);
    EXPECT_EQ(game->turnCount(), 2);
    EXPECT_EQ(game->menuCount(), 2);
    EXPECT_EQ(game->playLayer()->childByTag(FruitCheckScene::kCardTag), game->colourTip());
    EXPECT_EQ(game->colourTip()->position().x > 160, true) << "the next card comes in from the right";

    // The next turn: a right answer, a tick and a smile; a second tap changes nothing.
    seconds(0.4f);
    right = button(true);
    tap(centreOf(right));
    EXPECT_EQ(game->rightCount(), 1);
    ASSERT_EQ(marks(right).size(), 1u);
    EXPECT_TRUE(shows(marks(right).front(), "dh.png"));
    seconds(0.7f);
    EXPECT_TRUE(shows(game->face()->mouth(), "hr_nv_mouth_2.png") || !game->face()->isBusy());
    tap(centreOf(right));
    EXPECT_EQ(game->rightCount(), 1);
    EXPECT_EQ(marks(right).size(), 1u);
    EXPECT_FLOAT_EQ(game->progressBar()->getProgressPercent(), 0.5f);
}

TEST_F(FruitCheckTest, TheScoreAndStepAreWrittenWithAFullGaugeBeforeTheNote) {
    struct Case {
        int patient, wrong, step, grade;
    };
    for (const Case c : {Case{1, 0, 6, 3}, Case{2, 0, 4, 3}, Case{2, 1, 4, 2}, Case{3, 2, 6, 1}, Case{4, 1, 6, 2},
                         Case{4, 4, 6, 1}}) {
        SCOPED_TRACE("patient " + std::to_string(c.patient) + ", wrong " + std::to_string(c.wrong));
        GameSharedService* shared = GameSharedService::getGameInstance();
        shared->stepIndex = 0;
        shared->fruitCheckResult = GameSharedService::kNotPlayed;
        start(c.patient, 7);
        for (int turn = 0; turn < FruitCheckScene::kTurns - 1; ++turn) answer(turn >= c.wrong);
        seconds(0.35f);
        tap(centreOf(button(c.wrong < FruitCheckScene::kTurns)));
        // The last mark shows: the gauge is full already, the note not yet there.
        EXPECT_FLOAT_EQ(game->progressBar()->getProgressPercent(), 1);
        EXPECT_FALSE(note());
        EXPECT_EQ(shared->stepIndex, 0);
        seconds(1.1f);
        EXPECT_EQ(game->rightCount(), FruitCheckScene::kTurns - c.wrong);
        EXPECT_EQ(shared->stepIndex, c.step);
        EXPECT_EQ(shared->fruitCheckResult, c.grade);
        ASSERT_TRUE(note());
        EXPECT_EQ(note()->parent()->zOrder(), 1000);
        // No fifth turn.
        EXPECT_FALSE(game->playLayer()->childByTag(FruitCheckScene::kCardTag));
        EXPECT_FALSE(game->fruitMenu());
        EXPECT_EQ(game->turnCount(), FruitCheckScene::kTurns);
        EXPECT_EQ(game->fruitButtons().size(), 12u);
    }
}

TEST_F(FruitCheckTest, TheSameClockPlaysTheSameFruitsAndCardsAgain) {
    // Plays a whole check begun at 3.5 s on the virtual clock, answering right, wrong, right, wrong.
    auto playFromStart = [this](double at) {
        clockTo(at);
        start(3, 42);
        std::vector<Turn> turns;
        for (int turn = 0; turn < FruitCheckScene::kTurns; ++turn) {
            turns.push_back(turnShown());
            answer(turn % 2 == 0);
        }
        EXPECT_EQ(GameSharedService::getGameInstance()->fruitCheckResult, 1);
        return turns;
    };
    const std::vector<Turn> first = playFromStart(3.5);
    // A generator seeded from the wall clock would draw anew once its second has passed.
    const std::time_t then = std::time(nullptr);
    while (std::time(nullptr) == then) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    director().shutdown();
    startDirector(320, 480);
    EXPECT_EQ(playFromStart(3.5), first);

    // Begun in other seconds, the check draws other fruits.
    std::set<std::vector<int>> firstTurns = {first.front().fruits};
    for (double at : {10.5, 20.5, 30.5, 40.5}) {
        director().shutdown();
        startDirector(320, 480);
        firstTurns.insert(playFromStart(at).front().fruits);
    }
    EXPECT_GT(firstTurns.size(), 1u);
}

TEST_F(FruitCheckTest, ButtonsAndTimersOutlivingTheSceneAreHarmless) {
    start(4);
    seconds(0.35f);
    WeakPtr<FruitCheckScene> scene(game);
    // A fruit kept past its scene, while the answered turn's card and fruits wait to leave.
    RefPtr<FruitMenuItemImage> kept(button(false));
    tap(centreOf(button(true)));
    ASSERT_EQ(game->rightCount(), 1);
    director().replaceScene(Scene::create());
    game = nullptr;
    frames(5);
    EXPECT_FALSE(scene.get()) << "the scene is freed";
    seconds(1.5f);
    EXPECT_EQ(GameSharedService::getGameInstance()->fruitCheckResult, GameSharedService::kNotPlayed);

    // Tapped where it now stands, or activated outright, it reaches no one.
    kept->setEnabled(true);
    kept->setPosition(160, 240);
    RefPtr<Menu> menu = Menu::create({kept});
    director().runningScene()->addChild(menu);
    frames(1);
    tap(centreOf(kept.get()));
    kept->activate();
    frames(2);
    EXPECT_TRUE(marks(kept.get()).empty());
    EXPECT_EQ(GameSharedService::getGameInstance()->stepIndex, 1);
}

TEST_F(FruitCheckTest, LoadsOnlyPicturesItsScreenLists) {
    for (int patient : {2, 3}) {
        SCOPED_TRACE("patient " + std::to_string(patient));
        GameSharedService::getGameInstance()->patientId = patient;
        std::vector<std::string> loaded;
        TextureCache::instance().setLoadObserver([&](std::string_view name, TextureLoad) { loaded.emplace_back(name); });
        RefPtr<Scene> scene = ScreenTable::sceneFor(GameScreen::FruitCheck);
        ASSERT_TRUE(scene);
        for (const auto& child : scene->children()) {
            if (auto* layer = dynamic_cast<FruitCheckScene*>(child.get())) game = layer;
        }
        director().replaceScene(scene);
        frames(1);
        // Every turn, right and wrong answers (both marks), to the note.
        for (int turn = 0; turn < FruitCheckScene::kTurns; ++turn) answer(turn % 2 == 0);
        seconds(2);
        ASSERT_TRUE(note());
        TextureCache::instance().setLoadObserver(nullptr);
        std::vector<std::string> listed = ScreenTable::picturesOf(GameScreen::FruitCheck, patient);
        for (std::string& n : ScreenTable::notePictures()) listed.push_back(std::move(n));
        for (const std::string& name : loaded) {
            EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name << " is loaded but not listed";
        }
        EXPECT_GE(loaded.size(), 12u);
    }
}
