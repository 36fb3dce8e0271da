// The number chart, played through real taps on the virtual clock: the cards and buttons of each
// turn, where the right button goes, one answer per turn, the score, the step and the gauge.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "engine/ui/menu.h"
#include "game/exams/NumberCheckScene.h"
#include "game/screens/SummaryNotePopUp.h"
#include "game/support/JWPopLayer.h"
#include "game_fixture.h"

using namespace engine;

namespace {


// How many of the node's children show `picture` (a button's tick or cross).
long marks(const Node* n, const std::string& picture) {
    return std::count_if(n->children().begin(), n->children().end(),
                         [&](const auto& c) { return shows(dynamic_cast<const Sprite*>(c.get()), picture); });
}


class NumberCheckTest : public GameTest {
protected:
    void start(int patient = 1, long seed = 1) {
        GameSharedService::getGameInstance()->patientId = patient;
        srand48(seed);
        RefPtr<Scene> scene = NumberCheckScene::scene();
        for (const auto& child : scene->children()) {
            if (auto* layer = dynamic_cast<NumberCheckScene*>(child.get())) game = layer;
        }
        ASSERT_TRUE(game);
        director().replaceScene(scene);
        frames(1);
    }
    // The digits of the current turn's buttons, left to right.
    std::vector<int> buttonDigits() const {
        std::vector<int> digits;
        for (const auto& item : game->numberMenu()->children())
            digits.push_back(item->tag() - NumberCheckScene::kButtonTagBase);
        return digits;
    }
    Node* button(int digit) const {
        return game->numberMenu()->childByTag(NumberCheckScene::kButtonTagBase + digit);
    }
    Node* wrongButton() const {
        for (int d : buttonDigits()) {
            if (d != game->currentNumber()) return button(d);
        }
        return nullptr;
    }
    // Waits for the buttons to be tappable, taps right or wrong, waits for the card to go.
    void answer(bool right) {
        seconds(0.55f);
        tap(centreOf(right ? button(game->currentNumber()) : wrongButton()));
        seconds(0.55f);
    }
    void playAll(int wrong) {
        for (int turn = 0; turn < NumberCheckScene::kTurns; ++turn) answer(turn >= wrong);
    }
    SummaryNotePopUp* note() const {
        for (const auto& child : game->playLayer()->children()) {
            if (auto* pop = dynamic_cast<JWUI::JWPopLayer*>(child.get())) {
                if (!pop->children().empty()) return dynamic_cast<SummaryNotePopUp*>(pop->children().front().get());
            }
        }
        return nullptr;
    }

    NumberCheckScene* game = nullptr;
};

}  // namespace

