// SDL event translation and the desk-friendly tilt emulation.
#include "engine/app/desktop_input.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/app/director.h"
#include "engine/input/key_dispatcher.h"
#include "engine/input/touch_dispatcher.h"

namespace engine {
namespace {
// Mouse touches get an id no finger has.
constexpr int64_t kMouseTouch = -1;

// The one-element vector is shared by all calls, so its content holds only until the next call. It
// stores a bare pointer; callers keep their own RefPtr so that the touch survives the dispatch.
std::vector<Touch*>& single(Touch* t) {
    static std::vector<Touch*> one(1);
    one[0] = t;
    return one;
}

// What a key types into a number field ('0'..'9', '\b', '\r'), or 0 when nothing.
char typedBy(SDL_Keycode key) {
    if (key >= SDLK_0 && key <= SDLK_9) return char('0' + (key - SDLK_0));
    // The keypad codes run from 1 to 9 with 0 after them, so keypad 0 needs its own case below.
    // Keypad 5 gives '1' + 4, that is '5'.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return char('1' + (key - SDLK_KP_1));
    switch (key) {
        case SDLK_KP_0: return '0';
        case SDLK_BACKSPACE: return '\b';
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return '\r';
        default: return 0;
    }
}

// Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo (the Command key stands in for Ctrl on a Mac).
std::optional<KeyDispatcher::Key> editKey(SDL_Keycode key, Uint16 mod) {
    if (!(mod & (KMOD_CTRL | KMOD_GUI))) return std::nullopt;
    if (key == SDLK_z) return (mod & KMOD_SHIFT) ? KeyDispatcher::Key::Redo : KeyDispatcher::Key::Undo;
    if (key == SDLK_y) return KeyDispatcher::Key::Redo;
    return std::nullopt;
}

}  // namespace

DesktopInput& DesktopInput::instance() {
    static DesktopInput d;
    return d;
}

void DesktopInput::begin(int64_t id, Vec2 view) {
    // An id still in the map never got its end. Cancelling it first gives handlers a closed
    // sequence before the new Began.
    if (touches_.count(id)) end(id, view, true);
    // The smallest id no touch in progress has, as a phone numbers its fingers.
    int free = 0;
    // The break skips the increment, so free stays on the number found. With 0 and 2 in use, 0 is
    // taken, 1 is not, and the new touch gets 1.
    for (bool taken = true; taken; ++free) {
        taken = std::any_of(touches_.begin(), touches_.end(), [&](const auto& kv) { return kv.second->id() == free; });
        if (!taken) break;
    }
    const RefPtr<Touch> t = Touch::create(free, view, Director::instance().convertToGL(view));
    touches_[id] = t;
    touchDispatcher().dispatch(TouchDispatcher::Phase::Began, single(t.get()));
}

void DesktopInput::move(int64_t id, Vec2 view) {
    auto it = touches_.find(id);
    // Moves without a begun touch are dropped: its start was not dispatched, or cancelAll has
    // already ended it.
    if (it == touches_.end()) return;
    const RefPtr<Touch> t = it->second;
    t->moveTo(view, Director::instance().convertToGL(view));
    touchDispatcher().dispatch(TouchDispatcher::Phase::Moved, single(t.get()));
}

void DesktopInput::end(int64_t id, Vec2 view, bool cancelled) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    const RefPtr<Touch> t = it->second;
    // Erased before the dispatch, so a handler that calls cancelAll cannot end this touch a second
    // time.
    touches_.erase(it);
    t->moveTo(view, Director::instance().convertToGL(view));
    touchDispatcher().dispatch(cancelled ? TouchDispatcher::Phase::Cancelled : TouchDispatcher::Phase::Ended,
                               single(t.get()));
}

void DesktopInput::cancelAll() {
    // Starts again from the first entry each round, because end erases it and its handlers may
    // change the map, which would invalidate a running iterator.
    while (!touches_.empty()) {
        const auto& [id, t] = *touches_.begin();
        end(id, t->locationInView(), true);
    }
}

