// The finger count, played through real taps on the number buttons on the virtual clock: each
// number once, the grades, the gauge, a tap while the hand leaves, and the step per patient.
#include <algorithm>

#include "engine/render/renderer.h"
#include "engine/scene/render_texture.h"
#include "game/exams/CheckMyopiaScene.h"
#include "game_fixture.h"

using namespace engine;

namespace {


class MyopiaTest : public GameTest {
protected:
    // `settle`: how long the buttons slide in and the first hand rises before the test goes on.
    void start(int patient, long seed = 7, float settle = 0.6f) {
        srand48(seed);
        GameSharedService::getGameInstance()->patientId = patient;
        RefPtr<Scene> scene = CheckMyopiaScene::scene();
        for (const auto& child : scene->children()) {
            if (auto* layer = dynamic_cast<CheckMyopiaScene*>(child.get())) game = layer;
        }
        ASSERT_TRUE(game);
        director().replaceScene(scene);
        seconds(settle);
    }
    Node* button(int n) const { return game->numberMenu()->childByTag(CheckMyopiaScene::kNumberTag + n); }
    // Taps button n and lets the hand leave, the mark fade and the next hand rise.
    void answer(int n) {
        tap(centreOf(button(n)));
        seconds(1.1f);
    }
    void answerTurn(bool right) {
        const int shown = game->currentNumber();
        answer(right ? shown : shown % 5 + 1);
    }

