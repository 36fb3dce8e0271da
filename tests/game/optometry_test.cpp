// The tilt test with the desktop's emulated tilt (and its arrow keys) on the virtual clock: the
// start, the eye boxes, no success by itself, the pause between the eyes, the steps, the key hint.
#include <algorithm>
#include <cmath>

#include "engine/app/desktop_input.h"
#include "game/exams/OptometryScene.h"
#include "game_fixture.h"

using namespace engine;

namespace {

class OptometryTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        DesktopInput::instance().setSensorDisabled(true);
        DesktopInput::instance().setEmulatedTilt(0, 0);
    }
    void TearDown() override {
        DesktopInput::instance().setEmulatedTilt(0, 0);
        GameTest::TearDown();
    }
    void start(int patient) {
        GameSharedService::getGameInstance()->patientId = patient;
        RefPtr<Scene> scene = OptometryScene::scene();
        for (const auto& child : scene->children()) {
            if (auto* layer = dynamic_cast<OptometryScene*>(child.get())) game = layer;
        }
        ASSERT_TRUE(game);
        director().replaceScene(scene);
        frames(1);
    }
    void touchToStart() {
        tap({160, 192});
        frames(2);
    }
    void tilt(double x, double y, int readings) {
        DesktopInput::instance().setEmulatedTilt(x, y);
        frames(readings);
        DesktopInput::instance().setEmulatedTilt(0, 0);
    }
    // The eyeball in faceSprite space, where the aims live.
    Vec2 eyeballOnFace(bool left) const {
        PatientFace* f = game->face();
        Sprite* ball = left ? f->leftEyeball() : f->rightEyeball();
        return f->faceSprite()->convertToNodeSpace(ball->parent()->convertToWorldSpace(ball->position()));
    }
    // Tilts towards the eyeball, easing off, until the eye's panel lights.
    bool steerOnto(bool left) {
        Sprite* aim = left ? game->leftAim() : game->rightAim();
        for (int f = 0; f < 600; ++f) {
            const Vec2 d = eyeballOnFace(left) - aim->position();
            DesktopInput::instance().setEmulatedTilt(d.x / 9.81 * 0.5, d.y / 9.81 * 0.5);
            frames(1);
            if (!(left ? game->isLeftPhaseActive() : game->isRightPhaseActive())) break;
        }
        DesktopInput::instance().setEmulatedTilt(0, 0);
        return !(left ? game->isLeftPhaseActive() : game->isRightPhaseActive());
    }

    OptometryScene* game = nullptr;
};

TEST_F(OptometryTest, NothingMovesOrSucceedsBeforeTheFirstTouchAndReading) {
    start(1);
    DesktopInput::instance().setEmulatedTilt(0.3, 0.3);
    seconds(2);
    EXPECT_TRUE(game->isWaitingForStart());
    EXPECT_FALSE(game->isAccelerometerEnabled());
    EXPECT_EQ(game->aimPoint(), Vec2{});
    EXPECT_TRUE(game->isLeftPhaseActive());
    EXPECT_EQ(game->leftPanelDone()->opacity(), 0);
    EXPECT_EQ(game->leftAim()->opacity(), 0);
}

TEST_F(OptometryTest, TheFirstTouchStartsTheLeftEyeAndLaterTouchesChangeNothing) {
    start(1);
    touchToStart();
    EXPECT_FALSE(game->isWaitingForStart());
    EXPECT_TRUE(game->isAccelerometerEnabled());
    EXPECT_EQ(game->leftAim()->opacity(), 255);
    EXPECT_EQ(game->leftHint()->opacity(), 255);
    EXPECT_FALSE(game->balanceItem()->isVisible());
    const Vec2 aim = game->leftAim()->position();
    tap({160, 192});
    tap({40, 400});
    EXPECT_EQ(game->leftAim()->position(), aim);
    EXPECT_TRUE(game->isLeftPhaseActive());
    EXPECT_EQ(game->rightAim()->opacity(), 0);
}

