// Button layout per state and the touch sequence: down, drags across the edge, up inside or out.
#include "engine/ui/control_button.h"

#include <algorithm>

namespace engine {

// Shows one background and one title out of four slots each, chosen by the control's state, and
// turns a touch into control events. Setters and state changes all end in needsLayout, which picks
// the nodes, sizes the button and centres them. A press sets pushed_, and the highlight then tells
// whether the finger is over the button; the zoom follows both. Release, cancel or leaving the
// stage goes through endPush, which clears the press before the highlight is dropped.
RefPtr<ControlButton> ControlButton::create(RefPtr<Scale9Sprite> background) {
    RefPtr<ControlButton> b(new ControlButton());
    return b->initWithBackground(std::move(background)) ? b : nullptr;
}

RefPtr<ControlButton> ControlButton::create(RefPtr<Node> title, RefPtr<Scale9Sprite> background) {
    RefPtr<ControlButton> b = create(std::move(background));
    if (b && title) b->setTitleForState(std::move(title), ControlState::Normal);
    return b;
}

bool ControlButton::initWithBackground(RefPtr<Scale9Sprite> background) {
    if (!init()) return false;
    if (background) setBackgroundForState(std::move(background), ControlState::Normal);
    needsLayout();
    return true;
}

// ControlState values are bit flags (1, 2, 4, 8), so they are mapped here to array indexes 0 to 3.
size_t ControlButton::slot(ControlState state) {
    switch (state) {
        case ControlState::Normal: return 0;
        case ControlState::Highlighted: return 1;
        case ControlState::Disabled: return 2;
        case ControlState::Selected: return 3;
    }
    return 0;
}

// Still null when the normal state has no background either; callers must check.
Scale9Sprite* ControlButton::backgroundForState(ControlState state) const {
    const auto& own = backgrounds_[slot(state)];
    return own ? own.get() : backgrounds_[0].get();
}

Node* ControlButton::titleForState(ControlState state) const {
    const auto& own = titles_[slot(state)];
    return own ? own.get() : titles_[0].get();
}

void ControlButton::setBackgroundForState(RefPtr<Scale9Sprite> background, ControlState state) {
    RefPtr<Scale9Sprite>& s = backgrounds_[slot(state)];
    if (s == background) return;
    if (s) removeChild(s.get(), true);
    s = std::move(background);
    if (s) {
        // The sprite may hang under another parent. The slot already holds a reference, so
        // detaching it cannot free it.
        s->removeFromParent(false);
        s->setAnchorPoint({0.5f, 0.5f});
        s->setVisible(false);
        // Backgrounds go in at -1 and titles at 1, which keeps the title on top whichever was set
        // last.
        addChild(s, -1);
    }
    needsLayout();
}

void ControlButton::setTitleForState(RefPtr<Node> title, ControlState state) {
    RefPtr<Node>& t = titles_[slot(state)];
    if (t == title) return;
    if (t) removeChild(t.get(), true);
    t = std::move(title);
    if (t) {
        t->removeFromParent(false);
        t->setAnchorPoint({0.5f, 0.5f});
        t->setVisible(false);
        addChild(t, 1);
    }
    needsLayout();
}

void ControlButton::setPreferredSize(Size size) {
    preferred_ = size;
    needsLayout();
}

void ControlButton::setAdjustBackgroundImage(bool on) {
    adjustBackground_ = on;
    needsLayout();
}

void ControlButton::setMargins(Size margins) {
    margins_ = margins;
    needsLayout();
}

void ControlButton::needsLayout() {
    for (auto& b : backgrounds_) {
        if (b) b->setVisible(false);
    }
    for (auto& t : titles_) {
        if (t) t->setVisible(false);
    }
    // These are bare pointers into the slots, so a slot change must be followed by this step
    // before they are read again.
    shownBackground_ = backgroundForState(state());
    shownTitle_ = titleForState(state());

    Size size;
    if (adjustBackground_) {
        const bool hasPreferred = preferred_.width > 0 && preferred_.height > 0;
        const Size title = shownTitle_ ? shownTitle_->contentSize() : Size{};
        // A preferred size counts only if both sides are positive. Otherwise a 100 x 20 title with
        // the default margins of 12 and 2 gives 124 x 24.
        size = hasPreferred ? preferred_ : Size{title.width + 2 * margins_.width, title.height + 2 * margins_.height};
        if (shownBackground_) shownBackground_->setPreferredSize(size);
    } else {
        if (shownBackground_) size = shownBackground_->contentSize();
        if (shownTitle_) {
            const Size title = shownTitle_->contentSize();
            // The larger side wins on each axis: an 80 x 40 background with a 100 x 20 title makes
            // the button 100 x 40.
            size = {std::max(size.width, title.width), std::max(size.height, title.height)};
        }
    }
    setContentSize(size);
    const Vec2 centre{size.width / 2, size.height / 2};
    if (shownBackground_) {
        shownBackground_->setPosition(centre);
        shownBackground_->setVisible(true);
    }
    if (shownTitle_) {
        shownTitle_->setPosition(centre);
        shownTitle_->setVisible(true);
    }
}

void ControlButton::setZoomOnTouchDown(bool on) {
    zoomOnTouchDown_ = on;
    if (!on) zoom(false);
}

void ControlButton::zoom(bool pressed) {
    // Repeated calls must do nothing: a second press would save the enlarged scale as the normal
    // one and grow the button to 1.21 times.
    if (pressed == zoomed_) return;
    if (pressed && !zoomOnTouchDown_) return;
    zoomed_ = pressed;
    if (pressed) {
        unzoomedScaleX_ = scaleX();
        unzoomedScaleY_ = scaleY();
        setScale(unzoomedScaleX_ * 1.1f, unzoomedScaleY_ * 1.1f);
    } else {
        setScale(unzoomedScaleX_, unzoomedScaleY_);
    }
}

void ControlButton::setHighlighted(bool on) {
    Control::setHighlighted(on);
    // A highlight set by code without a touch does not zoom. Dragging off the button shrinks it
    // and dragging back enlarges it, as both come through here.
    zoom(on && pushed_);
}

void ControlButton::endPush() {
    pushed_ = false;
    zoom(false);
}

bool ControlButton::touchBegan(Touch* touch) {
    if (pushed_ || !canTake(touch)) return false;
    // Set before the highlight, since setHighlighted zooms only a pushed button. A second finger
    // is refused while this is set.
    pushed_ = true;
    setHighlighted(true);
    sendActions(ControlEvent::TouchDown);
    return true;
}

void ControlButton::touchMoved(Touch* touch) {
    if (!pushed_) return;
    if (!isEnabled()) {
        setHighlighted(false);
        return;
    }
    const bool inside = isTouchInside(touch);
    // The highlight doubles as the memory of the last position: unchanged means a plain drag,
    // changed means the edge was crossed.
    if (inside == isHighlighted()) {
        sendActions(inside ? ControlEvent::DragInside : ControlEvent::DragOutside);
        return;
    }
    setHighlighted(inside);
    sendActions(inside ? ControlEvent::DragEnter : ControlEvent::DragExit);
}

void ControlButton::touchEnded(Touch* touch) {
    if (!pushed_) return;
    // Measured before endPush undoes the zoom. On a button 100 wide at scale 1, a finger 53 from
    // the centre is inside while zoomed (edge at 55) but outside afterwards (edge at 50).
    const bool inside = isTouchInside(touch);
    endPush();
    setHighlighted(false);
    // Disabled while pressed: the press is void, and the button stays disabled.
    if (!isEnabled()) return;
    sendActions(inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
}

void ControlButton::touchCancelled(Touch*) {
    if (!pushed_) return;
    endPush();
    setHighlighted(false);
    sendActions(ControlEvent::TouchCancel);
}

void ControlButton::onExit() {
    // A button taken off the stage mid-touch must not stay pressed.
    if (pushed_) {
        endPush();
        setHighlighted(false);
    }
    Control::onExit();
}

}  // namespace engine
