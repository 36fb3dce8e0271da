// Wiring the application's life-cycle to the director.
#include "engine/app/application.h"

#include "engine/app/file_utils.h"
#include "engine/app/window.h"
#include "engine/core/log.h"

namespace engine {

// Checks the resources, brings the director up, routes its events to the application's virtual
// methods and has the first scene built; run wraps this with the frame loop and the closing steps.
// The resource check comes before the director is asked to open a window. A non-zero status from
// start becomes run's result and the loop is skipped.
int Application::start(const DirectorConfig& config) {
    Director& director = Director::instance();
    // Without its pictures the game would be a black window with nothing to tap, never closing.
    const FileUtils& files = FileUtils::instance();
    if (!FileUtils::holdsResources(files.resourceRoot())) {
        const std::string text = "cannot start: no resources found (a folder holding 1x/, 2x/ or 3x/); looked in " +
                                 files.resourceRootLookedIn();
        logError("%s", text.c_str());
        showErrorMessage(config.window.title, text);
        return 1;
    }
    // A director that is already started is kept as it is, because Director::start asserts that no
    // window is open.
    if (!director.isStarted() && !director.start(config)) return 1;
    // The lambda captures this, so the application must outlive the listener, which
    // Director::shutdown drops.
    director.setAppEventListener([this](AppEvent event) {
        switch (event) {
            case AppEvent::Background: didEnterBackground(); break;
            case AppEvent::Foreground: willEnterForeground(); break;
            case AppEvent::Quit: quitRequested(); break;
        }
    });
    if (!didFinishLaunching()) {
        logError("application: launching failed");
        return 1;
    }
    return 0;
}

int Application::run(const DirectorConfig& config) {
    if (const int status = start(config)) return status;
    const int status = Director::instance().run();
    willTerminate();
    Director::instance().shutdown();
    return status;
}

}  // namespace engine
