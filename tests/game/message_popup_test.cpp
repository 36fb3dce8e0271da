// The grown-ups' messages as the game's own pop-ups: wrapped on a card that stays on the stage at
// every window shape (the mail message ran off a 1280-pixel screen in one line), in the player's
// language, holding the screen below, with buttons a finger can hit; the leave question's yes
// alone leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/device.h"
#include "engine/scene/label.h"
#include "engine/ui/menu.h"
#include "game/app/ScreenTable.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/bridge/GrownUpMessages.h"
#include "game/support/JWKeyPadScence.h"
#include "game/support/JWLanguages.h"
#include "game/support/JWUtilities.h"
#include "game/support/MessagePopUp.h"
#include "game_fixture.h"

using namespace engine;

namespace {

// A screen under the message with a button under the card that counts its taps.
using Screen = CountingScreen;

struct Box {
    Vec2 low, high;
    bool inside(const Box& outer) const {
        constexpr float kSlack = 0.5f;
        return low.x >= outer.low.x - kSlack && low.y >= outer.low.y - kSlack && high.x <= outer.high.x + kSlack &&
               high.y <= outer.high.y + kSlack;
    }
};

Box worldBox(const Node* n) {
    const Size s = n->contentSize();
    const Vec2 a = n->convertToWorldSpace({0, 0}), b = n->convertToWorldSpace({s.width, s.height});
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

class MessagePopUpTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        show();
        MessagePopUp::showPlatformMessages();
    }
    void TearDown() override {
        screen.reset();
        Device::setLanguageOverride(std::nullopt);
        JWSupports::JWLanguages::curLanguages()->resetCurrentLanguage();
        GameTest::TearDown();
    }
    void show() {
        auto scene = Scene::create();
        screen = Screen::make({160, 240});
        scene->addChild(screen);
        director().replaceScene(scene);
        frames(1);
    }
    const Label* words() const { return dynamic_cast<const Label*>(player.findByTag(MessagePopUp::kTextTag)); }

    RefPtr<Screen> screen;
    Autoplayer player{AutoplayOptions{}};
};

// The mail message with a long path, at every window shape and in both languages: several lines,
// all on the card, the card on the stage, and OK big enough for a finger.
TEST_F(MessagePopUpTest, AMessageWrapsOnItsCardOnTheStage) {
    const std::string file = "/home/someone/Pictures/Eye Clinic/mail-12.png";
    const struct {
        int width, height;
        Language language;
    } cases[] = {
        {320, 480, Language::English}, {1280, 720, Language::English}, {540, 1170, Language::English},
        {1280, 720, Language::Japanese}, {320, 480, Language::Japanese},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.language == Language::Japanese ? " ja" : " en"));
        director().shutdown();
        startDirector(c.width, c.height);
        MessagePopUp::showPlatformMessages();
        Device::setLanguageOverride(c.language);
        JWSupports::JWLanguages::curLanguages()->resetCurrentLanguage();
        show();
        const std::string text = GrownUpMessages::text(GrownUpMessages::kMailByHand, {{"file", file}});
        GrownUpMessages::tell(text);
        frames(1);
        ASSERT_TRUE(MessagePopUp::current());
        const Label* shown = words();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->string(), text);
        EXPECT_NE(text.find(file), std::string::npos);
        EXPECT_GE(shown->lineCount(), 3);
        const Node* card = player.find("message_panel.png");
        ASSERT_TRUE(card);
        const Size w = JWUtilities::windowSize();
        EXPECT_TRUE(worldBox(shown).inside(worldBox(card)));
        EXPECT_TRUE(worldBox(card).inside(Box{{0, 0}, {w.width, w.height}}));
        // For review: every shape and language of the card.
        const std::filesystem::path shots = std::filesystem::path(EYECLINIC_TEST_RES).parent_path() / "test-shots";
        std::filesystem::create_directories(shots);
        EXPECT_TRUE(director().saveScreenshot((shots / ("message_" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                                        (c.language == Language::Japanese ? "_ja" : "_en") + ".png")).string()));
        const Node* ok = player.findByTag(MessagePopUp::kYesTag);
        ASSERT_TRUE(ok);
        const Box okBox = worldBox(ok);
        const float scale = worldBox(card).high.x - worldBox(card).low.x > 0 ? (worldBox(card).high.x - worldBox(card).low.x) / 280 : 1;
        EXPECT_GE((okBox.high.x - okBox.low.x) / scale, 44);
        EXPECT_GE((okBox.high.y - okBox.low.y) / scale, 44);
        player.tap(ok);
        EXPECT_FALSE(MessagePopUp::current());
    }
}

