// The lens machine, played through real drags on the virtual clock: the targets, inserting and
// swapping lenses, lenses let go elsewhere or over the covered eye, the pain faces, both tests'
// ends and the step written.
#include <cstdlib>
#include <set>
#include <string>
#include <vector>
#include <utility>

#include "game/exams/MachineCheckScene.h"
#include "game/screens/SummaryNotePopUp.h"
#include "game/support/JWPopLayer.h"
#include "game_fixture.h"

using namespace engine;

namespace {



class MachineCheckTest : public GameTest {
protected:
    // `settle`: how long the lenses may slide in first (0.6 s brings them home).
    void start(int patient = 1, long seed = 1, float settle = 0.7f) {
        GameSharedService::getGameInstance()->patientId = patient;
        srand48(seed);
        RefPtr<Scene> scene = MachineCheckScene::scene();
        for (const auto& child : scene->children()) {
            if (auto* layer = dynamic_cast<MachineCheckScene*>(child.get())) game = layer;
        }
        ASSERT_TRUE(game);
        director().replaceScene(scene);
        seconds(settle);
    }
    VLTouchableSprite* lens(bool leftSide, int number) const {
        return (leftSide ? game->leftLenses() : game->rightLenses())[size_t(number - 1)];
    }
    Vec2 eyeCentre(bool left) const { return centreOf(left ? game->face()->leftEye() : game->face()->rightEye()); }
    // Some lens number other than the target's and `besides`.
    int wrongLens(bool leftSide, int besides = 0) const {
        const int target = leftSide ? game->leftTarget() : game->rightTarget();
        for (int n = 1;; ++n) {
            if (n != target && n != besides) return n;
        }
    }
    // Picks the lens up by `grip` from its centre and moves it in steps until its centre is on
    // `target`, straight or, `belowEyes`, down under the eyes, across and up (so as not to pass
    // over the other eye); the finger lifts there.
    void dragLens(VLTouchableSprite* l, Vec2 target, bool belowEyes = false, Vec2 grip = {}) {
        const Vec2 start = centreOf(l);
        std::vector<Vec2> legs = {start};
        if (belowEyes) {
            legs.push_back({start.x, kBelowEyesY});
            legs.push_back({target.x, kBelowEyesY});
        }
        legs.push_back(target);
        inject::fingerDown(0, start + grip);
        frames(1);
        for (size_t leg = 1; leg < legs.size(); ++leg) {
            for (int i = 1; i <= 10; ++i) {
                inject::fingerMove(0, legs[leg - 1] + (legs[leg] - legs[leg - 1]) * (float(i) / 10) + grip);
                frames(1);
            }
        }
        inject::fingerUp(0, target + grip);
        frames(1);
    }
    static constexpr float kBelowEyesY = 300;
    bool pained() const { return shows(game->face()->mouth(), game->face()->prefix() + "_mouth_3.png"); }
    bool painQueued() const {
        return scheduler().isScheduled(game, TimerKey::of(&PatientFace::playAfflictionAnimation));
    }
    // Finds the target lens of the test under way and puts it in.
    void solve(bool leftSide) {
        dragLens(lens(leftSide, leftSide ? game->leftTarget() : game->rightTarget()), eyeCentre(leftSide));
    }
    SummaryNotePopUp* note() const {
        for (const auto& child : game->noteLayer()->children()) {
            if (auto* pop = dynamic_cast<JWUI::JWPopLayer*>(child.get())) {
                if (!pop->children().empty()) return dynamic_cast<SummaryNotePopUp*>(pop->children().front().get());
            }
        }
        return nullptr;
    }

    MachineCheckScene* game = nullptr;
};

}  // namespace

