// Back, Menu, undo, redo and typed key delivery.
#include "engine/input/key_dispatcher.h"

namespace engine {

// Passes key presses to the registered handlers, with HandlerList keeping the order and the
// bookkeeping. A handler leaves the list in its base destructor, through the one dispatcher that
// keyDispatcher() creates on first use.
KeyHandler::~KeyHandler() { keyDispatcher().remove(this); }

KeyDispatcher& keyDispatcher() {
    static KeyDispatcher d;
    return d;
}

void KeyDispatcher::add(KeyHandler* handler, RefCounted* owner) { handlers_.add(handler, owner); }
void KeyDispatcher::remove(KeyHandler* handler) { handlers_.remove(handler); }
bool KeyDispatcher::isRegistered(const KeyHandler* handler) const { return handlers_.contains(handler); }

// The callbacks return nothing, so a handler cannot use up a key by acting on it.
void KeyDispatcher::dispatch(Key key) {
    handlers_.forEach([key](KeyHandler* h) {
        switch (key) {
            case Key::Back: h->keyBackClicked(); break;
            case Key::Menu: h->keyMenuClicked(); break;
            case Key::Undo: h->keyUndoClicked(); break;
            case Key::Redo: h->keyRedoClicked(); break;
        }
    });
}

void KeyDispatcher::dispatchTyped(char key) {
    handlers_.forEach([key](KeyHandler* h) { h->keyTyped(key); });
}

}  // namespace engine
