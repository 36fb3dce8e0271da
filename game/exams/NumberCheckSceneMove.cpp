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

// The card and the five buttons have stopped moving, the buttons inside the screen.
bool settled(Autoplayer& p) {
    Node* card = nullptr;
    if (cardDigit(p, &card) < 0 || buttons(p).size() != 5) return false;
    const Vec2 cardBefore = Autoplayer::centreOf(card);
    std::vector<Vec2> before;
    for (Node* b : buttons(p)) before.push_back(Autoplayer::centreOf(b));
    p.wait(1.f / 30);
    const std::vector<Node*> after = buttons(p);
    if (after.size() != 5 || Autoplayer::centreOf(card).distance(cardBefore) > 0.01f) return false;
    for (size_t i = 0; i < after.size(); ++i) {
        const Vec2 c = Autoplayer::centreOf(after[i]);
        if (c.distance(before[i]) > 0.01f || c.x < 0 || c.x > 320) return false;
    }
    return true;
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
                         [](Autoplayer& p) {
                             // The whole chart in one go, to keep count of the answers given.
                             int wrongLeft = p.options().wrongAnswers;
                             // Cards someone else answered leave fewer turns: the note opening ends it.
                             auto noteOpen = [&p] { return p.find("book.png") != nullptr; };
                             for (int turn = 0; turn < 8 && !noteOpen(); ++turn) {
                                 if (playTurn(p, wrongLeft > 0) != Outcome::Next)
                                     return noteOpen() ? Outcome::Next : Outcome::Failed;
                                 if (wrongLeft > 0) --wrongLeft;
                             }
                             return p.waitUntil(noteOpen, 2) ? Outcome::Next : Outcome::Failed;
                         }});
}
