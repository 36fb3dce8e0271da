// The scripted player's finger count: wait for the hand to stop, count its fingers from its
// picture and tap that number (or, for the first options().wrongAnswers turns, the next one).
#include <cstdio>
#include <string>

#include "engine/app/director.h"
#include "engine/scene/sprite.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"

using namespace engine;

namespace {

using Outcome = Autoplayer::Outcome;

std::string picture(const char* format, int n) {
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// The fingers the hand on show holds up, 0 when no hand is up.
int shownFingers(const Autoplayer& p) {
    for (int n = 1; n <= 5; ++n) {
        if (p.find(picture("shou%d.png", n))) return n;
    }
    return 0;
}

Node* numberButton(const Autoplayer& p, int n) {
    if (Node* normal = p.find(picture("shuzi_%d.png", n))) return normal;
    return p.find(picture("shuzi%d.png", n));
}

// Answers given on the scene showing now; a new scene starts the count again.
struct Tally {
    const Scene* scene = nullptr;
    int answered = 0;
};

Outcome answerOneTurn(Autoplayer& p) {
    static Tally tally;
    const Scene* scene = Director::instance().runningScene();
    if (scene != tally.scene) tally = {scene, 0};

    if (!p.waitUntil([&p] { return shownFingers(p) != 0; }, 2)) return Outcome::Failed;
    const int n = shownFingers(p);
    Node* hand = p.find(picture("shou%d.png", n));
    // The buttons work once the hand has risen and stands still.
    float lastY = -1e9f;
    if (!p.waitUntil(
            [&] {
                const float y = Autoplayer::centreOf(hand).y;
                const bool still = y == lastY;
                lastY = y;
                return still;
            },
            2))
        return Outcome::Failed;
    const bool wrong = tally.answered < p.options().wrongAnswers;
    Node* button = numberButton(p, wrong ? n % 5 + 1 : n);
    if (!button) return Outcome::Failed;
    p.tap(button);
    ++tally.answered;
    // The hand goes down and the mark fades; then the next hand rises, or the note comes.
    p.wait(0.6f);
    return Outcome::Next;
}

}  // namespace

void registerCheckMyopiaSceneMove() {
    Autoplayer::addMove({"CheckMyopiaScene",
                         [](const Autoplayer& p) {
                             // Five number buttons and a hand showing fingers (or an answer's mark).
                             return !p.find("book.png") && numberButton(p, 1) && numberButton(p, 5) &&
                                    (shownFingers(p) != 0 || p.find("dh.png") || p.find("cc.png"));
                         },
                         answerOneTurn});
}