TEST_F(MachineCheckTest, BuildsTheMachineCoverChartAndLeftColumn) {
    start(1);
    EXPECT_EQ(game->faceLayer()->zOrder(), 1);
    EXPECT_EQ(game->playLayer()->zOrder(), 2);
    EXPECT_EQ(game->topLayer()->zOrder(), 3);
    EXPECT_EQ(game->noteLayer()->zOrder(), 3);
    EXPECT_FALSE(game->face()->isBlinkEnabled());
    EXPECT_FALSE(game->isTouchEnabled());
    EXPECT_EQ(game->machineSprite()->position(), (Vec2{160, 0.55f * 480}));
    EXPECT_EQ(game->machineSprite()->zOrder(), 8);
    EXPECT_EQ(game->machineFront()->zOrder(), 10);
    EXPECT_TRUE(shows(game->machineFront(), "jinshijiancha1.png"));
    ASSERT_TRUE(game->leftTestCover());
    EXPECT_EQ(game->leftTestCover()->position(), (Vec2{0.656f * 320, 0.513f * 480}));
    EXPECT_EQ(game->leftTestCover()->zOrder(), 9);
    EXPECT_TRUE(shows(game->leftChartBefore(), "jinshibiao2.png"));
    EXPECT_TRUE(shows(game->leftChartAfter(), "jinshibiao1.png"));
    EXPECT_EQ(game->leftChartBefore()->position(), (Vec2{256, 96}));
    EXPECT_EQ(game->leftChartBefore()->zOrder(), 24);
    EXPECT_EQ(game->leftChartAfter()->zOrder(), 23);
    ASSERT_EQ(game->leftLenses().size(), 8u);
    EXPECT_TRUE(game->rightLenses().empty());
    for (int n = 1; n <= 8; ++n) {
        VLTouchableSprite* l = lens(true, n);
        EXPECT_EQ(l->tag(), 6000 + n);
        EXPECT_EQ(l->zOrder(), 10 + n);
        EXPECT_EQ(l->position(), (Vec2{32, 480 * (0.9f - 0.1f * float(n))}));
        EXPECT_EQ(l->getDelegate(), game);
        EXPECT_TRUE(shows(l, "jingpian.png"));
    }
    // Patients 3 and 4 sit higher behind the machine.
    game = nullptr;
    start(4);
    EXPECT_EQ(game->machineSprite()->position(), (Vec2{160, 0.574f * 480}));
    EXPECT_EQ(game->leftTestCover()->position(), (Vec2{0.655f * 320, 0.532f * 480}));
}

// The column's touch areas overlap (100 points high, 48 apart): a press takes the lens whose
// picture is under the finger, and in the gap between two the nearer one, whichever of them
// was registered later.
TEST_F(MachineCheckTest, APressTakesTheLensUnderTheFinger) {
    start(1);
    const float h = lens(true, 1)->contentSize().height;
    ASSERT_GT(VLTouchableSprite::kMinimumHitSize, 48 + h / 2) << "the areas no longer overlap the next lens's centre";
    struct Grip {
        const char* name;
        float dy;  // from the lens's centre
    };
    const float gap = 48 - h;
    for (const Grip grip : {Grip{"centre", 0}, Grip{"near its top edge", 0.45f * h}, Grip{"near its bottom edge", -0.45f * h},
                            Grip{"in the gap above, nearer it", h / 2 + gap * 0.3f},
                            Grip{"in the gap below, nearer it", -h / 2 - gap * 0.3f}}) {
        for (int n = 1; n <= 8; ++n) {
            SCOPED_TRACE(std::string(grip.name) + ", lens " + std::to_string(n));
            std::vector<Vec2> before;
            for (int k = 1; k <= 8; ++k) before.push_back(lens(true, k)->position());
            const Vec2 at = centreOf(lens(true, n)) + Vec2{0, grip.dy};
            inject::fingerDown(0, at);
            frames(1);
            inject::fingerMove(0, at + Vec2{20, 0});
            frames(1);
            for (int k = 1; k <= 8; ++k) {
                const Vec2 moved = k == n ? Vec2{20, 0} : Vec2{};
                EXPECT_EQ(lens(true, k)->position(), before[size_t(k - 1)] + moved) << "lens " << k;
            }
            inject::fingerUp(0, at + Vec2{20, 0});
            seconds(0.35f);
        }
    }
}

TEST_F(MachineCheckTest, TargetsAreDrawnIndependentlyAtTheStart) {
    bool same = false, different = false;
    std::set<int> lefts, rights;
    // Reseeding gives few distinct low bits; draws in between, as a game makes, give any state.
    srand48(1);
    for (int game = 0; game < 80; ++game) {
        lrand48();
        GameSharedService::getGameInstance()->patientId = 2;
        RefPtr<MachineCheckScene> layer = MachineCheckScene::create();
        ASSERT_TRUE(layer);
        EXPECT_GE(layer->leftTarget(), 1);
        EXPECT_LE(layer->leftTarget(), 8);
        EXPECT_GE(layer->rightTarget(), 1);
        EXPECT_LE(layer->rightTarget(), 8);
        lefts.insert(layer->leftTarget());
        rights.insert(layer->rightTarget());
        (layer->leftTarget() == layer->rightTarget() ? same : different) = true;
    }
    EXPECT_TRUE(same);
    EXPECT_TRUE(different);
    EXPECT_EQ(lefts.size(), 8u);
    EXPECT_EQ(rights.size(), 8u);
}

