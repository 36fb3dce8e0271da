// What a particle emitter does, as read from a particle property list (an XML plist holding one
// dictionary of numbers and strings). Sizes, speeds and positions are points; angles degrees.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/render/gl.h"

namespace engine {

struct ParticleConfig {
    enum class EmitterType { Gravity = 0, Radial = 1 };
    static constexpr float kForever = -1;
    // A finish size of this keeps every particle at its start size.
    static constexpr float kSameAsStart = -1;

    int maxParticles = 100;
    float duration = kForever;
    EmitterType emitterType = EmitterType::Gravity;
    // 0 = to the right, counter-clockwise: 90 shoots up.
    float angle = 90, angleVariance = 0;
    float particleLifespan = 1, particleLifespanVariance = 0;
    // The emitter's own position, and how far from it particles may start.
    Vec2 sourcePosition, sourcePositionVariance;
    float startSize = 16, startSizeVariance = 0;
    float finishSize = kSameAsStart, finishSizeVariance = 0;
    // Degrees, positive clockwise like node rotation.
    float rotationStart = 0, rotationStartVariance = 0;
    float rotationEnd = 0, rotationEndVariance = 0;
    Color4F startColor{1, 1, 1, 1}, startColorVariance{0, 0, 0, 0};
    Color4F finishColor{1, 1, 1, 0}, finishColorVariance{0, 0, 0, 0};
    // GL blend factors as the file gives them, for straight-alpha colours.
    GLenum blendSource = GL_SRC_ALPHA, blendDestination = GL_ONE_MINUS_SRC_ALPHA;

    // Gravity emitters.
    Vec2 gravity;
    float speed = 0, speedVariance = 0;
    float radialAcceleration = 0, radialAccelVariance = 0;
    float tangentialAcceleration = 0, tangentialAccelVariance = 0;

    // Radial emitters: particles circle the emitter from maxRadius in to minRadius.
    float maxRadius = 0, maxRadiusVariance = 0;
    float minRadius = 0, minRadiusVariance = 0;
    float rotatePerSecond = 0, rotatePerSecondVariance = 0;

    // The picture: a resource name, else base64 of a (usually gzip-compressed) PNG.
    std::string textureFileName;
    std::string textureImageData;

    // Parses a plist's text; `name` labels the log. Null, with one log line, when it is not a plist.
    // Faults inside one (bad numbers, missing keys, a cut-short file) give defaults and one log line.
    static std::optional<ParticleConfig> parse(std::string_view text, const std::string& name);
    // The same, but the faults inside a plist are handed back, not logged, for the caller's one line.
    static std::optional<ParticleConfig> parse(std::string_view text, const std::string& name,
                                               std::vector<std::string>& faults);
    // Reads the resource; null, with one log line, when it is missing or not a plist.
    static std::optional<ParticleConfig> load(std::string_view name, std::vector<std::string>& faults);
};

}  // namespace engine
