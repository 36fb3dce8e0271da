// The desktop's busy indicator: the system's wait cursor over the game window, while a real
// display shows one (not headless, not in tests). Desktop only.
#pragma once

#ifndef __EMSCRIPTEN__

struct SDL_Cursor;

class DesktopBusyCursor {
public:
    DesktopBusyCursor() = default;
    ~DesktopBusyCursor();
    DesktopBusyCursor(const DesktopBusyCursor&) = delete;
    DesktopBusyCursor& operator=(const DesktopBusyCursor&) = delete;

    void show();
    void hide();

    // Whether a cursor can show: SDL's video runs on a real display.
    static bool hasDisplay();

private:
    SDL_Cursor* cursor_ = nullptr;
};

#endif  // __EMSCRIPTEN__
