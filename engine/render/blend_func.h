// A GL blend pair. Textures hold premultiplied alpha, so the normal pair is ONE, ONE_MINUS_SRC_ALPHA.
#pragma once

#include "engine/render/gl.h"

namespace engine {

struct BlendFunc {
    GLenum src = GL_ONE;
    GLenum dst = GL_ONE_MINUS_SRC_ALPHA;
    constexpr bool operator==(const BlendFunc&) const = default;

    static constexpr BlendFunc premultiplied() { return {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}; }
    static constexpr BlendFunc additive() { return {GL_ONE, GL_ONE}; }
    // Replaces what is below, alpha included.
    static constexpr BlendFunc opaque() { return {GL_ONE, GL_ZERO}; }
    // Removes the destination where the source is opaque (an eraser).
    static constexpr BlendFunc erase() { return {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA}; }
};

}  // namespace engine
