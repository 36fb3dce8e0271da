// The gate's question, its typed answer and the lock after repeated wrong answers.
#include "game/bridge/ParentalGate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "engine/app/director.h"

namespace {

// Its own generator: the game's examinations draw from lrand48 in a fixed order, and a question
// asked in between must not shift what they draw.
std::minstd_rand& generator() {
    static std::minstd_rand g{std::random_device{}()};
    return g;
}

ParentalGate::Draws& draws() {
    static ParentalGate::Draws d = ParentalGate::Draws::Unpredictable;
    return d;
}

// Evenly from lowest..highest.
int drawBetween(int lowest, int highest) {
    if (draws() == ParentalGate::Draws::Seeded) return lowest + int(lrand48() % (highest - lowest + 1));
    return std::uniform_int_distribution<int>(lowest, highest)(generator());
}

ParentalGate::Clock& lockClock() {
    static ParentalGate::Clock c;
    return c;
}

struct Lock {
    int wrongAnswers = 0;
    double until = -1;  // on the gate's clock; open before
};

Lock& lock() {
    static Lock l;
    return l;
}

// A lock that has run out is lifted, with the wrong answers before it forgotten. One that would
// still run for more than its minute was shut on a clock that has gone back since (a clock
// changed under it): it runs its minute from now at most.
void liftExpiredLock(double now) {
    Lock& l = lock();
    if (l.until < 0) return;
    if (now >= l.until) l = {};
    else l.until = std::min(l.until, now + ParentalGate::kLockSeconds);
}

}  // namespace

ParentalGate::ParentalGate() : question_(makeQuestion()) {}

ParentalGate::Question ParentalGate::makeQuestion() {
    const int answer = drawBetween(kLowestAnswer, kHighestAnswer);
    const int least = (answer + 4) / 5;
    Question q;
    q.first = drawBetween(least, answer - least);
    q.second = answer - q.first;
    return q;
}

void ParentalGate::setDraws(Draws d) { draws() = d; }

void ParentalGate::typeDigit(int digit, double now) {
    if (digit < 0 || digit > 9 || typed_.size() >= kMaxDigits || isLocked(now)) return;
    typed_ += char('0' + digit);
}

void ParentalGate::erase() {
    if (!typed_.empty()) typed_.pop_back();
}

ParentalGate::Verdict ParentalGate::submit(double now) {
    if (isLocked(now)) {
        typed_.clear();
        return Verdict::Locked;
    }
    if (typed_.empty()) return Verdict::Incomplete;
    const int value = std::stoi(typed_);
    typed_.clear();
    Lock& l = lock();
    if (value == question_.answer()) {
        l = {};
        return Verdict::Right;
    }
    // Each try gets a new question, so tries cannot narrow one answer down.
    question_ = makeQuestion();
    if (++l.wrongAnswers >= kWrongAnswersBeforeLock) {
        l.wrongAnswers = 0;
        l.until = now + kLockSeconds;
    }
    return Verdict::Wrong;
}

bool ParentalGate::isLocked(double now) {
    liftExpiredLock(now);
    return lock().until >= 0;
}

int ParentalGate::secondsLocked(double now) { return isLocked(now) ? int(std::ceil(lock().until - now)) : 0; }

void ParentalGate::resetLock() { lock() = {}; }

void ParentalGate::setClock(Clock c) { lockClock() = std::move(c); }

double ParentalGate::now() { return lockClock() ? lockClock()() : engine::Director::instance().steadyTime(); }
