// Builds any screen by its name: the one table that knows every screen's scene() and the pictures
// it draws, so those of the screens that can come next are decoded while this one plays.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/layer.h"
#include "game/app/GameSharedService.h"

class ScreenTable {
public:
    // The screen's scene, or null (with a log line) for a screen that is not built yet. Once it
    // is on the stage, the pictures of the screens it can lead to are prefetched.
    static engine::RefPtr<engine::Scene> sceneFor(GameScreen screen);
    // The same asking ahead for a screen shown another way (the drawing board pushed over the
    // result, the result when the board leaves): in `shown`'s first frame on the stage.
    static void askAheadOnStage(engine::Node& shown, GameScreen screen);
    // Builds the screen and hands it to `show` once the pictures it draws that were asked for
    // ahead are in, so the frame that builds it decodes nothing: at once when they are, else
    // in a later frame, with its pictures hurried ahead of the rest. `asking` (the screen on
    // the stage) goes on meanwhile, without input; if it leaves the stage first nothing is
    // built. `show` is handed null for a screen that is not built yet or could not be built
    // (sceneFor has logged why).
    static void showWhenLoaded(engine::Node& asking, GameScreen screen,
                               std::function<void(engine::RefPtr<engine::Scene>)> show);
    // The same wait for any part of a screen: `then` runs in the first frame after this one
    // in which `ready` holds, `asking` taking no input meanwhile.
    static void whenReady(engine::Node& asking, std::function<bool()> ready, std::function<void()> then);
    // Whether a screen or part asked for by showWhenLoaded or whenReady is waiting.
    static bool isWaitingForPictures();
    static bool isBuilt(GameScreen screen);
    static const char* nameOf(GameScreen screen);

    // Every picture the screen draws while it shows, for this patient (0: not chosen yet).
    static std::vector<std::string> picturesOf(GameScreen screen, int patientId);
    // The notebook page shown over every examination when it is done.
    static std::vector<std::string> notePictures();
    // What may show after `screen` with the game as it stands: the notebook over an
    // examination, the next screen of the sequence (the first examination of any patient from
    // the selection), the result after the last examination, the title after the result.
    static std::vector<std::string> picturesAfter(GameScreen screen, const GameSharedService& game);
};
