// Frame-by-frame animation of a sprite: a list of frames shown one after another.
#pragma once

#include <string_view>
#include <vector>

#include "engine/action/action.h"
#include "engine/scene/sprite_frame.h"

namespace engine {

class Animation : public RefCounted {
public:
    // `delayPerFrame` seconds each frame stays.
    static RefPtr<Animation> create(std::vector<RefPtr<SpriteFrame>> frames, float delayPerFrame,
                                    bool restoreOriginalFrame = false);

    void addFrame(RefPtr<SpriteFrame> frame);
    // A frame by atlas name (see SpriteFrameCache); false, with its log line, when unknown.
    bool addFrame(std::string_view frameName);

    const std::vector<RefPtr<SpriteFrame>>& frames() const { return frames_; }
    float delayPerFrame() const { return delay_; }
    float duration() const { return delay_ * float(frames_.size()); }
    bool restoresOriginalFrame() const { return restore_; }
    void setRestoreOriginalFrame(bool restore) { restore_ = restore; }

private:
    Animation() = default;
    std::vector<RefPtr<SpriteFrame>> frames_;
    float delay_ = 0;
    bool restore_ = false;
};

// Runs on a Sprite. Frame i shows from i x delay; with restore, the frame the sprite had
// before comes back when the action stops (finished or cut short).
class Animate : public IntervalAction {
public:
    static RefPtr<Animate> create(RefPtr<Animation> animation);

    Animation* animation() const { return animation_.get(); }

    void start(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    explicit Animate(RefPtr<Animation> animation);
    RefPtr<Animation> animation_;
    RefPtr<SpriteFrame> original_;
    int shown_ = -1;
};

}  // namespace engine
