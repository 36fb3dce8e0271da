// Each screen's move, in the order the game reaches them.
#include "game/autoplay/Moves.h"

#include "game/autoplay/Autoplayer.h"

void registerAutoplayMoves() {
    // The title's background alone, until the title screen exists: nothing to do there.
    Autoplayer::addMove({"TitleBackground", [](const Autoplayer& p) { return p.find("pt.png") != nullptr; },
                         [](Autoplayer& p) {
                             p.wait(1);
                             return Autoplayer::Outcome::End;
                         }});
    registerDisplaySceneMove();
}
