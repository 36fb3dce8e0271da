// A headless game's memory stays level frame after frame: the offscreen surface's swap does
// nothing, so unless each frame is flushed the GL driver keeps queueing them (about half a
// megabyte a frame on llvmpipe at this size).
#include <malloc.h>

#include "e2e_fixture.h"

#ifdef __SANITIZE_ADDRESS__
// From the sanitizer's allocator interface (its header is not installed with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes allocated and not yet freed. Under the address sanitizer freed blocks wait in its
// quarantine, so the resident size would grow anyway: ask its allocator instead.
double heapInUseMb() {
#ifdef __SANITIZE_ADDRESS__
    return double(__sanitizer_get_current_allocated_bytes()) / (1024 * 1024);
#else
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024 * 1024);
#endif
}

}  // namespace

TEST_F(E2ETest, HeadlessFramesDoNotPileUpInTheDriver) {
    launch(1);
    // The title's opening animations done, and whatever the driver keeps for good allocated.
    seconds(2);
    const double before = heapInUseMb();
    frames(400);
    EXPECT_LT(heapInUseMb() - before, 40) << "the heap grew from " << before << " MB";
}
