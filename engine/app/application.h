// The program's life: start the director, launch, go to the background and back, quit.
#pragma once

#include "engine/app/director.h"

namespace engine {

class Application {
public:
    virtual ~Application() = default;

    // Builds the first scene. False ends the program.
    virtual bool didFinishLaunching() = 0;
    // The window was minimised or hidden (on a phone: the app went to the background).
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    // The window's close button (a grown-up's way out); the default quits.
    virtual void quitRequested() { Director::instance().requestQuit(); }
    // The last frame has run and the director is about to shut down: the last chance to write.
    virtual void willTerminate() {}

    // Starts the director and calls didFinishLaunching; the caller then drives frames with step().
    // Returns 0, or 1 when the director or the launch failed, or when the resource folder holds
    // no resources (a log line, and a message box where there is a display, say where it looked).
    int start(const DirectorConfig& config);
    // start, then the real-time loop until quit; returns the process exit status.
    int run(const DirectorConfig& config);
};

}  // namespace engine
