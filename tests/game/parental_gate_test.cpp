// The grown-up gate: its questions, a child's random tapping against it, the lock after three
// wrong answers, and the pop-up over a screen (modal, Back, an asker that is gone, nobody there).
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <random>

#include "engine/app/event_injector.h"
#include "engine/ui/menu.h"
#include "game/bridge/ParentalGate.h"
#include "game/support/JWKeyPadScence.h"
#include "game/support/ParentalGatePopUp.h"
#include "game_fixture.h"
#include "gate_support.h"

using namespace engine;

namespace {

// --- the question and the lock ---------------------------------------------------------------

class ParentalGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ParentalGate::resetLock();
        ParentalGate::setDraws(ParentalGate::Draws::Seeded);
        srand48(7);
    }
    void TearDown() override {
        ParentalGate::resetLock();
        ParentalGate::setClock(nullptr);
    }
    // Three wrong answers at `now`.
    static void shut(double now) {
        for (int i = 0; i < ParentalGate::kWrongAnswersBeforeLock; ++i) {
            ParentalGate gate;
            const int answer = gate.question().answer();
            for (const char d : std::to_string(answer == 99 ? 98 : answer + 1)) gate.typeDigit(d - '0', now);
            ASSERT_EQ(gate.submit(now), ParentalGate::Verdict::Wrong);
        }
        ASSERT_TRUE(ParentalGate::isLocked(now));
    }
};

TEST_F(ParentalGateTest, AnswersAreSpreadEvenlyOverTenToNinetyNine) {
    constexpr int kQuestions = 90000;
    std::array<int, 100> seen{};
    for (int i = 0; i < kQuestions; ++i) {
        const auto q = ParentalGate::makeQuestion();
        ASSERT_TRUE(q.answer() >= 10 && q.answer() <= 99) << q.first << " + " << q.second;
        // Neither addend is a give-away like "1 + 9".
        const int least = (q.answer() + 4) / 5;
        ASSERT_TRUE(q.first >= least && q.second >= least) << q.first << " + " << q.second;
        ++seen[size_t(q.answer())];
    }
    // 1000 each on average: no answer is a much better guess than 1 in 90.
    for (int a = 10; a <= 99; ++a) {
        EXPECT_GT(seen[size_t(a)], 850) << a;
        EXPECT_LT(seen[size_t(a)], 1150) << a;
    }
}

// A child hammering the pad: any of its twelve keys, three taps a second, for a day of play.
TEST_F(ParentalGateTest, AChildTappingAtRandomPassesAboutOnceInNinetyTriesAndAFewTimesAnHour) {
    std::mt19937 child(2024);
    std::uniform_int_distribution<int> key(0, 11);  // 0..9, 10 delete, 11 OK
    constexpr double kTapSeconds = 1.0 / 3;
    constexpr double kHours = 24;
    ParentalGate gate;
    int judged = 0, passed = 0, refused = 0;
    double now = 0;
    for (; now < kHours * 3600; now += kTapSeconds) {
        const int k = key(child);
        if (k < 10) {
            gate.typeDigit(k, now);
            continue;
        }
        if (k == 10) {
            gate.erase();
            continue;
        }
        switch (gate.submit(now)) {
            case ParentalGate::Verdict::Right:
                ++passed;
                ++judged;
                gate = ParentalGate();  // the way out opened; next time a new gate
                break;
            case ParentalGate::Verdict::Wrong: ++judged; break;
            case ParentalGate::Verdict::Locked: ++refused; break;
            case ParentalGate::Verdict::Incomplete: break;
        }
    }
    // Without the lock a child would get some 15000 tries a day; with it, three a minute.
    EXPECT_LE(judged, int(kHours * 60 * 3) + 3);
    EXPECT_GT(refused, judged) << "most OKs land on a shut gate";
    EXPECT_LE(double(passed) / judged, 1.5 / 90) << passed << " of " << judged;
    EXPECT_LE(passed / kHours, 3.0) << passed << " in " << kHours << " hours";
}

