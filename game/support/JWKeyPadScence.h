// The base of every screen layer: the device's Back key asks whether to leave the app.
#pragma once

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
    // Shows the notebook page over `layer` in a modal pop-up; `kind` is the calling
    // examination's number (the note reads the shared state instead).
    virtual void showSummaryNote(engine::Node* layer, int kind);
};
