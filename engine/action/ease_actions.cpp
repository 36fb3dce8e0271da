// Easing curves.
#include "engine/action/ease_actions.h"

#include <cmath>

namespace engine {

// Bends the progress of another timed action. EaseAction takes the inner action's duration and
// passes start() and stop() on to it, while the ease() of each subclass maps linear progress from
// 0 to 1 onto a curve with the same two ends. The duration is read before the pointer is moved
// into inner_, so the action must not be null, which the create() functions assert in debug
// builds.
EaseAction::EaseAction(RefPtr<IntervalAction> inner) : IntervalAction(inner->duration()), inner_(std::move(inner)) {}

void EaseAction::start(Node* target) {
    IntervalAction::start(target);
    inner_->start(target);
}

void EaseAction::stop() {
    inner_->stop();
    IntervalAction::stop();
}

RefPtr<EaseIn> EaseIn::create(RefPtr<IntervalAction> inner, float rate) {
    assert(inner && "EaseIn::create: the action is null");
    return RefPtr<EaseIn>(new EaseIn(std::move(inner), rate));
}
// With rate 2, t = 0.5 gives 0.25; rate 1 leaves the time linear.
float EaseIn::ease(float t) const { return std::pow(t, rate_); }

RefPtr<EaseOut> EaseOut::create(RefPtr<IntervalAction> inner, float rate) {
    assert(inner && "EaseOut::create: the action is null");
    return RefPtr<EaseOut>(new EaseOut(std::move(inner), rate));
}
// Undoes EaseIn for the same rate: with rate 2, t = 0.25 gives 0.5. The rate must not be zero, as
// it is a divisor.
float EaseOut::ease(float t) const { return std::pow(t, 1.f / rate_); }

RefPtr<EaseInOut> EaseInOut::create(RefPtr<IntervalAction> inner, float rate) {
    assert(inner && "EaseInOut::create: the action is null");
    return RefPtr<EaseInOut>(new EaseInOut(std::move(inner), rate));
}
float EaseInOut::ease(float t) const {
    // Doubled, t runs from 0 to 2, so each half of the action covers one unit of the power curve.
    t *= 2;
    if (t < 1) return 0.5f * std::pow(t, rate_);
    // The first half turned about its end point. With rate 2, t = 0.25 gives 0.125 and t = 0.75
    // gives 0.875; both branches meet at 0.5.
    return 1.f - 0.5f * std::pow(2.f - t, rate_);
}

}  // namespace engine
