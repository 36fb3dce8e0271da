// Points, sizes, rectangles and 2D affine transforms, all in points.
#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

// Small value types for 2D layout and transforms, whose operations return new values, apart from
// the compound assignments of Vec2. Rect is built from a Vec2 origin and a Size, and derives its
// edges from them on each call. Affine maps points, directions and whole rectangles, and chains
// with followedBy() in the order the steps are applied. Comparisons are exact float comparisons,
// with no tolerance.
struct Vec2 {
    float x = 0, y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) { return *this = *this + o; }
    constexpr Vec2& operator-=(Vec2 o) { return *this = *this - o; }
    constexpr Vec2& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vec2&) const = default;

    constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
    // Positive when o lies counter-clockwise from this vector with y up: (1, 0) cross (0, 1) is 1.
    // Zero when the two are parallel.
    constexpr float cross(Vec2 o) const { return x * o.y - y * o.x; }
    float length() const { return std::sqrt(x * x + y * y); }
    constexpr float lengthSquared() const { return x * x + y * y; }
    float distance(Vec2 o) const { return (*this - o).length(); }
    Vec2 normalized() const {
        const float l = length();
        // A zero vector stays zero instead of turning into NaN through a division by zero.
        return l > 0 ? *this / l : Vec2{};
    }
    // Angle from the positive x axis, radians, counter-clockwise.
    float angle() const { return std::atan2(y, x); }
    // t is not clamped: 0 gives a, 1 gives b, and 1.5 goes past b by half the distance.
    static constexpr Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};

struct Size {
    float width = 0, height = 0;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
    constexpr Size operator/(float s) const { return {width / s, height / s}; }
    constexpr bool operator==(const Size&) const = default;
    constexpr Vec2 toVec2() const { return {width, height}; }
};

// Width and height are expected to be non-negative and nothing normalises them. With a negative
// width maxX() lies left of minX(), and contains() is false for every point.
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr bool operator==(const Rect&) const = default;

    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr float midX() const { return origin.x + size.width / 2; }
    constexpr float midY() const { return origin.y + size.height / 2; }
    constexpr Vec2 center() const { return {midX(), midY()}; }

    // Edges are inside, as a touch on a button's border still hits it.
    constexpr bool contains(Vec2 p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    constexpr bool intersects(const Rect& o) const {
        // Touching edges count as meeting: {0, 0, 10, 10} and {10, 0, 5, 5} intersect, although
        // intersection() gives them the empty {10, 0, 0, 0}.
        return !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() || o.maxY() < minY());
    }
    constexpr Rect united(const Rect& o) const {
        // An empty rectangle is not skipped: a default one still pulls the result out to (0, 0).
        const float x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
        const float x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
    constexpr Rect intersection(const Rect& o) const {
        const float x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
        const float x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr Affine identity() { return {}; }
    static constexpr Affine translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static constexpr Affine scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Degrees, positive clockwise (y points up).
    static Affine rotation(float degrees) {
        const float r = degrees * float(M_PI) / 180.f;
        const float cs = std::cos(r), sn = std::sin(r);
        // For 90 degrees this is about {0, -1, 1, 0}, which takes (1, 0) to (0, -1): a clockwise
        // turn with y up.
        return {cs, -sn, sn, cs, 0, 0};
    }

    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Ignores the translation: for directions and sizes.
    constexpr Vec2 applyToVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Rect apply(const Rect& r) const;

    // First this, then `then`.
    constexpr Affine followedBy(const Affine& t) const {
        // The order matters: translation(10, 0) followed by scaling(2, 2) ends with tx = 20, while
        // the scaling followed by the translation ends with tx = 10.
        return {a * t.a + b * t.c,          a * t.b + b * t.d,          c * t.a + d * t.c,
                c * t.b + d * t.d,          tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
    }
    constexpr Affine inverted() const {
        const float det = a * d - b * c;
        // A transform that flattens the plane, such as a scale of 0, has no inverse; the identity
        // comes back, so the caller cannot tell this case from the result alone.
        if (det == 0) return {};
        const float k = 1.f / det;
        // For {2, 0, 0, 4, 10, 0} det is 8 and the result is {0.5, 0, 0, 0.25, -5, 0}, which takes
        // (10, 0) back to (0, 0).
        return {k * d, -k * b, -k * c, k * a, k * (c * ty - d * tx), k * (b * tx - a * ty)};
    }
    constexpr bool operator==(const Affine&) const = default;
};

// Gives the upright box around the transformed corners. All four are needed, since a rotation or a
// flip can make any of them the extreme one: a 10 by 10 square turned by 45 degrees gets a box
// about 14.1 wide.
inline Rect Affine::apply(const Rect& r) const {
    const Vec2 p[4] = {apply(r.origin), apply(Vec2{r.maxX(), r.minY()}), apply(Vec2{r.minX(), r.maxY()}),
                       apply(Vec2{r.maxX(), r.maxY()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace engine
