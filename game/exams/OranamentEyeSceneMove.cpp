// The scripted player dressing the patient: a lens colour from the first grid, a pair of glasses
// from the second, the glasses dragged up from the table onto the eyes, then next.
#include <vector>
#include <string>

#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/EyeTools.h"
#include "game/autoplay/Moves.h"

using namespace engine;

namespace {

using Outcome = Autoplayer::Outcome;

constexpr int kLensCellTagBase = 10000, kGlassesCellTagBase = 20000;
constexpr int kChoices = 20;
// The grids pop in and out in 0.3 s.
constexpr float kPopTime = 0.45f;

bool isDressingScreen(const Autoplayer& p) {
    return !p.find("book.png") && p.find("meitong1b.png") && p.find("glass1.png");
}

// The cell of the grid with this tag base that shows on the stage: `wanted` if it does, else the
// first that does; 0 when none shows.
int shownCell(const Autoplayer& p, int tagBase, int wanted) {
    auto shown = [&](int n) {
        const Node* cell = p.findByTag(tagBase + n);
        return cell && Autoplayer::onStage(cell);
    };
    if (shown(wanted)) return wanted;
    for (int n = 1; n <= kChoices; ++n) {
        if (shown(n)) return n;
    }
    return 0;
}

// Taps the tool, then the cell with the wanted number, or the first cell on the screen when the
// grid would have to be scrolled to reach it. A grid left open (by a child, or by noise) covers
// the tools: one of this tool's is used as it is, the other tool's is closed by taking any cell.
// The chosen number, or 0 when nothing could be chosen.
int choose(Autoplayer& p, const char* tool, int tagBase, int otherTagBase, int wanted) {
    for (int tries = 0; tries < 3; ++tries) {
        if (const int chosen = shownCell(p, tagBase, wanted)) {
            p.tap(p.findByTag(tagBase + chosen));
            p.wait(kPopTime);
            return chosen;
        }
        if (const int other = shownCell(p, otherTagBase, 1)) {
            p.tap(p.findByTag(otherTagBase + other));
            p.wait(kPopTime);
        }
        const Node* button = p.find(tool);
        if (!button) return 0;
        p.tap(button);
        p.wait(kPopTime);
    }
    return 0;
}

// The middle between the patient's two eyes, where the glasses' bridge goes.
bool eyesMiddle(const Autoplayer& p, Vec2& middle) {
    const std::vector<Node*> face = eyetools::eyes(p);
    if (face.size() != 2) return false;
    middle = (Autoplayer::centreOf(face[0]) + Autoplayer::centreOf(face[1])) * 0.5f;
    return true;
}

Outcome dress(Autoplayer& p) {
    const int seed = int(p.options().seed % kChoices);
    if (!choose(p, "meitong1b.png", kLensCellTagBase, kGlassesCellTagBase, seed + 1)) return Outcome::Failed;
    const int pair = choose(p, "glass1.png", kGlassesCellTagBase, kLensCellTagBase, (seed + 5) % kChoices + 1);
    if (!pair) return Outcome::Failed;

    const Node* glasses = p.find("g_" + std::to_string(pair) + ".png");
    Vec2 target;
    if (!glasses || !eyesMiddle(p, target)) return Outcome::Failed;
    // The glasses keep the finger's offset, and their centre is their anchor: lead them by it.
    const Vec2 from = Autoplayer::centreOf(glasses);
    std::vector<Vec2> path;
    for (int i = 0; i <= 12; ++i) path.push_back(from + (target - from) * (float(i) / 12));
    p.drag(path);
    p.wait(0.2f);

    const Node* next = p.find("next_1.png");
    if (!next) return Outcome::Failed;
    p.tap(next);
    return p.waitUntil([&p] { return p.find("book.png") != nullptr; }, 1) ? Outcome::Next : Outcome::Failed;
}

}  // namespace

void registerOranamentEyeSceneMove() { Autoplayer::addMove({"OranamentEyeScene", isDressingScreen, dress}); }
