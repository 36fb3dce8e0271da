// The instrument check through the lever's knob, dragged with real touches on the virtual clock:
// the dead zone, the speed, the right part's band, the hit radius, the eye tips, the change of
// parts and the end.
#include "engine/action/actions.h"
#include "game/exams/InstrumentCheckScene.h"
#include "game_fixture.h"

using namespace engine;

namespace {


// Drives the real scene with injected touches while the test steps the clock, so each wait is a
// count of frames at 1/60 s. Tests call start() first, then either steer with push() and letGo()
// or set a lens part straight onto an eyeball to skip the steering.
class InstrumentTest : public GameTest {
protected:
    // The patient is set before the scene is made, so the scene finds it from its creation on. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    void start(int patient) {
        GameSharedService::getGameInstance()->patientId = patient;
        RefPtr<Scene> scene = InstrumentCheckScene::scene();
        for (const auto& child : scene->children()) {
            if (auto* layer = dynamic_cast<InstrumentCheckScene*>(child.get())) game = layer;
        }
        ASSERT_TRUE(game);
        director().replaceScene(scene);
        frames(1);
    }
    // Holds the knob pushed by `offset` from the base's centre (points).
    void push(Vec2 offset) {
        // The centre is read afresh at each push, so the knob has to be at rest: pushed while
        // still springing back, the offset would count from the displaced place. That is why tests
        // wait 0.4 s after letGo() before the next push.
        knobCentre = centreOf(game->leverKnob());
        inject::fingerDown(0, knobCentre);
        frames(1);
        inject::fingerMove(0, knobCentre + offset);
        frames(1);
    }
    void letGo() {
        // The finger is lifted at the centre where it went down, not at the pushed place; finger 0
        // is the one push() put down.
        inject::fingerUp(0, knobCentre);
        frames(1);
    }
    Sprite* eyeball(bool left) const { return left ? game->face()->leftEyeball() : game->face()->rightEyeball(); }
    Vec2 eyeballInPlay(bool left) const {
        Sprite* ball = eyeball(left);
        // Goes through world space because the eyeball hangs under the face while the lens parts
        // are placed in the play layer. The result can be handed straight to a part's
        // setPosition().
        return game->playLayer()->convertToNodeSpace(ball->parent()->convertToWorldSpace(ball->position()));
    }
    float hitRadius(bool left) const {
        // The factor applies to the eyeball's width and 0.5 is the stage scale s. For patient 1 a
        // width of 100 points would give 100 x 0.253731 x 0.5, about 12.7 points.
        return eyeball(left)->contentSize().width * game->lensHitFactor() * 0.5f;
    }
    // The check animation is a child of the active lens part, so having a child means that a check
    // is running or its last frame is still shown.
    bool checking() const { return game->activeLensPart()->childCount() > 0; }
    // Puts the active part's lens centre on the eyeball and waits for the parts to change.
    void hit(bool left) {
        game->activeLensPart()->setPosition(eyeballInPlay(left));
        frames(1);
        ASSERT_TRUE(checking());
        // 1.3 s is 78 frames. The check takes 7 x 0.05 + 0.5 = 0.85 s, or 51 frames, which leaves
        // 27 for the parts to change.
        seconds(1.3f);
    }

    // Not owned: the director's running scene keeps the layer alive, so the pointer is stale after
    // a shutdown until start() sets it again.
    InstrumentCheckScene* game = nullptr;
    Vec2 knobCentre;
};

