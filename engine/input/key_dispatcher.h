// The device's Back and Menu keys, delivered to every registered handler in registration order.
#pragma once

#include "engine/core/ref.h"
#include "engine/input/handler_list.h"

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
    HandlerList<KeyHandler> handlers_;
};

KeyDispatcher& keyDispatcher();

}  // namespace engine
