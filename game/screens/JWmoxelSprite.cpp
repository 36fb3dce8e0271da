// The badge letters and their pop wave.
#include "game/screens/JWmoxelSprite.h"

#include <cmath>
#include <numbers>
#include <string>

#include "engine/action/actions.h"

using namespace engine;

namespace {

// Letters overlap a little: each advances by 0.8 of its width.
constexpr float kAdvance = 0.8f;

}  // namespace

RefPtr<JWmoxelSprite> JWmoxelSprite::create(float radius, float animStartDelay) {
    RefPtr<JWmoxelSprite> badge(new JWmoxelSprite());
    if (!badge->init()) return nullptr;
    badge->setAnimStartDelay(animStartDelay);
    badge->setRadius(radius);
    badge->setAnchorPoint({0.5f, 0.5f});
    badge->initSprite();
    return badge;
}

void JWmoxelSprite::initSprite() {
    float totalAdvance = 0;
    for (int i = 1; i <= kLetterCount; ++i) {
        auto letter = Sprite::create("moxel/" + std::to_string(i) + ".png");
        if (!letter) continue;
        letter->setAnchorPoint({0.5f, 0.5f});
        letter->setScale(0);
        addChild(letter);
        letters_.push_back(letter.get());
        totalAdvance += kAdvance * letter->contentSize().width;
    }
    if (getRadius() != 0) {
        layOutOnArc(totalAdvance);
    } else {
        layOutInRow(totalAdvance);
    }

    // Letter k pops 0.1 s after letter k - 1; every letter's round lasts delay + 1.1 s, so the
    // wave keeps its shape round after round.
    const float delay = getAnimStartDelay();
    for (size_t k = 0; k < letters_.size(); ++k) {
        const float start = delay + 0.1f * float(k);
        auto round = Sequence::create({DelayTime::create(start), ScaleTo::create(0.1f, 2.0f), ScaleTo::create(0.1f, 1.0f),
                                       DelayTime::create(delay + 0.9f - start)});
        letters_[k]->runAction(RepeatForever::create(round));
    }
}

void JWmoxelSprite::layOutOnArc(float totalAdvance) {
    const float r = getRadius();
    const float arc = totalAdvance / r;
    float angle = 0;
    float previousWidth = 0;
    for (size_t i = 0; i < letters_.size(); ++i) {
        const float width = letters_[i]->contentSize().width;
        angle += i == 0 ? (width / 2) / r : kAdvance * (previousWidth / 2 + width / 2) / r;
        previousWidth = width;
        // From the left end of the arc to the right end, over the top of the centre.
        const float phi = std::numbers::pi_v<float> / 2 + arc / 2 - angle;
        letters_[i]->setPosition(r * std::cos(phi), r * std::sin(phi));
        // Upright along the arc (clockwise positive).
        letters_[i]->setRotation((std::numbers::pi_v<float> / 2 - phi) * 180 / std::numbers::pi_v<float>);
    }
}

void JWmoxelSprite::layOutInRow(float totalAdvance) {
    float before = 0;
    for (Sprite* letter : letters_) {
        const float width = letter->contentSize().width;
        letter->setPosition(-totalAdvance / 2 + before + width / 2, 0);
        before += kAdvance * width;
    }
}
