// Each screen's move, in the order the game reaches them.
#include "game/autoplay/Moves.h"

void registerAutoplayMoves() {
    registerParentalGatePopUpMove();
    registerPN_GameStartMove();
    registerPN_SelectBabyMove();
    registerCleanEyeSceneMove();
    registerCheckMyopiaSceneMove();
    registerInstrumentCheckSceneMove();
    registerNumberCheckSceneMove();
    registerFruitCheckSceneMove();
    registerMachineCheckSceneMove();
    registerOptometrySceneMove();
    registerOranamentEyeSceneMove();
    registerSummaryNotePopUpMove();
    registerDisplaySceneMove();
}
