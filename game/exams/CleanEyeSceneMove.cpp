// The scripted player's eye rinse: dock a bottle on an eye without a tear and hold it until the
// tear comes, then the other bottle, then wipe both tears with the tissue.
#include <algorithm>
#include <array>

#include "engine/scene/sprite.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/exams/CleanEyeScene.h"

using namespace engine;

namespace {

using Outcome = Autoplayer::Outcome;

constexpr std::array<const char*, 4> kPrefixes = {"brn_nv", "hr_nv", "yz_boy", "br_boy"};
constexpr float kStep = 1.f / 60;

bool onStage(const Node* n) {
    const Vec2 c = Autoplayer::centreOf(n);
    return c.x > 0 && c.x < 320 && c.y > 0;
}

bool isTear(const Node* n) {
    const auto* s = dynamic_cast<const Sprite*>(n);
    if (!s || !s->texture()) return false;
    const std::string& source = s->texture()->source();
    return source.find("/yanlei") != std::string::npos;
}

std::vector<Node*> tears(const Autoplayer& p) {
    std::vector<Node*> all;
    for (const char* name : {"yanlei1.png", "yanlei2.png", "yanlei3.png", "yanlei4.png"}) {
        for (Node* t : p.findAll(name)) all.push_back(t);
    }
    return all;
}

// The patient's open eyes, left then right.
std::vector<Node*> eyes(const Autoplayer& p) {
    for (const char* prefix : kPrefixes) {
        Node* left = p.find(std::string(prefix) + "_eye_left_1.png");
        Node* right = p.find(std::string(prefix) + "_eye_right_1.png");
        if (left && right) return {left, right};
    }
    return {};
}

bool hasTear(const Node* eye) {
    return std::any_of(eye->children().begin(), eye->children().end(),
                       [](const auto& c) { return isTear(c.get()); });
}

// A bottle resting at an eye's dock while that eye has no tear yet: docked, waiting for a press.
bool dockedOn(const Node* bottle, const std::vector<Node*>& face) {
    if (face.size() != 2) return false;
    // The docks are places in the play layer, the bottles' parent.
    const Vec2 at = bottle->position();
    return (at.distance(CleanEyeScene::leftEyeDock()) < 2 && !hasTear(face[0])) ||
           (at.distance(CleanEyeScene::rightEyeDock()) < 2 && !hasTear(face[1]));
}

// From the tool's centre, so that its anchor point (for a bottle, the nozzle end) ends on `target`.
std::vector<Vec2> pathBringing(const Node* tool, Vec2 target, int steps) {
    const Vec2 from = Autoplayer::centreOf(tool);
    const Vec2 anchor = tool->convertToWorldSpace(tool->anchorPointInPoints());
    const Vec2 delta = target - anchor;
    std::vector<Vec2> path;
    for (int i = 0; i <= steps; ++i) path.push_back(from + delta * (float(i) / float(steps)));
    return path;
}

Outcome wipe(Autoplayer& p, Node* tissue) {
    std::vector<Node*> left = tears(p);
    if (left.empty()) return Outcome::Failed;
    // Over each tear in turn, rubbing a point to and fro: each move takes some of it away.
    std::vector<Vec2> path = {Autoplayer::centreOf(tissue)};
    for (Node* tear : left) {
        const std::vector<Vec2> to = pathBringing(tissue, Autoplayer::centreOf(tear), 10);
        const Vec2 offset = to.back() - Autoplayer::centreOf(tear);
        Vec2 last = path.back();
        for (int i = 1; i <= 10; ++i) path.push_back(last + (to.back() - last) * (float(i) / 10));
        for (int i = 0; i < 70; ++i)
            path.push_back(Autoplayer::centreOf(tear) + offset + Vec2{float(i % 2), 0});
        path.push_back(path.back());
    }
    p.drag(path, kStep);
    return p.waitUntil([&p] { return p.find("book.png") != nullptr; }, 3) ? Outcome::Next : Outcome::Failed;
}

Outcome rinseOneEye(Autoplayer& p) {
    const std::vector<Node*> face = eyes(p);
    if (face.empty()) return Outcome::Failed;
    Node* eye = !hasTear(face[0]) ? face[0] : !hasTear(face[1]) ? face[1] : nullptr;
    if (!eye) return Outcome::Failed;
    const Size eyeSize = eye->contentSize();
    const Vec2 eyeCentre = eye->convertToWorldSpace({eyeSize.width / 2, eyeSize.height / 2});

    std::vector<Node*> bottles = p.findAll("qingxi.png");
    std::erase_if(bottles, [](const Node* b) { return !onStage(b); });
    std::sort(bottles.begin(), bottles.end(), [](const Node* a, const Node* b) {
        return Autoplayer::centreOf(a).x < Autoplayer::centreOf(b).x;
    });
    // A used bottle does not move; a free one that misses goes home. Try each until one docks.
    // Noise (two fingers at once) may already have docked a bottle or two: press those as they are.
    std::stable_partition(bottles.begin(), bottles.end(), [&](const Node* b) { return dockedOn(b, face); });
    for (Node* bottle : bottles) {
        const Vec2 before = Autoplayer::centreOf(bottle);
        if (!dockedOn(bottle, face)) {
            p.drag(pathBringing(bottle, eyeCentre, 12), kStep);
            p.wait(0.5f);
            if (Autoplayer::centreOf(bottle).distance(before) < 20) continue;
        }
        const Vec2 docked = Autoplayer::centreOf(bottle);
        const size_t tearsBefore = tears(p).size();
        // 100 sprays of 0.05 s.
        p.hold(docked, 5.4f);
        if (tears(p).size() == tearsBefore) return Outcome::Failed;
        // The bottle goes home and the gauge away; after the second, the tissue comes.
        p.wait(1.5f);
        return Outcome::Next;
    }
    return Outcome::Failed;
}

}  // namespace

void registerCleanEyeSceneMove() {
    Autoplayer::addMove({"CleanEyeScene",
                         [](const Autoplayer& p) {
                             return !p.find("book.png") && (p.find("qingxi.png") || p.find("qingxi1.png") ||
                                                            p.find("chouzhi_1.png"));
                         },
                         [](Autoplayer& p) {
                             Node* tissue = p.find("chouzhi_1.png");
                             if (tissue && onStage(tissue)) {
                                 p.wait(0.3f);
                                 return wipe(p, tissue);
                             }
                             return rinseOneEye(p);
                         }});
}
