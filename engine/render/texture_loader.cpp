// The background decoder: one worker thread fed from a queue under one mutex.
#include "engine/render/texture_loader.h"

#include <algorithm>

namespace engine {

// Destroying a std::thread that is still joinable ends the program, so the worker is joined before
// the members go.
TextureLoader::~TextureLoader() { stop(); }

TextureLoader::Result TextureLoader::decodeFile(const std::string& path) {
    Result result;
    result.path = path;
    // The quiet load: the log is not for this thread, the caller writes the line.
    std::optional<Image> decoded = Image::loadPNG(path, result.error);
    // A failed decode still becomes a Result, with its path and error but no image, and is queued,
    // finished and taken like any other.
    if (!decoded) return result;
    Image& image = *decoded;
    image.premultiply();
    result.image = std::move(image);
    return result;
}

void TextureLoader::request(const std::string& path) {
    enqueue(path, false);
}

void TextureLoader::requestFirst(const std::string& path) {
    enqueue(path, true);
}

void TextureLoader::enqueue(const std::string& path, bool first) {
    std::lock_guard lock(mutex_);
    if (running_ == path ||
        std::any_of(finished_.begin(), finished_.end(), [&](const Result& r) { return r.path == path; }))
        return;
    const auto queued = std::find(queue_.begin(), queue_.end(), path);
    if (queued != queue_.end()) {
        if (!first) return;
        // Erasing before the push below keeps a path in the queue once: with a, b, c queued,
        // requestFirst(c) leaves c, a, b.
        queue_.erase(queued);
    }
    if (first)
        queue_.push_front(path);
    else
        queue_.push_back(path);
    // Not joinable holds before the first request and again after stop() has joined, so either way
    // a new thread starts here.
    if (useWorker_ && !worker_.joinable()) worker_ = std::thread([this] { work(); });
    changed_.notify_all();
}

void TextureLoader::decodeQueued(std::chrono::steady_clock::duration budget) {
    if (useWorker_) return;
    const auto start = std::chrono::steady_clock::now();
    // The time is checked after each decode: with a 6 ms budget and files of 4 ms, the second
    // starts at 4 and the loop ends at 8.
    do {
        std::string path;
        {
            // The lock covers only the pop, so other calls need not wait out the decode.
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return;
            path = std::move(queue_.front());
            queue_.pop_front();
        }
        Result result = decodeFile(path);
        std::lock_guard lock(mutex_);
        finished_.push_back(std::move(result));
        ++workerDecodes_;
    } while (std::chrono::steady_clock::now() - start < budget);
}

void TextureLoader::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The condition is tested before sleeping and after each wake, since the notice that a
        // decode has ended arrives here too.
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        const std::string path = std::move(queue_.front());
        queue_.pop_front();
        running_ = path;
        // A drop asked for by retainOnly concerns one decode only and must not carry over to the
        // next.
        dropRunning_ = false;
        lock.unlock();
        Result result = decodeFile(path);
        lock.lock();
        // The result is stored and running_ cleared under one lock, so a caller woken in wait()
        // finds the result already there, unless it was dropped.
        if (!dropRunning_) finished_.push_back(std::move(result));
        running_.clear();
        ++workerDecodes_;
        changed_.notify_all();
    }
}

std::optional<TextureLoader::Result> TextureLoader::takeLocked(const std::string& path) {
    const auto it = std::find_if(finished_.begin(), finished_.end(), [&](const Result& r) { return r.path == path; });
    if (it == finished_.end()) return std::nullopt;
    Result result = std::move(*it);
    finished_.erase(it);
    return result;
}

std::optional<TextureLoader::Result> TextureLoader::take(const std::string& path) {
    std::lock_guard lock(mutex_);
    return takeLocked(path);
}

std::optional<TextureLoader::Result> TextureLoader::takeAny() {
    std::lock_guard lock(mutex_);
    if (finished_.empty()) return std::nullopt;
    Result result = std::move(finished_.front());
    finished_.erase(finished_.begin());
    return result;
}

std::optional<TextureLoader::Result> TextureLoader::wait(const std::string& path) {
    std::unique_lock lock(mutex_);
    if (auto done = takeLocked(path)) return done;
    if (const auto queued = std::find(queue_.begin(), queue_.end(), path); queued != queue_.end()) {
        // Waiting behind the rest of the queue would be slower than decoding it here.
        queue_.erase(queued);
        // The path has left the queue, so the worker cannot pick it up too while this thread
        // decodes without the lock.
        lock.unlock();
        Result result = decodeFile(path);
        result.byWorker = false;
        return result;
    }
    if (running_ != path) return std::nullopt;
    // Ends once the worker has moved off this path; the take below gives nullopt if retainOnly
    // dropped the decode meanwhile.
    changed_.wait(lock, [&] { return running_ != path; });
    return takeLocked(path);
}

bool TextureLoader::isPending(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return running_ == path || std::find(queue_.begin(), queue_.end(), path) != queue_.end() ||
           std::any_of(finished_.begin(), finished_.end(), [&](const Result& r) { return r.path == path; });
}

// `keep` runs with mutex_ held, and the mutex is not recursive, so it must not call back into this
// loader.
void TextureLoader::retainOnly(const std::function<bool(const std::string&)>& keep) {
    std::lock_guard lock(mutex_);
    std::erase_if(queue_, [&](const std::string& p) { return !keep(p); });
    std::erase_if(finished_, [&](const Result& r) { return !keep(r.path); });
    if (!running_.empty() && !keep(running_)) dropRunning_ = true;
}

void TextureLoader::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
        changed_.notify_all();
    }
    // Joined without the lock, because the worker needs it to store its last result and see
    // stopping_; holding it here would deadlock.
    if (worker_.joinable()) worker_.join();
    std::lock_guard lock(mutex_);
    // Reset only after the join, or the old worker could miss it; left set, a new worker would
    // quit at once.
    stopping_ = false;
    finished_.clear();
}

size_t TextureLoader::pendingCount() const {
    std::lock_guard lock(mutex_);
    // The comparison adds 1 while a decode runs: three queued and one running make 4. Finished
    // decodes are not counted.
    return queue_.size() + !running_.empty();
}

size_t TextureLoader::workerDecodes() const {
    std::lock_guard lock(mutex_);
    return workerDecodes_;
}

}  // namespace engine
