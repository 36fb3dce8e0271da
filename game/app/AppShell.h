// The application: sets the director and the sounds up, shows the title, and pauses the game
// while it is in the background.
#pragma once

#include "engine/app/application.h"

class AppShell : public engine::Application {
public:
    bool didFinishLaunching() override;
    // On a phone the system may end the app at any moment once it is in the background.
    void didEnterBackground() override;
    void willEnterForeground() override;
    // Both keep the game in progress and the drawing on the board, as they are.
    void willTerminate() override;

    // The sounds the game plays, preloaded at launch.
    static constexpr const char* kMusic = "game.mp3";
    static constexpr const char* kEffects[] = {"sub_button.wav",  "main_button.wav", "shutter.wav", "huangdongjiancha.mp3",
                                               "penshui.mp3",     "wanchengsheng.mp3", "jixiesheng.mp3",
                                               "huanjingpian.mp3"};
    static constexpr float kMusicVolume = 0.2f;

    // The first screen: the title once it exists, else its background alone.
    static engine::RefPtr<engine::Scene> firstScene();
};
