// The scripted player on the notebook: wait for the stamps, report the game's state, tap the page.
#include <cstdio>

#include "game/app/GameSharedService.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"

using namespace engine;

void registerSummaryNotePopUpMove() {
    Autoplayer::addMove(
        {"SummaryNotePopUp", [](const Autoplayer& p) { return p.find("book.png") != nullptr; },
         [](Autoplayer& p) {
             // The page opens, stamped, after the balloons.
             if (!p.waitUntil([&p] { return p.find("done.png") != nullptr; }, 3)) {
                 return Autoplayer::Outcome::Failed;
             }
             const GameSharedService* game = GameSharedService::getGameInstance();
             std::printf("state stepIndex=%d patientId=%d fruit=%d number=%d myopia=%d instrument=%d\n",
                         game->stepIndex, game->patientId, game->fruitCheckResult, game->numberCheckResult,
                         game->myopiaCheckResult, game->instrumentCheckResult);
             std::fflush(stdout);
             p.tap(p.find("book.png"));
             p.wait(0.5f);
             // Still there: the way on is not built yet.
             return p.find("book.png") ? Autoplayer::Outcome::End : Autoplayer::Outcome::Next;
         }});
}
