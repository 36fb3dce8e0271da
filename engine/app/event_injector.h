// Puts input into SDL's event queue exactly as a device would, addressed by stage points.
// Tests and the scripted player use it, so their input takes the same path as a player's.
#pragma once

#include <SDL_keycode.h>

#include "engine/core/geometry.h"

namespace engine::inject {

// A finger (0, 1, ...) on the touch screen.
void fingerDown(int finger, Vec2 stagePoint);
void fingerMove(int finger, Vec2 stagePoint);
void fingerUp(int finger, Vec2 stagePoint);

// The left mouse button.
void mouseDown(Vec2 stagePoint);
void mouseMove(Vec2 stagePoint);
void mouseUp(Vec2 stagePoint);

// A key pressed and released, or held.
void keyPress(SDL_Keycode key);
// With modifier keys held: `keyPress(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT)`.
void keyPress(SDL_Keycode key, Uint16 mod);
void keyDown(SDL_Keycode key);
void keyUp(SDL_Keycode key);

}  // namespace engine::inject
