// Interval stepping shared by every timed action.
#include "engine/action/action.h"

#include <algorithm>

namespace engine {
namespace {
// Frame deltas are floats: an action due within this much of now ends now.
constexpr double kEpsilon = 1e-6;
}  // namespace

void IntervalAction::start(Node* target) {
    FiniteAction::start(target);
    elapsed_ = 0;
}

void IntervalAction::step(float dt) {
    elapsed_ += dt;
    const bool finished = elapsed_ + kEpsilon >= duration_;
    const float t = finished ? 1.f : float(std::clamp(elapsed_ / duration_, 0.0, 1.0));
    update(t);
    if (finished) done_ = true;
}

}  // namespace engine
