// Touch areas: a finger takes what it aims at. A small picture is touched within at least a
// fingertip's square around it, and where such areas overlap the nearest picture wins.
#pragma once

#include "engine/core/geometry.h"
#include "engine/input/touch_dispatcher.h"

namespace engine {

class Node;

// The smallest touch area of a control, in points: a child's fingertip.
inline constexpr float kMinimumTouchSize = 44;

// The box (0, 0, content) grown about its centre to at least `minimum`.
Rect grownToAtLeast(Size content, Size minimum);

// A control's touch area in its own space: its content box, grown so that it covers at least
// kMinimumTouchSize each way on the stage, however the node and its layers are scaled.
Rect touchAreaOf(const Node& node);

// How near a stage point falls to the node's picture (its content box) and to its centre, in
// stage points, so nodes in layers of different scales compare fairly.
TouchNearness nearnessTo(const Node& node, Vec2 world);

}  // namespace engine
