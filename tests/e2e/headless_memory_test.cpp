// A headless game's memory stays level frame after frame: the offscreen surface's swap does
// nothing, so unless each frame is flushed the GL driver keeps queueing them (about half a
// megabyte a frame on llvmpipe at this size).
#include <unistd.h>

#include <fstream>

#include "e2e_fixture.h"

namespace {

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

}  // namespace

TEST_F(E2ETest, HeadlessFramesDoNotPileUpInTheDriver) {
    launch(1);
    // The title's opening animations done, and whatever the driver keeps for good allocated.
    seconds(2);
    const double before = residentMb();
    frames(400);
    EXPECT_LT(residentMb() - before, 40) << "resident memory grew from " << before << " MB";
}
