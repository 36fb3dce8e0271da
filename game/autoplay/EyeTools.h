// What the scripted player's eye treatments share: finding the patient's eyes and tears, bringing
// a tool onto a point, and wiping the tears away with the tissue.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/scene/node.h"
#include "game/autoplay/Autoplayer.h"

namespace eyetools {

// One drag step: a finger moving at the pace of the frames.
constexpr float kStep = 1.f / 60;

// Whether a node's centre is on the stage (above its bottom edge, between its sides).
bool onStage(const engine::Node* n);
// The patient's open eyes, left then right; empty when no face shows.
std::vector<engine::Node*> eyes(const Autoplayer& p);
// Every tear on the face.
std::vector<engine::Node*> tears(const Autoplayer& p);
bool hasTear(const engine::Node* eye);
// A drag from the tool's centre that ends with its anchor point on `target`.
std::vector<engine::Vec2> pathBringing(const engine::Node* tool, engine::Vec2 target, int steps);

// A tool that treats one eye at a time from a dock beside it (a rinse bottle, a dropper).
struct EyeTool {
    std::string picture;
    // In the tools' parent.
    engine::Vec2 leftDock, rightDock;
    // Treats the eye from the docked tool, until its tear comes.
    std::function<void(Autoplayer&, engine::Node* tool)> treat;
};
// Treats an eye that has no tear yet with one of the tools, and waits for the tool to go home.
Autoplayer::Outcome treatOneEye(Autoplayer& p, const EyeTool& tool);
// Rubs the tissue over every tear until the notebook opens.
Autoplayer::Outcome wipe(Autoplayer& p, engine::Node* tissue);

}  // namespace eyetools
