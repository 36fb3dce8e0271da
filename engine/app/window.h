// The SDL window with its OpenGL ES 2 context. With SDL_VIDEODRIVER=offscreen it needs no
// display and renders with Mesa's software GL, so tests and headless play use the same path.
#pragma once

#include <memory>
#include <string>

#include "engine/core/geometry.h"

struct SDL_Surface;
struct SDL_Window;

namespace engine {

struct WindowConfig {
    std::string title = "Eye Clinic";
    int width = 320;   // in screen coordinates (points of the desktop)
    int height = 480;
    bool resizable = true;
    bool vsync = true;
    // Fills the screen it opens on (the desktop's own resolution, no mode change).
    bool fullscreen = false;
    // The picture the desktop shows for the window (a resource name); none when empty.
    std::string icon = {};
};

// The window icon's pixels as SDL takes them (RGBA, straight alpha); null with one log line
// naming the picture when it cannot be read. The caller frees it with SDL_FreeSurface.
SDL_Surface* loadWindowIcon(const std::string& icon);

// A message box for a fault the program cannot go on from, over no window. Headless
// (SDL_VIDEODRIVER offscreen or dummy) it shows nothing: the caller's log line says it there.
void showErrorMessage(const std::string& title, const std::string& text);

class Window {
public:
    // Null, with one log line, when SDL or GL cannot start.
    static std::unique_ptr<Window> open(const WindowConfig& config);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Size in screen coordinates and in drawable pixels; they differ on high-DPI screens. The
    // window's real size, whatever the window manager granted, not the one asked for, as of the
    // last updateSize (when it opened, changed fullscreen, or was told of a resize).
    Size size() const { return size_; }
    Size pixelSize() const { return pixels_; }
    void updateSize();
    void swap();
    bool makeCurrent();
    // Between the desktop's fullscreen and the window it was; false (with a log line) when the
    // desktop refuses. The stage keeps its shape either way.
    bool setFullscreen(bool on);
    bool isFullscreen() const;
    bool toggleFullscreen() { return setFullscreen(!isFullscreen()); }
    SDL_Window* sdl() const { return window_; }
    bool isHeadless() const { return headless_; }

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool headless_ = false;
    Size size_, pixels_;
};

}  // namespace engine
