// Registers the scripted player's move for every screen built so far.
#pragma once

void registerAutoplayMoves();

// Each written beside its screen.
void registerPN_GameStartMove();
void registerPN_SelectBabyMove();
void registerCleanEyeSceneMove();
void registerCheckMyopiaSceneMove();
void registerInstrumentCheckSceneMove();
void registerNumberCheckSceneMove();
void registerFruitCheckSceneMove();
void registerMachineCheckSceneMove();
void registerOptometrySceneMove();
void registerOranamentEyeSceneMove();
void registerSummaryNotePopUpMove();
void registerDisplaySceneMove();
// Over any screen, so it is asked first.
void registerParentalGatePopUpMove();