TEST_F(ParentalGateTest, ThreeWrongAnswersShutTheGateForAMinute) {
    enum Do { kWrong, kRight, kType };
    const struct Step {
        double at;
        Do what;
        ParentalGate::Verdict expected;
        bool lockedAfter;
    } steps[] = {
        {0, kWrong, ParentalGate::Verdict::Wrong, false},
        {1, kWrong, ParentalGate::Verdict::Wrong, false},
        // A right answer forgets the wrong ones.
        {2, kRight, ParentalGate::Verdict::Right, false},
        {3, kWrong, ParentalGate::Verdict::Wrong, false},
        {4, kWrong, ParentalGate::Verdict::Wrong, false},
        {5, kWrong, ParentalGate::Verdict::Wrong, true},
        // Shut from 5 s to 65 s: even the right answer is not judged, digits are not taken.
        {6, kRight, ParentalGate::Verdict::Locked, true},
        {64.9, kType, ParentalGate::Verdict::Locked, true},
        {65, kWrong, ParentalGate::Verdict::Wrong, false},
        // The wrong answers before the lock are forgotten with it.
        {66, kWrong, ParentalGate::Verdict::Wrong, false},
        {67, kRight, ParentalGate::Verdict::Right, false},
    };
    ParentalGate gate;
    for (const Step& s : steps) {
        SCOPED_TRACE("at " + std::to_string(s.at));
        const int answer = gate.question().answer();
        const std::string digits = std::to_string(s.what == kWrong ? (answer == 99 ? 98 : answer + 1) : answer);
        for (const char d : digits) gate.typeDigit(d - '0', s.at);
        if (s.what == kType) {
            EXPECT_EQ(gate.typed(), "");
        }
        EXPECT_EQ(gate.submit(s.at), s.expected);
        EXPECT_EQ(ParentalGate::isLocked(s.at), s.lockedAfter);
    }
    EXPECT_EQ(ParentalGate::secondsLocked(0), 0);
}

// The clock the lock was shut on set back (a restart, a changed clock): the lock still opens a
// minute from the first look after, and a clock run far ahead opens it at once.
TEST_F(ParentalGateTest, ALockNeverLastsLongerThanItsMinuteWhateverTheClockDoes) {
    double clock = 1000;
    ParentalGate::setClock([&clock] { return clock; });
    shut(ParentalGate::now());
    EXPECT_EQ(ParentalGate::secondsLocked(ParentalGate::now()), 60);
    const struct {
        double clock;
        int secondsLocked;
    } looks[] = {
        {10, 60},  // gone back: a minute from here, not 990 s
        {40, 30},
        {69.5, 1},
        {70, 0},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE("clock at " + std::to_string(look.clock));
        clock = look.clock;
        EXPECT_EQ(ParentalGate::secondsLocked(ParentalGate::now()), look.secondsLocked);
        EXPECT_EQ(ParentalGate::isLocked(ParentalGate::now()), look.secondsLocked > 0);
    }
    shut(ParentalGate::now());
    clock = 1e9;
    EXPECT_FALSE(ParentalGate::isLocked(ParentalGate::now()));
}

// Seeded, the sums follow lrand48 as the rest of the game does: the same seed asks the same
// sums, so a recorded run that typed a right answer types it again.
TEST_F(ParentalGateTest, SeededSumsReplayWithTheGamesDraws) {
    const auto sums = [](long seed) {
        srand48(seed);
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < 20; ++i) {
            const auto q = ParentalGate::makeQuestion();
            out.emplace_back(q.first, q.second);
        }
        return out;
    };
    EXPECT_EQ(sums(3), sums(3));
    EXPECT_NE(sums(3), sums(4));
}

TEST_F(ParentalGateTest, ThePadTakesTwoDigitsAndDeleteTakesTheLastBack) {
    ParentalGate gate;
    for (const int d : {4, 0, 7}) gate.typeDigit(d, 0);
    EXPECT_EQ(gate.typed(), "40");
    gate.erase();
    EXPECT_EQ(gate.typed(), "4");
    gate.erase();
    gate.erase();
    EXPECT_EQ(gate.typed(), "");
    EXPECT_EQ(gate.submit(0), ParentalGate::Verdict::Incomplete) << "OK on nothing is no answer";
}

