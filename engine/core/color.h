// Colours: three-byte RGB as the game writes them, and float RGBA for rendering.
#pragma once

#include <cstdint>

namespace engine {

// Plain colour values compared field by field, with conversion from bytes to the 0..1 floats used
// for rendering.
struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B&) const = default;

    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color4B&) const = default;
};

struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color4F&) const = default;

    static constexpr Color4F from(Color3B c, uint8_t opacity = 255) {
        // 255 maps to exactly 1, and 128 to about 0.502.
        return {c.r / 255.f, c.g / 255.f, c.b / 255.f, opacity / 255.f};
    }
    static constexpr Color4F from(Color4B c) { return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}; }
    // Half-transparent red {1, 0, 0, 0.5} becomes {0.5, 0, 0, 0.5}. Apply it once only: a second
    // call would darken the colour again.
    constexpr Color4F premultiplied() const { return {r * a, g * a, b * a, a}; }
};

}  // namespace engine
