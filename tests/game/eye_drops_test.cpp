// The eye drops, played through real touches on the virtual clock: docking, squeezing the bulb,
// the medicine and the drops, the hint, the tears of each patient and their wiping, the end,
// quick hands, a second finger, and the scene left mid-way.
#include <algorithm>

#include "engine/action/actions.h"
#include "game/exams/EyeDropsScene.h"
#include "game/screens/SummaryNotePopUp.h"
#include "game/support/JWPopLayer.h"
#include "game_fixture.h"

using namespace engine;

namespace {



class EyeDropsTest : public GameTest {
protected:
    void start(int patient = 1) {
        GameSharedService::getGameInstance()->patientId = patient;
        GameSharedService::getGameInstance()->stepIndex = 5;
        RefPtr<Scene> scene = EyeDropsScene::scene();
        for (const auto& child : scene->children()) {
            if (auto* layer = dynamic_cast<EyeDropsScene*>(child.get())) game = layer;
        }
        ASSERT_TRUE(game);
        director().replaceScene(scene);
        frames(1);
    }
    VLTouchableSprite* dropper(bool left) const { return left ? game->leftDropper() : game->rightDropper(); }
    ProgressBar* medicine(bool left) const { return left ? game->leftDropperLiquid() : game->rightDropperLiquid(); }
    int state(bool left) const { return left ? game->leftDropperState() : game->rightDropperState(); }
    Sprite* eye(bool left) const { return left ? game->face()->leftEye() : game->face()->rightEye(); }
    static Vec2 home(bool left) { return left ? EyeDropsScene::leftDropperHome() : EyeDropsScene::rightDropperHome(); }

    // Drags the tool from its centre so that its anchor point ends on `target` (stage points).
    void dragTo(Node* tool, Vec2 target, int steps = 8, int finger = 0, bool lift = true) {
        const Vec2 from = centreOf(tool);
        const Vec2 delta = target - tool->parent()->convertToWorldSpace(tool->position());
        inject::fingerDown(finger, from);
        frames(1);
        for (int i = 1; i <= steps; ++i) {
            inject::fingerMove(finger, from + delta * (float(i) / float(steps)));
            frames(1);
        }
        if (!lift) return;
        inject::fingerUp(finger, from + delta);
        frames(1);
    }
    void dock(bool leftDropper, bool leftEye) {
        dragTo(dropper(leftDropper), centreOf(eye(leftEye)));
        seconds(0.4f);
    }
    // A stage point in a dropper's own fractions of its picture.
    Vec2 onDropper(bool left, float fx, float fy) const {
        const Size s = dropper(left)->contentSize();
        return dropper(left)->convertToWorldSpace({fx * s.width, fy * s.height});
    }
    Vec2 bulb(bool left) const { return onDropper(left, 0.5f, 0.8f); }
    // A quick tap with a finger of its own, one frame down and one up.
    void squeeze(Vec2 at) {
        inject::fingerDown(1, at);
        frames(1);
        inject::fingerUp(1, at);
        frames(1);
    }
    // Three squeezes on a docked dropper, and its way home (0.6 s, 0.3 s, 0.2 s; the tissue 0.3 s).
    void treat(bool leftDropper) {
        for (int i = 0; i < EyeDropsScene::kSqueezes; ++i) squeeze(bulb(leftDropper));
        seconds(1.3f);
    }
    void treatBoth() {
        dock(true, true);
        treat(true);
        dock(false, false);
        treat(false);
    }
    std::vector<Sprite*> dropsOn(bool left) const {
        std::vector<Sprite*> drops;
        for (const auto& c : dropper(left)->children()) {
            if (auto* s = dynamic_cast<Sprite*>(c.get()); s && shows(s, "yaoshui.png")) drops.push_back(s);
        }
        return drops;
    }
    // Moves the tissue from its centre over `target`, `moves` times back and forth by a point.
    void wipeAt(Vec2 target, int moves) {
        VLTouchableSprite* tissue = game->tissue();
        const Vec2 from = centreOf(tissue);
        const Vec2 offset = from - tissue->parent()->convertToWorldSpace(tissue->position());
        inject::fingerDown(0, from);
        frames(1);
        for (int i = 0; i < moves; ++i) {
            inject::fingerMove(0, target + offset + Vec2{float(i % 2), 0});
            frames(1);
        }
        inject::fingerUp(0, target + offset);
        frames(1);
    }
    Vec2 tearAt(bool left) const { return centreOf(left ? game->leftTear() : game->rightTear()); }
    size_t tissueCount() const {
        return size_t(std::count_if(game->playLayer()->children().begin(), game->playLayer()->children().end(),
                                    [](const auto& c) { return shows(dynamic_cast<Sprite*>(c.get()), "chouzhi_1.png"); }));
    }

