// A push button: a nine-slice background and an optional title node per state, touch events
// from press to release, an optional zoom while pressed.
#pragma once

#include <array>

#include "engine/scene/scale9_sprite.h"
#include "engine/ui/control.h"

namespace engine {

class ControlButton : public Control {
public:
    // The background of the normal state; null gives a button without art (null is no failure).
    static RefPtr<ControlButton> create(RefPtr<Scale9Sprite> background = nullptr);
    // A title node (a label, a sprite) over the background.
    static RefPtr<ControlButton> create(RefPtr<Node> title, RefPtr<Scale9Sprite> background);
    bool initWithBackground(RefPtr<Scale9Sprite> background);

    // A state without its own background or title shows the normal state's.
    Scale9Sprite* backgroundForState(ControlState state) const;
    void setBackgroundForState(RefPtr<Scale9Sprite> background, ControlState state);
    Node* titleForState(ControlState state) const;
    void setTitleForState(RefPtr<Node> title, ControlState state);
    // What is shown now.
    Scale9Sprite* currentBackground() const { return shownBackground_; }
    Node* currentTitle() const { return shownTitle_; }

    // The button's size when the background is adjusted; empty: the title's size plus the margins.
    Size preferredSize() const { return preferred_; }
    void setPreferredSize(Size size);
    // On (the default): backgrounds are stretched to the button's size. Off: the button takes
    // the size of its background as it is.
    bool doesAdjustBackgroundImage() const { return adjustBackground_; }
    void setAdjustBackgroundImage(bool on);
    Size margins() const { return margins_; }
    void setMargins(Size margins);

    // On (the default): pressed, the button grows to 1.1 times its scale; released, it goes back.
    bool zoomsOnTouchDown() const { return zoomOnTouchDown_; }
    void setZoomOnTouchDown(bool on);
    // Between the touch that pressed it beginning and ending.
    bool isPushed() const { return pushed_; }

    bool touchBegan(Touch* touch) override;
    void touchMoved(Touch* touch) override;
    void touchEnded(Touch* touch) override;
    void touchCancelled(Touch* touch) override;

    void setHighlighted(bool on) override;
    void onExit() override;

    // Lays the button out again (after a background or title changed its own size).
    void needsLayout();

protected:
    ControlButton() = default;
    void stateChanged() override { needsLayout(); }
    // Clears the pushed flag (and the zoom) without sending anything; for subclasses that end a
    // touch their own way.
    void endPush();

private:
    static size_t slot(ControlState state);
    void zoom(bool pressed);

    std::array<RefPtr<Scale9Sprite>, 4> backgrounds_;
    std::array<RefPtr<Node>, 4> titles_;
    Scale9Sprite* shownBackground_ = nullptr;
    Node* shownTitle_ = nullptr;
    Size preferred_;
    Size margins_{12, 2};
    bool adjustBackground_ = true;
    bool zoomOnTouchDown_ = true;
    bool pushed_ = false;
    bool zoomed_ = false;
    float unzoomedScaleX_ = 1, unzoomedScaleY_ = 1;
};

}  // namespace engine
