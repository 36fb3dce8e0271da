// Tests run headless unless told otherwise: SDL's offscreen video and dummy audio, and the
// cooked resources of this build.
#include <cstdlib>

namespace {

[[gnu::constructor]] void headlessByDefault() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
#ifdef EYECLINIC_TEST_RES
    setenv("EYECLINIC_RES", EYECLINIC_TEST_RES, 0);
#endif
}

}  // namespace