// --- the pop-up over a screen ----------------------------------------------------------------

// For review: a picture in the build's folder of pictures a test run writes (never committed).
std::string shot(const char* name) {
    const auto dir = std::filesystem::path(EYECLINIC_TEST_RES).parent_path() / "test-shots";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// A screen under the gate with a button under its answer box that counts its taps.
using Screen = CountingScreen;

class GatePopUpTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ParentalGate::resetLock();
        srand48(11);
        showScreen();
    }
    void showScreen() {
        scene = Scene::create();
        screen = Screen::make({160, 340});
        scene->addChild(screen);
        director().replaceScene(scene);
        frames(1);
    }
    void TearDown() override {
        screen.reset();
        scene.reset();
        ParentalGate::resetLock();
        GameTest::TearDown();
    }
    // Opens the gate for the screen; the answers it gives are kept in `answers`.
    ParentalGatePopUp* ask(Node* asker) {
        ParentalGatePopUp* gate = ParentalGatePopUp::ask(asker, [this](bool granted) { answers.push_back(granted); });
        frames(1);
        return gate;
    }
    bool padGreyed() const {
        const auto* key = dynamic_cast<const MenuItemSprite*>(player.findByTag(ParentalGatePopUp::kDigitTag + 5));
        return key && key->normalImage()->color() != Color3B{255, 255, 255};
    }
    std::string typedShown() const { return labelShown(ParentalGatePopUp::kTypedTag); }
    std::string questionShown() const { return labelShown(ParentalGatePopUp::kQuestionTag); }
    std::string labelShown(int tag) const {
        const auto* label = dynamic_cast<const Label*>(player.findByTag(tag));
        return label ? label->string() : "(none)";
    }
    // The card: the panel and everything on it.
    const Node* card() const {
        const Node* panel = player.find("gate_panel.png");
        return panel ? panel->parent() : nullptr;
    }
    // Keys pressed and let go on the keyboard, a frame each.
    void press(std::initializer_list<SDL_Keycode> keys) {
        for (const SDL_Keycode key : keys) {
            inject::keyPress(key);
            frames(1);
        }
    }

    RefPtr<Scene> scene;
    RefPtr<Screen> screen;
    Autoplayer player{AutoplayOptions{}};
    std::vector<bool> answers;
};

TEST_F(GatePopUpTest, ItHoldsTheScreenAndOpensOnlyForTheRightAnswer) {
    ASSERT_TRUE(ask(screen.get()));
    EXPECT_TRUE(player.find("gate_panel.png"));
    // The question shows as text a grown-up reads.
    const auto* question = dynamic_cast<const Label*>(player.findByTag(ParentalGatePopUp::kQuestionTag));
    ASSERT_TRUE(question);
    const auto& q = ParentalGatePopUp::current()->gate().question();
    EXPECT_EQ(question->string(), std::to_string(q.first) + " + " + std::to_string(q.second) + " = ?");
    // And whom it is for, from the language file.
    const auto* caption = dynamic_cast<const Label*>(player.findByTag(ParentalGatePopUp::kCaptionTag));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->string(), "For grown-ups: type the answer.");

    // Taps on the screen's button below are the gate's.
    player.tap(Vec2{160, 340});
    EXPECT_EQ(screen->taps, 0);
    EXPECT_TRUE(director().saveScreenshot(shot("parental_gate.png")));

    // Typed digits show; a wrong answer is refused and a new question asked; nothing comes back.
    ASSERT_TRUE(tapGateKey(player, ParentalGatePopUp::kDigitTag + 1));
    EXPECT_EQ(typedShown(), "1");
    ASSERT_TRUE(tapGateKey(player, ParentalGatePopUp::kEraseTag));
    EXPECT_EQ(typedShown(), "");
    ASSERT_TRUE(answerGateWrongly(player));
    EXPECT_TRUE(ParentalGatePopUp::current());
    EXPECT_TRUE(answers.empty());

    ASSERT_TRUE(answerGateRightly(player));
    EXPECT_FALSE(ParentalGatePopUp::current());
    EXPECT_FALSE(player.find("gate_panel.png"));
    EXPECT_EQ(answers, std::vector<bool>{true});
    player.tap(Vec2{160, 340});
    EXPECT_EQ(screen->taps, 1) << "the screen is the child's again";
}