// While a message shows the screen below does not react; OK gives it back. A second message
// replaces the first; Back closes it without asking to leave.
TEST_F(MessagePopUpTest, AMessageHoldsTheScreenUntilItsOkAndBackClosesIt) {
    GrownUpMessages::tell("first");
    GrownUpMessages::tell("second");
    frames(1);
    ASSERT_TRUE(MessagePopUp::current());
    EXPECT_EQ(MessagePopUp::current()->text(), "second");
    player.tap(Vec2{160, 240});
    EXPECT_EQ(screen->taps, 0);
    player.back();
    EXPECT_FALSE(MessagePopUp::current());
    EXPECT_TRUE(bridge->calls.empty()) << "Back closed the message only";
    player.tap(Vec2{160, 240});
    EXPECT_EQ(screen->taps, 1);
}

// The leave question: Stay, Back and the screen going away never leave; Leave does, once.
TEST_F(MessagePopUpTest, OnlyTheLeaveAnswerLeaves) {
    int left = 0;
    const auto ask = [&] {
        GrownUpMessages::askToLeave([&] { ++left; });
        frames(1);
        return MessagePopUp::current();
    };
    ASSERT_TRUE(ask());
    EXPECT_EQ(words()->string(), "Leave Eye Clinic?");
    const Box stay = worldBox(player.findByTag(MessagePopUp::kNoTag)), leave = worldBox(player.findByTag(MessagePopUp::kYesTag));
    EXPECT_LT(stay.high.x, leave.low.x) << "Stay on the left";
    player.tap(player.findByTag(MessagePopUp::kNoTag));
    EXPECT_FALSE(MessagePopUp::current());
    ASSERT_TRUE(ask());
    player.back();
    ASSERT_TRUE(ask());
    show();  // the screen replaced: the question goes with it, unanswered
    EXPECT_FALSE(MessagePopUp::current());
    EXPECT_EQ(left, 0);
    ASSERT_TRUE(ask());
    player.tap(player.findByTag(MessagePopUp::kYesTag));
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(MessagePopUp::current());
}

// The scripted player meets a message over the title (a failed save, the leave question): it
// reads it, answers OK or Stay, never Leave, and plays on.
TEST_F(MessagePopUpTest, TheScriptedPlayerAnswersAsAGrownUpWhoPlaysOn) {
    registerAutoplayMoves();
    int left = 0;
    const std::function<void()> cases[] = {
        [] { GrownUpMessages::tell(GrownUpMessages::text(GrownUpMessages::kSaveFailed)); },
        [&] { GrownUpMessages::askToLeave([&] { ++left; }); },
    };
    for (const auto& showMessage : cases) {
        auto title = ScreenTable::sceneFor(GameScreen::GameStart);
        ASSERT_TRUE(title);
        director().replaceScene(title);
        frames(1);
        showMessage();
        frames(1);
        ASSERT_TRUE(MessagePopUp::current());
        AutoplayOptions options;
        options.stopAt = "PN_SelectBaby";
        ::testing::internal::CaptureStdout();
        const bool played = Autoplayer(options).play();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(played) << out;
        EXPECT_NE(out.find("reached MessagePopUp\nreached PN_GameStart\n"), std::string::npos) << out;
        EXPECT_FALSE(MessagePopUp::current());
    }
    EXPECT_EQ(left, 0);
}

}  // namespace