TEST_F(OptometryTest, TheAimNeverLeavesItsEyeBox) {
    struct Case {
        int patient;
        bool left;
        double tiltX, tiltY;
        // The limit reached, as x = origin.x + k * eye width or y = origin.y + m * aim height.
        float k, m;
    };
    const Case cases[] = {
        {1, true, 3, 0, 0.77f, 0},      {3, true, 3, 0, 0.9f, 0},       {1, true, -3, 0, -1, 0},
        {2, true, 0, -3, 0, 1.f / 3},   {4, true, 0, -3, 0, 0.5f},      {2, true, 0, 3, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "patient " << c.patient << " tilt " << c.tiltX << ", " << c.tiltY);
        start(c.patient);
        touchToStart();
        tilt(c.tiltX, c.tiltY, 30);
        Sprite* eye = game->face()->leftEye();
        const Vec2 origin = eye->position();
        const Vec2 p = game->leftAim()->position();
        const Size aim = game->leftAim()->contentSize(), e = eye->contentSize();
        if (c.tiltX > 0) {
            EXPECT_FLOAT_EQ(p.x, origin.x + c.k * e.width);
        }
        if (c.tiltX < 0) {
            EXPECT_FLOAT_EQ(p.x, origin.x + 0.5f * aim.width);
        }
        if (c.tiltY < 0) {
            EXPECT_FLOAT_EQ(p.y, origin.y + c.m * aim.height);
        }
        if (c.tiltY > 0) {
            EXPECT_FLOAT_EQ(p.y, origin.y + e.height);
        }
        EXPECT_EQ(game->aimPoint(), p);
        EXPECT_TRUE(game->isLeftPhaseActive());
        director().shutdown();
        startDirector(320, 480);
        DesktopInput::instance().setSensorDisabled(true);
    }
}

TEST_F(OptometryTest, TheAccelerometerIsOffBetweenTheEyes) {
    start(1);
    touchToStart();
    ASSERT_TRUE(steerOnto(true));
    seconds(0.3f);
    EXPECT_EQ(game->leftPanelDone()->opacity(), 255);
    EXPECT_FALSE(game->leftHint());
    EXPECT_FALSE(game->isAccelerometerEnabled());
    EXPECT_TRUE(game->isRightPhaseActive());
    const Vec2 right = game->rightAim()->position();
    tilt(1, 1, 60);
    seconds(2.2f);
    EXPECT_FALSE(game->isAccelerometerEnabled());
    EXPECT_EQ(game->rightAim()->position(), right);
    seconds(1.5f);
    EXPECT_TRUE(game->isAccelerometerEnabled());
    EXPECT_EQ(game->rightHint()->opacity(), 255);
    tilt(1, 0, 5);
    EXPECT_NE(game->rightAim()->position(), right);
}

TEST_F(OptometryTest, BothEyesWriteTheStepAndOpenTheNote) {
    struct Case {
        int patient;
        int step;
    };
    for (const Case c : {Case{1, 6}, Case{2, 6}, Case{3, 8}, Case{4, 8}}) {
        SCOPED_TRACE("patient " + std::to_string(c.patient));
        GameSharedService::getGameInstance()->resetForReplay();
        start(c.patient);
        touchToStart();
        ASSERT_TRUE(steerOnto(true));
        EXPECT_EQ(GameSharedService::getGameInstance()->stepIndex, 1);
        seconds(4.1f);
        ASSERT_TRUE(steerOnto(false));
        EXPECT_EQ(GameSharedService::getGameInstance()->stepIndex, c.step);
        EXPECT_FALSE(game->isLeftPhaseActive() || game->isRightPhaseActive());
        // The note comes 4 s later, over the note layer.
        seconds(3.9f);
        EXPECT_EQ(game->noteLayer()->childCount(), 1u);
        seconds(0.2f);
        EXPECT_GT(game->noteLayer()->childCount(), 1u);
        director().shutdown();
        startDirector(320, 480);
        DesktopInput::instance().setSensorDisabled(true);
    }
}

