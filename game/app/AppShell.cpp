// Launch, background and foreground.
#include "game/app/AppShell.h"

#include "engine/audio/audio_engine.h"
#include "game/app/GameProgress.h"
#include "game/app/ScreenTable.h"
#include "game/bridge/TRBridge.h"
#include "game/support/JWBgLayer.h"
#include "game/support/MessagePopUp.h"

using namespace engine;

// Launches the game and carries it through background, foreground and termination. Launch readies
// the pop-ups, frame rate and sounds before the director gets its first scene. Going to the
// background stops frames and music, and coming back restarts both. Progress is written on going
// to the background and on termination alike.
RefPtr<Scene> AppShell::firstScene() {
    if (ScreenTable::isBuilt(GameScreen::GameStart)) return ScreenTable::sceneFor(GameScreen::GameStart);
    auto scene = Scene::create();
    // Without the picture the scene is merely empty, and the launch still goes on.
    if (auto background = JWBgLayer::layerWithFile("pt.png")) scene->addChild(background, 0);
    return scene;
}

bool AppShell::didFinishLaunching() {
    TRSpread::saveStartGameFlurryEvent();
    // What the platform has to say to a grown-up shows as the game's own pop-ups.
    MessagePopUp::showPlatformMessages();
    Director& director = Director::instance();
    director.setAnimationInterval(1.f / 60);

    AudioEngine& audio = AudioEngine::instance();
    audio.preloadMusic(kMusic);
    for (const char* effect : kEffects) audio.preloadEffect(effect);
    audio.playMusic(kMusic, true);
    audio.setMusicVolume(kMusicVolume);

    auto scene = firstScene();
    if (!scene) return false;
    director.runWithScene(scene);
    return true;
}

void AppShell::didEnterBackground() {
    Director::instance().stopAnimation();
    AudioEngine::instance().pauseMusic();
    // Returns only once the pending saves are done, as the app may be ended right after this.
    GameProgress::keepNow();
}

void AppShell::willEnterForeground() {
    Director::instance().startAnimation();
    AudioEngine::instance().resumeMusic();
}

// On Android this runs after the last frame but before the director shuts down.
void AppShell::willTerminate() {
    GameProgress::keepNow();
}
