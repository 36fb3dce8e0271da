// The patient's face: composition per patient, the busy rules of blink, smile and pain, and the
// eyeballs turning towards a point.
#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>

#include "engine/scene/layer.h"
#include "game/widgets/PatientFace.h"
#include "game_fixture.h"

using namespace engine;

namespace {


// A seed whose first draw gives `value` modulo `mod`.
long seedGiving(long value, long mod) {
    // Only the first draw after seeding counts, so 0 and 5 accepts the first seed whose draw is a
    // multiple of 5. The search has no upper bound: a value outside 0 to mod - 1 would never be
    // found. On return the generator has already given that draw, so the caller must seed again
    // with the result.
    for (long seed = 1;; ++seed) {
        srand48(seed);
        if (lrand48() % mod == value) return seed;
    }
}

// Every test calls build first and then drives the face in frames of 1/60 s. Expressions are
// judged by the pictures shown and by the eyeballs' opacity, so the tests compare what is on
// screen with what isBusy reports.
class FaceTest : public GameTest {
protected:
    // The patient goes into the shared service before the face is created, because neither create
    // nor initBody takes one as an argument.
    void build(int patient, bool blink) {
        GameSharedService::getGameInstance()->patientId = patient;
        scene = Scene::create();
        owner = Layer::create();
        faceLayer = Layer::create();
        scene->addChild(owner);
        scene->addChild(faceLayer, 1);
        face = PatientFace::create(owner.get(), faceLayer.get(), blink);
        face->initBody();
        director().replaceScene(scene);
        frames(1);
    }
    bool smiling() const { return shows(face->mouth(), face->prefix() + "_mouth_2.png"); }
    // A blink hides the eyeballs at once, so zero opacity marks one from the call that starts it
    // until its end.
    bool blinking() const { return face->leftEyeball()->opacity() == 0; }

    // These are references of the fixture's own. Taking a node off the tree does not release it
    // while its member here still holds it, which is why the last test both removes and resets the
    // owner.
    RefPtr<Scene> scene;
    RefPtr<Layer> owner, faceLayer;
    RefPtr<PatientFace> face;
};

}  // namespace

TEST_F(FaceTest, EachPatientGetsTheirPicturesAndLayout) {
    struct Case {
        int patient;
        const char* prefix;
        Vec2 leftEye, rightEye, mouth;
    };
    // Patient 0 is expected to get the same pictures and layout as patient 4.
    const Case cases[] = {
        {1, "brn_nv", {139, 407}, {346, 407}, {231, 304}}, {2, "hr_nv", {143, 434}, {354, 432}, {234, 299}},
        {3, "yz_boy", {136, 433}, {360, 434}, {223, 312}}, {4, "br_boy", {127, 441}, {336, 441}, {205, 309}},
        {0, "br_boy", {127, 441}, {336, 441}, {205, 309}},
    };
    for (const Case& c : cases) {
        build(c.patient, false);
        const std::string p = c.prefix;
        SCOPED_TRACE(p + " for patient " + std::to_string(c.patient));
        EXPECT_TRUE(shows(face->faceSprite(), p + "_face.png"));
        EXPECT_TRUE(shows(face->leftBrow(), p + "_brow_left_1.png"));
        EXPECT_TRUE(shows(face->rightEye(), p + "_eye_right_1.png"));
        EXPECT_TRUE(shows(face->leftEyeball(), p + "_eyeb_left.png"));
        EXPECT_EQ(face->faceSprite()->anchorPoint(), (Vec2{0, 1}));
        EXPECT_EQ(face->faceSprite()->position(), (Vec2{0, 480}));
        // The table's coordinates are twice the scene's points: 139, 407 stands for 69.5, 203.5.
        EXPECT_EQ(face->leftEye()->position(), c.leftEye * 0.5f);
        EXPECT_EQ(face->rightEye()->position(), c.rightEye * 0.5f);
        EXPECT_EQ(face->mouth()->position(), c.mouth * 0.5f);
        const Size eye = face->leftEye()->contentSize();
        // The eyeball's position is in its eye's own space, so half the eye's size is the centre.
        EXPECT_EQ(face->leftEyeball()->position(), (Vec2{eye.width / 2, eye.height / 2}));
        EXPECT_EQ(face->faceRoot()->parent(), faceLayer.get());
        director().shutdown();
        startDirector(320, 480);
    }
}