    EyeDropsScene* game = nullptr;
};

}  // namespace

TEST_F(EyeDropsTest, BuildsTheTableDroppersWithFullMedicineAndHiddenGauge) {
    start(2);
    EXPECT_EQ(game->faceLayer()->zOrder(), 1);
    EXPECT_EQ(game->playLayer()->zOrder(), 2);
    EXPECT_EQ(game->topLayer()->zOrder(), 3);
    EXPECT_EQ(game->face()->faceRoot()->parent(), game->faceLayer());
    EXPECT_EQ(game->progressFrame()->position(), (Vec2{480, 240}));
    EXPECT_EQ(game->progressBar()->parent(), game->progressFrame());
    EXPECT_EQ(game->progressBar()->getProgressPercent(), 0);
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "left dropper" : "right dropper");
        EXPECT_TRUE(shows(dropper(left), "diguan-1.png"));
        EXPECT_EQ(dropper(left)->position(), home(left));
        EXPECT_EQ(dropper(left)->anchorPoint(), (Vec2{0.5f, 0.5f}));
        EXPECT_EQ(dropper(left)->rotation(), -20);
        EXPECT_EQ(dropper(left)->zOrder(), 12);
        EXPECT_EQ(dropper(left)->getDelegate(), game);
        ASSERT_TRUE(medicine(left));
        EXPECT_TRUE(shows(medicine(left), "diguanyaoshui.png"));
        EXPECT_EQ(medicine(left)->parent(), dropper(left));
        EXPECT_EQ(medicine(left)->zOrder(), -1);
        EXPECT_EQ(medicine(left)->anchorPoint(), (Vec2{0, 0}));
        EXPECT_EQ(medicine(left)->position(), (Vec2{0, 0}));
        EXPECT_EQ(medicine(left)->getProgressPercent(), 1);
    }
    EXPECT_EQ(EyeDropsScene::leftDropperHome(), (Vec2{96, 48}));
    EXPECT_EQ(EyeDropsScene::rightDropperHome(), (Vec2{224, 48}));
    EXPECT_EQ(EyeDropsScene::leftEyeDock(), (Vec2{0.33f * 320, 312}));
    EXPECT_EQ(EyeDropsScene::rightEyeDock(), (Vec2{0.67f * 320, 312}));
    EXPECT_FALSE(game->isTouchEnabled());
    EXPECT_FALSE(game->tissue());
}

