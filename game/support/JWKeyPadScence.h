// The base of every screen layer: the device's Back key asks whether to leave the app.
#pragma once

#include <string_view>

#include "engine/scene/layer.h"

class JWKeyPadScence : public engine::Layer {
public:
    bool init() override;
    // Asks the platform to confirm leaving; the game itself changes nothing.
    void keyBackClicked() override;
    void keyMenuClicked() override {}
};

// The base of every game screen: start-up clean-up and the summary note.
class JWGameScene : public JWKeyPadScence {
public:
    bool init() override;
    // The start of every screen's scene: unused textures dropped, then a scene holding the
    // full-window background picture at z-order 0. The screen adds its own layers to it.
    static engine::RefPtr<engine::Scene> backgroundScene(std::string_view picture);
    // Shows the notebook page over `layer` in a modal pop-up; `kind` is the calling
    // examination's number (the note reads the shared state instead).
    virtual void showSummaryNote(engine::Node* layer, int kind);
};
