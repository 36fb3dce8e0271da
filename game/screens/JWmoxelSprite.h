// The maker's badge: nine letter pictures on an arc (or in a row) that pop one after another in
// a wave that runs forever.
#pragma once

#include <vector>

#include "engine/scene/sprite.h"

class JWmoxelSprite : public engine::Node {
public:
    static constexpr int kLetterCount = 9;

    // `radius` 0 lays the letters in a straight row; `animStartDelay` is the pause before each wave.
    static engine::RefPtr<JWmoxelSprite> create(float radius, float animStartDelay);
    bool init() override { return Node::init(); }

    virtual float getRadius() const { return radius_; }
    virtual void setRadius(float radius) { radius_ = radius; }
    virtual float getAnimStartDelay() const { return animStartDelay_; }
    virtual void setAnimStartDelay(float delay) { animStartDelay_ = delay; }

    // Builds the letters, lays them out and starts their wave.
    void initSprite();

    // The letters in word order (children of this node).
    const std::vector<engine::Sprite*>& letters() const { return letters_; }

private:
    JWmoxelSprite() = default;
    void layOutOnArc(float totalAdvance);
    void layOutInRow(float totalAdvance);

    float radius_ = 0;
    float animStartDelay_ = 0;
    std::vector<engine::Sprite*> letters_;
};