TEST_F(EyeDropsTest, DroppersDockOnlyOverAFreeEyeAndGoHomeOtherwise) {
    start(3);
    // A drop on the table sends it home in 0.3 s, still leaning; the gauge stays away.
    dragTo(dropper(true), {160, 100});
    EXPECT_NE(dropper(true)->position(), home(true));
    seconds(0.32f);
    EXPECT_EQ(dropper(true)->position(), home(true));
    EXPECT_EQ(dropper(true)->rotation(), -20);
    EXPECT_EQ(game->progressFrame()->position(), (Vec2{480, 240}));
    EXPECT_EQ(state(true), 0);

    // The right dropper may serve the left eye; docked, it hangs straight.
    dock(false, true);
    EXPECT_EQ(state(false), 1);
    EXPECT_EQ(dropper(false)->position(), EyeDropsScene::leftEyeDock());
    EXPECT_EQ(dropper(false)->rotation(), 0);
    EXPECT_TRUE(game->isTouchEnabled());
    EXPECT_FALSE(dropper(true)->isTouchEnabled());
    EXPECT_FALSE(dropper(false)->isTouchEnabled());
    treat(false);
    ASSERT_TRUE(game->leftTear());
    EXPECT_EQ(game->leftTear()->parent(), eye(true));
    EXPECT_EQ(state(false), 2);
    EXPECT_EQ(dropper(false)->position(), home(false));
    EXPECT_EQ(dropper(false)->rotation(), -20);
    EXPECT_TRUE(dropper(true)->isTouchEnabled());
    EXPECT_EQ(medicine(true)->getProgressPercent(), 1) << "the other dropper is still full";

    // Over the eye that has its tear the free dropper does not dock, and goes home on release.
    dragTo(dropper(true), centreOf(eye(true)));
    seconds(0.4f);
    EXPECT_EQ(state(true), 0);
    EXPECT_EQ(dropper(true)->position(), home(true));
    // The used dropper is not draggable.
    dragTo(dropper(false), centreOf(eye(false)));
    EXPECT_EQ(dropper(false)->position(), home(false));
    EXPECT_EQ(state(false), 2);

    dock(true, false);
    EXPECT_EQ(state(true), 1);
    EXPECT_EQ(dropper(true)->position(), EyeDropsScene::rightEyeDock());
    treat(true);
    ASSERT_TRUE(game->rightTear());
    EXPECT_EQ(game->rightTear()->parent(), eye(false));
    // After the second dropper neither is draggable again; both leave, the tissue comes.
    EXPECT_FALSE(dropper(false)->isTouchEnabled());
    EXPECT_FALSE(dropper(true)->isTouchEnabled());
    EXPECT_EQ(dropper(true)->position(), (Vec2{-416, 48}));
    EXPECT_EQ(dropper(false)->position(), (Vec2{-544, 48}));
    ASSERT_TRUE(game->tissue());
    EXPECT_EQ(game->tissue()->position(), EyeDropsScene::tissueHome());
    EXPECT_EQ(game->leftTear()->opacity(), 255);
    EXPECT_EQ(game->rightTear()->opacity(), 255);
}

TEST_F(EyeDropsTest, EverySqueezeOnTheBulbLetsADropFallAndLowersTheMedicine) {
    start(1);
    dock(true, true);

    // Below the bulb, and on the free dropper, nothing happens.
    for (const Vec2 at : {onDropper(true, 0.5f, 0.5f), onDropper(true, 0.5f, 0.1f), centreOf(dropper(false))}) {
        squeeze(at);
        EXPECT_EQ(game->leftDropCount(), 0);
        EXPECT_EQ(game->rightDropCount(), 0);
        EXPECT_TRUE(dropsOn(true).empty());
        EXPECT_EQ(medicine(true)->getProgressPercent(), 1);
    }

    // Three squeezes on consecutive frames: a drop each, and the medicine 0.4, 0.25, 0.
    const float left[] = {0.4f, 0.25f, 0};
    const Size s = dropper(true)->contentSize();
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("squeeze " + std::to_string(n));
        inject::fingerDown(1, bulb(true));
        frames(1);
        EXPECT_EQ(game->leftDropCount(), n);
        EXPECT_FLOAT_EQ(medicine(true)->getProgressPercent(), left[n - 1]);
        ASSERT_EQ(dropsOn(true).size(), size_t(n));
        Sprite* drop = dropsOn(true).back();
        EXPECT_EQ(drop->zOrder(), -1);
        EXPECT_EQ(drop->position(), (Vec2{0.5f * s.width, 0.04f * s.height}));
        inject::fingerUp(1, bulb(true));
    }
    frames(1);
    EXPECT_EQ(state(true), 2);
    ASSERT_TRUE(game->leftTear());
    EXPECT_TRUE(shows(game->leftTear(), "yanlei1.png"));
    EXPECT_EQ(game->leftTear()->zOrder(), 3);
    EXPECT_LT(game->leftTear()->opacity(), 255);

    // The drops fall in 0.3 s to below the tip, fade in 0.2 s and are gone.
    seconds(0.3f);
    for (Sprite* drop : dropsOn(true)) {
        EXPECT_FLOAT_EQ(drop->position().x, 0.5f * s.width);
        EXPECT_NEAR(drop->position().y, -0.06f * s.height, 1e-4f);
    }
    seconds(0.25f);
    EXPECT_TRUE(dropsOn(true).empty());
    seconds(0.1f);
    EXPECT_EQ(game->leftTear()->opacity(), 255);

    // A done dropper takes no more squeezes, wherever it is.
    squeeze(bulb(true));
    EXPECT_EQ(game->leftDropCount(), 3);
    seconds(1);
    EXPECT_EQ(game->progressFrame()->position(), (Vec2{480, 240}));
    EXPECT_EQ(game->progressBar()->getProgressPercent(), 0);
}

