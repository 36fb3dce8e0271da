// The eye treatments' shared moves.
#include "game/autoplay/EyeTools.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/scene/sprite.h"

using namespace engine;

namespace eyetools {

namespace {

constexpr std::array<const char*, 4> kPrefixes = {"brn_nv", "hr_nv", "yz_boy", "br_boy"};

bool isTear(const Node* n) {
    const auto* s = dynamic_cast<const Sprite*>(n);
    if (!s || !s->texture()) return false;
    const std::string& source = s->texture()->source();
    return source.find("/yanlei") != std::string::npos;
}

}  // namespace

namespace {

// A tool resting at an eye's dock while that eye has no tear yet: docked, waiting to be used.
bool dockedOn(const Node* tool, const EyeTool& kind, const std::vector<Node*>& face) {
    if (face.size() != 2) return false;
    const Vec2 at = tool->position();
    return (at.distance(kind.leftDock) < 2 && !hasTear(face[0])) ||
           (at.distance(kind.rightDock) < 2 && !hasTear(face[1]));
}

}  // namespace

bool onStage(const Node* n) {
    const Vec2 c = Autoplayer::centreOf(n);
    return c.x > 0 && c.x < 320 && c.y > 0;
}

std::vector<Node*> tears(const Autoplayer& p) {
    std::vector<Node*> all;
    for (const char* name : {"yanlei1.png", "yanlei2.png", "yanlei3.png", "yanlei4.png"}) {
        for (Node* t : p.findAll(name)) all.push_back(t);
    }
    return all;
}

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

std::vector<Vec2> pathBringing(const Node* tool, Vec2 target, int steps) {
    const Vec2 from = Autoplayer::centreOf(tool);
    const Vec2 anchor = tool->convertToWorldSpace(tool->anchorPointInPoints());
    const Vec2 delta = target - anchor;
    std::vector<Vec2> path;
    for (int i = 0; i <= steps; ++i) path.push_back(from + delta * (float(i) / float(steps)));
    return path;
}

Autoplayer::Outcome treatOneEye(Autoplayer& p, const EyeTool& kind) {
    const std::vector<Node*> face = eyes(p);
    if (face.empty()) return Autoplayer::Outcome::Failed;
    Node* eye = !hasTear(face[0]) ? face[0] : !hasTear(face[1]) ? face[1] : nullptr;
    if (!eye) return Autoplayer::Outcome::Failed;
    const Size eyeSize = eye->contentSize();
    const Vec2 eyeCentre = eye->convertToWorldSpace({eyeSize.width / 2, eyeSize.height / 2});

    std::vector<Node*> tools = p.findAll(kind.picture);
    std::erase_if(tools, [](const Node* t) { return !onStage(t); });
    std::sort(tools.begin(), tools.end(), [](const Node* a, const Node* b) {
        return Autoplayer::centreOf(a).x < Autoplayer::centreOf(b).x;
    });
    // A used tool does not move; a free one that misses goes home. Try each until one docks.
    // Noise (two fingers at once) may already have docked a tool or two: use those as they are.
    std::stable_partition(tools.begin(), tools.end(), [&](const Node* t) { return dockedOn(t, kind, face); });
    for (Node* tool : tools) {
        const Vec2 before = Autoplayer::centreOf(tool);
        if (!dockedOn(tool, kind, face)) {
            p.drag(pathBringing(tool, eyeCentre, 12), kStep);
            p.wait(0.5f);
            if (Autoplayer::centreOf(tool).distance(before) < 20) continue;
        }
        const size_t tearsBefore = tears(p).size();
        kind.treat(p, tool);
        if (tears(p).size() == tearsBefore) return Autoplayer::Outcome::Failed;
        // The tool goes home and the gauge away; after the second eye, the tissue comes.
        p.wait(1.5f);
        return Autoplayer::Outcome::Next;
    }
    return Autoplayer::Outcome::Failed;
}

Autoplayer::Outcome wipe(Autoplayer& p, Node* tissue) {
    std::vector<Node*> left = tears(p);
    if (left.empty()) return Autoplayer::Outcome::Failed;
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
    return p.waitUntil([&p] { return p.find("book.png") != nullptr; }, 3) ? Autoplayer::Outcome::Next
                                                                          : Autoplayer::Outcome::Failed;
}

}  // namespace eyetools
