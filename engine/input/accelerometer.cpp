// Accelerometer delivery.
#include "engine/input/accelerometer.h"

namespace engine {

// Passes each reading to the registered handlers through one shared dispatcher; a handler
// unregisters itself in its destructor, so it gets no call after its lifetime.
AccelerometerHandler::~AccelerometerHandler() { accelerometer().remove(this); }

AccelerometerDispatcher& accelerometer() {
    static AccelerometerDispatcher d;
    return d;
}

void AccelerometerDispatcher::add(AccelerometerHandler* handler, RefCounted* owner) { handlers_.add(handler, owner); }
void AccelerometerDispatcher::remove(AccelerometerHandler* handler) { handlers_.remove(handler); }
bool AccelerometerDispatcher::isRegistered(const AccelerometerHandler* handler) const {
    return handlers_.contains(handler);
}
bool AccelerometerDispatcher::hasHandlers() const { return !handlers_.empty(); }

// The reading is captured by reference, which is enough because forEach makes its calls before it
// returns.
void AccelerometerDispatcher::dispatch(const Acceleration& reading) {
    handlers_.forEach([&reading](AccelerometerHandler* h) { h->didAccelerate(reading); });
}

}  // namespace engine
