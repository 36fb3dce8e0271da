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
    Node* card = p.findByTag(Fruit::kCardTag);
    if (!card || fruits(p).size() != size_t(Fruit::kFruitsPerTurn)) return false;
    const Vec2 cardBefore = Autoplayer::centreOf(card);
    std::vector<Vec2> before;
    for (Node* f : fruits(p)) before.push_back(Autoplayer::centreOf(f));
    p.wait(1.f / 30);
    const std::vector<Node*> after = fruits(p);
    if (after.size() != before.size() || Autoplayer::centreOf(card).distance(cardBefore) > 0.01f) return false;
    for (size_t i = 0; i < after.size(); ++i) {
        const Vec2 c = Autoplayer::centreOf(after[i]);
        if (c.distance(before[i]) > 0.01f || c.x < 0 || c.x > 320) return false;
    }
    return true;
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
                         [](Autoplayer& p) {
                             // The whole check in one go, to keep count of the answers given.
                             int wrongLeft = p.options().wrongAnswers;
                             // Turns someone else answered leave fewer: the note opening ends it.
                             auto noteOpen = [&p] { return p.find("book.png") != nullptr; };
                             for (int turn = 0; turn < Fruit::kTurns && !noteOpen(); ++turn) {
                                 if (playTurn(p, wrongLeft > 0) != Outcome::Next)
                                     return noteOpen() ? Outcome::Next : Outcome::Failed;
                                 if (wrongLeft > 0) --wrongLeft;
                             }
                             return p.waitUntil(noteOpen, 2) ? Outcome::Next : Outcome::Failed;
                         }});
}
