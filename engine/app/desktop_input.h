// Turns SDL's events into the engine's touches, keys and accelerometer readings.
// Mouse: the left button is one touch. Fingers: real multi-touch. Escape and the Android back
// key are Back; the Menu key (or F10) is Menu; F11 switches fullscreen on and off. Tilt: SDL's
// accelerometer where there is one; otherwise the arrow keys tilt the device while held (gently
// at first, steeper the longer they are held), or drag with the right mouse button (the farther
// from where the drag started, the steeper the tilt).
#pragma once

#include <SDL_events.h>

#include <map>

#include "engine/input/accelerometer.h"
#include "engine/input/touch.h"

struct _SDL_Sensor;

namespace engine {

class DesktopInput {
public:
    static DesktopInput& instance();

    // TrackOnly keeps the held keys, buttons and tilt up to date but starts no touch and sends
    // no key to the scene (the one showing is on its way out).
    enum class Delivery { Dispatch, TrackOnly };
    void handle(const SDL_Event& event, Delivery delivery = Delivery::Dispatch);
    // Sends accelerometer readings at 60 Hz while anyone listens.
    void update(float dt);
    // While anyone listens to the accelerometer, every frame has a reading to send.
    bool needsFrames() const;
    // Ends every touch in progress (focus lost, scene torn down in a test).
    void cancelAll();

    // Tilt that is not from a sensor, in g (tests and the scripted player set it directly).
    void setEmulatedTilt(double x, double y);
    bool hasSensor() const { return sensor_ != nullptr; }
    // The keys and mouse gesture are the only tilt source; for tests on machines with a sensor.
    void setSensorDisabled(bool off) { sensorDisabled_ = off; }
    Acceleration currentReading() const { return reading_; }
    size_t activeTouches() const { return touches_.size(); }

    // Tilt from a held arrow key, in g: it starts at kKeyTiltStart, so that a tap nudges what
    // the tilt steers, and grows, slowly at first, to kKeyTilt over kKeyRampTime seconds.
    static constexpr double kKeyTiltStart = 0.1;
    static constexpr double kKeyTilt = 0.5;
    static constexpr double kKeyRampTime = 0.8;
    // Right-drag distance in points for a tilt of one g.
    static constexpr double kDragPointsPerG = 120;

private:
    // An arrow key, and since when (on this input's clock) it has been held.
    struct HeldKey {
        bool down = false;
        double since = 0;
    };

    DesktopInput() = default;
    void holdKey(HeldKey& key, bool down);
    double keyTilt(const HeldKey& key) const;
    void begin(int64_t id, Vec2 view);
    void move(int64_t id, Vec2 view);
    void end(int64_t id, Vec2 view, bool cancelled);
    void openSensor();
    void refreshTilt();

    std::map<int64_t, RefPtr<Touch>> touches_;
    _SDL_Sensor* sensor_ = nullptr;
    bool sensorTried_ = false;
    bool sensorDisabled_ = false;
    HeldKey keyLeft_, keyRight_, keyUp_, keyDown_;
    bool dragging_ = false;
    Vec2 dragStart_, dragNow_;
    double emulatedX_ = 0, emulatedY_ = 0;
    bool emulatedSet_ = false;
    Acceleration reading_;
    double clock_ = 0, sinceReading_ = 0;
};

}  // namespace engine