void DesktopInput::handle(const SDL_Event& e, Delivery delivery) {
    const bool dispatch = delivery == Delivery::Dispatch;
    const Size window = Director::instance().window() ? Director::instance().window()->size() : Size{};
    // SDL gives finger positions as fractions of the window; scaled by its size they match the
    // mouse's units. An x of 0.5 in a window 1280 wide becomes 640.
    auto fingerView = [&](float x, float y) { return Vec2{x * window.width, y * window.height}; };
    const int64_t fingerBase = 1000;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // fingers come as finger events too
            // Only the start of a touch depends on dispatch. Moves and releases always go through
            // and find nothing when no touch was begun.
            if (e.button.button == SDL_BUTTON_LEFT && dispatch) begin(kMouseTouch, {float(e.button.x), float(e.button.y)});
            if (e.button.button == SDL_BUTTON_RIGHT) {
                dragging_ = true;
                dragStart_ = dragNow_ = {float(e.button.x), float(e.button.y)};
                refreshTilt();
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            if (e.motion.state & SDL_BUTTON_LMASK) move(kMouseTouch, {float(e.motion.x), float(e.motion.y)});
            if (dragging_) {
                dragNow_ = {float(e.motion.x), float(e.motion.y)};
                refreshTilt();
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            if (e.button.button == SDL_BUTTON_LEFT) end(kMouseTouch, {float(e.button.x), float(e.button.y)}, false);
            if (e.button.button == SDL_BUTTON_RIGHT) {
                dragging_ = false;
                refreshTilt();
            }
            break;
        case SDL_FINGERDOWN:
            if (dispatch) begin(fingerBase + e.tfinger.fingerId, fingerView(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERMOTION: move(fingerBase + e.tfinger.fingerId, fingerView(e.tfinger.x, e.tfinger.y)); break;
        case SDL_FINGERUP: end(fingerBase + e.tfinger.fingerId, fingerView(e.tfinger.x, e.tfinger.y), false); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            const SDL_Keycode key = e.key.keysym.sym;
            if (down && !e.key.repeat && dispatch) {
                if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) keyDispatcher().dispatch(KeyDispatcher::Key::Back);
                if (key == SDLK_MENU || key == SDLK_F10) keyDispatcher().dispatch(KeyDispatcher::Key::Menu);
                if (const char typed = typedBy(key)) keyDispatcher().dispatchTyped(typed);
                if (const auto edit = editKey(key, e.key.keysym.mod)) keyDispatcher().dispatch(*edit);
            }
            // The window's business, not the scene's: it works on a screen that is leaving too.
            if (down && !e.key.repeat && key == SDLK_F11) {
                Director::instance().toggleFullscreen();
            }
            // Outside the dispatch check, so that a release is noted while the scene is leaving
            // and the key does not stay held.
            if (key == SDLK_LEFT) holdKey(keyLeft_, down);
            if (key == SDLK_RIGHT) holdKey(keyRight_, down);
            if (key == SDLK_UP) holdKey(keyUp_, down);
            if (key == SDLK_DOWN) holdKey(keyDown_, down);
            refreshTilt();
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) cancelAll();
            break;
        default: break;
    }
}

void DesktopInput::setEmulatedTilt(double x, double y) {
    emulatedSet_ = true;
    emulatedX_ = x;
    emulatedY_ = y;
    refreshTilt();
}

void DesktopInput::holdKey(HeldKey& key, bool down) {
    // The key's own repeats keep the time it went down.
    if (down && !key.down) key.since = clock_;
    key.down = down;
}

double DesktopInput::keyTilt(const HeldKey& key) const {
    if (!key.down) return 0;
    // Eased in, so the first fraction of a second stays fine enough to aim with.
    const double f = std::min(1.0, (clock_ - key.since) / kKeyRampTime);
    // Squaring f keeps the early growth slow. After 0.4 s, f is 0.5 and the tilt 0.1 + 0.4 * 0.25
    // = 0.2 g; from 0.8 s on it stays at 0.5 g.
    return kKeyTiltStart + (kKeyTilt - kKeyTiltStart) * f * f;
}

void DesktopInput::refreshTilt() {
    // Summed afresh from the emulated tilt, the keys and the drag, so a released key or button
    // leaves nothing behind.
    double x = 0, y = 0;
    if (emulatedSet_) {
        x = emulatedX_;
        y = emulatedY_;
    }
    x += keyTilt(keyRight_) - keyTilt(keyLeft_);
    y += keyTilt(keyUp_) - keyTilt(keyDown_);
    if (dragging_) {
        // Both ends are converted to stage points with y upwards, so the tilt does not depend on
        // the window's scale. A drag of 60 points to the right adds 0.5 g.
        const Vec2 a = Director::instance().convertToGL(dragStart_);
        const Vec2 b = Director::instance().convertToGL(dragNow_);
        x += (b.x - a.x) / kDragPointsPerG;
        y += (b.y - a.y) / kDragPointsPerG;
    }
    x = std::clamp(x, -1.0, 1.0);
    y = std::clamp(y, -1.0, 1.0);
    reading_.x = x;
    reading_.y = y;
    // Completes the reading to a length of 1 g: x = 0.6 and y = 0 give z = -0.8. With x and y both
    // 1 the remainder is -1, and max keeps the root from becoming NaN.
    reading_.z = -std::sqrt(std::max(0.0, 1 - x * x - y * y));
}

void DesktopInput::openSensor() {
    // Set before the outcome is known, so update tries to open a sensor only once.
    sensorTried_ = true;
    if (sensorDisabled_ || SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return;
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
            sensor_ = SDL_SensorOpen(i);
            if (sensor_) return;
        }
    }
}

bool DesktopInput::needsFrames() const { return accelerometer().hasHandlers(); }

void DesktopInput::update(float dt) {
    // Advances even when nobody listens, since held keys measure their time against it.
    clock_ += dt;
    if (!accelerometer().hasHandlers()) {
        // Drops the leftover time, so a new listener does not get readings for the time before it.
        sinceReading_ = 0;
        return;
    }
    if (!sensorTried_) openSensor();
    sinceReading_ += dt;
    // At 60 Hz whatever the frame rate; a long frame sends at most a few readings.
    int readings = 0;
    // The small tolerance lets a sum that rounding left just short of the interval still count. At
    // 60 Hz, a step of 0.05 s sends three readings.
    while (sinceReading_ + 1e-9 >= AccelerometerDispatcher::kInterval && readings < 6) {
        sinceReading_ -= AccelerometerDispatcher::kInterval;
        ++readings;
        if (sensor_ && !sensorDisabled_) {
            float v[3] = {0, 0, 0};
            // When the read fails, the previous values are sent again. SDL reports m/s², so
            // dividing by standard gravity gives g.
            if (SDL_SensorGetData(sensor_, v, 3) == 0) {
                reading_.x = v[0] / SDL_STANDARD_GRAVITY;
                reading_.y = v[1] / SDL_STANDARD_GRAVITY;
                reading_.z = v[2] / SDL_STANDARD_GRAVITY;
            }
        } else {
            // A held key's tilt grows with time, not only with events.
            refreshTilt();
        }
        reading_.timestamp = clock_;
        accelerometer().dispatch(reading_);
    }
    // At the cap the remaining time is discarded rather than caught up in later frames. A step of
    // 0.25 s holds 15 intervals at 60 Hz: six are sent and the rest dropped.
    if (readings == 6) sinceReading_ = 0;
}

}  // namespace engine
