// The title screen: the drop-in, the music switch, the badge and its letters, its buttons, Back,
// and its layout in windows of several shapes.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "engine/app/transition.h"
#include "engine/audio/audio_engine.h"
#include "game/autoplay/Autoplayer.h"
#include "game/screens/JWmoxelSprite.h"
#include "game/screens/PN_GameStart.h"
#include "game/screens/PN_SelectBaby.h"
#include "game/support/JWUtilities.h"
#include "game_fixture.h"
#include "gate_support.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.f / 60;
// Two frames: how late the virtual clock may see an action's end.
constexpr float kSlack = 2 * kFrame + 1e-4f;

// The build's folder for pictures a test run writes (never committed).
std::filesystem::path shotsDir() {
    // The environment variable wins. Otherwise the pictures go into a folder beside the test
    // resources.
    if (const char* dir = std::getenv("EYECLINIC_SHOTS")) return dir;
    return std::filesystem::path(EYECLINIC_TEST_RES).parent_path() / "test-shots";
}

// Searches only the scene's direct children and returns the first of the wanted type, or null if
// there is none or the scene itself is null.
template <class T>
T* screenOf(Scene* scene) {
    if (!scene) return nullptr;
    for (const auto& child : scene->children()) {
        if (auto* screen = dynamic_cast<T*>(child.get())) return screen;
    }
    return nullptr;
}

// Converts two opposite corners to world space and puts them in order, so scaling, even a negative
// one, gives a proper box. A rotated node would need all four corners.
Rect worldBox(const Node* node) {
    const Size s = node->contentSize();
    const Vec2 a = node->convertToWorldSpace({0, 0});
    const Vec2 b = node->convertToWorldSpace({s.width, s.height});
    return Rect{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
}

class TitleTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        openTitle();
    }
    // Also called again by tests that change the window or the music setting. The title pointer is
    // replaced together with the scene and doesn't own the screen, so pointers taken from an
    // earlier title must not be used afterwards.
    void openTitle() {
        auto scene = PN_GameStart::scene();
        title = screenOf<PN_GameStart>(scene.get());
        director().replaceScene(scene);
        ASSERT_TRUE(title);
    }

    Autoplayer player{AutoplayOptions{}};
    PN_GameStart* title = nullptr;
};

}  // namespace

TEST_F(TitleTest, DropInMusicSwitchAndBadgeRunOnTime) {
    Sprite* logo = title->titleSprite();
    MenuItemSprite* sound = title->soundItem();
    ControlButton* badge = title->badgeButton();
    // These pieces must exist as soon as the title is built, because their starting values are
    // read before the first frame.
    ASSERT_TRUE(logo && sound && badge && title->startItem());
    // Outside the top edge before the first frame.
    EXPECT_EQ(logo->position(), (Vec2{160, 960}));
    EXPECT_GT(worldBox(logo).minY(), JWUtilities::windowSize().height);
    EXPECT_EQ(sound->opacity(), 0);
    EXPECT_EQ(badge->scaleX(), 0);
    EXPECT_FLOAT_EQ(title->startItem()->scaleX(), 0.6f);

    // Frame by frame, when each piece arrives and settles.
    float logoDone = -1, switchDone = -1, badgeUp = -1, badgePeak = -1, badgeSettled = -1;
    float lowestDip = 1e9, highestHop = -1e9;
    float startAtHalf = 0;
    // 150 frames are 2.5 s, well past the last event at 1.4 s.
    for (int f = 1; f <= 150; ++f) {
        frames(1);
        const float t = float(f) * kFrame;
        // The title has no more actions once its drop, dip and hop are over, so an empty action
        // list marks its arrival.
        if (logoDone < 0 && logo->runningActionCount() == 0) logoDone = t;
        // The span is narrowed by the slack at both ends, to about 0.53 to 0.77 s, so frames of
        // the neighbouring movements can't supply the lowest point.
        if (t > 0.5f + kSlack && t < 0.8f - kSlack) lowestDip = std::min(lowestDip, logo->position().y);
        if (t > 0.8f + kSlack && t < 1.0f - kSlack) highestHop = std::max(highestHop, logo->position().y);
        if (switchDone < 0 && sound->opacity() == 255) switchDone = t;
        if (switchDone < 0) {
            EXPECT_LT(sound->opacity(), 255) << t;
        }
        // True for a single frame, number 31, one frame after 0.5 s. That is when the start button
        // is near its largest scale, 1.1, before it settles at 1.
        if (std::abs(t - 0.5f - kFrame) < 1e-4f) startAtHalf = title->startItem()->scaleX();
        if (badgeUp < 0 && badge->scaleX() > 0) badgeUp = t;
        if (badgePeak < 0 && badge->scaleX() >= 1.0f) badgePeak = t;
        // The badge also passes 0.8 on its way up, so settling counts only after the peak has been
        // seen.
        if (badgeSettled < 0 && badgePeak > 0 && badge->scaleX() <= 0.8f) badgeSettled = t;
    }
    EXPECT_NEAR(logoDone, 1.0f, kSlack);
    EXPECT_EQ(logo->position(), (Vec2{160, 268.8f}));
    // The title must sink below 244, which is more than 24 points under its resting height of
    // 268.8. The hop after that must rise above 273.8.
    EXPECT_LT(lowestDip, 264 - 20) << "the title dips under its place";
    EXPECT_GT(highestHop, 268.8f + 5) << "and settles with a hop";
    EXPECT_NEAR(switchDone, 0.25f, kSlack);
    EXPECT_NEAR(startAtHalf, 1.1f, 0.02f);
    EXPECT_FLOAT_EQ(title->startItem()->scaleX(), 1.0f);
    EXPECT_NEAR(badgeUp, 1.0f, kSlack);
    EXPECT_NEAR(badgePeak, 1.2f, kSlack);
    EXPECT_NEAR(badgeSettled, 1.4f, kSlack);
    EXPECT_FLOAT_EQ(badge->scaleX(), 0.8f);
    EXPECT_EQ(badge->runningActionCount(), 0u);
}

