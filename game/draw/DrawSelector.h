// How the drawing board's menus and their controls report back: a listener (not kept; held
// weakly, so one that is gone is skipped) and a member function of it that takes the sender.
#pragma once

#include <functional>
#include <type_traits>

#include "engine/scene/node.h"

namespace LiradoDraw {

class DrawSelector {
public:
    DrawSelector() = default;
    // A member function of the listener's class taking the sender (a node, or the sender's own
    // class): `DrawSelector(&DrawScene::pensMenuClosedCallback)`.
    template <class T, class Sender>
    DrawSelector(void (T::*method)(Sender*)) {
        static_assert(std::is_base_of_v<engine::Node, Sender>, "a selector takes its sender, a node");
        call_ = [method](engine::RefCounted* listener, engine::Node* sender) {
            T* target = dynamic_cast<T*>(listener);
            if (!target) return;
            if constexpr (std::is_same_v<Sender, engine::Node>) {
                (target->*method)(sender);
            } else {
                (target->*method)(dynamic_cast<Sender*>(sender));
            }
        };
    }
    explicit operator bool() const { return bool(call_); }

    // Tells `listener` with this selector, if both are set.
    void tell(const engine::WeakPtr<engine::RefCounted>& listener, engine::Node* sender) const {
        engine::RefCounted* target = listener.get();
        if (target && call_) call_(target, sender);
    }

private:
    std::function<void(engine::RefCounted*, engine::Node*)> call_;
};

}  // namespace LiradoDraw
