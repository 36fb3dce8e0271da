// The non-swallowing menu.
#include "game/support/JWMenu.h"

using namespace engine;

// Differs from the base menu in two places: touches are claimed without swallowing, and onExit
// drops the current touch first.
RefPtr<JWMenu> JWMenu::createWithArray(const std::vector<RefPtr<MenuItem>>& items) {
    RefPtr<JWMenu> m(new JWMenu());
    return m->initWithArray(items) ? m : nullptr;
}

void JWMenu::registerWithTouchDispatcher() {
    touchDispatcher().addTargeted(this, kDefaultPriority, false, this);
}

void JWMenu::onExit() {
    forgetTouch();
    Menu::onExit();
}
