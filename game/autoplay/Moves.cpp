// Each screen's move, in the order the game reaches them.
#include "game/autoplay/Moves.h"

void registerAutoplayMoves() {
    registerParentalGatePopUpMove();
    registerPN_GameStartMove();
    registerPN_SelectBabyMove();
    // Before the rinse: both end with the same tissue, and the droppers tell this one apart.
    registerEyeDropsSceneMove();
    registerCleanEyeSceneMove();
    registerCheckMyopiaSceneMove();
    registerInstrumentCheckSceneMove();
    registerNumberCheckSceneMove();
    registerMachineCheckSceneMove();
    registerOptometrySceneMove();
    registerOranamentEyeSceneMove();
    registerSummaryNotePopUpMove();
    registerDisplaySceneMove();
}
