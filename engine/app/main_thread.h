// Work handed to the game thread from any other thread; the director runs it at the start of
// the next frame, before input.
#pragma once

#include <functional>

union SDL_Event;

namespace engine {

// Queues the task and wakes a loop waiting for events.
void runOnMainThread(std::function<void()> task);
// Runs every task queued so far, in order (the director calls it once a frame).
void drainMainThreadTasks();
bool hasMainThreadTasks();
// From here on a queued task also wakes a loop waiting for events (call once SDL's events are
// up); the wake-up event carries nothing else.
void enableMainThreadWakeUps();
bool isMainThreadWakeUp(const SDL_Event& e);

}  // namespace engine