TEST_F(GatePopUpTest, CloseAndBackSayNoAndBackDoesNotAskToLeave) {
    ASSERT_TRUE(ask(screen.get()));
    ASSERT_TRUE(tapGateKey(player, ParentalGatePopUp::kCloseTag));
    EXPECT_FALSE(ParentalGatePopUp::current());

    ASSERT_TRUE(ask(screen.get()));
    player.back();
    EXPECT_FALSE(ParentalGatePopUp::current());
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_TRUE(bridge->calls.empty()) << "Back closed the gate only";

    // Without the gate, Back asks to leave as before.
    player.back();
    EXPECT_EQ(bridge->calls, std::vector<std::string>{"showExitConfirmDlg"});
}

TEST_F(GatePopUpTest, WithNobodyToAnswerItStaysOpen) {
    ASSERT_TRUE(ask(screen.get()));
    frames(1200, 0.1f);  // two minutes
    EXPECT_TRUE(ParentalGatePopUp::current());
    EXPECT_TRUE(answers.empty());
}

// The asker gone in three ways: its screen replaced (the gate goes with it), the asker taken off
// a screen that stays, the asker freed. No answer reaches it, nothing crashes.
TEST_F(GatePopUpTest, AnAnswerNeverReachesAnAskerThatIsGone) {
    enum Gone { kScreenReplaced, kOffStage, kFreed };
    const struct {
        const char* what;
        Gone how;
        bool gateStays;
    } cases[] = {
        {"screen replaced", kScreenReplaced, false},
        {"asker off the stage", kOffStage, true},
        {"asker freed", kFreed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers.clear();
        director().replaceScene(scene);
        frames(2);
        RefPtr<Node> asker = Layer::create();
        screen->addChild(asker);
        const WeakPtr<ParentalGatePopUp> gate(ask(asker.get()));
        ASSERT_TRUE(gate);
        if (c.how == kScreenReplaced) {
            director().replaceScene(Scene::create());
            frames(2);
        } else {
            asker->removeFromParent(true);
        }
        if (c.how == kFreed) asker.reset();
        EXPECT_EQ(ParentalGatePopUp::current() != nullptr, c.gateStays);
        if (c.gateStays) {
            ASSERT_TRUE(answerGateRightly(player));
        }
        frames(2);
        EXPECT_TRUE(answers.empty());
        EXPECT_FALSE(ParentalGatePopUp::current());
    }
}

// Random taps anywhere on the card (keys, gaps, close) as a small child's: they hardly ever
// open it, and every third wrong answer shuts it for a minute, shown by a padlock over a greyed
// pad that takes no digits; then it opens again.
TEST_F(GatePopUpTest, AChildsRandomTapsRarelyPassAndShutTheGateForAMinuteAtATime) {
    std::mt19937 child(99);
    std::uniform_real_distribution<float> x(20, 300), y(30, 450);
    int passes = 0, closes = 0, locks = 0;
    ASSERT_TRUE(ask(screen.get()));
    while (locks < 10) {
        if (!ParentalGatePopUp::current()) {
            passes += answers.back();
            closes += !answers.back();
            ask(screen.get());
        }
        player.tap(Vec2{x(child), y(child)});
        if (!ParentalGate::isLocked(ParentalGate::now())) continue;

        ++locks;
        const double shut = ParentalGate::now();
        // The lock shows once the card has shaken off the answer that shut it.
        ASSERT_TRUE(player.waitUntil([] { return !gateShowsWrong(); }, 1));
        EXPECT_TRUE(player.find("gate_lock.png"));
        EXPECT_TRUE(padGreyed());
        EXPECT_EQ(typedShown(), "1:00");
        if (locks == 1) {
            EXPECT_TRUE(director().saveScreenshot(shot("parental_gate_locked.png")));
        }
        ASSERT_TRUE(tapGateKey(player, ParentalGatePopUp::kDigitTag + 4));
        EXPECT_EQ(ParentalGatePopUp::current()->gate().typed(), "") << "a shut pad takes no digits";
        frames(int((ParentalGate::kLockSeconds - 1) * 10), 0.1f);
        EXPECT_TRUE(player.find("gate_lock.png")) << "still shut after 59 s";
        frames(int(1.5 * 10), 0.1f);
        EXPECT_FALSE(player.find("gate_lock.png")) << "open again after a minute (" << ParentalGate::now() - shut << " s)";
        EXPECT_FALSE(padGreyed());
    }
    // Thirty tries: at most one in ninety passes, so even one pass is a rare run.
    EXPECT_LE(passes, 2) << passes << " passes, " << closes << " closes";
    // And once open, a grown-up gets through at once.
    ASSERT_TRUE(answerGateRightly(player));
    EXPECT_TRUE(answers.back());
}

// A wrong answer stays up, the card shaking and deaf to keys, before the next sum shows.
TEST_F(GatePopUpTest, AWrongAnswerShakesTheCardBeforeTheNextSumShows) {
    ASSERT_TRUE(ask(screen.get()));
    const std::string firstSum = questionShown();
    const Vec2 rest = card()->position();
    const int answer = gateAnswer();
    const std::string wrong = std::to_string(answer == 99 ? 98 : answer + 1);
    ASSERT_TRUE(typeOnGate(player, wrong));
    ASSERT_TRUE(ParentalGatePopUp::current()->isShowingWrong());
    float swing = 0;
    int shakingFrames = 0;
    while (gateShowsWrong() && shakingFrames < 120) {
        EXPECT_EQ(questionShown(), firstSum) << "the sum answered stays until the shake is over";
        EXPECT_EQ(typedShown(), wrong);
        swing = std::max(swing, std::abs(card()->position().x - rest.x));
        // Neither the pad nor the keyboard types while it shakes.
        if (shakingFrames == 2) press({SDLK_5});
        if (shakingFrames == 3) tapGateKey(player, ParentalGatePopUp::kDigitTag + 5);
        frames(1);
        ++shakingFrames;
    }
    EXPECT_GE(swing, 4.f) << "the card shook";
    EXPECT_LE(shakingFrames / 60.f, 2 * ParentalGatePopUp::kWrongShakeSeconds);
    EXPECT_EQ(card()->position(), rest);
    const auto& next = ParentalGatePopUp::current()->gate().question();
    EXPECT_EQ(questionShown(), std::to_string(next.first) + " + " + std::to_string(next.second) + " = ?");
    EXPECT_EQ(typedShown(), "");
    EXPECT_TRUE(answers.empty());
}

// Digits on the number row or the keypad, Backspace and Return work as the pad's keys, through
// real key events.
TEST_F(GatePopUpTest, AKeyboardTypesOnThePad) {
    const auto row = [](char d) { return SDL_Keycode(SDLK_0 + (d - '0')); };
    const auto keypad = [](char d) { return d == '0' ? SDL_Keycode(SDLK_KP_0) : SDL_Keycode(SDLK_KP_1 + (d - '1')); };
    enum Answer { kRight, kWrong, kTypoErased };
    const struct {
        const char* what;
        SDL_Keycode (*digitKey)(char);
        SDL_Keycode enter;
        Answer answer;
        std::vector<bool> expected;
    } cases[] = {
        {"number row and Return", row, SDLK_RETURN, kRight, {true}},
        {"keypad and its Enter", keypad, SDLK_KP_ENTER, kRight, {true}},
        {"a typo taken back with Backspace", row, SDLK_RETURN, kTypoErased, {true}},
        {"a wrong answer", keypad, SDLK_RETURN, kWrong, {}},
    };
    // A typed key's button shows pressed for a moment.
    ASSERT_TRUE(ask(screen.get()));
    press({SDLK_3});
    const auto* three = dynamic_cast<const MenuItem*>(player.findByTag(ParentalGatePopUp::kDigitTag + 3));
    ASSERT_TRUE(three);
    EXPECT_TRUE(three->isSelected());
    seconds(0.3f);
    EXPECT_FALSE(three->isSelected());
    player.back();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers.clear();
        ParentalGate::resetLock();
        ASSERT_TRUE(ask(screen.get()));
        const int answer = gateAnswer();
        const std::string digits = std::to_string(c.answer == kWrong ? (answer == 99 ? 98 : answer + 1) : answer);
        if (c.answer == kTypoErased) {
            press({c.digitKey('7'), c.digitKey('7')});
            EXPECT_EQ(typedShown(), "77");
            press({SDLK_BACKSPACE, SDLK_BACKSPACE});
            EXPECT_EQ(typedShown(), "");
        }
        for (const char d : digits) press({c.digitKey(d)});
        EXPECT_EQ(typedShown(), digits);
        press({c.enter});
        EXPECT_EQ(answers, c.expected);
        EXPECT_EQ(ParentalGatePopUp::current() != nullptr, c.expected.empty());
        if (c.answer == kWrong) {
            EXPECT_TRUE(gateShowsWrong());
            player.back();
        }
    }
}

