// Back and Menu key delivery.
#include "engine/input/key_dispatcher.h"

#include <algorithm>

namespace engine {

KeyHandler::~KeyHandler() { keyDispatcher().remove(this); }

KeyDispatcher& keyDispatcher() {
    static KeyDispatcher d;
    return d;
}

void KeyDispatcher::add(KeyHandler* handler, RefCounted* owner) {
    if (isRegistered(handler)) return;
    entries_.push_back({handler, owner});
}

void KeyDispatcher::remove(KeyHandler* handler) {
    for (Entry& e : entries_) {
        if (e.handler == handler) e.removed = true;
    }
    if (depth_ == 0) std::erase_if(entries_, [](const Entry& e) { return e.removed; });
}

bool KeyDispatcher::isRegistered(const KeyHandler* handler) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.handler == handler && !e.removed; });
}

void KeyDispatcher::dispatch(Key key) {
    ++depth_;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        if (entries_[i].removed) continue;
        const RefPtr<RefCounted> keep(entries_[i].owner);
        KeyHandler* h = entries_[i].handler;
        if (key == Key::Back) h->keyBackClicked();
        else h->keyMenuClicked();
    }
    if (--depth_ == 0) std::erase_if(entries_, [](const Entry& e) { return e.removed; });
}

}  // namespace engine