TEST_F(TitleTest, BadgeLettersStandOnAnArcAndPopInAWaveForever) {
    const JWmoxelSprite* badge = nullptr;
    for (const auto& child : title->badgeButton()->children()) {
        if (auto* b = dynamic_cast<JWmoxelSprite*>(child.get())) badge = b;
    }
    ASSERT_TRUE(badge);
    const auto& letters = badge->letters();
    ASSERT_EQ(letters.size(), size_t(JWmoxelSprite::kLetterCount));
    const float r = badge->getRadius();
    // The radius follows the button's width, so a different badge picture also moves the letters.
    EXPECT_FLOAT_EQ(r, 0.4f * title->badgeButton()->contentSize().width);
    EXPECT_FLOAT_EQ(badge->getAnimStartDelay(), 1.4f);
    for (size_t i = 0; i < letters.size(); ++i) {
        const Vec2 p = letters[i]->position();
        EXPECT_NEAR(std::hypot(p.x, p.y), r, 1e-3) << i;
        // Upright along the arc: the rotation points the letter away from the centre.
        const float outward = std::atan2(p.x, p.y) * 180 / std::numbers::pi_v<float>;
        EXPECT_NEAR(letters[i]->rotation(), outward, 1e-2) << i;
        if (i > 0) {
            // Left to right along the arc, neighbours 0.8 of their mean width apart on it.
            const Vec2 q = letters[i - 1]->position();
            EXPECT_GT(p.x, q.x) << i;
            // An angle in radians times the radius is a length along the arc. The angles fall from
            // left to right, so the earlier letter's angle comes first to keep the result
            // positive.
            const float between = (std::atan2(q.y, q.x) - std::atan2(p.y, p.x)) * r;
            const float meanWidth = (letters[i - 1]->contentSize().width + letters[i]->contentSize().width) / 2;
            EXPECT_NEAR(between, 0.8f * meanWidth, 1e-3) << i;
        }
        EXPECT_EQ(letters[i]->scaleX(), 0) << "invisible until the first pop";
    }
    // Over the top of the centre.
    EXPECT_LT(letters.front()->position().x, 0);
    EXPECT_GT(letters.back()->position().x, 0);
    // Letter 4 stands close to the top of the arc, where its height nearly equals the radius.
    EXPECT_NEAR(letters[4]->position().y, r, 0.05f * r);

    // Each letter's pops: 1.4 s + 0.1 s per letter, again every 2.5 s.
    std::vector<std::vector<float>> pops(letters.size());
    std::vector<float> previous(letters.size(), 0);
    // Remembers whether a letter was already growing in the last frame, so one pop, which grows
    // over several frames, is recorded only at its start.
    std::vector<bool> rising(letters.size(), false);
    float peak = 0;
    // 7.4 s holds exactly three pops per letter. The first letter pops at 1.4, 3.9 and 6.4 s, and
    // its fourth would come at 8.9 s.
    for (int f = 1; f <= int(7.4f * 60); ++f) {
        frames(1);
        for (size_t k = 0; k < letters.size(); ++k) {
            const float s = letters[k]->scaleX();
            // A pop begins in the frame the letter starts to grow.
            if (s > previous[k] && !rising[k]) pops[k].push_back(float(f) * kFrame);
            rising[k] = s > previous[k];
            previous[k] = s;
            // The largest scale is taken over all letters and frames, so the check for 2.0 shows
            // that none goes beyond it.
            peak = std::max(peak, s);
        }
    }
    EXPECT_FLOAT_EQ(peak, 2.0f);
    for (size_t k = 0; k < letters.size(); ++k) {
        ASSERT_EQ(pops[k].size(), 3u) << k;
        // The delay grows by 0.1 s per letter, which makes the wave: letter 3 starts at 1.7 s and
        // repeats at 4.2 and 6.7 s.
        const float first = 1.4f + 0.1f * float(k);
        EXPECT_NEAR(pops[k][0], first, kSlack) << k;
        EXPECT_NEAR(pops[k][1], first + 2.5f, kSlack) << k;
        EXPECT_NEAR(pops[k][2], first + 5.0f, kSlack) << k;
    }
}