TEST_F(NumberCheckTest, BuildsTheTableGaugeCardAndButtons) {
    start(1);
    EXPECT_EQ(game->faceLayer()->zOrder(), 1);
    EXPECT_EQ(game->bottomLayer()->zOrder(), 2);
    EXPECT_EQ(game->playLayer()->zOrder(), 3);
    EXPECT_EQ(game->topLayer()->zOrder(), 3);
    EXPECT_TRUE(game->face()->isBlinkEnabled());
    EXPECT_TRUE(game->isTouchEnabled());
    // The desk fills the bottom of the design's width.
    const Rect table = game->tableSprite()->boundingBox();
    EXPECT_EQ(table.origin, (Vec2{0, 0}));
    EXPECT_FLOAT_EQ(table.size.width, 320);
    const Size tableSize = game->tableSprite()->contentSize();
    EXPECT_EQ(game->progressFrame()->parent(), game->faceLayer());
    EXPECT_EQ(game->progressFrame()->position(), (Vec2{288, 264}));
    EXPECT_EQ(game->progressBar()->zOrder(), -1);
    EXPECT_EQ(game->progressBar()->getProgressPercent(), 0);

    EXPECT_EQ(game->turnCount(), 1);
    Node* card = game->playLayer()->childByTag(NumberCheckScene::kCardTag);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->zOrder(), -1);
    EXPECT_TRUE(shows(dynamic_cast<Sprite*>(card), "sm-" + std::to_string(game->currentNumber()) + ".png"));
    // The buttons come in disabled from the right and are tappable after 0.3 s; the card rises 0.5 s.
    ASSERT_TRUE(game->numberMenu());
    EXPECT_FALSE(game->numberMenu()->isEnabled());
    EXPECT_GT(game->numberMenu()->position().x, 160);
    seconds(0.3f);
    EXPECT_TRUE(game->numberMenu()->isEnabled());
    EXPECT_EQ(game->numberMenu()->position(), (Vec2{160, tableSize.height / 2}));
    seconds(0.22f);
    EXPECT_EQ(card->position(), (Vec2{160, tableSize.height * 0.9f}));
    // Normal and pressed pictures of each button; all five fit on the screen with 5 pt gaps.
    for (int d : buttonDigits()) {
        auto* item = dynamic_cast<MenuItemSprite*>(button(d));
        ASSERT_TRUE(item);
        EXPECT_TRUE(shows(dynamic_cast<Sprite*>(item->normalImage()), "shuzi_" + std::to_string(d) + ".png"));
        EXPECT_TRUE(shows(dynamic_cast<Sprite*>(item->selectedImage()), "shuzi" + std::to_string(d) + ".png"));
        EXPECT_GT(centreOf(item).x - item->contentSize().width / 2, 0);
        EXPECT_LT(centreOf(item).x + item->contentSize().width / 2, 320);
    }

    // The eyeballs turn towards a touch anywhere.
    const Vec2 before = game->face()->leftEyeball()->position();
    inject::fingerDown(3, {5, 470});
    frames(1);
    inject::fingerUp(3, {5, 470});
    frames(1);
    EXPECT_NE(game->face()->leftEyeball()->position(), before);
}

TEST_F(NumberCheckTest, EachTurnHasFiveDifferentButtonsPlacedByTheDistractorsParity) {
    // Many first turns: every one follows the placing rule, and both ends of it occur.
    bool sawFirstOdd = false, sawAllEven = false;
    for (long seed = 1; seed < 2000 && !(sawFirstOdd && sawAllEven); ++seed) {
        srand48(seed);
        GameSharedService::getGameInstance()->patientId = 1;
        RefPtr<NumberCheckScene> layer = NumberCheckScene::create();
        ASSERT_TRUE(layer);
        game = layer.get();
        const std::vector<int> digits = buttonDigits();
        ASSERT_EQ(digits.size(), 5u);
        EXPECT_EQ(std::set<int>(digits.begin(), digits.end()).size(), 5u);
        EXPECT_EQ(std::count(digits.begin(), digits.end(), game->currentNumber()), 1);
        std::vector<int> distractors = digits;
        const size_t right = size_t(std::find(digits.begin(), digits.end(), game->currentNumber()) - digits.begin());
        distractors.erase(distractors.begin() + long(right));
        const auto firstOdd = std::find_if(distractors.begin(), distractors.end(), [](int d) { return d % 2; });
        EXPECT_EQ(right, size_t(firstOdd - distractors.begin())) << "seed " << seed;
        sawFirstOdd |= distractors.front() % 2 == 1 && right == 0;
        sawAllEven |= firstOdd == distractors.end() && right == 4;
    }
    EXPECT_TRUE(sawFirstOdd);
    EXPECT_TRUE(sawAllEven);
    game = nullptr;
}

TEST_F(NumberCheckTest, EightCardsShowEightDigitsAndEveryTurnItsOwnButtons) {
    for (long seed : {1L, 5L, 42L}) {
        start(3, seed);
        std::set<int> cards;
        for (int turn = 1; turn <= NumberCheckScene::kTurns; ++turn) {
            EXPECT_EQ(game->turnCount(), turn);
            cards.insert(game->currentNumber());
            const std::vector<int> digits = buttonDigits();
            EXPECT_EQ(std::set<int>(digits.begin(), digits.end()).size(), 5u);
            EXPECT_EQ(std::count(digits.begin(), digits.end(), game->currentNumber()), 1);
            answer(true);
        }
        EXPECT_EQ(cards.size(), 8u);
        EXPECT_EQ(game->shownNumbers().size(), 8u);
    }
}

