// The scripted player at the lens machine. Like a child it cannot tell the lenses apart: it drags
// them one after another from the column to the uncovered eye until the chart turns sharp, then
// does the same for the other eye.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/sprite.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/EyeTools.h"
#include "game/autoplay/Moves.h"
#include "game/exams/MachineCheckScene.h"

using namespace engine;

namespace {

using Outcome = Autoplayer::Outcome;

constexpr float kStep = 1.f / 60;

// Where a lens or the cover lies across the machine, 0 to 320 from its left edge: the machine is
// drawn on the design frame of its layer, which the stage scales and shifts with the window.
float acrossMachine(const Node* n) { return Autoplayer::centreInParent(n).x; }

// The lenses lying in the column on the side of the eye under test.
std::vector<Node*> column(const Autoplayer& p, bool leftSide) {
    std::vector<Node*> lenses = p.findAll("jingpian.png");
    std::erase_if(lenses, [leftSide](const Node* n) {
        const float x = acrossMachine(n);
        return !Autoplayer::onStage(n) || (leftSide ? x > 64 : x < 256);
    });
    std::sort(lenses.begin(), lenses.end(),
              [](const Node* a, const Node* b) { return Autoplayer::centreOf(a).y > Autoplayer::centreOf(b).y; });
    return lenses;
}

// The lens on the tested side that is out of its column: the one in the machine.
Node* lensInMachine(const Autoplayer& p, bool leftSide) {
    const std::vector<Node*> still = column(p, leftSide);
    for (Node* n : p.findAll("jingpian.png")) {
        const float x = acrossMachine(n);
        const bool testedSide = leftSide ? x < 160 : x > 160;
        if (Autoplayer::onStage(n) && testedSide && std::find(still.begin(), still.end(), n) == still.end()) return n;
    }
    return nullptr;
}

// The chart sharpens: its blurred picture fades away. A chart done with has slid off the machine
// (though on a wide stage it may still show beside it).
bool chartSharp(const Autoplayer& p) {
    for (Node* chart : p.findAll("jinshibiao2.png")) {
        const float x = acrossMachine(chart);
        if (Autoplayer::onStage(chart) && x > 0 && x < 320 && chart->opacity() < 255) return true;
    }
    return false;
}

bool stillFor(Autoplayer& p, const std::vector<Node*>& nodes) {
    std::vector<Vec2> before;
    for (Node* n : nodes) before.push_back(Autoplayer::centreOf(n));
    p.wait(1.f / 30);
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (Autoplayer::centreOf(nodes[i]).distance(before[i]) > 0.01f) return false;
    }
    return true;
}

Outcome testOneEye(Autoplayer& p) {
    const std::vector<Node*> face = eyetools::eyes(p);
    Node* cover = p.find("yanjingzhedang.png");
    if (face.size() != 2 || !cover) return Outcome::Failed;
    // The cover sits on one side; the eye on the other side is under test.
    const bool leftSide = acrossMachine(cover) > 160;
    Node* eye = face[leftSide ? 0 : 1];
    const Vec2 target = Autoplayer::centreOf(eye);

    // A wrong lens stays in the machine until another takes its place, so after a child's (or
    // the monkey's) own tries the column may hold one lens fewer.
    if (!p.waitUntil(
            [&] {
                const std::vector<Node*> lenses = column(p, leftSide);
                return lenses.size() + 1 >= size_t(MachineCheckScene::kLensCount) && stillFor(p, lenses);
            },
            3))
        return Outcome::Failed;
    std::vector<Node*> tried;
    if (Node* inMachine = lensInMachine(p, leftSide)) tried.push_back(inMachine);
    for (int attempt = 0; attempt < 16 && !chartSharp(p); ++attempt) {
        std::vector<Node*> left = column(p, leftSide);
        std::erase_if(left, [&tried](Node* n) { return std::find(tried.begin(), tried.end(), n) != tried.end(); });
        if (left.empty()) return Outcome::Failed;
        Node* lens = left.front();
        // Picked up by its middle, as a child would.
        const Vec2 from = Autoplayer::centreOf(lens);
        const Vec2 delta = target - from;
        std::vector<Vec2> path;
        for (int i = 0; i <= 12; ++i) path.push_back(from + delta * (float(i) / 12));
        const Vec2 before = Autoplayer::centreOf(lens);
        p.drag(path, kStep);
        p.wait(0.4f);
        // Whatever lens came along is now in the machine and out of the column: it has been tried.
        // One that would not come along at all (locked) is not tried again either.
        Node* inMachine = lensInMachine(p, leftSide);
        if (inMachine && std::find(tried.begin(), tried.end(), inMachine) == tried.end()) tried.push_back(inMachine);
        if (Autoplayer::centreOf(lens).distance(before) < 0.5f && lens != inMachine) tried.push_back(lens);
    }
    if (!chartSharp(p)) return Outcome::Failed;
    // The frame blinks for 4 s, then the lenses and charts slide away.
    p.wait(4.8f);
    return Outcome::Next;
}

}  // namespace

void registerMachineCheckSceneMove() {
    Autoplayer::addMove({"MachineCheckScene",
                         [](const Autoplayer& p) { return !p.find("book.png") && p.find("jinshijiancha.png"); },
                         testOneEye});
}
