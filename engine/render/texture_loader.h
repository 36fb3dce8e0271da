// Decodes PNG files into premultiplied images on one background thread, so the pictures of a
// screen are ready before the frame that builds it. Only decoding happens there: no GL, no log.
// Where there are no threads (the web build) the queue is decoded in slices on the game thread
// instead (decodeQueued), a few files a frame.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/image.h"

namespace engine {

class TextureLoader {
public:
    // One file's decode. A failure carries the one log line to write for it (naming the file);
    // the caller writes it, on its own thread.
    struct Result {
        std::string path;
        std::optional<Image> image;  // premultiplied
        std::string error;
        // False when the caller's own thread decoded it (it was still queued when asked for).
        bool byWorker = true;
    };

    // Whether this build can run the worker thread (not in the browser, which has no threads
    // without special response headers).
#ifdef __EMSCRIPTEN__
    static constexpr bool kThreads = false;
#else
    static constexpr bool kThreads = true;
#endif

    // Without a worker, nothing is decoded until decodeQueued() is called.
    explicit TextureLoader(bool worker = kThreads) : useWorker_(worker) {}
    // Stops the worker (see stop()).
    ~TextureLoader();
    TextureLoader(const TextureLoader&) = delete;
    TextureLoader& operator=(const TextureLoader&) = delete;

    // Queues a decode, unless this path is already queued, being decoded or finished and not yet
    // taken. The worker starts on the first request.
    void request(const std::string& path);
    // The same, but ahead of every decode queued (one queued already moves up).
    void requestFirst(const std::string& path);
    // Without a worker: decodes queued files here, oldest first, until `budget` has been spent
    // (at least one file, so the queue always moves). Does nothing when a worker runs.
    void decodeQueued(std::chrono::steady_clock::duration budget);
    // The finished decode of this path, handed over once; nullopt while it is queued or running.
    std::optional<Result> take(const std::string& path);
    // The oldest finished decode of any path.
    std::optional<Result> takeAny();
    // The decode of this path now, so a picture needed at once is never decoded twice: waits
    // while the worker is on it, decodes it on the calling thread if it is still queued.
    // Nullopt when it was never requested (or was dropped).
    std::optional<Result> wait(const std::string& path);
    // Whether this path is queued, running or finished and not yet taken.
    bool isPending(const std::string& path) const;
    // Forgets queued and finished decodes whose path `keep` rejects; one running is thrown away
    // when it ends.
    void retainOnly(const std::function<bool(const std::string&)>& keep);
    // Joins the worker: queued work is dropped, a decode under way finishes first, finished ones
    // are forgotten. A later request starts the worker again.
    void stop();

    // Paths queued or under way.
    size_t pendingCount() const;
    // Decodes made ahead of need (on the worker, or by decodeQueued) so far.
    size_t workerDecodes() const;

    // Reads and decodes one file and premultiplies it (what the worker runs); touches nothing shared.
    static Result decodeFile(const std::string& path);

private:
    void work();
    // Queues `path` at the back, or at the front (moving it there when queued already).
    void enqueue(const std::string& path, bool first);
    // Under mutex_.
    std::optional<Result> takeLocked(const std::string& path);

    // The main thread owns worker_ (start and join). Everything below mutex_ is shared with the
    // worker and touched only under it; the worker otherwise touches only the file it decodes
    // and its own Result.
    const bool useWorker_;
    std::thread worker_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::vector<Result> finished_;
    std::string running_;  // empty when idle
    bool dropRunning_ = false;
    bool stopping_ = false;
    size_t workerDecodes_ = 0;
};

}  // namespace engine