TEST_F(GameTest, BadgeLettersInARowWithoutARadius) {
    // A radius of 0 selects the straight row instead of the arc.
    auto row = JWmoxelSprite::create(0, 1);
    ASSERT_TRUE(row);
    const auto& letters = row->letters();
    ASSERT_EQ(letters.size(), size_t(JWmoxelSprite::kLetterCount));
    float total = 0;
    // Each letter takes up 0.8 of its width, the same overlap as on the arc.
    for (const Sprite* l : letters) total += 0.8f * l->contentSize().width;
    float before = 0;
    for (const Sprite* l : letters) {
        // The row is centred on 0 by its total advance. Three letters 10 wide would make a total
        // of 24 and stand at -7, 1 and 9.
        EXPECT_FLOAT_EQ(l->position().x, -total / 2 + before + l->contentSize().width / 2);
        EXPECT_EQ(l->position().y, 0);
        EXPECT_EQ(l->rotation(), 0);
        before += 0.8f * l->contentSize().width;
    }
}

TEST_F(TitleTest, MusicSwitchTurnsTheMusicOffAndOnAgain) {
    AudioEngine& audio = AudioEngine::instance();
    if (audio.isSilent()) GTEST_SKIP() << "no audio device, not even SDL's dummy one";
    GameSharedService* game = GameSharedService::getGameInstance();
    // The switch needs 0.25 s to fade in, so half a second leaves it fully shown before the first
    // tap.
    player.wait(0.5f);
    ASSERT_TRUE(audio.isMusicPlaying());
    struct Step {
        bool musicOn;
        const char* picture;
    };
    const Step steps[] = {{false, "sound_3.png"}, {true, "sound_1.png"}, {false, "sound_3.png"}, {true, "sound_1.png"}};
    for (const Step& step : steps) {
        // The switch is found by the picture it should be showing now, so a picture that doesn't
        // match the setting fails before the tap.
        Node* shown = player.find(game->musicOn ? "sound_1.png" : "sound_3.png");
        ASSERT_TRUE(shown);
        player.tap(shown);
        EXPECT_EQ(game->musicOn, step.musicOn);
        EXPECT_EQ(audio.isMusicPlaying(), step.musicOn);
        EXPECT_TRUE(player.find(step.picture)) << step.picture;
    }
    EXPECT_EQ(director().runningScene(), title->parent());

    // A title built with the music off shows the switch off.
    game->musicOn = false;
    openTitle();
    player.wait(0.5f);
    EXPECT_TRUE(player.find("sound_3.png"));
    EXPECT_FALSE(player.find("sound_1.png"));
    audio.stopMusic();
}