TEST_F(EyeDropsTest, HintAppearsOnlyWhenNotSqueezedFirst) {
    start(1);
    dock(true, true);
    // 0.4 s went by in docking; the hint comes 1 s after the dock.
    seconds(0.5f);
    EXPECT_FALSE(game->leftSignal());
    seconds(0.2f);
    ASSERT_TRUE(game->leftSignal());
    EXPECT_EQ(game->leftSignal()->parent(), dropper(true));
    EXPECT_EQ(game->leftSignal()->zOrder(), 40);
    const Size s = dropper(true)->contentSize();
    EXPECT_EQ(game->leftSignal()->position(), (Vec2{1.1f * s.width, 0.3f * s.height}));
    // It waits 0.5 s before fading in.
    EXPECT_EQ(game->leftSignal()->opacity(), 0);
    // A squeeze takes it away.
    squeeze(bulb(true));
    EXPECT_FALSE(game->leftSignal());
    squeeze(bulb(true));
    squeeze(bulb(true));
    seconds(1.3f);

    // A squeeze before the hint's delay runs out keeps it away for this dropper.
    dock(false, false);
    squeeze(bulb(false));
    seconds(2);
    EXPECT_FALSE(game->rightSignal());
}

TEST_F(EyeDropsTest, TearsSitWhereEachPatientsTableSays) {
    struct Case {
        int patient;
        bool leftDropperOnLeftEye;
        Vec2 leftEye, rightEye;  // fractions of the eye that holds the tear
    };
    const Case cases[] = {
        {1, true, {0.5f, 0.14f}, {0.5f, 0.13f}},
        {1, false, {0.5f, 0.14f}, {0.5f, 0.14f}},
        // Patient 2's tears are off-centre, towards the nose.
        {2, true, {0.54f, 0.07f}, {0.46f, 0.07f}},
        {2, false, {0.54f, 0.07f}, {0.46f, 0.07f}},
        {3, true, {0.5f, 0.132f}, {0.5f, 0.127f}},
        {3, false, {0.5f, 0.132f}, {0.5f, 0.132f}},
        {4, true, {0.5f, 0.07f}, {0.5f, 0.07f}},
        {4, false, {0.5f, 0.07f}, {0.5f, 0.07f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("patient " + std::to_string(c.patient) +
                     (c.leftDropperOnLeftEye ? ", left dropper on the left eye" : ", right dropper on the left eye"));
        start(c.patient);
        if (HasFatalFailure()) return;
        dock(c.leftDropperOnLeftEye, true);
        treat(c.leftDropperOnLeftEye);
        dock(!c.leftDropperOnLeftEye, false);
        treat(!c.leftDropperOnLeftEye);
        ASSERT_TRUE(game->leftTear());
        ASSERT_TRUE(game->rightTear());
        EXPECT_TRUE(shows(game->leftTear(), "yanlei" + std::to_string(c.patient) + ".png"));
        const Size l = eye(true)->contentSize(), r = eye(false)->contentSize();
        EXPECT_EQ(game->leftTear()->position(), (Vec2{c.leftEye.x * l.width, c.leftEye.y * l.height}));
        EXPECT_EQ(game->rightTear()->position(), (Vec2{c.rightEye.x * r.width, c.rightEye.y * r.height}));
    }
}

TEST_F(EyeDropsTest, WipingFillsTheGaugeAndEndsWithTheStepOfThePatient) {
    struct Case {
        int patient;
        int stepIndex;
    };
    // Patient 2 starts with the drops; patients 3 and 4 had the rinse first.
    const Case cases[] = {{2, 1}, {3, 2}, {4, 2}, {1, 2}};
    const char* mouths[] = {"", "brn_nv_mouth_2.png", "hr_nv_mouth_2.png", "yz_boy_mouth_2.png", "br_boy_mouth_2.png"};
    for (const Case& c : cases) {
        SCOPED_TRACE("patient " + std::to_string(c.patient));
        start(c.patient);
        if (HasFatalFailure()) return;
        treatBoth();
        ASSERT_TRUE(game->tissue());
        // Picking the tissue up slides the gauge in; far from both tears nothing changes.
        wipeAt({160, 120}, 20);
        EXPECT_EQ(game->progressFrame()->position(), (Vec2{0.92f * 320, 240}));
        EXPECT_EQ(game->leftTearOpacity(), 255);
        EXPECT_EQ(game->progressBar()->getProgressPercent(), 0);
        seconds(0.4f);

        // 4 off per move: 255, 251, ..., 7 after 62 moves, and the 63rd leaves 3 or less: 0.
        wipeAt(tearAt(true), 62);
        EXPECT_EQ(game->leftTearOpacity(), 7);
        EXPECT_EQ(game->leftTear()->opacity(), 7);
        EXPECT_EQ(game->rightTearOpacity(), 255);
        seconds(0.4f);
        wipeAt(tearAt(true), 1);
        EXPECT_EQ(game->leftTearOpacity(), 0);
        EXPECT_NEAR(game->progressBar()->getProgressPercent(), 0.5f, 0.001f);
        EXPECT_EQ(GameSharedService::getGameInstance()->stepIndex, 5);
        seconds(0.4f);

        wipeAt(tearAt(false), 70);
        EXPECT_EQ(game->rightTearOpacity(), 0);
        // The gauge is full when the note opens over the top layer.
        EXPECT_NEAR(game->progressBar()->getProgressPercent(), 1.f, 0.001f);
        EXPECT_EQ(GameSharedService::getGameInstance()->stepIndex, c.stepIndex);
        EXPECT_TRUE(shows(game->face()->mouth(), mouths[c.patient]));
        EXPECT_FALSE(game->tissue()->isTouchEnabled());
        ASSERT_EQ(game->topLayer()->childCount(), 1u);
        auto* pop = dynamic_cast<JWUI::JWPopLayer*>(game->topLayer()->children().front().get());
        ASSERT_TRUE(pop);
        EXPECT_EQ(pop->zOrder(), 1000);
        ASSERT_EQ(pop->childCount(), 1u);
        EXPECT_TRUE(dynamic_cast<SummaryNotePopUp*>(pop->children().front().get()));
        seconds(0.4f);
        EXPECT_EQ(game->tissue()->position(), EyeDropsScene::tissueHome());
    }
}

TEST_F(EyeDropsTest, QuickHandsGetOneTissueAndBothDroppersAway) {
    start(2);
    dock(true, true);
    for (int i = 0; i < 3; ++i) squeeze(bulb(true));
    // The second eye done before the first eye's gauge hide has run (0.9 s).
    dragTo(dropper(false), centreOf(eye(false)), 4);
    for (int i = 0; i < 3; ++i) squeeze(bulb(false));
    EXPECT_EQ(state(false), 2);
    seconds(2);
    EXPECT_EQ(tissueCount(), 1u);
    ASSERT_TRUE(game->tissue());
    EXPECT_EQ(game->tissue()->position(), EyeDropsScene::tissueHome());
    EXPECT_EQ(dropper(true)->position(), (Vec2{-416, 48}));
    EXPECT_EQ(dropper(false)->position(), (Vec2{-544, 48}));
    EXPECT_EQ(game->progressFrame()->position(), (Vec2{480, 240}));
}

TEST_F(EyeDropsTest, ASecondFingerNeitherStrandsNorTakesADropper) {
    start(4);
    // Finger 1 carries the right dropper away and holds it there.
    dragTo(dropper(false), {250, 150}, 6, 1, false);
    EXPECT_NE(dropper(false)->position(), home(false));
    // Finger 0 takes the left dropper half way up; finger 2 on it does not take it over.
    const Vec2 from = centreOf(dropper(true));
    const Vec2 target = centreOf(eye(true));
    const Vec2 halfWay = from + (target - from) * 0.5f;
    inject::fingerDown(0, from);
    frames(1);
    inject::fingerMove(0, halfWay);
    frames(1);
    const Vec2 carried = dropper(true)->position();
    inject::fingerDown(2, halfWay);
    frames(1);
    inject::fingerMove(2, halfWay + Vec2{40, -40});
    frames(1);
    inject::fingerUp(2, halfWay + Vec2{40, -40});
    frames(1);
    EXPECT_EQ(dropper(true)->position(), carried);
    EXPECT_TRUE(dropper(true)->isMoving());
    // Finger 0 brings it over the eye: docked.
    inject::fingerMove(0, target);
    frames(1);
    EXPECT_EQ(state(true), 1);
    inject::fingerUp(0, target);
    inject::fingerUp(1, {250, 150});
    frames(1);
    seconds(0.4f);
    EXPECT_EQ(dropper(true)->position(), EyeDropsScene::leftEyeDock());
    // Switched off in finger 1's hand, the right dropper went home instead of staying there.
    EXPECT_EQ(dropper(false)->position(), home(false));
    EXPECT_EQ(state(false), 0);

    treat(true);
    EXPECT_TRUE(dropper(false)->isTouchEnabled());
    dock(false, false);
    EXPECT_EQ(state(false), 1);
    EXPECT_EQ(dropper(false)->position(), EyeDropsScene::rightEyeDock());
}

TEST_F(EyeDropsTest, LeavingMidWayIsHarmless) {
    struct Case {
        const char* when;
        int squeezes;  // on the first dropper, before the scene goes
    };
    // Hint pending and a drop falling; the first eye done, its gauge hide and way home pending.
    const Case cases[] = {{"hint pending, a drop falling", 1}, {"first eye done", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        start(2);
        if (HasFatalFailure()) return;
        dragTo(dropper(true), centreOf(eye(true)));
        for (int i = 0; i < c.squeezes; ++i) squeeze(bulb(true));
        // Tools kept past their scene.
        RefPtr<VLTouchableSprite> left(dropper(true)), right(dropper(false));
        director().replaceScene(Scene::create());
        game = nullptr;
        seconds(2);
        for (VLTouchableSprite* kept : {left.get(), right.get()}) {
            EXPECT_EQ(kept->getDelegate(), nullptr);
            EXPECT_EQ(kept->runningActionCount(), 0u);
        }
        // Put on a new stage and dragged, a dropper reports to no one.
        right->removeFromParent(true);
        right->setTouchEnabled(true);
        right->setPosition(160, 300);
        director().runningScene()->addChild(right);
        frames(1);
        inject::fingerDown(0, {160, 300});
        frames(1);
        inject::fingerMove(0, {170, 300});
        frames(1);
        inject::fingerUp(0, {170, 300});
        frames(2);
        EXPECT_EQ(right->position(), (Vec2{170, 300}));
        right->removeFromParent(true);
    }
}
