// Property actions: each captures its start state in start() and interpolates in update().
#include "engine/action/interval_actions.h"

#include <cmath>

#include "engine/scene/node.h"

namespace engine {
namespace {
// Animates node properties by computing each value from a remembered start state and the progress
// t, not by adding a little each frame, so rounding does not build up and the frame rate does not
// change the result. start() must run before update(), because it reads the start state from the
// target. That happens when the action starts, not when it is created, so an action queued behind
// others picks up where they left the node.
float lerp(float a, float b, float t) { return a + (b - a) * t; }
// Rounds to nearest: from 0 to 255 at t = 0.5 is 127.5, which becomes 128. A t outside 0..1 could
// leave the byte range and wrap.
uint8_t lerpByte(uint8_t a, uint8_t b, float t) { return uint8_t(std::lround(lerp(a, b, t))); }
}  // namespace

RefPtr<MoveTo> MoveTo::create(float duration, Vec2 to) { return RefPtr<MoveTo>(new MoveTo(duration, to)); }
void MoveTo::start(Node* target) {
    IntervalAction::start(target);
    from_ = target->position();
}
void MoveTo::update(float t) { target_->setPosition(Vec2::lerp(from_, to_, t)); }

RefPtr<MoveBy> MoveBy::create(float duration, Vec2 delta) { return RefPtr<MoveBy>(new MoveBy(duration, delta)); }
void MoveBy::start(Node* target) {
    IntervalAction::start(target);
    from_ = target->position();
}
// Sets an absolute position, so any other change of position made while this runs is overwritten
// at the next update.
void MoveBy::update(float t) { target_->setPosition(from_ + delta_ * t); }

RefPtr<JumpTo> JumpTo::create(float duration, Vec2 to, float height, int jumps) {
    return RefPtr<JumpTo>(new JumpTo(duration, to, height, jumps));
}
void JumpTo::start(Node* target) {
    IntervalAction::start(target);
    from_ = target->position();
}
void JumpTo::update(float t) {
    // Each hop is a parabola peaking at `height` halfway through it.
    float hop = std::fmod(t * float(jumps_), 1.f);
    // From t = 1 on the lift is held at zero, so the last hop ends on the line, at `to_`.
    if (t >= 1) hop = 0;
    // 4h(1 - h) is 0 at both ends of a hop and 1 in its middle. With height 40 and two jumps, t =
    // 0.125 gives hop 0.25 and a lift of 30.
    const float lift = height_ * 4 * hop * (1 - hop);
    const Vec2 line = Vec2::lerp(from_, to_, t);
    target_->setPosition(line.x, line.y + lift);
}

RefPtr<ScaleTo> ScaleTo::create(float duration, float sx, float sy) {
    return RefPtr<ScaleTo>(new ScaleTo(duration, sx, sy));
}
void ScaleTo::start(Node* target) {
    IntervalAction::start(target);
    fromX_ = target->scaleX();
    fromY_ = target->scaleY();
}
void ScaleTo::update(float t) { target_->setScale(lerp(fromX_, toX_, t), lerp(fromY_, toY_, t)); }

RefPtr<RotateTo> RotateTo::create(float duration, float degrees) {
    return RefPtr<RotateTo>(new RotateTo(duration, degrees));
}
void RotateTo::start(Node* target) {
    IntervalAction::start(target);
    // Drops whole turns: a node at 730 degrees starts from 10, which looks the same.
    from_ = std::fmod(target->rotation(), 360.f);
    delta_ = std::fmod(to_ - from_, 360.f);
    // The difference lies between -360 and 360, so one correction brings it within half a turn.
    // From 350 to 10 it is -340, which becomes 20; the node ends at 370, the same direction as 10.
    // Exactly 180 either way is left as it is.
    if (delta_ > 180) delta_ -= 360;
    if (delta_ < -180) delta_ += 360;
}
void RotateTo::update(float t) { target_->setRotation(from_ + delta_ * t); }

RefPtr<RotateBy> RotateBy::create(float duration, float degrees) {
    return RefPtr<RotateBy>(new RotateBy(duration, degrees));
}
void RotateBy::start(Node* target) {
    IntervalAction::start(target);
    // Taken unreduced, unlike in RotateTo, so the node's count of whole turns is kept.
    from_ = target->rotation();
}
void RotateBy::update(float t) { target_->setRotation(from_ + delta_ * t); }

RefPtr<FadeTo> FadeTo::create(float duration, uint8_t opacity) {
    return RefPtr<FadeTo>(new FadeTo(duration, opacity));
}
void FadeTo::start(Node* target) {
    IntervalAction::start(target);
    from_ = target->opacity();
}
void FadeTo::update(float t) { target_->setOpacity(lerpByte(from_, to_, t)); }

RefPtr<FadeIn> FadeIn::create(float duration) { return RefPtr<FadeIn>(new FadeIn(duration)); }
RefPtr<FadeOut> FadeOut::create(float duration) { return RefPtr<FadeOut>(new FadeOut(duration)); }

RefPtr<TintTo> TintTo::create(float duration, Color3B color) {
    return RefPtr<TintTo>(new TintTo(duration, color));
}
void TintTo::start(Node* target) {
    IntervalAction::start(target);
    from_ = target->color();
}
void TintTo::update(float t) {
    // The three channels are blended and rounded separately, and reach the target in one call.
    target_->setColor({lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)});
}

RefPtr<DelayTime> DelayTime::create(float duration) { return RefPtr<DelayTime>(new DelayTime(duration)); }

}  // namespace engine
