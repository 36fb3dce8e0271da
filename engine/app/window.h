// The SDL window with its OpenGL ES 2 context. With SDL_VIDEODRIVER=offscreen it needs no
// display and renders with Mesa's software GL, so tests and headless play use the same path.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "engine/core/geometry.h"
#include "engine/render/damage.h"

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
    // Shows only these boxes of the back buffer (pixels, rows from the bottom), leaving it as it
    // is, where the platform can (X11's GLX_MESA_copy_sub_buffer); elsewhere a whole swap. For a
    // back buffer that holds the whole picture and keeps it.
    void swapBoxes(std::span<const PixelBox> boxes);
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
    // glXCopySubBufferMESA with the X display and drawable it needs, when the context is GLX's.
    void findCopySubBuffer();
    using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);
    CopySubBuffer copySubBuffer_ = nullptr;
    void* display_ = nullptr;
    unsigned long drawable_ = 0;
    Size size_, pixels_;
};

}  // namespace engine
