// Accelerometer readings in g (x to the right of the screen, y up it, z out of it; flat on a
// table reads (0, 0, -1)), delivered to every registered handler.
#pragma once

#include "engine/core/ref.h"
#include "engine/input/handler_list.h"

namespace engine {

struct Acceleration {
    double x = 0, y = 0, z = -1;
    double timestamp = 0;  // seconds
};

class AccelerometerHandler {
public:
    virtual ~AccelerometerHandler();
    virtual void didAccelerate(const Acceleration& reading) = 0;
};

class AccelerometerDispatcher {
public:
    static constexpr double kInterval = 1.0 / 60;

    void add(AccelerometerHandler* handler, RefCounted* owner = nullptr);
    void remove(AccelerometerHandler* handler);
    bool isRegistered(const AccelerometerHandler* handler) const;
    bool hasHandlers() const;
    void dispatch(const Acceleration& reading);

private:
    HandlerList<AccelerometerHandler> handlers_;
};

AccelerometerDispatcher& accelerometer();

}  // namespace engine
