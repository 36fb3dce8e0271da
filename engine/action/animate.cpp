// Frame animation: picks the frame for the elapsed fraction and puts the original back on stop.
#include "engine/action/animate.h"

#include <algorithm>
#include <cassert>

#include "engine/scene/sprite.h"

namespace engine {

RefPtr<Animation> Animation::create(std::vector<RefPtr<SpriteFrame>> frames, float delayPerFrame,
                                    bool restoreOriginalFrame) {
    RefPtr<Animation> a(new Animation());
    std::erase(frames, nullptr);
    a->frames_ = std::move(frames);
    a->delay_ = std::max(delayPerFrame, 0.f);
    a->restore_ = restoreOriginalFrame;
    return a;
}

void Animation::addFrame(RefPtr<SpriteFrame> frame) {
    if (frame) frames_.push_back(std::move(frame));
}

bool Animation::addFrame(std::string_view frameName) {
    RefPtr<SpriteFrame> f = SpriteFrameCache::instance().frame(frameName);
    if (!f) return false;
    frames_.push_back(std::move(f));
    return true;
}

RefPtr<Animate> Animate::create(RefPtr<Animation> animation) {
    if (!animation) return nullptr;
    return RefPtr<Animate>(new Animate(std::move(animation)));
}

Animate::Animate(RefPtr<Animation> animation)
    : IntervalAction(animation->duration()), animation_(std::move(animation)) {}

void Animate::start(Node* target) {
    assert(dynamic_cast<Sprite*>(target) && "Animate: runs only on a Sprite");
    IntervalAction::start(target);
    shown_ = -1;
    original_ = animation_->restoresOriginalFrame() ? static_cast<Sprite*>(target)->displayFrame() : nullptr;
}

void Animate::update(float t) {
    const auto& frames = animation_->frames();
    if (frames.empty() || !target_) return;
    // Frame i is due at i x delay; frame times are sums of float deltas, so a frame landing on
    // that moment within rounding counts as reaching it.
    constexpr float kRounding = 1e-5f;
    const int index = std::min(int(t * float(frames.size()) + kRounding), int(frames.size()) - 1);
    if (index == shown_) return;
    shown_ = index;
    static_cast<Sprite*>(target_)->setSpriteFrame(*frames[size_t(index)]);
}

void Animate::stop() {
    if (original_ && target_) static_cast<Sprite*>(target_)->setSpriteFrame(*original_);
    original_.reset();
    IntervalAction::stop();
}

}  // namespace engine
