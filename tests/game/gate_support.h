// Answering the grown-up gate through real taps, for the tests of the screens behind it.
#pragma once

#include <string>

#include "game/autoplay/Autoplayer.h"
#include "game/support/ParentalGatePopUp.h"

// The right answer to the gate showing now; -1 when none shows.
inline int gateAnswer() {
    const ParentalGatePopUp* gate = ParentalGatePopUp::current();
    return gate ? gate->gate().question().answer() : -1;
}

// Taps the gate's key with this tag; false when it is not showing.
inline bool tapGateKey(Autoplayer& p, int tag) {
    const engine::Node* key = p.findByTag(tag);
    if (!key || !Autoplayer::isShown(key)) return false;
    p.tap(key);
    return true;
}

// Types `digits` on the gate showing now, then OK.
inline bool typeOnGate(Autoplayer& p, const std::string& digits) {
    for (const char d : digits) {
        if (!tapGateKey(p, ParentalGatePopUp::kDigitTag + (d - '0'))) return false;
    }
    return tapGateKey(p, ParentalGatePopUp::kOkTag);
}

inline bool answerGateRightly(Autoplayer& p) {
    const int answer = gateAnswer();
    return answer >= 0 && typeOnGate(p, std::to_string(answer));
}

// Whether the gate showing now is shaking off a wrong answer.
inline bool gateShowsWrong() {
    const ParentalGatePopUp* gate = ParentalGatePopUp::current();
    return gate && gate->isShowingWrong();
}

// A wrong answer of two digits, and the wait until the card has shown it and takes keys again.
inline bool answerGateWrongly(Autoplayer& p) {
    const int answer = gateAnswer();
    if (answer < 0 || !typeOnGate(p, std::to_string(answer == 99 ? 98 : answer + 1))) return false;
    return p.waitUntil([] { return !gateShowsWrong(); }, 2 * ParentalGatePopUp::kWrongShakeSeconds);
}
