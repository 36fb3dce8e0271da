// Work handed to the game thread from any other thread; the director runs it at the start of
// the next frame, before input.
#pragma once

#include <functional>

namespace engine {

void runOnMainThread(std::function<void()> task);
// Runs every task queued so far, in order (the director calls it once a frame).
void drainMainThreadTasks();

}  // namespace engine
