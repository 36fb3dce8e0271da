// Start-up on Android: arguments from the activity, the Java bridge, the surface, the frames.
#include "game/app/AndroidMain.h"

#include <SDL.h>

#include <string_view>

#include "engine/app/director.h"
#include "engine/app/file_utils.h"
#include "engine/app/main_thread.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "game/app/AppShell.h"
#include "game/bridge/PlatformBridge.h"
#if EYECLINIC_HAVE_JNI
#include "game/bridge/JniBridge.h"
#endif

using namespace engine;

namespace {

// The one application object; it lives as long as the process.
AppShell& shell() {
    static AppShell app;
    return app;
}

bool watching = false;

// SDL makes a new context when the old one did not survive the surface, and says so with this
// event from inside its event pump. The restore runs at the start of the next frame instead, on
// the same thread, outside any drawing.
int SDLCALL watchLostContext(void*, SDL_Event* event) {
    if (event->type == SDL_RENDER_DEVICE_RESET) {
        runOnMainThread([] {
            const Size pixels = Director::instance().winSizeInPixels();
            AndroidMain::surfaceCreated(int(pixels.width), int(pixels.height));
        });
    }
    return 0;
}

// Logcat is where Android keeps a program's output; SDL_Log writes there.
void logThroughSDL(LogLevel level, std::string_view line) {
    const SDL_LogPriority priority = level == LogLevel::Error     ? SDL_LOG_PRIORITY_ERROR
                                     : level == LogLevel::Warning ? SDL_LOG_PRIORITY_WARN
                                     : level == LogLevel::Info    ? SDL_LOG_PRIORITY_INFO
                                                                  : SDL_LOG_PRIORITY_DEBUG;
    SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, priority, "%.*s", int(line.size()), line.data());
}

std::string platformFilesFolder() {
#ifdef __ANDROID__
    if (const char* internal = SDL_AndroidGetInternalStoragePath()) return internal;
#endif
    return {};
}

}  // namespace

std::optional<AndroidMain::Arguments> AndroidMain::parseArguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        std::string* value = option == "--res" ? &arguments.resourceFolder
                             : option == "--files" ? &arguments.filesFolder
                                                   : nullptr;
        if (!value) {
            logError("start-up: unknown argument \"%s\" (the activity passes --res DIR --files DIR)", argv[i]);
            return std::nullopt;
        }
        if (i + 1 >= argc || !*argv[i + 1]) {
            logError("start-up: %s needs a folder", argv[i]);
            return std::nullopt;
        }
        *value = argv[++i];
    }
    if (arguments.resourceFolder.empty()) {
        logError("start-up: no --res folder: the activity did not say where it unpacked the resources");
        return std::nullopt;
    }
    if (arguments.filesFolder.empty()) arguments.filesFolder = platformFilesFolder();
    return arguments;
}

bool AndroidMain::surfaceCreated(int width, int height) {
    Director& director = Director::instance();
    if (director.isStarted()) {
        // The scenes are as they were; only what lived in the old context is made again.
        const bool restored = director.restoreContext();
        if (restored) logInfo("start-up: the GL context was made again; textures reloaded");
        else logError("start-up: the GL context could not be restored");
        return restored;
    }
    DirectorConfig config;
    config.window.width = width;
    config.window.height = height;
    // The activity is held in portrait; a window of fixed size keeps SDL from turning it.
    config.window.resizable = false;
    if (shell().start(config) != 0) return false;
    if (!watching) SDL_AddEventWatch(watchLostContext, nullptr);
    watching = true;
    return true;
}

void AndroidMain::shutdown() {
    if (watching) SDL_DelEventWatch(watchLostContext, nullptr);
    watching = false;
    Director::instance().shutdown();
}

int AndroidMain::run(int argc, char** argv) {
    setLogSink(logThroughSDL);
    const std::optional<Arguments> arguments = parseArguments(argc, argv);
    if (!arguments) return 2;
    FileUtils& files = FileUtils::instance();
    files.setResourceRoot(arguments->resourceFolder);
    if (!arguments->filesFolder.empty()) files.setWritableFolder(arguments->filesFolder);
#if EYECLINIC_HAVE_JNI
    PlatformBridge::setCurrent(std::make_unique<JniBridge>());
#else
    logWarning("start-up: built without JNI; album, mail and dialogs do nothing");
    PlatformBridge::setCurrent(std::make_unique<NullBridge>());
#endif
    // Back reaches the game (which asks before leaving) instead of closing the activity; the
    // stage stays upright.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logError("start-up: SDL video: %s", SDL_GetError());
        return 1;
    }
    SDL_DisplayMode surface{};
    if (SDL_GetDesktopDisplayMode(0, &surface) != 0 || surface.w <= 0 || surface.h <= 0) {
        logError("start-up: the display's size is unknown: %s", SDL_GetError());
        return 1;
    }
    if (!surfaceCreated(surface.w, surface.h)) return 1;
    const int status = Director::instance().run();
    shell().willTerminate();
    shutdown();
    AudioEngine::instance().close();
    return status;
}

// SDL's activity looks this name up in the library it loads last and runs it on its thread. The
// desktop build of the library keeps it too, so that it links the same game the app does.
extern "C" __attribute__((visibility("default"))) int SDL_main(int argc, char* argv[]) {
    return AndroidMain::run(argc, argv);
}