TEST_F(FaceTest, SmileDuringABlinkWaitsAndNoBlinkInterrupts) {
    build(1, true);
    face->playEyeblinkAnimation();
    EXPECT_TRUE(face->isBusy());
    // Three frames are 0.05 s, well inside the blink, so the smile asked for next has to wait.
    frames(3);
    EXPECT_TRUE(shows(face->leftEye(), "brn_nv_eye_left_2.png"));
    face->playSmileAnimation();
    EXPECT_FALSE(smiling());
    // The blink lasts 0.2 s; the smile is retried every 0.2 s, so it starts by 0.4 s.
    double smileAt = -1, blinkEndAt = -1;
    // Counting starts at 4 because three frames have already run, which makes f / 60 the time
    // since the blink began. The cap of 40 frames ends the loop if no smile comes.
    for (int f = 4; f <= 40 && smileAt < 0; ++f) {
        frames(1);
        // The blink's end is looked for before the smile, so both may fall on the same frame and
        // still pass the comparison below.
        if (blinkEndAt < 0 && !blinking()) blinkEndAt = f / 60.0;
        if (smiling()) smileAt = f / 60.0;
    }
    ASSERT_GT(smileAt, 0) << "the smile never started";
    EXPECT_GE(smileAt, blinkEndAt);
    EXPECT_LE(smileAt - blinkEndAt, 0.2 + 1.5 / 60);
    EXPECT_TRUE(shows(face->leftBrow(), "brn_nv_brow_left_2.png"));
    // The smile disarmed the pending blink: none while it runs.
    for (int f = 0; f < 40; ++f) {
        // Checking before stepping covers the very frame the smile appeared on. The 40 frames,
        // about 0.67 s, outlast the 0.6 s smile, so the face must be at rest afterwards.
        EXPECT_FALSE(blinking());
        frames(1);
    }
    EXPECT_FALSE(smiling());
    EXPECT_FALSE(face->isBusy());
    EXPECT_TRUE(shows(face->leftBrow(), "brn_nv_brow_left_1.png"));
}

TEST_F(FaceTest, TwoSmilesInARowBothPlay) {
    build(1, false);
    face->playSmileAnimation();
    frames(6);
    face->playSmileAnimation();
    int starts = 0;
    // The first smile is already showing, so it is not counted as a start and only the second one
    // is.
    bool was = smiling();
    // Measured from the second request, 0.1 s after the first; that 0.1 s is added back below.
    double lastEnd = 0;
    for (int f = 0; f < 180; ++f) {
        frames(1);
        const bool now = smiling();
        if (now && !was) ++starts;
        if (!now && was) lastEnd = f / 60.0;
        was = now;
    }
    EXPECT_EQ(starts, 1) << "the second smile starts after the first ends";
    // Asked at 0.1 s, retried at 0.3, 0.5 and 0.7 s, when the first (0.6 s) is over; 0.6 s more.
    EXPECT_NEAR(lastEnd + 0.1, 0.7 + 0.6, 2.5 / 60);
    EXPECT_FALSE(face->isBusy());
}

TEST_F(FaceTest, PainFaceShowsItsPicturesAndEnds) {
    build(3, false);
    face->playAfflictionAnimation();
    frames(1);
    EXPECT_TRUE(shows(face->mouth(), "yz_boy_mouth_3.png"));
    EXPECT_TRUE(shows(face->rightBrow(), "yz_boy_brow_right_3.png"));
    seconds(0.65f);
    EXPECT_TRUE(shows(face->mouth(), "yz_boy_mouth_1.png"));
    EXPECT_FALSE(face->isBusy());
}

TEST_F(FaceTest, BlinksEveryTwoToSixWholeSeconds) {
    // Seeding again puts the draw that is 0 modulo 5 back at the front, for the first interval to
    // use.
    srand48(seedGiving(0, 5));
    build(2, true);
    face->armFirstBlink();
    // A first interval of 0 blinks on the very next frame.
    frames(1);
    EXPECT_TRUE(blinking());
    std::vector<double> starts;
    // The blink seen just above is entered by hand as the start at 0; the loop then records only
    // changes from visible to hidden eyeballs.
    bool was = true;
    starts.push_back(0);
    for (int f = 1; f < 60 * 120; ++f) {
        frames(1);
        const bool now = blinking();
        if (now && !was) starts.push_back(f / 60.0);
        was = now;
    }
    // Even if every wait were the longest, starts would be 6.2 s apart, giving about 20 in two
    // minutes.
    ASSERT_GE(starts.size(), 15u);
    std::set<int> waits;
    for (size_t i = 1; i < starts.size(); ++i) {
        // A blink takes 0.2 s; the next is armed at its end.
        const double wait = starts[i] - starts[i - 1] - 0.2;
        const int whole = int(std::lround(wait));
        EXPECT_NEAR(wait, whole, 2.5 / 60) << "blink " << i;
        EXPECT_GE(whole, 2);
        EXPECT_LE(whole, 6);
        waits.insert(whole);
    }
    EXPECT_GE(waits.size(), 3u) << "the waits are drawn anew each time";
}