// The speed does not grow with the push: 0.8 R gives one point per frame, 0.45 R gives none. In
// the diagonal case both axes are at 0.6 R, past half, and each moves at full speed.
TEST_F(InstrumentTest, TheLeverMovesThePartOnlyBeyondHalfItsRangeAtAConstantSpeed) {
    start(1);
    const float R = game->leverRange();
    Sprite* part = game->rightLensPart();
    const Vec2 home = part->position();
    struct Case {
        Vec2 push;
        Vec2 perFrame;
    };
    // s = 0.5: one point per frame per axis.
    const Case cases[] = {
        {{0.45f * R, 0}, {0, 0}},   {{0, -0.45f * R}, {0, 0}},    {{0.8f * R, 0}, {1, 0}},
        {{-0.8f * R, 0}, {-1, 0}},  {{0, 0.8f * R}, {0, 1}},      {{0.6f * R, -0.6f * R}, {1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "push " << c.push.x << ", " << c.push.y);
        part->setPosition(home);
        push(c.push);
        // push() has already run a frame with the knob moved, so the start is read after it and
        // exactly ten frames are measured.
        const Vec2 from = part->position();
        frames(10);
        EXPECT_NEAR(part->position().x - from.x, 10 * c.perFrame.x, 1e-3);
        EXPECT_NEAR(part->position().y - from.y, 10 * c.perFrame.y, 1e-3);
        letGo();
        seconds(0.4f);
    }
}

// A move beyond the circle is refused, not clamped to the rim: after 0.5 R is accepted, a finger
// at 2 R leaves the offset at 0.5 R.
TEST_F(InstrumentTest, AKnobPushedOutOfItsCircleStaysWhereItWas) {
    start(1);
    const float R = game->leverRange();
    push({0.5f * R, 0});
    const Vec2 accepted = game->knobOffset();
    inject::fingerMove(0, knobCentre + Vec2{2 * R, 0});
    frames(1);
    EXPECT_EQ(game->knobOffset(), accepted);
    letGo();
    // It springs back to the centre.
    seconds(0.4f);
    EXPECT_NEAR(game->knobOffset().length(), 0, 1e-3);
}

TEST_F(InstrumentTest, TheRightPartStaysInItsHorizontalBand) {
    start(1);
    const float R = game->leverRange();
    Sprite* part = game->rightLensPart();
    // 0.5 w + 0.35 x 184 s .. w - 0.65 x 184 s with s = 0.5.
    for (float dir : {1.f, -1.f}) {
        push({dir * 0.9f * R, 0});
        // The band is 260.2 - 192.2 = 68 points wide, so at one point per frame 120 frames reach
        // either end. The loop also stops if the lens meets the eyeball, since a check would then
        // begin.
        for (int f = 0; f < 120 && !checking(); ++f) {
            frames(1);
            ASSERT_GE(part->position().x, 192.2f - 1e-3);
            ASSERT_LE(part->position().x, 260.2f + 1e-3);
        }
        EXPECT_NEAR(part->position().x, dir > 0 ? 260.2f : 192.2f, 1e-3);
        letGo();
        seconds(0.4f);
    }
}

TEST_F(InstrumentTest, TheHitRadiusIsTheEyeballsWidthTimesThePatientsFactor) {
    struct Case {
        int patient;
        float factor;
    };
    for (const Case c : {Case{1, 0.253731f}, Case{2, 0.22973f}, Case{3, 0.226f}, Case{4, 0.211884f}}) {
        SCOPED_TRACE("patient " + std::to_string(c.patient));
        start(c.patient);
        EXPECT_FLOAT_EQ(game->lensHitFactor(), c.factor);
        const float r = hitRadius(false);
        Sprite* part = game->rightLensPart();
        // 0.3 points either side of the radius pin the limit closely: outside it two frames start
        // nothing, inside it one frame is enough.
        part->setPosition(eyeballInPlay(false) + Vec2{0, r + 0.3f});
        frames(2);
        EXPECT_FALSE(checking());
        part->setPosition(eyeballInPlay(false) + Vec2{0, r - 0.3f});
        frames(1);
        EXPECT_TRUE(checking());
        director().shutdown();
        // SetUp started only the first director, so each patient gets a new one; TearDown shuts
        // down the last.
        startDirector(320, 480);
    }
}

TEST_F(InstrumentTest, AnEyeTipComesAtTheFirstDragOfEachPhaseOnly) {
    start(1);
    EXPECT_FALSE(eyeball(false)->childByTag(InstrumentCheckScene::kRightEyeTipTag));
    push({0, 0});
    letGo();
    ASSERT_TRUE(eyeball(false)->childByTag(InstrumentCheckScene::kRightEyeTipTag));
    // Removed by hand, so that a tip found after the second drag could only be a new one.
    eyeball(false)->removeChildByTag(InstrumentCheckScene::kRightEyeTipTag);
    seconds(0.4f);
    push({0, 0});
    letGo();
    EXPECT_FALSE(eyeball(false)->childByTag(InstrumentCheckScene::kRightEyeTipTag));

    // The tip goes when the lens reaches the eyeball; the left phase has its own first drag.
    push({0, 0});
    letGo();
    hit(false);
    ASSERT_TRUE(game->isLeftPhase());
    EXPECT_FALSE(eyeball(true)->childByTag(InstrumentCheckScene::kLeftEyeTipTag));
    push({0, 0});
    letGo();
    EXPECT_TRUE(eyeball(true)->childByTag(InstrumentCheckScene::kLeftEyeTipTag));
    EXPECT_FALSE(eyeball(false)->childByTag(InstrumentCheckScene::kRightEyeTipTag));
}

TEST_F(InstrumentTest, TheTipLeavesWithTheHitAndTheCheckPlaysItsSevenFrames) {
    start(1);
    push({0, 0});
    letGo();
    ASSERT_TRUE(eyeball(false)->childByTag(InstrumentCheckScene::kRightEyeTipTag));
    game->rightLensPart()->setPosition(eyeballInPlay(false));
    frames(1);
    EXPECT_FALSE(eyeball(false)->childByTag(InstrumentCheckScene::kRightEyeTipTag));
    ASSERT_TRUE(checking());
    auto* check = dynamic_cast<Sprite*>(game->rightLensPart()->children().front().get());
    ASSERT_TRUE(check);
    // 0.4 s is 24 frames: past the seven pictures, which end at 21, but well before the parts
    // change after 0.85 s.
    seconds(0.4f);
    // The last frame stays.
    EXPECT_NE(check->texture()->source().find("yiqijianchayanjing-8.png"), std::string::npos);
}

TEST_F(InstrumentTest, ThePartsChangeInOneFrameRightRemovedFirst) {
    start(2);
    game->rightLensPart()->setPosition(eyeballInPlay(false));
    frames(1);
    ASSERT_TRUE(checking());
    // Seven frames of 0.05 s and 0.5 s, then the knob is off while the parts change.
    seconds(0.87f);
    EXPECT_FALSE(game->leverKnob()->isTouchEnabled());
    int frame = 0, changedAt = -1;
    for (; frame < 40 && changedAt < 0; ++frame) {
        const bool rightGone = game->rightLensPart() == nullptr;
        // Checked on every frame, so no frame may show the right part gone while the phase is
        // still the right one, or the reverse.
        EXPECT_EQ(rightGone, game->isLeftPhase()) << "frame " << frame;
        if (rightGone) changedAt = frame;
        frames(1);
    }
    ASSERT_GE(changedAt, 0);
    ASSERT_TRUE(game->leftLensPart());
    EXPECT_NEAR(game->leftLensPart()->position().x, 0.3f * 320, 1e-3);
    EXPECT_TRUE(game->leverKnob()->isTouchEnabled());
    EXPECT_EQ(GameSharedService::getGameInstance()->instrumentCheckResult, GameSharedService::kNotPlayed);
}

TEST_F(InstrumentTest, AKnobSwitchedOffWhileHeldReleasesItsPush) {
    start(1);
    const float R = game->leverRange();
    // The lever is held pushed to the right as the right part reaches the eyeball.
    push({0.8f * R, 0});
    // At 0.8 R the part moves one point to the right per frame, so from one point left of the
    // eyeball the held lever itself carries it there.
    game->rightLensPart()->setPosition(eyeballInPlay(false) - Vec2{1, 0});
    frames(1);
    ASSERT_TRUE(checking());
    seconds(0.87f);
    ASSERT_FALSE(game->leverKnob()->isTouchEnabled());
    // The finger lifts while the parts change and the knob is off.
    letGo();
    seconds(0.4f);
    ASSERT_TRUE(game->isLeftPhase());
    ASSERT_TRUE(game->leverKnob()->isTouchEnabled());
    EXPECT_NEAR(game->knobOffset().length(), 0, 1e-3);
    EXPECT_FALSE(game->isScheduled(&InstrumentCheckScene::soundJiXieBiSchedule));
    const Vec2 left = game->leftLensPart()->position();
    // A push still in force would carry the left part along during these 30 frames, so an
    // unchanged position shows that it was dropped.
    frames(30);
    EXPECT_EQ(game->leftLensPart()->position(), left);

    // The next drag steers and ends as usual.
    push({0.8f * R, 0});
    EXPECT_TRUE(game->isScheduled(&InstrumentCheckScene::soundJiXieBiSchedule));
    frames(10);
    EXPECT_GT(game->leftLensPart()->position().x, left.x);
    letGo();
    EXPECT_FALSE(game->isScheduled(&InstrumentCheckScene::soundJiXieBiSchedule));
}

TEST_F(InstrumentTest, BothEyesCheckedWriteTheStepAndResultZero) {
    struct Case {
        int patient;
        int step;
    };
    for (const Case c : {Case{1, 3}, Case{2, 3}, Case{3, 4}, Case{4, 4}}) {
        SCOPED_TRACE("patient " + std::to_string(c.patient));
        GameSharedService::getGameInstance()->resetForReplay();
        start(c.patient);
        hit(false);
        ASSERT_TRUE(game->isLeftPhase());
        // One checked eye does not advance the step; it changes only once the left eye is done
        // too, to 3 for patients 1 and 2 and to 4 for patients 3 and 4.
        EXPECT_EQ(GameSharedService::getGameInstance()->stepIndex, 1);
        hit(true);
        seconds(0.2f);
        EXPECT_FALSE(game->leftLensPart());
        EXPECT_EQ(GameSharedService::getGameInstance()->stepIndex, c.step);
        EXPECT_EQ(GameSharedService::getGameInstance()->instrumentCheckResult, 0);
        director().shutdown();
        startDirector(320, 480);
    }
}

}  // namespace
