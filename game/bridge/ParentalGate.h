// The grown-up question asked before anything leads a child out of the game (mail, the web,
// the launcher): a sum whose answer, 10 to 99, is typed on a number pad. No guess is right more
// than once in 90, and three wrong answers shut the gate for a minute of game time, so a child
// tapping at random gets through about once in half an hour of tapping; an adult needs seconds.
#pragma once

#include <functional>
#include <string>

class ParentalGate {
public:
    static constexpr int kLowestAnswer = 10;
    static constexpr int kHighestAnswer = 99;
    static constexpr size_t kMaxDigits = 2;
    static constexpr int kWrongAnswersBeforeLock = 3;
    static constexpr double kLockSeconds = 60;

    struct Question {
        int first = 0;
        int second = 0;
        int answer() const { return first + second; }
    };

    enum class Verdict {
        Right,
        Wrong,       // a new question replaces it
        Locked,      // nothing was judged: the gate is shut for now
        Incomplete,  // nothing typed yet
    };

    // A gate with a fresh question.
    ParentalGate();

    const Question& question() const { return question_; }
    // The digits typed so far.
    const std::string& typed() const { return typed_; }

    // The pad's keys. Digits beyond two, and every key while the gate is shut, do nothing.
    void typeDigit(int digit, double now);
    void erase();
    // OK, at `now` on the gate's clock.
    Verdict submit(double now);

    // The lock is the game's, not one question's: closing and opening the gate again does not
    // lift it. It never lasts longer than its minute, even when the clock it was shut on went
    // back.
    static bool isLocked(double now);
    // Whole seconds until it opens again (rounded up); 0 when open.
    static int secondsLocked(double now);
    // Opens the lock and forgets wrong answers (a fresh game process; tests).
    static void resetLock();

    // The lock's clock: seconds that never go back. By default the director's steady time, which
    // runs with the frames (the virtual clock under tests and self-play) and is not set back when
    // the director is shut down and started again in one process. Null restores it.
    using Clock = std::function<double()>;
    static void setClock(Clock clock);
    static double now();

    // Where the sums come from. Unpredictable, the default: a generator of the gate's own, seeded
    // from the system, so a child cannot learn the answers. Seeded: the game's draws (lrand48,
    // seeded by self-play and tests), so a seeded run asks the same sums whenever it is replayed.
    enum class Draws { Unpredictable, Seeded };
    static void setDraws(Draws draws);

    // The answer drawn evenly from 10..99, so no guess beats 1 in 90, then split into two
    // addends of which neither is below a fifth of it.
    static Question makeQuestion();

private:
    Question question_;
    std::string typed_;
};