TEST_F(OptometryTest, WithoutASensorTheArrowKeysAreShownUntilTheAimMoves) {
    start(1);
    EXPECT_FALSE(game->tiltKeysHint());
    touchToStart();
    frames(2);
    ASSERT_TRUE(game->tiltKeysHint());
    // Still readings: the aim stays, and so does the hint.
    frames(30);
    ASSERT_TRUE(game->tiltKeysHint());
    // The arrow key tilts the emulated device.
    inject::keyDown(SDLK_RIGHT);
    frames(3);
    inject::keyUp(SDLK_RIGHT);
    frames(1);
    EXPECT_FALSE(game->tiltKeysHint());
    // Not shown again for the right eye.
    ASSERT_TRUE(steerOnto(true));
    seconds(4.2f);
    EXPECT_FALSE(game->tiltKeysHint());
}

TEST_F(OptometryTest, ThePatientsWithTheSmallestWindowsAreHitWithAPressOfAFewTenthsOfASecond) {
    // Patients 1 and 2 have the smallest hit windows: about 3 points either side.
    struct Case {
        int patient;
        const char* tolerance;
    };
    for (const Case c : {Case{1, "brn_nv_eyeb_right.png"}, Case{2, "hr_nv_eyeb_right.png"}}) {
        SCOPED_TRACE("patient " + std::to_string(c.patient));
        const float window = 0.1f * TextureCache::instance().textureForFile(c.tolerance)->size().width;
        start(c.patient);
        touchToStart();
        Sprite* aim = game->leftAim();
        const Vec2 from = aim->position();
        // The presses of the right arrow key, 100 to 300 ms long, that bring the left aim from
        // where it starts over the eyeball horizontally.
        std::vector<int> landing;
        for (int held = 6; held <= 18; ++held) {
            aim->setPosition(from);
            frames(1);
            inject::keyDown(SDLK_RIGHT);
            frames(held);
            inject::keyUp(SDLK_RIGHT);
            frames(1);
            if (float(int(std::fabs(eyeballOnFace(true).x - game->aimPoint().x))) <= window) landing.push_back(held);
        }
        // A player has several frames to spare, not one.
        ASSERT_GE(landing.size(), 4u);
        EXPECT_EQ(landing.back() - landing.front() + 1, int(landing.size()));

        // Over it horizontally, holding the down key finds the eyeball.
        aim->setPosition(from);
        frames(1);
        inject::keyDown(SDLK_RIGHT);
        frames(landing[landing.size() / 2]);
        inject::keyUp(SDLK_RIGHT);
        frames(1);
        inject::keyDown(SDLK_DOWN);
        for (int f = 0; f < 90 && game->isLeftPhaseActive(); ++f) frames(1);
        inject::keyUp(SDLK_DOWN);
        frames(1);
        EXPECT_FALSE(game->isLeftPhaseActive());
        director().shutdown();
        startDirector(320, 480);
        DesktopInput::instance().setSensorDisabled(true);
    }
}

TEST_F(OptometryTest, AHeldArrowKeyStartsAtAboutAPointAReadingAndCrossesTheEyeQuickly) {
    start(1);
    touchToStart();
    Sprite* aim = game->leftAim();
    // The left aim starts at the top of its box; each reading of a tap moves it about a point.
    const float top = aim->position().y;
    inject::keyDown(SDLK_DOWN);
    frames(1);
    EXPECT_NEAR(top - aim->position().y, 0.1f * 9.81f, 0.05f);
    frames(1);
    EXPECT_NEAR(top - aim->position().y, 2 * 0.1f * 9.81f, 0.1f);
    // Held, it reaches the bottom of the box (40 points lower) within 0.6 s.
    const Vec2 origin = game->face()->leftEye()->position();
    const float bottom = origin.y + 0.5f * aim->contentSize().height;
    frames(34);
    inject::keyUp(SDLK_DOWN);
    frames(1);
    EXPECT_FLOAT_EQ(aim->position().y, bottom);
}

}  // namespace
