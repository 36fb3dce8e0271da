// SDL window and GLES2 context creation.
#include "engine/app/window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"
#include "engine/render/gl.h"
#include "engine/render/image.h"

namespace engine {
namespace {

// Without a GPU, Mesa's llvmpipe starts a rasteriser thread for every core, and every frame wakes
// them all. Past six, a frame of the game's size is drawn no sooner, while a frame that changes a
// little costs much more (an examination waiting, 640 x 960 on 15 cores: 0.21 cores with 15
// threads, 0.13 with 6). It reads the setting when the GL starts; a value already set stands,
// other GLs ignore it, and the programs the game starts do not inherit it (true: it was set here).
bool capSoftwareRasteriserThreads() {
    constexpr int kMostThreads = 6;
    if (std::getenv("LP_NUM_THREADS") || SDL_GetCPUCount() <= kMostThreads) return false;
    return setenv("LP_NUM_THREADS", std::to_string(kMostThreads).c_str(), 0) == 0;
}

// SDL reports the size it asked for. On X11 without a window manager, fullscreen is refused and
// the window keeps its size, yet SDL takes the screen's size as the window's until the window is
// next resized: the game would be laid out for a screen it does not have. The X server knows the
// window's real size; it is asked through the X library SDL has loaded already.
std::optional<Size> sizeOnX11(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    using GetGeometry = int (*)(Display*, ::Window, ::Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
    static const GetGeometry getGeometry = [] {
        void* x11 = SDL_LoadObject("libX11.so.6");
        return x11 ? reinterpret_cast<GetGeometry>(SDL_LoadFunction(x11, "XGetGeometry")) : nullptr;
    }();
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!getGeometry || !getGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width, &height,
                                     &border, &depth)) {
        return std::nullopt;
    }
    return Size{float(width), float(height)};
#else
    (void)window;
    return std::nullopt;
#endif
}

}  // namespace

SDL_Surface* loadWindowIcon(const std::string& icon) {
    const std::string path = FileUtils::instance().findPath(icon);
    std::optional<Image> image = path.empty() ? std::nullopt : Image::loadPNG(path);
    if (!image) {
        logWarning("window: no icon: \"%s\" cannot be read", icon.c_str());
        return nullptr;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, image->width, image->height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        logWarning("window: no icon from \"%s\": %s", icon.c_str(), SDL_GetError());
        return nullptr;
    }
    for (int y = 0; y < image->height; ++y) {
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch,
                    image->pixels.data() + size_t(y) * image->width * 4, size_t(image->width) * 4);
    }
    return surface;
}

std::unique_ptr<Window> Window::open(const WindowConfig& config) {
    const bool capped = capSoftwareRasteriserThreads();
    struct Uncap {
        bool capped;
        ~Uncap() {
            if (capped) unsetenv("LP_NUM_THREADS");
        }
    } uncap{capped};
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        logError("window: cannot start SDL video: %s", SDL_GetError());
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Nothing is drawn with a depth or stencil test: the buffers would only hold memory, a
    // screen's worth of pixels each.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

    // A click on a window without focus would only focus it: the first tap after switching to the
    // game would be lost. SDL reads this when the window is made.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    std::unique_ptr<Window> w(new Window());
    w->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  config.width, config.height, flags);
    if (!w->window_) {
        logError("window: cannot open a %dx%d window: %s", config.width, config.height, SDL_GetError());
        return nullptr;
    }
    if (!config.icon.empty()) {
        if (SDL_Surface* icon = loadWindowIcon(config.icon)) {
            SDL_SetWindowIcon(w->window_, icon);
            SDL_FreeSurface(icon);
        }
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        logError("window: cannot create an OpenGL ES 2 context: %s", SDL_GetError());
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    w->headless_ = driver && std::strcmp(driver, "offscreen") == 0;
    w->updateSize();
    const bool synced = SDL_GL_SetSwapInterval(config.vsync ? 1 : 0) == 0;
    // The director's loop keeps the pace either way; this says why a window may tear. Offscreen
    // there is no display to wait for.
    static bool told = false;
    if (config.vsync && !synced && !w->headless_ && !told) {
        told = true;
        logInfo("window: vsync is not available here (%s); frames are paced by the clock", SDL_GetError());
    }
    if (!w->headless_) w->findCopySubBuffer();
    return w;
}

void Window::findCopySubBuffer() {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // Only a GLX context has a GLX drawable (SDL may make an ES context through EGL instead).
    using CurrentContext = void* (*)();
    using Extensions = const char* (*)(void* display, int screen);
    const auto current = reinterpret_cast<CurrentContext>(SDL_GL_GetProcAddress("glXGetCurrentContext"));
    const auto extensions = reinterpret_cast<Extensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    if (!current || !extensions || !current()) return;
    const char* list = extensions(info.info.x11.display, 0);
    if (!list || !std::strstr(list, "GLX_MESA_copy_sub_buffer")) return;
    copySubBuffer_ = reinterpret_cast<CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    display_ = info.info.x11.display;
    drawable_ = info.info.x11.window;
#endif
}

void Window::swapBoxes(std::span<const PixelBox> boxes) {
    if (!copySubBuffer_) {
        swap();
        return;
    }
    // Each copy flushes the GL first; the back buffer stays as it is.
    for (const PixelBox& b : boxes) copySubBuffer_(display_, drawable_, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
}

void showErrorMessage(const std::string& title, const std::string& text) {
    const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return;
    // Without a display to show it on this fails, and the log line is all there is.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

void Window::updateSize() {
    // X11 has no high-density scaling in SDL 2: the window's pixels are its points.
    if (const auto real = sizeOnX11(window_)) {
        size_ = pixels_ = *real;
        return;
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    size_ = {float(w), float(h)};
    SDL_GL_GetDrawableSize(window_, &w, &h);
    pixels_ = {float(w), float(h)};
}

void Window::swap() {
    SDL_GL_SwapWindow(window_);
    // Offscreen, the surface is a pbuffer, whose swap does nothing: nothing then holds the game
    // back to the rasteriser's pace, as a display's swap does. A flush alone still lets llvmpipe
    // take a new scene for every frame that is not drawn yet, and it keeps each one it ever took
    // (60 MB of heap over a game); waiting for the frame keeps a single one in use.
    if (headless_) glFinish();
}

bool Window::makeCurrent() { return SDL_GL_MakeCurrent(window_, context_) == 0; }

bool Window::setFullscreen(bool on) {
    const bool done = SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
    if (!done) logWarning("window: cannot %s fullscreen: %s", on ? "go" : "leave", SDL_GetError());
    // Whatever was granted: the desktop may refuse without saying so.
    updateSize();
    return done;
}

bool Window::isFullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

}  // namespace engine
