// The gate's question, its typed answer and the lock after repeated wrong answers.
#include "game/bridge/ParentalGate.h"

#include <cmath>
#include <random>

namespace {

// Its own generator: the game's examinations draw from lrand48 in a fixed order, and a question
// asked in between must not shift what they draw.
std::minstd_rand& generator() {
    static std::minstd_rand g{std::random_device{}()};
    return g;
}

struct Lock {
    int wrongAnswers = 0;
    double until = -1;  // on the director's clock; open before
};

Lock& lock() {
    static Lock l;
    return l;
}

// A lock that has run out is lifted, with the wrong answers before it forgotten.
void liftExpiredLock(double now) {
    Lock& l = lock();
    if (l.until >= 0 && now >= l.until) l = {};
}

}  // namespace

ParentalGate::ParentalGate() : question_(makeQuestion()) {}

ParentalGate::Question ParentalGate::makeQuestion() {
    const int answer = std::uniform_int_distribution<int>(kLowestAnswer, kHighestAnswer)(generator());
    const int least = (answer + 4) / 5;
    Question q;
    q.first = std::uniform_int_distribution<int>(least, answer - least)(generator());
    q.second = answer - q.first;
    return q;
}

void ParentalGate::seedQuestions(unsigned seed) { generator().seed(seed); }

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
