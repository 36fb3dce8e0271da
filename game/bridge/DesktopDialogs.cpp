// SDL's message boxes and cursor for the desktop game.
#include "game/bridge/DesktopDialogs.h"

#ifndef __EMSCRIPTEN__

#include <SDL.h>

#include <cstring>

#include "engine/app/director.h"
#include "engine/app/window.h"
#include "engine/core/log.h"

// Puts messages, the leave question and the wait cursor on screen through SDL, with hasDisplay
// checked before each. A message box holds its caller until it is answered. The wait cursor is the
// one thing an object keeps, from its first use until it is freed here.
DesktopDialogs::~DesktopDialogs() {
    if (busyCursor_) SDL_FreeCursor(busyCursor_);
}

bool DesktopDialogs::hasDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

SDL_Window* DesktopDialogs::dialogParent() {
    const engine::Window* w = engine::Director::instance().window();
    // With a null parent SDL still shows the box, just not tied to a window.
    return w ? w->sdl() : nullptr;
}

void DesktopDialogs::tell(const std::string& title, const std::string& message) {
    engine::logInfo("%s", message.c_str());
    if (hasDisplay()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(), dialogParent());
}

bool DesktopDialogs::confirmLeave() {
    if (!hasDisplay()) {
        engine::logInfo("asked to leave, but there is no display to confirm on; staying");
        return false;
    }
    enum { kStay, kLeave };
    const SDL_MessageBoxButtonData buttons[] = {
        // Enter and Escape both stay: a child mashing keys should not end the game.
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kStay, "Stay"},
        {0, kLeave, "Leave"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = dialogParent();
    box.title = "Eye Clinic";
    box.message = "Leave Eye Clinic?";
    box.numbuttons = 2;
    box.buttons = buttons;
    int pressed = kStay;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        engine::logWarning("the leave dialog could not be shown (%s); staying", SDL_GetError());
        return false;
    }
    // Closing the box without a button gives -1, so comparing with kLeave (1) keeps that as
    // staying; testing for nonzero would leave.
    return pressed == kLeave;
}

void DesktopDialogs::showBusyCursor() {
    if (!hasDisplay()) return;
    // If creation fails the pointer stays null, the cursor is left as it was, and the next call
    // tries again.
    if (!busyCursor_) busyCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    if (busyCursor_) SDL_SetCursor(busyCursor_);
}

void DesktopDialogs::hideBusyCursor() {
    if (!hasDisplay()) return;
    // The default cursor is SDL's own; busyCursor_ is kept for the next show.
    SDL_SetCursor(SDL_GetDefaultCursor());
}

#endif  // __EMSCRIPTEN__
