// The scripted player at a message for the grown-up: it reads it and answers as a grown-up who
// means to go on playing would, OK, or Stay when asked whether to leave.
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/support/MessagePopUp.h"

namespace {

constexpr float kReadSeconds = 0.6f;

bool messageShowing(const Autoplayer& p) { return p.find("message_panel.png") != nullptr; }

Autoplayer::Outcome answerMessage(Autoplayer& p) {
    p.wait(kReadSeconds);
    const engine::Node* stay = p.findByTag(MessagePopUp::kNoTag);
    const engine::Node* ok = p.findByTag(MessagePopUp::kYesTag);
    const engine::Node* button = stay && Autoplayer::isShown(stay) ? stay : ok;
    if (!button || !Autoplayer::isShown(button)) return Autoplayer::Outcome::Failed;
    p.tap(button);
    return p.waitUntil([&p] { return !messageShowing(p); }, 1) ? Autoplayer::Outcome::Next : Autoplayer::Outcome::Failed;
}

}  // namespace

void registerMessagePopUpMove() { Autoplayer::addMove({"MessagePopUp", messageShowing, answerMessage}); }
