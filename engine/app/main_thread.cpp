// A locked queue: the only state in the program that two threads touch.
#include "engine/app/main_thread.h"

#include <mutex>
#include <vector>

namespace engine {
namespace {

std::mutex gMutex;
std::vector<std::function<void()>> gTasks;

}  // namespace

void runOnMainThread(std::function<void()> task) {
    const std::lock_guard lock(gMutex);
    gTasks.push_back(std::move(task));
}

void drainMainThreadTasks() {
    std::vector<std::function<void()>> tasks;
    {
        const std::lock_guard lock(gMutex);
        tasks.swap(gTasks);
    }
    for (auto& t : tasks) t();
}

}  // namespace engine
