// The current platform back end.
#include "game/bridge/PlatformBridge.h"

namespace {
std::unique_ptr<PlatformBridge>& slot() {
    static std::unique_ptr<PlatformBridge> bridge = std::make_unique<NullBridge>();
    return bridge;
}
}  // namespace

PlatformBridge& PlatformBridge::current() { return *slot(); }

std::unique_ptr<PlatformBridge> PlatformBridge::setCurrent(std::unique_ptr<PlatformBridge> bridge) {
    // Null becomes a NullBridge, so the slot is never empty and current() can dereference it
    // unchecked.
    if (!bridge) bridge = std::make_unique<NullBridge>();
    // The swap leaves the previous back end in `bridge` for the caller.
    std::swap(slot(), bridge);
    return bridge;
}
