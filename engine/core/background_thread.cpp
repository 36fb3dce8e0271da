#include "engine/core/background_thread.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace engine {

void runInTheBackground() {
#if defined(__linux__)
    // On Linux (and Android) each thread has its own nice value, set through its id. A nice of 10
    // leaves the game thread about nine tenths of a shared core; should it be refused, the
    // thread works on as it is.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
#endif
}

}  // namespace engine
