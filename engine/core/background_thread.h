// Threads that work ahead for the game (decoding pictures, writing them out) run at a lower
// priority than the game thread: on a device with one core to spare, or none, a frame does not
// wait behind work that is not due yet.
#pragma once

namespace engine {

// Lowers the calling thread's priority (a nice of 10 where threads have their own); a no-op
// where they do not.
void runInTheBackground();

}  // namespace engine
