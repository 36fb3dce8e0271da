// Buttons for the drawing board's menus. They sit inside a pop layer that swallows touches at
// priority -128, so they take their touches at that priority too (registered after the layer,
// they are asked first).
#pragma once

#include "engine/ui/control_button.h"

class ZTMenuControlButton : public engine::ControlButton {
public:
    static constexpr int kTouchPriority = -128;

    static engine::RefPtr<ZTMenuControlButton> create();
    static engine::RefPtr<ZTMenuControlButton> create(engine::RefPtr<engine::Scale9Sprite> background);

protected:
    ZTMenuControlButton() = default;
    bool initWithBackground(engine::RefPtr<engine::Scale9Sprite> background);
};

namespace LiradoDraw {

// A cell or a pen-kind button: the chosen one is disabled (it shows its chosen look and takes no
// touches), and it may be disabled by its own touch-down handler; lifting the finger then leaves
// it disabled and sends nothing.
class ZTPlusControlButton : public ZTMenuControlButton {
public:
    static engine::RefPtr<ZTPlusControlButton> create();
    static engine::RefPtr<ZTPlusControlButton> create(engine::RefPtr<engine::Scale9Sprite> background);

    void touchEnded(engine::Touch* touch) override;

protected:
    ZTPlusControlButton() = default;
};

}  // namespace LiradoDraw
