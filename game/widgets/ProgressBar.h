// A picture that shows only its lowest fraction, growing upwards as the fraction rises: the fill
// of the progress gauge and the medicine level of a dropper.
#pragma once

#include <string_view>

#include "engine/scene/sprite.h"

class ProgressBar : public engine::Sprite {
public:
    // The new bar shows the whole picture until the first setProgressPercent.
    static engine::RefPtr<ProgressBar> spriteWithFileName(std::string_view file);
    virtual bool initSprite();

    // 0 shows nothing, 1 the whole picture; not clamped.
    void setProgressPercent(float percent);
    float getProgressPercent() const { return progressPercent_; }

protected:
    ProgressBar() = default;

private:
    float progressPercent_ = 0;
};
