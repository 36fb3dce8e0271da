// Slider values, layout and touch tracking.
#include "engine/ui/control_slider.h"

#include <algorithm>

#include "engine/ui/touch_area.h"

namespace engine {

RefPtr<ControlSlider> ControlSlider::create(RefPtr<Sprite> track, RefPtr<Sprite> progress, RefPtr<Sprite> thumb) {
    RefPtr<ControlSlider> s(new ControlSlider());
    // When the init fails, the local reference is the last one and frees the slider.
    return s->initWithSprites(std::move(track), std::move(progress), std::move(thumb)) ? s : nullptr;
}

RefPtr<ControlSlider> ControlSlider::create(std::string_view trackFile, std::string_view progressFile,
                                            std::string_view thumbFile) {
    return create(Sprite::create(trackFile), Sprite::create(progressFile), Sprite::create(thumbFile));
}

bool ControlSlider::initWithSprites(RefPtr<Sprite> track, RefPtr<Sprite> progress, RefPtr<Sprite> thumb) {
    // Tested before any sprite is stored, so a refused call leaves the members as they were.
    if (!track || !progress || !thumb || !init()) return false;
    track_ = std::move(track);
    progress_ = std::move(progress);
    // Stored last of the three: stateChanged takes a set thumb_ to mean that the track and
    // progress are set too.
    thumb_ = std::move(thumb);
    const Size size = track_->contentSize();
    setContentSize(size);

    track_->setAnchorPoint({0.5f, 0.5f});
    track_->setPosition(size.width / 2, size.height / 2);
    addChild(track_);
    // Anchored at its left edge, so clipping or scaling makes it grow to the right.
    progress_->setAnchorPoint({0, 0.5f});
    progress_->setPosition(0, size.height / 2);
    // The full rect is kept because layout narrows the sprite's own; each clip is worked out from
    // this one, not from the previous clip.
    progressRect_ = progress_->textureRect();
    clipProgress_ = progress_->texture() && !progress_->isTextureRectRotated() && progressRect_.size.width > 0;
    addChild(progress_);
    thumb_->setAnchorPoint({0.5f, 0.5f});
    addChild(thumb_);
    layout();
    return true;
}

float ControlSlider::clamp(float v) const {
    v = std::clamp(v, minimum_, maximum_);
    // The allowed limits narrow the range further: 9 in 0..10 with 3..7 allowed gives 7.
    return std::clamp(v, std::max(minimum_, minimumAllowedValue()), std::min(maximum_, maximumAllowedValue()));
}

void ControlSlider::setValue(float value) {
    value = clamp(value);
    if (value == value_) return;
    value_ = value;
    // Laid out before sending, so handlers find the thumb at the new value. Sending comes last
    // because a handler may free the slider.
    layout();
    sendActions(ControlEvent::ValueChanged);
}

void ControlSlider::setMinimumValue(float minimum) {
    minimum_ = minimum;
    // A minimum of 12 against a maximum of 10 raises the maximum to 12 as well, keeping the range
    // ordered for clamp.
    maximum_ = std::max(maximum_, minimum_);
    setValue(value_);
    // setValue returns early when the value still fits, yet its place has moved: 5 sits at 0.5 in
    // 0..10 but at about 0.17 in 4..10.
    layout();
}

void ControlSlider::setMaximumValue(float maximum) {
    maximum_ = maximum;
    minimum_ = std::min(minimum_, maximum_);
    setValue(value_);
    layout();
}

void ControlSlider::setMinimumAllowedValue(std::optional<float> value) {
    minimumAllowed_ = value;
    setValue(value_);
}

void ControlSlider::setMaximumAllowedValue(std::optional<float> value) {
    maximumAllowed_ = value;
    setValue(value_);
}

void ControlSlider::layout() {
    const Size size = contentSize();
    const float range = maximum_ - minimum_;
    // A value of 2.5 in 0..10 is 0.25: the thumb sits at 50 on a track 200 wide, and a progress
    // picture 80 wide shows its left 20. An empty range gives 0 rather than a division by zero.
    const float fraction = range > 0 ? (value_ - minimum_) / range : 0;
    thumb_->setPosition(fraction * size.width, size.height / 2);
    if (clipProgress_) {
        Rect shown = progressRect_;
        shown.size.width = progressRect_.size.width * fraction;
        progress_->setTextureRect(shown);
        progress_->setScale(1);
    } else {
        const float full = progress_->contentSize().width;
        progress_->setScaleX(full > 0 ? fraction * size.width / full : 0);
    }
}

float ControlSlider::valueForLocation(Vec2 world) const {
    const float width = contentSize().width;
    const float x = convertToNodeSpace(world).x;
    // The inverse of layout: x 50 on a width of 200 is 0.25, and points beyond an end count as
    // that end. The allowed limits are left to setValue.
    const float fraction = width > 0 ? std::clamp(x / width, 0.f, 1.f) : 0;
    return minimum_ + fraction * (maximum_ - minimum_);
}

bool ControlSlider::isTouchOnSlider(const Touch* touch) const {
    const Vec2 local = convertToNodeSpace(touch->location());
    // A thin track is touched within a fingertip's height, like any control.
    return touchAreaOf(*this).contains(local) || thumb_->boundingBox().contains(local);
}

std::optional<TouchNearness> ControlSlider::nearness(const Touch* touch) const {
    // The same conditions as in touchBegan, so both answer alike. Unlike the base version, it
    // accepts a thumb outside the touch area and refuses a second touch during a drag.
    if (tracking_ || !isEnabled() || !isVisibleUpToRoot() || !isTouchOnSlider(touch)) return std::nullopt;
    return nearnessTo(*this, touch->location());
}

bool ControlSlider::touchBegan(Touch* touch) {
    if (tracking_ || !isEnabled() || !isVisibleUpToRoot() || !isTouchOnSlider(touch)) return false;
    tracking_ = true;
    const RefPtr<ControlSlider> keep(this);
    setHighlighted(true);
    sendActions(ControlEvent::TouchDown);
    // A TouchDown handler may take the slider off the stage, where onExit clears tracking_; the
    // value is then left alone.
    if (tracking_) setValue(valueForLocation(touch->location()));
    return true;
}

void ControlSlider::touchMoved(Touch* touch) {
    if (!tracking_ || !isEnabled()) return;
    setValue(valueForLocation(touch->location()));
}

void ControlSlider::touchEnded(Touch* touch) {
    if (!tracking_) return;
    tracking_ = false;
    setHighlighted(false);
    // A slider disabled during the drag keeps its last value instead of following the release.
    if (isEnabled()) setValue(valueForLocation(touch->location()));
}

void ControlSlider::touchCancelled(Touch*) {
    if (!tracking_) return;
    // The value reached by the drag stays; a cancel does not restore the earlier one.
    tracking_ = false;
    setHighlighted(false);
}

void ControlSlider::onExit() {
    // Left set, this would make a slider that exits during a drag refuse later touches when it
    // returns.
    tracking_ = false;
    setHighlighted(false);
    Control::onExit();
}

void ControlSlider::stateChanged() {
    // State can change before initWithSprites has stored the sprites.
    if (!thumb_) return;
    // The thumb shows the press; a disabled slider is dimmed.
    thumb_->setColor(isHighlighted() ? Color3B{180, 180, 180} : Color3B::white());
    const uint8_t alpha = isEnabled() ? 255 : 128;
    track_->setOpacity(alpha);
    progress_->setOpacity(alpha);
    thumb_->setOpacity(alpha);
}

}  // namespace engine
