// A horizontal slider: a track, a progress picture shown up to the value, and a thumb. Dragging
// the thumb or touching the track sets the value and sends ValueChanged on every change.
#pragma once

#include <optional>
#include <string_view>

#include "engine/scene/sprite.h"
#include "engine/ui/control.h"

namespace engine {

class ControlSlider : public Control {
public:
    // The track sets the slider's size; the progress sprite is clipped to the value from the
    // left (a sprite without a picture, or a turned atlas frame, is scaled instead). Null when a
    // sprite is missing.
    static RefPtr<ControlSlider> create(RefPtr<Sprite> track, RefPtr<Sprite> progress, RefPtr<Sprite> thumb);
    static RefPtr<ControlSlider> create(std::string_view trackFile, std::string_view progressFile,
                                        std::string_view thumbFile);
    bool initWithSprites(RefPtr<Sprite> track, RefPtr<Sprite> progress, RefPtr<Sprite> thumb);

    float value() const { return value_; }
    // Clamped to the range and to the allowed range; ValueChanged when it changes.
    void setValue(float value);
    float minimumValue() const { return minimum_; }
    float maximumValue() const { return maximum_; }
    // Moving one end past the other takes the other along.
    void setMinimumValue(float minimum);
    void setMaximumValue(float maximum);
    // The part of the range the thumb may reach; the whole range unless set.
    float minimumAllowedValue() const { return minimumAllowed_.value_or(minimum_); }
    float maximumAllowedValue() const { return maximumAllowed_.value_or(maximum_); }
    void setMinimumAllowedValue(std::optional<float> value);
    void setMaximumAllowedValue(std::optional<float> value);

    Sprite* trackSprite() const { return track_.get(); }
    Sprite* progressSprite() const { return progress_.get(); }
    Sprite* thumbSprite() const { return thumb_.get(); }

    // The value a point (world space) along the track stands for.
    float valueForLocation(Vec2 world) const;

    // The track and the thumb (which may stand out of it) take touches.
    bool isTouchOnSlider(const Touch* touch) const;
    std::optional<TouchNearness> nearness(const Touch* touch) const override;
    bool touchBegan(Touch* touch) override;
    void touchMoved(Touch* touch) override;
    void touchEnded(Touch* touch) override;
    void touchCancelled(Touch* touch) override;
    void onExit() override;

protected:
    ControlSlider() = default;
    void stateChanged() override;

private:
    void layout();
    float clamp(float v) const;

    RefPtr<Sprite> track_, progress_, thumb_;
    Rect progressRect_;
    bool clipProgress_ = false;
    float value_ = 0, minimum_ = 0, maximum_ = 1;
    std::optional<float> minimumAllowed_, maximumAllowed_;
    bool tracking_ = false;
};

}  // namespace engine
