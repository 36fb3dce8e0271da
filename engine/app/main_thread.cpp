// A locked queue: the only state in the program that two threads touch.
#include "engine/app/main_thread.h"

#include <SDL.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace engine {
namespace {

std::mutex gMutex;
std::vector<std::function<void()>> gTasks;
// The event type that wakes a waiting loop; 0 until the director has SDL's events up.
std::atomic<Uint32> gWakeUpType{0};

}  // namespace

void enableMainThreadWakeUps() {
    if (gWakeUpType.load() != 0 || SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    const Uint32 type = SDL_RegisterEvents(1);
    if (type != Uint32(-1)) gWakeUpType.store(type);
}

void runOnMainThread(std::function<void()> task) {
    {
        const std::lock_guard lock(gMutex);
        gTasks.push_back(std::move(task));
    }
    // Pushing an event is safe from any thread.
    if (const Uint32 type = gWakeUpType.load()) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }
}

void drainMainThreadTasks() {
    std::vector<std::function<void()>> tasks;
    {
        const std::lock_guard lock(gMutex);
        tasks.swap(gTasks);
    }
    for (auto& t : tasks) t();
}

bool hasMainThreadTasks() {
    const std::lock_guard lock(gMutex);
    return !gTasks.empty();
}

bool isMainThreadWakeUp(const SDL_Event& e) {
    const Uint32 type = gWakeUpType.load();
    return type != 0 && e.type == type;
}

}  // namespace engine
