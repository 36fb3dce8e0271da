// The device's Back and Menu keys, a keyboard's undo and redo, and the keys a number field takes
// from a keyboard, delivered to every registered handler in registration order.
#pragma once

#include "engine/core/ref.h"
#include "engine/input/handler_list.h"

namespace engine {

class KeyHandler {
public:
    virtual ~KeyHandler();
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}
    // Ctrl+Z, and Ctrl+Shift+Z or Ctrl+Y, on a keyboard.
    virtual void keyUndoClicked() {}
    virtual void keyRedoClicked() {}
    // A key typed on a keyboard: '0' to '9' (the number row or the keypad), '\b' (Backspace) or
    // '\r' (Return, the keypad's Enter).
    virtual void keyTyped(char) {}
};

class KeyDispatcher {
public:
    enum class Key { Back, Menu, Undo, Redo };
    void add(KeyHandler* handler, RefCounted* owner = nullptr);
    void remove(KeyHandler* handler);
    bool isRegistered(const KeyHandler* handler) const;
    // Handlers added or removed while delivering take effect after it; a destroyed one is skipped.
    void dispatch(Key key);
    void dispatchTyped(char key);

private:
    HandlerList<KeyHandler> handlers_;
};

KeyDispatcher& keyDispatcher();

}  // namespace engine
