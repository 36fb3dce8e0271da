// The base of touch controls (buttons, sliders): enabled, selected and highlighted states, a
// targeted touch handler registered while on the stage, and handlers for control events.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/input/touch_dispatcher.h"
#include "engine/scene/node.h"

namespace engine {

// A control's look; state() gives one of them.
enum class ControlState : unsigned { Normal = 1, Highlighted = 2, Disabled = 4, Selected = 8 };

enum class ControlEvent : unsigned {
    TouchDown = 1 << 0,
    DragInside = 1 << 1,
    DragOutside = 1 << 2,
    DragEnter = 1 << 3,
    DragExit = 1 << 4,
    TouchUpInside = 1 << 5,
    TouchUpOutside = 1 << 6,
    TouchCancel = 1 << 7,
    ValueChanged = 1 << 8,
};

// A set of control events: `ControlEvent::TouchDown | ControlEvent::TouchUpInside`.
struct ControlEvents {
    unsigned bits = 0;
    constexpr ControlEvents() = default;
    constexpr ControlEvents(ControlEvent e) : bits(unsigned(e)) {}
    constexpr explicit ControlEvents(unsigned b) : bits(b) {}
    constexpr bool has(ControlEvent e) const { return (bits & unsigned(e)) != 0; }
    constexpr ControlEvents operator|(ControlEvents o) const { return ControlEvents(bits | o.bits); }
    constexpr bool operator==(const ControlEvents&) const = default;
    static constexpr ControlEvents all() { return ControlEvents(0x1ffu); }
};
constexpr ControlEvents operator|(ControlEvent a, ControlEvent b) { return ControlEvents(a) | ControlEvents(b); }

class Control : public Node, public TargetedTouchHandler {
public:
    using Handler = std::function<void(Node* sender, ControlEvent event)>;
    static constexpr int kDefaultPriority = 1;

    // Handlers run in the order they were added. A handler may remove the control or free
    // whatever owns it.
    void addHandler(ControlEvents events, Handler handler);
    // A member function of `self`. A `self` that is reference counted is held weakly: once it
    // is gone the handler is skipped.
    template <class T>
    void addHandler(T* self, void (T::*method)(Node*, ControlEvent), ControlEvents events) {
        if constexpr (std::is_base_of_v<RefCounted, T>) {
            addHandler(events, [weak = WeakPtr<T>(self), method](Node* sender, ControlEvent e) {
                if (T* t = weak.get()) (t->*method)(sender, e);
            });
        } else {
            addHandler(events, [self, method](Node* sender, ControlEvent e) { (self->*method)(sender, e); });
        }
    }
    // Drops every handler listening to any of `events`.
    void removeHandlers(ControlEvents events);
    // Runs the handlers of each event in `events`, lowest event first.
    void sendActions(ControlEvents events);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool on);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool on);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool on);
    // Disabled over highlighted over selected over normal.
    ControlState state() const;

    // The touch handler's priority; may change while on the stage.
    int touchPriority() const { return priority_; }
    void setTouchPriority(int priority);
    bool swallowsTouches() const { return swallows_; }
    void setSwallowsTouches(bool on);

    // Whether the touch lies in the control's touch area: its content as drawn, grown to at
    // least a fingertip's square on the stage.
    bool isTouchInside(const Touch* touch) const;
    // Whether this node and every ancestor are visible.
    bool isVisibleUpToRoot() const;
    // Enabled, visible up to the root and under the touch: what a control needs to take it.
    bool canTake(const Touch* touch) const;
    // Controls whose touch areas overlap (cells of a grid): the nearer one is asked first.
    bool competesByNearness() const override { return true; }
    std::optional<TouchNearness> nearness(const Touch* touch) const override;

    void onEnter() override;
    void onExit() override;

protected:
    Control();
    // Called when a state flag changes, to show the new look.
    virtual void stateChanged() {}

private:
    struct Entry {
        ControlEvents events;
        Handler handler;
        bool removed = false;
    };
    // Boxed so a running handler stays put while another is added.
    std::vector<std::unique_ptr<Entry>> handlers_;
    int sending_ = 0;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool swallows_ = true;
    int priority_ = kDefaultPriority;
};

}  // namespace engine
