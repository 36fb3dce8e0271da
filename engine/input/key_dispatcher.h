// The device's Back and Menu keys, delivered to every registered handler in registration order.
#pragma once

#include <vector>

#include "engine/core/ref.h"

namespace engine {

class KeyHandler {
public:
    virtual ~KeyHandler();
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}
};

class KeyDispatcher {
public:
    enum class Key { Back, Menu };
    void add(KeyHandler* handler, RefCounted* owner = nullptr);
    void remove(KeyHandler* handler);
    bool isRegistered(const KeyHandler* handler) const;
    // Handlers added or removed while delivering take effect after it; a destroyed one is skipped.
    void dispatch(Key key);

private:
    struct Entry {
        KeyHandler* handler;
        RefCounted* owner;
        bool removed = false;
    };
    std::vector<Entry> entries_;
    int depth_ = 0;
};

KeyDispatcher& keyDispatcher();

}  // namespace engine
