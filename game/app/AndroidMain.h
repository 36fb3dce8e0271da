// The game's start on Android. SDL's activity loads the library and runs SDL_main on its own
// thread, which becomes the GL thread; the surface it draws on starts the game the first time
// and, when the GL context was lost with the surface and made again, brings the GL objects back
// without rebuilding any scene. All of it builds on the desktop too, where tests drive it; only
// the platform's own files folder needs Android's SDL.
#pragma once

#include <optional>
#include <string>

class AndroidMain {
public:
    // What the Java side passes on the command line: the folder it unpacked the cooked
    // resources into, and the app's own files folder (settings, saved pictures).
    struct Arguments {
        std::string resourceFolder;
        std::string filesFolder;
    };
    // "--res DIR --files DIR", in either order. Nullopt, with one log line naming the fault, for
    // an unknown option, a missing value, or when --res is absent; without --files the
    // platform's own folder is used (SDL's internal storage path on Android).
    static std::optional<Arguments> parseArguments(int argc, char** argv);

    // The renderer's start-up entry, with the surface's size in pixels, on the GL thread. The
    // first call opens the director at that size and launches the one AppShell; every later one
    // (the director is running, so the surface came back with a new context) restores the
    // context: shaders, buffers and every texture are made again. False when that fails.
    static bool surfaceCreated(int width, int height);
    // Ends what surfaceCreated started: the lost-context watch and the director.
    static void shutdown();

    // The whole program: arguments, the Java bridge, the first surface, then frames until the
    // activity ends. Returns the process's exit status (2 for bad arguments).
    static int run(int argc, char** argv);
};
