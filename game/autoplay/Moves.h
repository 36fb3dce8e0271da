// Registers the scripted player's move for every screen built so far.
#pragma once

#include <functional>
#include <vector>

#include "game/autoplay/Autoplayer.h"

void registerAutoplayMoves();

// Whether the pieces `look` finds (the same number before and after a frame or two) stand still
// inside the screen's width.
bool cameToRest(Autoplayer& p, const std::function<std::vector<engine::Node*>()>& look);
// A graded check's turns in one go, to keep count of the answers: the first
// options().wrongAnswers of them wrong on purpose. Turns someone else answered leave fewer: the
// note opening ends it.
Autoplayer::Outcome playGradedTurns(Autoplayer& p, int turns, Autoplayer::Outcome (*playTurn)(Autoplayer&, bool wrong));

// Each written beside its screen.
void registerPN_GameStartMove();
void registerPN_SelectBabyMove();
void registerCleanEyeSceneMove();
void registerEyeDropsSceneMove();
void registerCheckMyopiaSceneMove();
void registerInstrumentCheckSceneMove();
void registerNumberCheckSceneMove();
void registerFruitCheckSceneMove();
void registerMachineCheckSceneMove();
void registerOptometrySceneMove();
void registerOranamentEyeSceneMove();
void registerSummaryNotePopUpMove();
void registerDisplaySceneMove();
void registerDrawSceneMove();
// The drawing board's menus, asked before the board they open over.
void registerDrawPensMenuMove();
void registerDrawStampsMenuMove();
// The board's move plays the menus as it opens them: in the pens menu pen kind `penKind` with a
// width and a colour (the colour pen's menu is closed), in the stamps menu stamp `stamp` (or the
// next, should it be the current one). Each returns once the menu is gone.
Autoplayer::Outcome playDrawPensMenu(Autoplayer& p, int penKind);
Autoplayer::Outcome playDrawStampsMenu(Autoplayer& p, int stamp);
// On the board, a tap on undo (or redo), printing "undo" ("redo"); false when it has nothing to do.
bool undoAStep(Autoplayer& p);
bool redoAStep(Autoplayer& p);
// Over any screen, so it is asked first.
void registerMessagePopUpMove();
void registerParentalGatePopUpMove();
