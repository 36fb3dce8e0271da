// Registers the scripted player's move for every screen built so far.
#pragma once

void registerAutoplayMoves();

// Each written beside its screen.
void registerPN_GameStartMove();
void registerPN_SelectBabyMove();
void registerDisplaySceneMove();
void registerCleanEyeSceneMove();
void registerNumberCheckSceneMove();
void registerMachineCheckSceneMove();
void registerSummaryNotePopUpMove();
void registerOranamentEyeSceneMove();
