// Touch locations.
#include "engine/input/touch.h"

namespace engine {

// Creates touches and moves them, leaving the start location as it was.
RefPtr<Touch> Touch::create(int id, Vec2 viewLocation, Vec2 location) {
    return RefPtr<Touch>(new Touch(id, viewLocation, location));
}

void Touch::moveTo(Vec2 viewLocation, Vec2 location) {
    // Copied before the new values land, or previous and current would be equal.
    previous_ = location_;
    previousView_ = view_;
    location_ = location;
    view_ = viewLocation;
}

}  // namespace engine
