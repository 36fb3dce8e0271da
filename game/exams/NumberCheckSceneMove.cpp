// The scripted player's number chart: each turn, wait for the card and the buttons to come to
// rest, read the card's digit and tap its button, or on purpose another one for a lower score.
#include <cstdio>
#include <string>
#include <vector>

#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"

using namespace engine;

namespace {

using Outcome = Autoplayer::Outcome;

std::string picture(const char* format, int digit) {
    char name[32];
    std::snprintf(name, sizeof name, format, digit);
    return name;
}

// The digit on the card in view, or -1.
int cardDigit(const Autoplayer& p, Node** card) {
    for (int d = 0; d < 10; ++d) {
        if (Node* n = p.find(picture("sm-%d.png", d))) {
            if (card) *card = n;
            return d;
        }
    }
    return -1;
}

std::vector<Node*> buttons(const Autoplayer& p) {
    std::vector<Node*> all;
    for (int d = 0; d < 10; ++d) {
        if (Node* n = p.find(picture("shuzi_%d.png", d))) all.push_back(n);
    }
    return all;
}

// The card and the five buttons have stopped moving, inside the screen.
bool settled(Autoplayer& p) {
    return cameToRest(p, [&p] {
        Node* card = nullptr;
        std::vector<Node*> pieces = buttons(p);
        if (cardDigit(p, &card) < 0 || pieces.size() != 5) return std::vector<Node*>();
        pieces.push_back(card);
        return pieces;
    });
}

Outcome playTurn(Autoplayer& p, bool answerWrong) {
    if (!p.waitUntil([&p] { return settled(p); }, 3)) return Outcome::Failed;
    const int digit = cardDigit(p, nullptr);
    Node* choice = nullptr;
    for (Node* b : buttons(p)) {
        const bool isRight = p.find(picture("shuzi_%d.png", digit)) == b;
        if (isRight != answerWrong) choice = b;
    }
    if (!choice) return Outcome::Failed;
    p.tap(choice);
    // The card sinks in 0.5 s; the next one starts rising, or the note opens.
    p.wait(0.6f);
    return Outcome::Next;
}

}  // namespace

void registerNumberCheckSceneMove() {
    Autoplayer::addMove({"NumberCheckScene",
                         [](const Autoplayer& p) { return !p.find("book.png") && cardDigit(p, nullptr) >= 0; },
                         [](Autoplayer& p) { return playGradedTurns(p, 8, playTurn); }});
}
