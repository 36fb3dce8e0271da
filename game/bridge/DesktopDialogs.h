// The desktop's own windows over the game: the leave question and messages as SDL dialogs, and
// the busy cursor. Without a display (headless, tests) a message is only its log line and the
// leave question is not asked. Desktop only.
#pragma once

#ifndef __EMSCRIPTEN__

#include <string>

struct SDL_Cursor;
struct SDL_Window;

class DesktopDialogs {
public:
    DesktopDialogs() = default;
    ~DesktopDialogs();
    DesktopDialogs(const DesktopDialogs&) = delete;
    DesktopDialogs& operator=(const DesktopDialogs&) = delete;

    // Whether dialogs and cursors can show: SDL's video runs on a real display.
    static bool hasDisplay();
    // The game window, to keep dialogs above it; null without one.
    static SDL_Window* dialogParent();
    // A message for the player: a dialog on a display, and always one log line.
    static void tell(const std::string& title, const std::string& message);
    // Asks whether to leave; true only for a clear yes.
    static bool confirmLeave();

    void showBusyCursor();
    void hideBusyCursor();

private:
    SDL_Cursor* busyCursor_ = nullptr;
};

#endif  // __EMSCRIPTEN__
