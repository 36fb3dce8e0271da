// Easing: reshapes the time of an inner action.
#pragma once

#include "engine/action/action.h"

namespace engine {

// Wraps a timed action so that it runs on a reshaped clock. The wrapper is the action to run: it
// starts and stops the inner one and feeds it progress through update(), so the inner action
// should not be run separately as well. Subclasses supply just the curve, ease(), and keep its
// exponent.
class EaseAction : public IntervalAction {
public:
    void start(Node* target) override;
    void stop() override;
    // The inner action gets the eased progress directly; its own step() is not called from here.
    void update(float t) override { inner_->update(ease(t)); }
    // Maps progress 0..1 to eased progress. A curve should give 0 at 0 and 1 at 1, or the inner
    // action would not begin and finish at its own end states.
    virtual float ease(float t) const = 0;

protected:
    explicit EaseAction(RefPtr<IntervalAction> inner);
    RefPtr<IntervalAction> inner_;
};

// t^rate: slow start.
class EaseIn : public EaseAction {
public:
    static RefPtr<EaseIn> create(RefPtr<IntervalAction> inner, float rate);
    float ease(float t) const override;

protected:
    EaseIn(RefPtr<IntervalAction> inner, float rate) : EaseAction(std::move(inner)), rate_(rate) {}
    // Above 1 the start is slow; between 0 and 1 the curve bends the other way and starts fast.
    float rate_;
};

// t^(1/rate): slow end.
class EaseOut : public EaseAction {
public:
    static RefPtr<EaseOut> create(RefPtr<IntervalAction> inner, float rate);
    float ease(float t) const override;

protected:
    EaseOut(RefPtr<IntervalAction> inner, float rate) : EaseAction(std::move(inner)), rate_(rate) {}
    float rate_;
};

// Slow at both ends, halfway at t = 0.5.
class EaseInOut : public EaseAction {
public:
    static RefPtr<EaseInOut> create(RefPtr<IntervalAction> inner, float rate);
    float ease(float t) const override;

protected:
    EaseInOut(RefPtr<IntervalAction> inner, float rate) : EaseAction(std::move(inner)), rate_(rate) {}
    float rate_;
};

}  // namespace engine
