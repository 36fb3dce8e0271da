// Back, Menu and typed key delivery.
#include "engine/input/key_dispatcher.h"

namespace engine {

KeyHandler::~KeyHandler() { keyDispatcher().remove(this); }

KeyDispatcher& keyDispatcher() {
    static KeyDispatcher d;
    return d;
}

void KeyDispatcher::add(KeyHandler* handler, RefCounted* owner) { handlers_.add(handler, owner); }
void KeyDispatcher::remove(KeyHandler* handler) { handlers_.remove(handler); }
bool KeyDispatcher::isRegistered(const KeyHandler* handler) const { return handlers_.contains(handler); }

void KeyDispatcher::dispatch(Key key) {
    handlers_.forEach([key](KeyHandler* h) {
        if (key == Key::Back) h->keyBackClicked();
        else h->keyMenuClicked();
    });
}

void KeyDispatcher::dispatchTyped(char key) {
    handlers_.forEach([key](KeyHandler* h) { h->keyTyped(key); });
}

}  // namespace engine
