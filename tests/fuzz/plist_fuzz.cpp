// The particle property-list reader on any bytes: no crash, no undefined behaviour, and whatever
// it accepts is an emitter the particle system can run (particle count in range, positive
// lifespan, a known emitter type, finite numbers).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/particle_config.h"

using engine::ParticleConfig;

namespace {

bool allFinite(std::initializer_list<float> values) {
    for (const float v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

bool runnable(const ParticleConfig& c) {
    using Type = ParticleConfig::EmitterType;
    if (c.maxParticles < 0 || c.maxParticles > 10000) return false;
    if (!(c.particleLifespan > 0)) return false;
    if (c.emitterType != Type::Gravity && c.emitterType != Type::Radial) return false;
    if (c.duration < 0 && c.duration != ParticleConfig::kForever) return false;
    return allFinite({c.duration, c.angle, c.angleVariance, c.particleLifespan, c.particleLifespanVariance,
                      c.sourcePosition.x, c.sourcePosition.y, c.sourcePositionVariance.x,
                      c.sourcePositionVariance.y, c.startSize, c.startSizeVariance, c.finishSize,
                      c.finishSizeVariance, c.rotationStart, c.rotationStartVariance, c.rotationEnd,
                      c.rotationEndVariance, c.startColor.r, c.startColor.g, c.startColor.b, c.startColor.a,
                      c.finishColor.r, c.finishColor.g, c.finishColor.b, c.finishColor.a, c.gravity.x,
                      c.gravity.y, c.speed, c.speedVariance, c.radialAcceleration, c.radialAccelVariance,
                      c.tangentialAcceleration, c.tangentialAccelVariance, c.maxRadius, c.maxRadiusVariance,
                      c.minRadius, c.minRadiusVariance, c.rotatePerSecond, c.rotatePerSecondVariance});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Nearly every input is "not a property list": a log line each would only slow the run.
    engine::setLogSink([](engine::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> faults;
    const auto config =
        ParticleConfig::parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.plist", faults);
    if (config && !runnable(*config)) __builtin_trap();
    return 0;
}
