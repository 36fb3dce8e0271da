// Builds any screen by its name: the one table that knows every screen's scene().
#pragma once

#include "engine/scene/layer.h"
#include "game/app/GameSharedService.h"

class ScreenTable {
public:
    // The screen's scene, or null (with a log line) for a screen that is not built yet.
    static engine::RefPtr<engine::Scene> sceneFor(GameScreen screen);
    static bool isBuilt(GameScreen screen);
    static const char* nameOf(GameScreen screen);
};
