// Registers the scripted player's move for every screen built so far.
#pragma once

void registerAutoplayMoves();
void registerDisplaySceneMove();
