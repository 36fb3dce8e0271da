// The scripted player's instrument check: hold the lever's knob and push it, axis by axis, in
// the direction from the lens centre to the eyeball until the check plays; then the other part.
#include <cmath>
#include <string>
#include <vector>

#include "engine/app/event_injector.h"
#include "engine/scene/sprite.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"

using namespace engine;

namespace {

using Outcome = Autoplayer::Outcome;

constexpr const char* kPrefixes[] = {"brn_nv", "hr_nv", "yz_boy", "br_boy"};
constexpr float kFrame = 1.f / 60;

bool onStage(const Node* n) {
    const Vec2 c = Autoplayer::centreOf(n);
    return c.x > 0 && c.x < 320;
}

Node* eyeball(const Autoplayer& p, bool left) {
    for (const char* prefix : kPrefixes) {
        if (Node* ball = p.find(std::string(prefix) + (left ? "_eyeb_left.png" : "_eyeb_right.png"))) return ball;
    }
    return nullptr;
}

bool checking(const Autoplayer& p) {
    return p.find("yiqijianchayanjing-2.png") || p.find("yiqijianchayanjing-8.png");
}

// The lens centre is the part's anchor point.
Vec2 lensCentre(const Node* part) {
    return part->convertToWorldSpace(part->anchorPointInPoints());
}

float push(float delta) {
    if (delta > 0.5f) return 1;
    if (delta < -0.5f) return -1;
    return 0;
}

Outcome steerOnePart(Autoplayer& p) {
    Node* right = p.find("yiqijianchayanjing-1.png");
    Node* part = right && onStage(right) ? right : p.find("yiqijianchayanjing-111.png");
    Node* knob = p.find("yaogan-1.png");
    Node* base = p.find("yaogan.png");
    Node* ball = eyeball(p, part != right);
    if (!part || !knob || !base || !ball) return Outcome::Failed;
    // The part slides in first; the knob answers once it stands still.
    Vec2 last{-1e9f, -1e9f};
    if (!p.waitUntil(
            [&] {
                const Vec2 now = lensCentre(part);
                const bool still = now == last && onStage(part);
                last = now;
                return still;
            },
            3))
        return Outcome::Failed;
    // The screen takes touches once its slide-in has handed over.
    p.wait(0.1f);

    const Size b = base->contentSize(), k = knob->contentSize();
    // Past the lever's dead zone (half its travel) and, also diagonally, inside its circle: a push
    // out of the circle is refused. The lever measures its travel in its own points, which the
    // stage sees scaled with the lever's layer (below 1 on a window wider than 2:3).
    const float reach = 0.6f * (0.5f * b.width - 0.5f * k.width);
    const Vec2 centre{0.5f * b.width, 0.5f * b.height};
    const Vec2 start = Autoplayer::centreOf(knob);
    inject::fingerDown(0, start);
    p.wait(kFrame);
    Vec2 finger = start;
    bool hit = false;
    for (float t = 0; t < 20 && !hit; t += kFrame) {
        const Vec2 d = Autoplayer::centreOf(ball) - lensCentre(part);
        const Vec2 want = base->convertToWorldSpace(centre + Vec2{push(d.x), push(d.y)} * reach);
        if (want != finger) {
            finger = want;
            inject::fingerMove(0, finger);
        }
        p.wait(kFrame);
        hit = checking(p);
    }
    inject::fingerUp(0, finger);
    p.wait(kFrame);
    if (!hit) return Outcome::Failed;
    // The check (0.35 s and 0.5 s), then the parts change in 0.3 s.
    p.wait(1.4f);
    return Outcome::Next;
}

}  // namespace

void registerInstrumentCheckSceneMove() {
    Autoplayer::addMove({"InstrumentCheckScene",
                         [](const Autoplayer& p) { return !p.find("book.png") && p.find("yaogan-1.png"); },
                         steerOnePart});
}
