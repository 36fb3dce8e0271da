// Handlers in registration order, each with an optional owner kept alive while it is called.
// Handlers added or removed during a call-out take effect after it; a removed one is skipped.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/ref.h"

namespace engine {

template <class Handler>
class HandlerList {
public:
    void add(Handler* handler, RefCounted* owner) {
        if (contains(handler)) return;
        entries_.push_back({handler, owner});
    }
    void remove(const Handler* handler) {
        for (Entry& e : entries_) {
            if (e.handler == handler) e.removed = true;
        }
        if (depth_ == 0) std::erase_if(entries_, [](const Entry& e) { return e.removed; });
    }
    bool contains(const Handler* handler) const {
        return std::any_of(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.handler == handler && !e.removed; });
    }
    bool empty() const {
        return std::none_of(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.removed; });
    }
    // Calls `fn(handler)` for each handler registered when the call-out began.
    template <class Fn>
    void forEach(Fn&& fn) {
        ++depth_;
        const size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i) {
            if (entries_[i].removed) continue;
            const RefPtr<RefCounted> keep(entries_[i].owner);
            fn(entries_[i].handler);
        }
        if (--depth_ == 0) std::erase_if(entries_, [](const Entry& e) { return e.removed; });
    }

private:
    struct Entry {
        Handler* handler;
        RefCounted* owner;
        bool removed = false;
    };
    std::vector<Entry> entries_;
    int depth_ = 0;
};

}  // namespace engine
