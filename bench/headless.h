// The drivers and resources a benchmark that starts the director runs with, unless the caller's
// environment names others: no window, no sound device, and the cooked pictures of this build.
#pragma once

#include <cstdlib>

namespace bench {

inline void useHeadlessDefaults() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
#ifdef EYECLINIC_BENCH_RES
    setenv("EYECLINIC_RES", EYECLINIC_BENCH_RES, 0);
#endif
}

}  // namespace bench