TEST_F(TitleTest, ButtonsAndBack) {
    // The badge cannot be pressed before it has popped up.
    const Vec2 badgeAt = title->badgeButton()->convertToWorldSpace(
        {title->badgeButton()->contentSize().width / 2, title->badgeButton()->contentSize().height / 2});
    player.tap(badgeAt);
    EXPECT_TRUE(bridge->calls.empty());
    // The badge settles at 1.4 s, so it can be pressed after this wait.
    player.wait(1.5f);
    // Both lead out of the game: nothing happens before a grown-up answers the gate.
    player.tap(badgeAt);
    EXPECT_TRUE(bridge->calls.empty());
    ASSERT_TRUE(answerGateRightly(player));
    Node* home = player.find("add_2_screen.png");
    ASSERT_TRUE(home);
    player.tap(home);
    // The first gate is closed with its own key and the second with Back. Neither way counts as an
    // answer, so the list still holds only the badge's call.
    ASSERT_TRUE(tapGateKey(player, ParentalGatePopUp::kCloseTag));
    player.tap(home);
    player.back();  // closes the gate, and only the gate
    EXPECT_EQ(bridge->calls, (std::vector<std::string>{"openmoxelUrl"}));
    player.tap(home);
    ASSERT_TRUE(answerGateRightly(player));
    // No gate is open now, so Back reaches the title itself and asks the platform about leaving.
    player.back();
    EXPECT_EQ(bridge->calls, (std::vector<std::string>{"openmoxelUrl", "addToScreen", "showExitConfirmDlg"}));
    EXPECT_EQ(director().runningScene(), title->parent());

    // Start fades to the patient selection in 0.2 s.
    Node* start = player.find("start_1.png");
    ASSERT_TRUE(start);
    player.tap(start);
    // During the fade the running scene is the transition itself, and the selection screen is
    // found inside it as the incoming scene.
    auto* fade = dynamic_cast<TransitionFade*>(director().runningScene());
    ASSERT_TRUE(fade);
    EXPECT_FLOAT_EQ(fade->duration(), 0.2f);
    EXPECT_TRUE(screenOf<PN_SelectBaby>(fade->incoming()));
    // The extra two frames allow for the clock's steps. After them the transition must have handed
    // over to the selection scene.
    player.wait(0.2f + kSlack);
    EXPECT_TRUE(screenOf<PN_SelectBaby>(director().runningScene()));
}

TEST_F(TitleTest, FillsWindowsOfEveryShape) {
    struct Case {
        int w, h;
        const char* shot;  // a screenshot name, or null
    };
    const Case cases[] = {{640, 960, "title-2x3.png"}, {720, 1280, "title-9x16.png"}, {600, 800, nullptr}};
    for (const Case& c : cases) {
        director().shutdown();
        startDirector(c.w, c.h);
        // The title built in SetUp went with the old director, so a new one is laid out for this
        // window.
        openTitle();
        // Waits until the drop-in and the badge's pop are over, so resting places are measured and
        // not a movement.
        player.wait(2.6f);
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
        const float W = JWUtilities::windowSize().width, H = JWUtilities::windowSize().height;
        const float s = JWUtilities::calculateFitScaleTimes({320, 480});

        // The title and the music switch hug the top edge.
        EXPECT_NEAR(title->titleLayer()->position().y + s * 480, H, 0.01) << name;
        // The switch touches the top edge in each shape. With the title layer pinned to the top,
        // its 480 scaled points end exactly at the window's height.
        EXPECT_NEAR(worldBox(player.find("sound_1.png")).maxY(), H, 0.01) << name;
        // The title rests 480 - 268.8 = 211.2 design points below the top. In the 600 x 800 window
        // that becomes 211.2 x 0.889 = 187.7.
        EXPECT_NEAR(title->titleSprite()->convertToWorldSpaceAR({0, 0}).y, H - s * (480 - 268.8f), 0.01) << name;
        // The start, home-screen and badge buttons stand on the bottom edge.
        EXPECT_EQ(title->startLayer()->position(), (Vec2{0, 0})) << name;
        const Rect home = worldBox(player.find("add_2_screen.png"));
        EXPECT_NEAR(home.minX(), 0, 0.01) << name;
        EXPECT_NEAR(home.minY(), 0, 0.01) << name;
        EXPECT_NEAR(title->startItem()->convertToWorldSpaceAR({0, 0}).y, s * 192, 0.01) << name;
        // The badge's centre is where its full-size picture would touch the bottom-right corner.
        const Size badgeSize = title->badgeButton()->contentSize();
        const Rect badge = worldBox(title->badgeButton());
        // The corner meant here is that of the scaled 320-point layer. In the 600 x 800 window it
        // lies at 284.4, not at the window's edge at 320.
        EXPECT_NEAR(badge.midX(), s * (320 - badgeSize.width / 2), 0.01) << name;
        EXPECT_NEAR(badge.midY(), s * badgeSize.height / 2, 0.01) << name;
        // The badge rests at 0.8 of its size around an unchanged centre, which leaves a tenth of
        // its width free on either side.
        EXPECT_NEAR(badge.size.width, s * 0.8f * badgeSize.width, 0.01) << name;
        // The background covers the window.
        const Rect bg = worldBox(player.find("pt.png"));
        EXPECT_LE(bg.minX(), 0.01) << name;
        EXPECT_LE(bg.minY(), 0.01) << name;
        EXPECT_GE(bg.maxX(), W - 0.01) << name;
        EXPECT_GE(bg.maxY(), H - 0.01) << name;

        if (c.shot) {
            // Creating the folder does nothing if it is already there, so both screenshot cases
            // can do it.
            std::filesystem::create_directories(shotsDir());
            EXPECT_TRUE(director().saveScreenshot((shotsDir() / c.shot).string())) << name;
        }
    }
}
