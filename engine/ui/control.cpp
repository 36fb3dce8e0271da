// Control states, touch registration and event delivery.
#include "engine/ui/control.h"

#include <algorithm>

#include "engine/ui/touch_area.h"

namespace engine {

Control::Control() { setAnchorPoint({0.5f, 0.5f}); }

void Control::addHandler(ControlEvents events, Handler handler) {
    if (!handler || events.bits == 0) return;
    handlers_.push_back(std::make_unique<Entry>(Entry{events, std::move(handler)}));
}

// An entry goes as a whole even if only one of its events matches. While sendActions runs it is
// only marked, since erasing would free a running handler and shift the indexes being walked.
void Control::removeHandlers(ControlEvents events) {
    for (auto& e : handlers_) {
        if (e->events.bits & events.bits) e->removed = true;
    }
    if (sending_ == 0) std::erase_if(handlers_, [](const auto& e) { return e->removed; });
}

void Control::sendActions(ControlEvents events) {
    // A handler may drop the last reference to this control (removing it, freeing its owner).
    const RefPtr<Control> keep(this);
    // A depth rather than a flag: a handler may send again, and only the outermost call may erase
    // entries.
    ++sending_;
    // TouchDown | TouchUpInside (1 + 32) is delivered as two rounds, 1 then 32. The zero test ends
    // the loop when the shift pushes the bit out of the word.
    for (unsigned bit = 1; bit <= events.bits && bit != 0; bit <<= 1) {
        if (!(events.bits & bit)) continue;
        // Handlers added by a handler first hear the next event.
        const size_t count = handlers_.size();
        for (size_t i = 0; i < count; ++i) {
            const Entry& e = *handlers_[i];
            if (e.removed || !(e.events.bits & bit)) continue;
            e.handler(this, ControlEvent(bit));
        }
    }
    // Removed entries are dropped only once no handler is running.
    if (--sending_ == 0) std::erase_if(handlers_, [](const auto& e) { return e->removed; });
}

void Control::setEnabled(bool on) {
    // Setting the same value again returns here, so stateChanged runs only for a real change.
    if (enabled_ == on) return;
    enabled_ = on;
    stateChanged();
}

void Control::setSelected(bool on) {
    if (selected_ == on) return;
    selected_ = on;
    stateChanged();
}

void Control::setHighlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    stateChanged();
}

ControlState Control::state() const {
    if (!enabled_) return ControlState::Disabled;
    if (highlighted_) return ControlState::Highlighted;
    if (selected_) return ControlState::Selected;
    return ControlState::Normal;
}

void Control::setTouchPriority(int priority) {
    priority_ = priority;
    // Off the stage the priority is only stored; onEnter hands it to the dispatcher.
    if (isRunning()) touchDispatcher().setPriority(static_cast<TargetedTouchHandler*>(this), priority);
}

void Control::setSwallowsTouches(bool on) {
    if (swallows_ == on) return;
    swallows_ = on;
    if (!isRunning()) return;
    // The swallow flag is given at registration, so the control is taken out and added again with
    // the new one.
    touchDispatcher().remove(static_cast<TargetedTouchHandler*>(this));
    touchDispatcher().addTargeted(this, priority_, swallows_, this);
}

bool Control::isTouchInside(const Touch* touch) const {
    return touchAreaOf(*this).contains(convertToNodeSpace(touch->location()));
}

bool Control::isVisibleUpToRoot() const {
    for (const Node* n = this; n; n = n->parent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

bool Control::canTake(const Touch* touch) const { return enabled_ && isVisibleUpToRoot() && isTouchInside(touch); }

std::optional<TouchNearness> Control::nearness(const Touch* touch) const {
    // No value tells the caller that this control cannot take the touch, whatever its distance.
    if (!canTake(touch)) return std::nullopt;
    return nearnessTo(*this, touch->location());
}

void Control::onEnter() {
    // Registered before the children enter, so controls inside this one are asked first.
    touchDispatcher().addTargeted(this, priority_, swallows_, this);
    Node::onEnter();
}

void Control::onExit() {
    // Balances the registration in onEnter, so the dispatcher is not left with a handler that is
    // off the stage.
    touchDispatcher().remove(static_cast<TargetedTouchHandler*>(this));
    Node::onExit();
}

}  // namespace engine