TEST_F(MachineCheckTest, WrongLensesSwapAndEachQueuesAPainFace) {
    start(1);
    const int first = wrongLens(true), second = wrongLens(true, first);
    VLTouchableSprite* a = lens(true, first);
    VLTouchableSprite* b = lens(true, second);

    dragLens(a, eyeCentre(true));
    EXPECT_EQ(a->position(), MachineCheckScene::lensSlot(1, true));
    EXPECT_EQ(a->zOrder(), 9);
    EXPECT_FALSE(a->isTouchEnabled());
    EXPECT_EQ(game->leftInsertedLens(), first);
    EXPECT_EQ(game->insertedLensTag(), 6000 + first);
    EXPECT_TRUE(pained());
    EXPECT_TRUE(game->leftTestActive());

    // The second one within the pain face's 0.6 s: its pain face waits its turn.
    dragLens(b, eyeCentre(true));
    EXPECT_TRUE(painQueued());
    EXPECT_EQ(b->position(), MachineCheckScene::lensSlot(1, true));
    EXPECT_EQ(b->zOrder(), 9);
    EXPECT_EQ(game->leftInsertedLens(), second);
    // The first goes back to its own home and drawing order, draggable again.
    EXPECT_EQ(a->zOrder(), 10 + first);
    EXPECT_TRUE(a->isTouchEnabled());
    EXPECT_EQ(a->getDelegate(), game);
    seconds(0.32f);
    EXPECT_EQ(a->position(), game->leftLensHomes()[size_t(first - 1)]);
    EXPECT_TRUE(game->leftTestActive());
    // The queued face plays after the first: pained again, nothing waiting.
    seconds(0.5f);
    EXPECT_TRUE(pained());
    EXPECT_FALSE(painQueued());

    // And the first may be tried again.
    dragLens(a, eyeCentre(true));
    EXPECT_EQ(game->leftInsertedLens(), first);
    EXPECT_EQ(b->zOrder(), 10 + second);
    EXPECT_TRUE(game->leftTestActive());
    EXPECT_FALSE(game->leftFrame());
    EXPECT_EQ(game->leftChartBefore()->opacity(), 255);
}

TEST_F(MachineCheckTest, LensesLetGoElsewhereOrOverTheCoveredEyeGoHome) {
    start(3);
    const int n = wrongLens(true);
    VLTouchableSprite* l = lens(true, n);
    const Vec2 home = game->leftLensHomes()[size_t(n - 1)];
    struct Case {
        const char* where;
        Vec2 at;
    };
    for (const Case c : {Case{"on the desk", {160, 60}}, Case{"over the covered eye", eyeCentre(false)}}) {
        SCOPED_TRACE(c.where);
        dragLens(l, c.at, true);
        EXPECT_NE(l->position(), home);
        EXPECT_EQ(l->zOrder(), 10 + n);
        EXPECT_TRUE(l->isTouchEnabled());
        EXPECT_EQ(game->insertedLensTag(), MachineCheckScene::kNoInsertedTag);
        EXPECT_FALSE(pained());
        seconds(0.32f);
        EXPECT_EQ(l->position(), home);
    }
    EXPECT_TRUE(game->leftTestActive());
}

// A quick finger catches a lens while the column still slides in: once in the machine it stays
// there (the slide used to carry it back to the column, counted as inserted and locked).
TEST_F(MachineCheckTest, ALensCaughtWhileSlidingInStaysInTheMachine) {
    start(1, 1, 0.3f);
    VLTouchableSprite* caught = lens(true, wrongLens(true));
    const Vec2 grip{0, caught->contentSize().height * 0.4f};
    inject::fingerDown(0, centreOf(caught) + grip);
    frames(1);
    inject::fingerMove(0, eyeCentre(true) + grip);
    frames(1);
    inject::fingerUp(0, eyeCentre(true) + grip);
    frames(1);
    ASSERT_EQ(game->insertedLensTag(), caught->tag());
    seconds(1);
    EXPECT_EQ(caught->position(), MachineCheckScene::lensSlot(1, true));
    EXPECT_FALSE(caught->isTouchEnabled());
}