    CheckMyopiaScene* game = nullptr;
};

TEST_F(MyopiaTest, FiveTurnsShowEachNumberOnceAndGradeTheRightAnswers) {
    struct Case {
        int patient;
        int wrong;
        int grade;
        int step;
    };
    const Case cases[] = {{1, 0, 3, 2}, {2, 1, 2, 2}, {3, 2, 1, 3}, {4, 5, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("patient " + std::to_string(c.patient) + ", wrong " + std::to_string(c.wrong));
        GameSharedService::getGameInstance()->resetForReplay();
        start(c.patient, 100 + c.patient);
        for (int turn = 0; turn < CheckMyopiaScene::kTurns; ++turn) answerTurn(turn >= c.wrong);
        std::vector<int> shown = game->shownNumbers();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(game->rightCount(), 5 - c.wrong);
        const GameSharedService* state = GameSharedService::getGameInstance();
        EXPECT_EQ(state->myopiaCheckResult, c.grade);
        EXPECT_EQ(state->stepIndex, c.step);
        EXPECT_FLOAT_EQ(game->progressBar()->getProgressPercent(), 1);
        // The note opens over the play layer; no sixth hand rises.
        seconds(1.5f);
        EXPECT_EQ(game->turnCount(), 5);
        EXPECT_FALSE(game->playLayer()->childByTag(CheckMyopiaScene::kHandTag));
        director().shutdown();
        startDirector(320, 480);
    }
}

TEST_F(MyopiaTest, ASecondTapWhileTheHandLeavesDoesNothing) {
    start(1);
    const int shown = game->currentNumber();
    const int other = shown % 5 + 1;
    tap(centreOf(button(shown)));
    // The hand is on its way down (0.3 s); the other button is tapped meanwhile.
    tap(centreOf(button(other)));
    frames(3);
    EXPECT_EQ(game->rightCount(), 1);
    EXPECT_FALSE(button(other)->childByTag(CheckMyopiaScene::kMarkTag));
    ASSERT_TRUE(button(shown)->childByTag(CheckMyopiaScene::kMarkTag));
    EXPECT_EQ(game->turnCount(), 1);
    // The next turn starts as usual and answers count again.
    seconds(1.1f);
    EXPECT_EQ(game->turnCount(), 2);
    answerTurn(true);
    EXPECT_EQ(game->rightCount(), 2);
}

TEST_F(MyopiaTest, AnAnswerWhileTheHandRisesIsTheTurnsOnlyAnswer) {
    // The buttons are in after 0.3 s; the first hand is still rising until 0.5 s.
    start(1, 7, 0.35f);
    const int shown = game->currentNumber();
    tap(centreOf(button(shown)));
    EXPECT_EQ(game->rightCount(), 1);
    // Past the moment the hand would have arrived, the buttons stay off.
    seconds(0.2f);
    tap(centreOf(button(shown)));
    tap(centreOf(button(shown % 5 + 1)));
    EXPECT_EQ(game->rightCount(), 1);
    EXPECT_EQ(game->turnCount(), 1);
    seconds(1.1f);
    for (int turn = 2; turn <= CheckMyopiaScene::kTurns; ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        ASSERT_EQ(game->turnCount(), turn);
        // No mark is left from an earlier turn.
        for (int n = 1; n <= CheckMyopiaScene::kTurns; ++n)
            EXPECT_FALSE(button(n)->childByTag(CheckMyopiaScene::kMarkTag)) << "button " << n;
        answerTurn(true);
    }
    EXPECT_EQ(game->rightCount(), CheckMyopiaScene::kTurns);
    EXPECT_EQ(GameSharedService::getGameInstance()->myopiaCheckResult, 3);
}

TEST_F(MyopiaTest, EachHandHoldsUpItsNumberFarAboveTheDeskAndUnderTheEyes) {
    // The fingertips rise this far over the desk's top; the line that counts the fingers lies
    // this far under the hand picture's top, just over the knuckles of the folded fingers.
    constexpr float kAboveDesk = 75;
    constexpr float kCountLine = 39;
    start(3);
    Node* desk = nullptr;
    for (const auto& child : game->playLayer()->children()) {
        if (shows(child.get(), "table.png")) desk = child.get();
    }
    ASSERT_TRUE(desk);
    const float deskHeight = desk->contentSize().height;
    for (int turn = 0; turn < CheckMyopiaScene::kTurns; ++turn) {
        const int n = game->currentNumber();
        SCOPED_TRACE("hand " + std::to_string(n));
        Node* hand = game->playLayer()->childByTag(CheckMyopiaScene::kHandTag);
        ASSERT_TRUE(hand);
        EXPECT_EQ(hand->position(), (Vec2{160, 0.9f * deskHeight}));
        EXPECT_EQ(hand->zOrder(), -1) << "behind the desk";
        const Size size = hand->contentSize();
        const float top = hand->position().y + size.height;
        EXPECT_GE(top, deskHeight + kAboveDesk);
        const Vec2 topInWorld = game->playLayer()->convertToWorldSpace({160, top});
        for (Sprite* eye : {game->face()->leftEye(), game->face()->rightEye()})
            EXPECT_LT(topInWorld.y, eye->convertToWorldSpace({0, 0}).y) << "the eyes stay in view";

        // Drawn alone, the line just over the knuckles crosses exactly n digits.
        auto picture = RenderTexture::create(size.width, size.height);
        ASSERT_TRUE(picture);
        picture->beginWithClear({0, 0, 0, 0});
        hand->visit(*Renderer::current(),
                    Affine::translation(size.width / 2 - hand->position().x, -hand->position().y));
        picture->end();
        const Image image = picture->readPixels();
        const int row = int(kCountLine * float(image.height) / size.height);
        int digits = 0;
        bool inside = false;
        for (int x = 0; x < image.width; ++x) {
            const bool opaque = image.pixel(x, row).a > 128;
            if (opaque && !inside) ++digits;
            inside = opaque;
        }
        EXPECT_EQ(digits, n);
        answerTurn(true);
    }
}

TEST_F(MyopiaTest, TheGaugeShowsTheTurnsAnswered) {
    start(2);
    EXPECT_FLOAT_EQ(game->progressBar()->getProgressPercent(), 0);
    for (int turn = 0; turn < 3; ++turn) answerTurn(turn != 1);
    EXPECT_FLOAT_EQ(game->progressBar()->getProgressPercent(), 0.6f);
    EXPECT_EQ(game->rightCount(), 2);
}

TEST_F(MyopiaTest, TheEyesFollowATouchOutsideTheButtons) {
    start(1);
    Sprite* ball = game->face()->leftEyeball();
    const Vec2 before = ball->position();
    inject::fingerDown(0, {10, 470});
    frames(1);
    inject::fingerUp(0, {10, 470});
    frames(1);
    EXPECT_NE(ball->position(), before);
}

}  // namespace
