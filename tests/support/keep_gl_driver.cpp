// Leak reports can only name (and so suppress) the GL driver's own allocations while its
// libraries are still mapped at exit: keep them loaded for the life of the test process.
#include <dlfcn.h>

namespace {

[[gnu::constructor]] void keepGlDriverLoaded() {
    const char* libraries[] = {"libEGL_mesa.so.0", "libEGL.so.1", "libGLESv2.so.2", "libglapi.so.0",
                               "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libLLVM-15.so.1"};
    for (const char* lib : libraries) dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
}

}  // namespace