TEST_F(MachineCheckTest, TheRightLensSharpensTheChartAndLeadsToTheOtherEye) {
    start(2, 3);
    dragLens(lens(true, wrongLens(true)), eyeCentre(true));
    seconds(0.7f);
    solve(true);
    VLTouchableSprite* right = lens(true, game->leftTarget());
    EXPECT_FALSE(game->leftTestActive());
    EXPECT_EQ(right->position(), MachineCheckScene::lensSlot(2, true));
    ASSERT_TRUE(game->leftFrame());
    EXPECT_EQ(game->leftFrame()->parent(), game->leftChartBefore());
    EXPECT_EQ(game->leftFrame()->zOrder(), 25);
    EXPECT_TRUE(shows(game->face()->mouth(), "hr_nv_mouth_2.png"));
    for (VLTouchableSprite* l : game->leftLenses()) EXPECT_FALSE(l->isTouchEnabled());
    // The wrong one went home with the swap, then every lens is locked.
    seconds(0.32f);
    EXPECT_EQ(game->leftChartBefore()->opacity(), 0);
    EXPECT_EQ(game->leftChartAfter()->opacity(), 255);

    // 4 s later the left column and charts leave; the other eye's test comes in.
    seconds(3.3f);
    EXPECT_TRUE(game->rightLenses().empty());
    seconds(0.4f);
    EXPECT_FALSE(game->leftTestCover());
    ASSERT_TRUE(game->rightTestCover());
    EXPECT_EQ(game->rightTestCover()->position(), MachineCheckScene::lensSlot(2, true));
    ASSERT_EQ(game->rightLenses().size(), 8u);
    EXPECT_EQ(game->insertedLensTag(), MachineCheckScene::kNoInsertedTag);
    seconds(0.7f);
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(lens(true, n)->position(), (Vec2{-352, game->leftLensHomes()[size_t(n - 1)].y}));
        EXPECT_EQ(lens(false, n)->position(), (Vec2{288, 480 * (0.9f - 0.1f * float(n))}));
        EXPECT_EQ(lens(false, n)->tag(), 8000 + n);
        EXPECT_EQ(lens(false, n)->zOrder(), 10 + n);
    }
    EXPECT_EQ(game->leftChartBefore()->position(), (Vec2{576, 96}));
    EXPECT_EQ(game->rightChartBefore()->position(), (Vec2{64, 96}));
    EXPECT_TRUE(shows(game->rightChartBefore(), "jinshibiao2.png"));

    // Now the left-side eye is covered: a lens over it is ignored and goes home.
    const int n = wrongLens(false);
    dragLens(lens(false, n), eyeCentre(true), true);
    EXPECT_EQ(lens(false, n)->zOrder(), 10 + n);
    seconds(0.32f);
    EXPECT_EQ(lens(false, n)->position(), game->rightLensHomes()[size_t(n - 1)]);
    // A wrong lens and the right one before the other eye.
    dragLens(lens(false, n), eyeCentre(false));
    EXPECT_EQ(lens(false, n)->position(), MachineCheckScene::lensSlot(2, false));
    EXPECT_EQ(game->rightInsertedLens(), n);
    EXPECT_TRUE(game->rightTestActive());
    seconds(0.7f);
    solve(false);
    EXPECT_FALSE(game->rightTestActive());
    ASSERT_TRUE(game->rightFrame());
    EXPECT_EQ(game->rightFrame()->parent(), game->rightChartBefore());
    EXPECT_EQ(GameSharedService::getGameInstance()->stepIndex, 1);
    EXPECT_FALSE(note());
    seconds(4.05f);
    EXPECT_EQ(GameSharedService::getGameInstance()->stepIndex, 5);
    ASSERT_TRUE(note());
    EXPECT_EQ(note()->parent()->zOrder(), 1000);
    seconds(0.7f);
    EXPECT_LT(lens(false, 1)->position().distance({576, 384}), 0.01f);
    EXPECT_EQ(game->rightChartAfter()->position(), (Vec2{-384, 96}));
}

TEST_F(MachineCheckTest, ThePatientDecidesTheStepWritten) {
    for (const auto& [patient, step] : {std::pair{1, 5}, std::pair{2, 5}, std::pair{3, 7}, std::pair{4, 7}}) {
        SCOPED_TRACE("patient " + std::to_string(patient));
        GameSharedService::getGameInstance()->stepIndex = 0;
        start(patient, patient);
        solve(true);
        seconds(4.8f);
        solve(false);
        seconds(4.1f);
        EXPECT_EQ(GameSharedService::getGameInstance()->stepIndex, step);
        EXPECT_TRUE(note());
        game = nullptr;
    }
}
