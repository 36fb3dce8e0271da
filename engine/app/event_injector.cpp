// Building SDL events from stage points.
#include "engine/app/event_injector.h"

#include <SDL.h>

#include <cmath>

#include "engine/app/director.h"

namespace engine::inject {
namespace {

// Turns stage points and key codes into SDL events and appends them to SDL's queue, where they
// wait until the queue is read. The exported calls only choose an event type; three builders, for
// fingers, mouse and keys, fill in the rest. Touch and mouse points are converted with the
// director's layout at the time of the call.
constexpr SDL_TouchID kTouchDevice = 1;

void pushFinger(Uint32 type, int finger, Vec2 stagePoint) {
    const Director& d = Director::instance();
    const Vec2 view = d.convertToUI(stagePoint);
    // SDL gives finger positions as fractions of the window, so x = 160 in a window 640 wide
    // becomes 0.25. With no window the stage size is the divisor.
    const Size window = d.window() ? d.window()->size() : d.winSize();
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = kTouchDevice;
    e.tfinger.fingerId = finger;
    e.tfinger.x = view.x / window.width;
    e.tfinger.y = view.y / window.height;
    e.tfinger.pressure = 1;
    e.tfinger.windowID = d.window() ? SDL_GetWindowID(d.window()->sdl()) : 0;
    SDL_PushEvent(&e);
}

void pushMouse(Uint32 type, Vec2 stagePoint) {
    const Vec2 view = Director::instance().convertToUI(stagePoint);
    SDL_Event e{};
    e.type = type;
    // Mouse events hold whole numbers: 10.6 rounds to 11, where a plain cast would give 10.
    const int x = int(std::lround(view.x)), y = int(std::lround(view.y));
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        // A move reports the left button as held even when no mouseDown came before it.
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
    }
    SDL_PushEvent(&e);
}

void pushKey(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    // Zeroing leaves the scancode unknown and repeat at 0, so handlers can recognise the key only
    // by its keycode.
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

}  // namespace

void fingerDown(int finger, Vec2 p) { pushFinger(SDL_FINGERDOWN, finger, p); }
void fingerMove(int finger, Vec2 p) { pushFinger(SDL_FINGERMOTION, finger, p); }
void fingerUp(int finger, Vec2 p) { pushFinger(SDL_FINGERUP, finger, p); }

void mouseDown(Vec2 p) { pushMouse(SDL_MOUSEBUTTONDOWN, p); }
void mouseMove(Vec2 p) { pushMouse(SDL_MOUSEMOTION, p); }
void mouseUp(Vec2 p) { pushMouse(SDL_MOUSEBUTTONUP, p); }

void keyPress(SDL_Keycode key) {
    // Press and release are queued back to back; to hold a key across frames, use keyDown and
    // keyUp.
    pushKey(SDL_KEYDOWN, key);
    pushKey(SDL_KEYUP, key);
}
void keyPress(SDL_Keycode key, Uint16 mod) {
    pushKey(SDL_KEYDOWN, key, mod);
    pushKey(SDL_KEYUP, key, mod);
}
void keyDown(SDL_Keycode key) { pushKey(SDL_KEYDOWN, key); }
void keyUp(SDL_Keycode key) { pushKey(SDL_KEYUP, key); }

}  // namespace engine::inject
