// A particle emitter node: particles born at a steady rate, moved by gravity or circling the
// emitter, fading and growing from start to finish values, drawn as one batch of textured quads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/blend_func.h"
#include "engine/render/texture.h"
#include "engine/scene/node.h"
#include "engine/scene/particle_config.h"

namespace engine {

class ParticleSystem : public Node {
public:
    // Free: particles stay where they were born in the world, so a moving emitter leaves a trail.
    // Relative: particles live in the emitter's own space and move (and turn) with it.
    enum class PositionType { Free, Relative };

    // Null, with one log line, when the file is missing or not a property list. The node starts
    // at the file's source position. A picture that cannot be had becomes a soft white dot.
    static RefPtr<ParticleSystem> create(std::string_view plistName);
    // From a config in memory; `texture` null uses the config's picture, or the dot when it names none.
    static RefPtr<ParticleSystem> create(const ParticleConfig& config, RefPtr<Texture> texture = nullptr);

    // Changes affect particles born afterwards.
    const ParticleConfig& config() const { return config_; }
    void setConfig(const ParticleConfig& config);
    // Particles per second; maxParticles / particleLifespan unless set.
    float emissionRate() const { return emissionRate_; }
    void setEmissionRate(float perSecond) { emissionRate_ = perSecond > 0 ? perSecond : 0; }

    // The random sequence is the seed's alone, so tests and replays see the same particles.
    void setSeed(uint32_t seed);

    // Emitting; false after stopSystem or once the duration has run out.
    bool isActive() const { return active_; }
    // Stops emitting; living particles play out.
    void stopSystem();
    // Kills every particle and starts emitting again from time zero.
    void resetSystem();
    size_t particleCount() const { return particles_.size(); }
    // Removes the node from its parent once it has stopped and its last particle has died.
    bool isAutoRemoveOnFinish() const { return autoRemove_; }
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }

    PositionType positionType() const { return positionType_; }
    void setPositionType(PositionType type);

    Texture* texture() const { return texture_.get(); }
    void setTexture(RefPtr<Texture> texture);
    BlendFunc blendFunc() const { return blend_; }
    void setBlendFunc(BlendFunc blend) { blend_ = blend; }

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const Affine& toWorld) override;

protected:
    ParticleSystem() = default;

private:
    struct Particle {
        // Points in the emitter's space: its space now (relative), or as it was at the particle's
        // birth (free, kept in `birth`), so a moved emitter leaves free particles where they were.
        Vec2 pos;
        Affine birth;
        // Where it started, off the emitter by up to the position variance.
        Vec2 spawn;
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0;
        // Gravity emitters.
        Vec2 velocity;
        float radialAccel = 0, tangentialAccel = 0;
        // Radial emitters; radians.
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
    };

    static RefPtr<ParticleSystem> make(const ParticleConfig& config, RefPtr<Texture> texture);
    void emit(int count);
    void initParticle(Particle& p, const Affine& birth);
    void advance(Particle& p, float dt) const;
    // Uniform in [-1, 1].
    float random11();

    ParticleConfig config_;
    std::vector<Particle> particles_;
    RefPtr<Texture> texture_;
    BlendFunc blend_;
    PositionType positionType_ = PositionType::Free;
    float emissionRate_ = 0;
    // Particles owed to the emission rate but not yet born.
    float emitDebt_ = 0;
    float elapsed_ = 0;
    bool active_ = true;
    bool autoRemove_ = false;
    uint32_t random_ = 0x9E3779B9u;
};

}  // namespace engine
