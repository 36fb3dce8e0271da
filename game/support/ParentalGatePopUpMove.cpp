// The scripted player at the grown-up gate: it reads the sum off the card, works it out and types
// it on the pad as a grown-up would, waiting out the lock first if the gate is shut.
#include <cstdio>
#include <string>

#include "engine/scene/label.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/support/ParentalGatePopUp.h"

namespace {

// A grown-up reads the question before typing, and waits as long as the lock says at most.
constexpr float kReadSeconds = 0.4f;
constexpr float kKeySeconds = 0.15f;
constexpr float kLockWaitSeconds = ParentalGate::kLockSeconds + 1;

bool gateShowing(const Autoplayer& p) { return p.find("gate_panel.png") != nullptr; }

bool locked(const Autoplayer& p) { return p.find("gate_lock.png") != nullptr; }

// A wrong answer (someone else's taps) is shown on a shaking card that takes no keys.
bool showingWrong() {
    const ParentalGatePopUp* gate = ParentalGatePopUp::current();
    return gate && gate->isShowingWrong();
}

// The sum the card shows ("23 + 48 = ?"), or -1 when it cannot be read.
int sumShown(const Autoplayer& p) {
    const auto* question = dynamic_cast<const engine::Label*>(p.findByTag(ParentalGatePopUp::kQuestionTag));
    int first = 0, second = 0;
    if (!question || std::sscanf(question->string().c_str(), "%d + %d", &first, &second) != 2) return -1;
    return first + second;
}

bool press(Autoplayer& p, int tag) {
    const engine::Node* key = p.findByTag(tag);
    if (!key || !Autoplayer::isShown(key)) return false;
    p.tap(key);
    p.wait(kKeySeconds);
    return true;
}

Autoplayer::Outcome answerGate(Autoplayer& p) {
    p.wait(kReadSeconds);
    if (showingWrong() && !p.waitUntil([] { return !showingWrong(); }, 2 * ParentalGatePopUp::kWrongShakeSeconds)) {
        return Autoplayer::Outcome::Failed;
    }
    if (locked(p) && !p.waitUntil([&p] { return !locked(p); }, kLockWaitSeconds)) return Autoplayer::Outcome::Failed;
    const int sum = sumShown(p);
    if (sum < 0) return Autoplayer::Outcome::Failed;
    for (const char digit : std::to_string(sum)) {
        if (!press(p, ParentalGatePopUp::kDigitTag + (digit - '0'))) return Autoplayer::Outcome::Failed;
    }
    if (!press(p, ParentalGatePopUp::kOkTag)) return Autoplayer::Outcome::Failed;
    return gateShowing(p) ? Autoplayer::Outcome::Failed : Autoplayer::Outcome::Next;
}

}  // namespace

void registerParentalGatePopUpMove() { Autoplayer::addMove({"ParentalGatePopUp", gateShowing, answerGate}); }
