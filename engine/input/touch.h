// One finger (or the mouse) on the screen, in stage points and in window coordinates.
#pragma once

#include "engine/core/geometry.h"
#include "engine/core/ref.h"

namespace engine {

class Touch : public RefCounted {
public:
    static RefPtr<Touch> create(int id, Vec2 viewLocation, Vec2 location);

    int id() const { return id_; }
    // Stage points, origin bottom-left.
    Vec2 location() const { return location_; }
    Vec2 previousLocation() const { return previous_; }
    Vec2 startLocation() const { return start_; }
    // Window coordinates, origin top-left.
    Vec2 locationInView() const { return view_; }
    Vec2 previousLocationInView() const { return previousView_; }

    void moveTo(Vec2 viewLocation, Vec2 location);

private:
    Touch(int id, Vec2 view, Vec2 location)
        : id_(id), location_(location), previous_(location), start_(location), view_(view), previousView_(view) {}
    int id_;
    Vec2 location_, previous_, start_, view_, previousView_;
};

}  // namespace engine
