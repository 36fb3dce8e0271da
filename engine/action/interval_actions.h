// Timed actions that change one property of the target: position, scale, rotation, opacity, colour.
#pragma once

#include "engine/action/action.h"
#include "engine/core/color.h"
#include "engine/core/geometry.h"

namespace engine {

// Describes timed changes to a node as a goal plus a start state. The "To" actions hold an
// absolute goal and the "By" actions a change relative to where the node is when they start. The
// constructors store the goal and the duration; the from_ members hold placeholders until start()
// fills them from the target, after which update() blends between the two. Starting an action
// again therefore measures afresh from the node's state at that moment.
class MoveTo : public IntervalAction {
public:
    static RefPtr<MoveTo> create(float duration, Vec2 to);
    void start(Node* target) override;
    void update(float t) override;

protected:
    MoveTo(float duration, Vec2 to) : IntervalAction(duration), to_(to) {}
    Vec2 to_, from_;
};

// Moves by an offset. Run twice in a row with delta (10, 0), it takes the node 20 along x, where a
// repeated MoveTo would stay at its goal.
class MoveBy : public IntervalAction {
public:
    static RefPtr<MoveBy> create(float duration, Vec2 delta);
    void start(Node* target) override;
    void update(float t) override;

protected:
    MoveBy(float duration, Vec2 delta) : IntervalAction(duration), delta_(delta) {}
    Vec2 delta_, from_;
};

// Hops to `to` in `jumps` arcs of `height` points (a negative height dips below the line).
class JumpTo : public IntervalAction {
public:
    static RefPtr<JumpTo> create(float duration, Vec2 to, float height, int jumps);
    void start(Node* target) override;
    void update(float t) override;

protected:
    // A jump count of zero or less becomes one, so the move has at least one arc.
    JumpTo(float duration, Vec2 to, float height, int jumps)
        : IntervalAction(duration), to_(to), height_(height), jumps_(jumps > 0 ? jumps : 1) {}
    Vec2 to_, from_;
    float height_;
    int jumps_;
};

// The factors are absolute, not multiplied by the current scale: going to 2 from 2 changes
// nothing.
class ScaleTo : public IntervalAction {
public:
    // The same factor for both axes. They still start from separate values, so an unevenly scaled
    // node evens out on the way.
    static RefPtr<ScaleTo> create(float duration, float scale) { return create(duration, scale, scale); }
    static RefPtr<ScaleTo> create(float duration, float sx, float sy);
    void start(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo(float duration, float sx, float sy) : IntervalAction(duration), toX_(sx), toY_(sy) {}
    float toX_, toY_, fromX_ = 1, fromY_ = 1;
};

// Turns the shorter way round to an absolute angle.
class RotateTo : public IntervalAction {
public:
    static RefPtr<RotateTo> create(float duration, float degrees);
    void start(Node* target) override;
    void update(float t) override;

protected:
    RotateTo(float duration, float degrees) : IntervalAction(duration), to_(degrees) {}
    // from_ and delta_ are worked out in start(); delta_ is then the signed turn, from -180 to
    // 180.
    float to_, from_ = 0, delta_ = 0;
};

// Turns by the full signed amount, with no shortening: 720 makes two whole turns and -90 goes the
// opposite way from 90.
class RotateBy : public IntervalAction {
public:
    static RefPtr<RotateBy> create(float duration, float degrees);
    void start(Node* target) override;
    void update(float t) override;

protected:
    RotateBy(float duration, float degrees) : IntervalAction(duration), delta_(degrees) {}
    float delta_, from_ = 0;
};

// Fades from the opacity the node has at the start, so a fade that follows an interrupted one does
// not jump.
class FadeTo : public IntervalAction {
public:
    static RefPtr<FadeTo> create(float duration, uint8_t opacity);
    void start(Node* target) override;
    void update(float t) override;

protected:
    FadeTo(float duration, uint8_t opacity) : IntervalAction(duration), to_(opacity) {}
    uint8_t to_, from_ = 255;
};

// Fades up to 255 from the current opacity; it does not set 0 first. A node that is already opaque
// shows no change, so make it transparent before starting this.
class FadeIn : public FadeTo {
public:
    static RefPtr<FadeIn> create(float duration);

protected:
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
};

// Ends at opacity 0 but leaves the visible flag alone; follow it with Hide or RemoveSelf if the
// node should go.
class FadeOut : public FadeTo {
public:
    static RefPtr<FadeOut> create(float duration);

protected:
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
};

// Blends from the node's colour at the start to an absolute colour; the opacity is not touched.
class TintTo : public IntervalAction {
public:
    static RefPtr<TintTo> create(float duration, Color3B color);
    void start(Node* target) override;
    void update(float t) override;

protected:
    TintTo(float duration, Color3B color) : IntervalAction(duration), to_(color) {}
    Color3B to_, from_;
};

// Takes up time without changing the target, for a pause between the actions of a Sequence.
class DelayTime : public IntervalAction {
public:
    static RefPtr<DelayTime> create(float duration);
    // Empty on purpose: the duration passed to the base is all that matters here.
    void update(float) override {}

protected:
    explicit DelayTime(float duration) : IntervalAction(duration) {}
};

}  // namespace engine
