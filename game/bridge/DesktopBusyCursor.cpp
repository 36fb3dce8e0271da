// SDL's wait cursor for the desktop game.
#include "game/bridge/DesktopBusyCursor.h"

#ifndef __EMSCRIPTEN__

#include <SDL.h>

#include <cstring>

// Shows the system's wait cursor, created on the first show, kept for later ones and freed here;
// without a real display, show and hide change nothing.
DesktopBusyCursor::~DesktopBusyCursor() {
    if (cursor_) SDL_FreeCursor(cursor_);
}

bool DesktopBusyCursor::hasDisplay() {
    // Null until SDL's video has started, which counts as no display.
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

void DesktopBusyCursor::show() {
    if (!hasDisplay()) return;
    if (!cursor_) cursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    if (cursor_) SDL_SetCursor(cursor_);
}

void DesktopBusyCursor::hide() {
    if (!hasDisplay()) return;
    SDL_SetCursor(SDL_GetDefaultCursor());
}

#endif  // __EMSCRIPTEN__
