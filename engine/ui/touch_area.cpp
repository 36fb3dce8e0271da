// Touch areas and nearness to a picture.
#include "engine/ui/touch_area.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/node.h"

namespace engine {

// Grows a node's content box evenly about its centre into a touch area, and measures in stage
// points how far a touch falls from the picture and its centre.
Rect grownToAtLeast(Size content, Size minimum) {
    const float w = std::max(content.width, minimum.width), h = std::max(content.height, minimum.height);
    return Rect{(w - content.width) * -0.5f, (h - content.height) * -0.5f, w, h};
}

Rect touchAreaOf(const Node& node) {
    // The stage length of one unit along each of the node's axes.
    const Affine t = node.nodeToWorldTransform();
    const float sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
    // At scale 0.5 the minimum is 44 / 0.5 = 88 units, so a box 20 wide runs from -34 to 54. A
    // scale of 0 would divide by zero, so it adds no minimum.
    const Size minimum{sx > 0 ? kMinimumTouchSize / sx : 0, sy > 0 ? kMinimumTouchSize / sy : 0};
    return grownToAtLeast(node.contentSize(), minimum);
}

TouchNearness nearnessTo(const Node& node, Vec2 world) {
    const Size s = node.contentSize();
    const Vec2 local = node.convertToNodeSpace(world);
    // The nearest point of the box; a touch inside it is its own nearest point, at distance about
    // 0.
    const Vec2 onPicture{std::clamp(local.x, 0.f, s.width), std::clamp(local.y, 0.f, s.height)};
    const auto distance = [](Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); };
    return TouchNearness{distance(node.convertToWorldSpace(onPicture), world),
                         distance(node.convertToWorldSpace(Vec2{s.width / 2, s.height / 2}), world)};
}

}  // namespace engine