// The lock is shut on a clock the director's restart does not set back: after a shutdown and a
// new start in one process (a second start of the native side on Android) it has at most its
// minute left, and a shut pad takes no key.
TEST_F(GatePopUpTest, TheLockRunsItsMinuteAcrossARestartOfTheDirector) {
    frames(3000, 0.1f);  // five minutes of play before
    ASSERT_TRUE(ask(screen.get()));
    for (int i = 0; i < ParentalGate::kWrongAnswersBeforeLock; ++i) {
        ASSERT_TRUE(answerGateWrongly(player));
    }
    ASSERT_TRUE(player.find("gate_lock.png"));
    frames(100, 0.1f);

    director().shutdown();
    TextureCache::instance().removeAll();
    startDirector(320, 480);
    showScreen();
    ASSERT_TRUE(ask(screen.get()));
    const int left = ParentalGate::secondsLocked(ParentalGate::now());
    EXPECT_GT(left, 0) << "a restart does not lift the lock";
    EXPECT_LE(left, 50);
    EXPECT_TRUE(player.find("gate_lock.png"));
    EXPECT_EQ(typedShown(), "0:" + std::to_string(left));
    press({SDLK_4});
    EXPECT_EQ(ParentalGatePopUp::current()->gate().typed(), "");
    frames((left + 1) * 10, 0.1f);
    EXPECT_FALSE(player.find("gate_lock.png"));
    EXPECT_TRUE(answerGateRightly(player));
    EXPECT_EQ(answers, std::vector<bool>{true});
}

// A seeded run replays at the gate: the same seed asks the same sums, so the same taps meet the
// same answers and open (or shut) the gate at the same moments.
TEST_F(GatePopUpTest, TheSameSeedAndTapsPlayTheGateTheSameWay) {
    const auto play = [this] {
        if (ParentalGatePopUp::current()) player.back();
        srand48(5);
        ParentalGate::resetLock();
        answers.clear();
        std::mt19937 child(3);
        std::uniform_real_distribution<float> x(20, 300), y(30, 450);
        std::vector<std::string> seen;
        for (int tap = 0; tap < 400; ++tap) {
            if (!ParentalGatePopUp::current()) ask(screen.get());
            player.tap(Vec2{x(child), y(child)});
            seen.push_back(questionShown() + " | " + typedShown() + " | " + std::to_string(answers.size()));
        }
        return seen;
    };
    const std::vector<std::string> first = play();
    EXPECT_EQ(play(), first);
}

}  // namespace
