// Each screen's move, in the order the game reaches them.
#include "game/autoplay/Moves.h"

// Fixes the order in which the player's moves are asked, and gives the moves two shared helpers.
// The first move that recognises the scene wins, so a new one belongs before any other that would
// also match its screen. The helpers play a run of graded turns and tell whether moving pieces
// have stopped.
void registerAutoplayMoves() {
    // Pop-ups first: they sit over whatever screen is below.
    registerMessagePopUpMove();
    registerParentalGatePopUpMove();
    registerPN_GameStartMove();
    registerPN_SelectBabyMove();
    // Before the rinse: both end with the same tissue, and the droppers tell this one apart.
    registerEyeDropsSceneMove();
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
    registerDrawPensMenuMove();
    registerDrawStampsMenuMove();
    registerDrawSceneMove();
}

Autoplayer::Outcome playGradedTurns(Autoplayer& p, int turns, Autoplayer::Outcome (*playTurn)(Autoplayer&, bool wrong)) {
    using Outcome = Autoplayer::Outcome;
    int wrongLeft = p.options().wrongAnswers;
    auto noteOpen = [&p] { return p.find("book.png") != nullptr; };
    for (int turn = 0; turn < turns && !noteOpen(); ++turn) {
        // The note may open in the middle of a turn and make it fail; that still counts as done.
        // With 2 wrong answers asked for and 5 turns, turns 0 and 1 are played wrong and 2 to 4
        // right.
        if (playTurn(p, wrongLeft > 0) != Outcome::Next) return noteOpen() ? Outcome::Next : Outcome::Failed;
        if (wrongLeft > 0) --wrongLeft;
    }
    return p.waitUntil(noteOpen, 2) ? Outcome::Next : Outcome::Failed;
}

bool cameToRest(Autoplayer& p, const std::function<std::vector<engine::Node*>()>& look) {
    std::vector<engine::Vec2> before;
    for (engine::Node* n : look()) before.push_back(Autoplayer::centreOf(n));
    // Positions are kept over the wait, not nodes, because the frames may remove a node; the
    // pieces are looked up afresh afterwards.
    p.wait(1.f / 30);
    const std::vector<engine::Node*> after = look();
    // Finding nothing is not rest, so a caller polling this goes on waiting until the pieces
    // exist.
    if (before.empty() || after.size() != before.size()) return false;
    for (size_t i = 0; i < after.size(); ++i) {
        const engine::Vec2 c = Autoplayer::centreOf(after[i]);
        if (c.distance(before[i]) > 0.01f || c.x < 0 || c.x > 320) return false;
    }
    return true;
}
