// The scripted player on the title: waits for the title to land, then taps start; sent to go on
// with a kept game, it taps the go-on button instead, or says there is none and starts anew.
#include <cstdio>

#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"

namespace {

bool onTitle(const Autoplayer& p) { return p.find("pt1.png") && p.find("start_1.png"); }

Autoplayer::Outcome startGame(Autoplayer& p) {
    // A child watches the drop-in and the badge before tapping.
    p.wait(1.5f);
    engine::Node* start = p.find("start_1.png");
    if (!start) return Autoplayer::Outcome::Failed;
    engine::Node* goOn = p.options().resume ? p.find("goon_1.png") : nullptr;
    if (p.options().resume && !goOn) std::printf("nothing to resume\n");
    p.tap(goOn ? goOn : start);
    const bool left = p.waitUntil([&] { return !onTitle(p); }, 2);
    return left ? Autoplayer::Outcome::Next : Autoplayer::Outcome::Failed;
}

}  // namespace

void registerPN_GameStartMove() { Autoplayer::addMove({"PN_GameStart", onTitle, startGame}); }
