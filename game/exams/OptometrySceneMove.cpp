// The scripted player's tilt test: touch the screen to start, then tilt the device so that the
// aim over each eye in turn comes onto the eyeball, easing off as it gets close.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/sprite.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"

using namespace engine;

namespace {

using Outcome = Autoplayer::Outcome;

constexpr const char* kPrefixes[] = {"brn_nv", "hr_nv", "yz_boy", "br_boy"};
// The aim moves about 10 points per g each sixtieth of a second: tilt by half the distance.
constexpr double kTiltPerPoint = 0.5 / 9.81;
constexpr double kMostTilt = 1;

Node* eyeball(const Autoplayer& p, bool left) {
    for (const char* prefix : kPrefixes) {
        if (Node* ball = p.find(std::string(prefix) + (left ? "_eyeb_left.png" : "_eyeb_right.png"))) return ball;
    }
    return nullptr;
}

// The lit result panels, left then right.
std::vector<Node*> byX(std::vector<Node*> nodes) {
    std::sort(nodes.begin(), nodes.end(),
              [](const Node* a, const Node* b) { return Autoplayer::centreOf(a).x < Autoplayer::centreOf(b).x; });
    return nodes;
}

bool lit(const Node* n) {
    return n->opacity() > 0;
}

Outcome aimOneEye(Autoplayer& p) {
    if (Node* toy = p.find("pingheng.png")) {
        // The rocking toy asks for a touch anywhere.
        p.tap(Vec2{160, 120});
        p.wait(0.2f);
        if (p.find("pingheng.png") && Autoplayer::isShown(toy)) return Outcome::Failed;
    }
    const std::vector<Node*> aims = byX(p.findAll("miaozhun.png"));
    const std::vector<Node*> panels = byX(p.findAll("jiancha-2.png"));
    if (aims.size() != 2 || panels.size() != 2) return Outcome::Failed;
    const bool left = !lit(panels[0]);
    if (!left && lit(panels[1])) {
        // Both done: the note comes 4 s after the second.
        return p.waitUntil([&p] { return p.find("book.png") != nullptr; }, 6) ? Outcome::Next : Outcome::Failed;
    }
    Node* aim = aims[left ? 0 : 1];
    Node* ball = eyeball(p, left);
    if (!ball) return Outcome::Failed;
    // Between the eyes the device is not listened to: wait for the right aim to show.
    if (!p.waitUntil([&] { return aim->opacity() == 255; }, 6)) return Outcome::Failed;
    p.wait(0.3f);
    bool done = false;
    for (float t = 0; t < 20 && !done; t += 1.f / 60) {
        const Vec2 d = Autoplayer::centreOf(ball) - Autoplayer::centreOf(aim);
        p.tilt(std::clamp(double(d.x) * kTiltPerPoint, -kMostTilt, kMostTilt),
               std::clamp(double(d.y) * kTiltPerPoint, -kMostTilt, kMostTilt));
        done = lit(panels[left ? 0 : 1]);
    }
    p.tilt(0, 0);
    if (!done) return Outcome::Failed;
    p.wait(left ? 4.5f : 0.5f);
    return Outcome::Next;
}

}  // namespace

void registerOptometrySceneMove() {
    Autoplayer::addMove({"OptometryScene",
                         [](const Autoplayer& p) {
                             return !p.find("book.png") && (p.find("pingheng.png") || p.find("miaozhun.png"));
                         },
                         aimOneEye});
}