TEST_F(NumberCheckTest, OneAnswerPerTurnWithItsMarkAndFace) {
    start(2);
    // An answer while the card still rises (after 0.3 s, before 0.5 s) ends the turn too: the
    // card's arrival does not open the buttons again.
    seconds(0.4f);
    Node* wrong = wrongButton();
    tap(centreOf(wrong));
    EXPECT_FALSE(game->numberMenu()->isEnabled());
    EXPECT_EQ(marks(wrong, "cc.png"), 1);
    EXPECT_EQ(marks(wrong, "dh.png"), 0);
    EXPECT_TRUE(shows(game->face()->mouth(), "hr_nv_mouth_3.png"));
    EXPECT_FLOAT_EQ(game->progressBar()->getProgressPercent(), 0.125f);
    seconds(0.2f);
    tap(centreOf(button(game->currentNumber())));
    EXPECT_EQ(game->rightCount(), 0);
    EXPECT_EQ(marks(button(game->currentNumber()), "dh.png"), 0);
    EXPECT_EQ(game->turnCount(), 1);

    // The next turn: a right answer, a tick and a smile; a second tap changes nothing.
    seconds(0.4f);
    EXPECT_EQ(game->turnCount(), 2);
    seconds(0.6f);
    Node* right = button(game->currentNumber());
    tap(centreOf(right));
    EXPECT_EQ(game->rightCount(), 1);
    EXPECT_EQ(marks(right, "dh.png"), 1);
    EXPECT_TRUE(shows(game->face()->mouth(), "hr_nv_mouth_2.png"));
    tap(centreOf(right));
    EXPECT_EQ(game->rightCount(), 1);
    EXPECT_EQ(marks(right, "dh.png"), 1);
    EXPECT_FLOAT_EQ(game->progressBar()->getProgressPercent(), 0.25f);
}

TEST_F(NumberCheckTest, TheScoreAndStepAreWrittenWithAFullGaugeBeforeTheNote) {
    struct Case {
        int patient, wrong, step, grade;
    };
    for (const Case c : {Case{1, 0, 4, 3}, Case{1, 1, 4, 2}, Case{2, 2, 5, 1}, Case{3, 8, 5, 1}, Case{4, 0, 5, 3}}) {
        SCOPED_TRACE("patient " + std::to_string(c.patient) + ", wrong " + std::to_string(c.wrong));
        GameSharedService* shared = GameSharedService::getGameInstance();
        shared->stepIndex = 0;
        shared->numberCheckResult = GameSharedService::kNotPlayed;
        start(c.patient, 7);
        for (int turn = 0; turn < NumberCheckScene::kTurns - 1; ++turn) answer(turn >= c.wrong);
        seconds(0.55f);
        tap(centreOf(c.wrong == NumberCheckScene::kTurns ? wrongButton() : button(game->currentNumber())));
        // The last card sinks: the gauge is full already, the note not yet there.
        EXPECT_FLOAT_EQ(game->progressBar()->getProgressPercent(), 1);
        EXPECT_FALSE(note());
        EXPECT_EQ(shared->stepIndex, 0);
        seconds(0.55f);
        EXPECT_EQ(game->rightCount(), NumberCheckScene::kTurns - c.wrong);
        EXPECT_EQ(shared->stepIndex, c.step);
        EXPECT_EQ(shared->numberCheckResult, c.grade);
        ASSERT_TRUE(note());
        EXPECT_EQ(note()->parent()->zOrder(), 1000);
        // No ninth card.
        EXPECT_FALSE(game->playLayer()->childByTag(NumberCheckScene::kCardTag));
        EXPECT_FALSE(game->numberMenu());
        EXPECT_EQ(game->turnCount(), NumberCheckScene::kTurns);
    }
}
