// Accelerometer delivery.
#include "engine/input/accelerometer.h"

#include <algorithm>

namespace engine {

AccelerometerHandler::~AccelerometerHandler() { accelerometer().remove(this); }

AccelerometerDispatcher& accelerometer() {
    static AccelerometerDispatcher d;
    return d;
}

void AccelerometerDispatcher::add(AccelerometerHandler* handler, RefCounted* owner) {
    if (isRegistered(handler)) return;
    entries_.push_back({handler, owner});
}

void AccelerometerDispatcher::remove(AccelerometerHandler* handler) {
    for (Entry& e : entries_) {
        if (e.handler == handler) e.removed = true;
    }
    if (depth_ == 0) std::erase_if(entries_, [](const Entry& e) { return e.removed; });
}

bool AccelerometerDispatcher::isRegistered(const AccelerometerHandler* handler) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.handler == handler && !e.removed; });
}

bool AccelerometerDispatcher::hasHandlers() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.removed; });
}

void AccelerometerDispatcher::dispatch(const Acceleration& reading) {
    ++depth_;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        if (entries_[i].removed) continue;
        const RefPtr<RefCounted> keep(entries_[i].owner);
        entries_[i].handler->didAccelerate(reading);
    }
    if (--depth_ == 0) std::erase_if(entries_, [](const Entry& e) { return e.removed; });
}

}  // namespace engine