TEST_F(FaceTest, FaceWithoutBlinkingNeverBlinks) {
    build(1, false);
    face->armFirstBlink();
    face->playEyeblinkAnimation();
    seconds(8);
    EXPECT_FALSE(blinking());
    EXPECT_FALSE(face->isBusy());
}

TEST_F(FaceTest, EyeballsSitFourPointsFromTheCentreTowardsAnyTarget) {
    build(1, true);
    auto centreOf = [&](Sprite* eye) {
        const Size s = eye->contentSize();
        return eye->convertToWorldSpace({s.width / 2, s.height / 2});
    };
    const Vec2 left = centreOf(face->leftEye()), right = centreOf(face->rightEye());
    // Two targets lie 1 and 0.5 points from the left eye's centre, nearer than the eyeball's own
    // 4, and one is far off screen: the distance moved must not depend on the target's.
    const Vec2 targets[] = {{0, 0},     {320, 480},  {left.x + 1, left.y}, {left.x, left.y - 0.5f},
                            {160, 300}, {-500, 2000}};
    for (Vec2 target : targets) {
        face->moveYanzhuToFollowToucheEvent(target, scene.get());
        for (auto [eye, ball, centre] : {std::tuple{face->leftEye(), face->leftEyeball(), left},
                                         std::tuple{face->rightEye(), face->rightEyeball(), right}}) {
            const Vec2 at = eye->convertToWorldSpace(ball->position());
            EXPECT_NEAR(at.distance(centre), 4, 0.01) << target.x << "," << target.y;
            // The cross product grows with the target's distance, so its tolerance does too. With
            // a move of 4 points it allows a sine of 0.0025 between the two directions, however
            // far the target is.
            const Vec2 towards = target - centre, moved = at - centre;
            // Same direction: the cross product vanishes and the dot product is positive.
            EXPECT_NEAR(towards.x * moved.y - towards.y * moved.x, 0, 0.01 * towards.length());
            EXPECT_GT(towards.x * moved.x + towards.y * moved.y, 0);
        }
    }
    // Exactly on an eye's centre there is no direction: that eyeball stays where it was.
    const Vec2 before = face->leftEyeball()->position();
    face->moveYanzhuToFollowToucheEvent(left, scene.get());
    EXPECT_EQ(face->leftEyeball()->position(), before);
    EXPECT_FALSE(face->calculateRoundPosition(left, left).has_value());
}

TEST_F(FaceTest, EyeballsStayHiddenDuringABlinkButStillTurn) {
    build(1, true);
    face->playEyeblinkAnimation();
    const Vec2 before = face->rightEyeball()->position();
    face->moveYanzhuToFollowToucheEvent({320, 0}, scene.get());
    EXPECT_EQ(face->rightEyeball()->opacity(), 0);
    EXPECT_NE(face->rightEyeball()->position(), before);
    seconds(0.25f);
    EXPECT_EQ(face->rightEyeball()->opacity(), 255);
}

TEST_F(FaceTest, FaceOrOwnerGoneMidAnimationIsHarmless) {
    build(1, true);
    // The face goes while its smile and blink run on the still-living tree.
    face->playSmileAnimation();
    // The root is taken while the face can still hand it out. Its parent is checked later to show
    // that the face's end does not pull its nodes off the tree.
    RefPtr<Node> tree(face->faceRoot());
    face.reset();
    seconds(1);
    EXPECT_TRUE(tree->parent());

    // The owner goes while a smile waits for its retry: nothing fires, nothing crashes.
    director().shutdown();
    startDirector(320, 480);
    build(1, true);
    // The blink has to come first: it keeps the face busy, so the smile is left waiting for its
    // retry when the owner goes.
    face->playEyeblinkAnimation();
    face->playSmileAnimation();
    owner->removeFromParent(true);
    owner.reset();
    seconds(1);
    // The face itself is still held here, so fresh requests without an owner must also do nothing.
    // Its pictures hang from the other layer, which lets the mouth still be read.
    face->playSmileAnimation();
    face->playEyeblinkAnimation();
    seconds(1);
    EXPECT_FALSE(smiling());
}
