// The scripted player's colour check: each turn, wait for the fruits and the card to come to
// rest, read the colour from the card and tap the fruit of that colour, or on purpose another
// one for a lower score.
#include <vector>

#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/exams/FruitCheckScene.h"

using namespace engine;

namespace {

using Outcome = Autoplayer::Outcome;
using Fruit = FruitCheckScene;

// The fruit buttons in view, by the colour each carries in its tag.
std::vector<Node*> fruits(const Autoplayer& p) {
    std::vector<Node*> all;
    for (int c = 1; c <= Fruit::kColours; ++c) {
        if (Node* n = p.findByTag(Fruit::kButtonTagBase + c); n && Autoplayer::isShown(n)) all.push_back(n);
    }
    return all;
}

// The colour the card asks for, 0 when no card names one (its picture is missing).
int askedColour(const Autoplayer& p) {
    for (int c = 1; c <= Fruit::kColours; ++c) {
        if (p.find(Fruit::cardPicture(c))) return c;
    }
    return 0;
}

// The card and the three fruits have stopped moving, inside the screen.
bool settled(Autoplayer& p) {
    return cameToRest(p, [&p] {
        std::vector<Node*> pieces = fruits(p);
        if (pieces.size() != size_t(Fruit::kFruitsPerTurn)) return std::vector<Node*>();
        if (Node* card = p.findByTag(Fruit::kCardTag)) pieces.push_back(card);
        return pieces;
    });
}

Outcome playTurn(Autoplayer& p, bool answerWrong) {
    if (!p.waitUntil([&p] { return settled(p); }, 3)) return Outcome::Failed;
    const int asked = askedColour(p);
    const std::vector<Node*> shown = fruits(p);
    // Without the card's picture the colour cannot be read: any fruit moves the game on.
    Node* choice = asked == 0 ? shown.front() : nullptr;
    for (Node* f : shown) {
        const bool isRight = f->tag() == Fruit::kButtonTagBase + asked;
        if (asked != 0 && isRight != answerWrong) choice = f;
    }
    if (!choice) return Outcome::Failed;
    p.tap(choice);
    // The mark shows 0.5 s, then card and fruits leave in 0.5 s; the next ones come, or the note.
    p.wait(1.1f);
    return Outcome::Next;
}

}  // namespace

void registerFruitCheckSceneMove() {
    Autoplayer::addMove({"FruitCheckScene",
                         [](const Autoplayer& p) {
                             return !p.find("book.png") && p.findByTag(Fruit::kCardTag) && !fruits(p).empty();
                         },
                         [](Autoplayer& p) { return playGradedTurns(p, Fruit::kTurns, playTurn); }});
}
