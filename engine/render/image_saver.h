// Pictures encoded to PNG and written on a worker thread, so a save never holds up a frame; each
// save's result comes back on the game thread. Where there are no threads (the browser) the game
// thread encodes them instead, a band of rows at a time in a slice of each frame (encodeSlice).
// Small files that belong with the pictures (written whole, or removed) go through the same
// queue, so they keep their order with them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/image.h"

namespace engine {

class ImageSaver {
public:
    // Told exactly once, on the game thread, whether the whole new file is in place.
    using Done = std::function<void(bool saved)>;

    // The one saver: one worker keeps saves to the same file in the order they were asked.
    static ImageSaver& instance();
    // A saver of its own (tests); without a worker it saves only in encodeSlice and finish.
    explicit ImageSaver(bool worker);

    // At exit: writes what is still queued (nobody is left to tell) and stops the worker.
    ~ImageSaver();
    ImageSaver(const ImageSaver&) = delete;
    ImageSaver& operator=(const ImageSaver&) = delete;

    // Encodes `image` and replaces `path` atomically (temporary file, sync, rename), in the order
    // asked. `done` runs at the start of a later frame (engine::runOnMainThread). On failure (a
    // full disk, say) one line names the file and the fault on the game thread, and any earlier
    // file at `path` stays as it was.
    void save(Image image, std::filesystem::path path, bool withAlpha, Done done = {});

    // Writes `bytes` as they are to `path` atomically, or removes `path` durably (a file already
    // gone counts as removed), in the same order as the pictures; `done` as for save.
    void write(std::string bytes, std::filesystem::path path, Done done = {});
    void remove(std::filesystem::path path, Done done = {});

    // Saves asked for whose result has not been told yet.
    size_t pending() const;
    // Waits until every save asked for so far is written or has failed, then tells their results
    // here and now (shutdown, tests). Game thread only.
    void finish();
    // Without a worker: encodes and writes queued saves here for about `budget` (a band of rows
    // at least), their results told at the start of a later frame. Nothing when a worker runs.
    void encodeSlice(std::chrono::steady_clock::duration budget);
    // Whether encodeSlice has work: the frames must go on until it is done.
    bool hasSlicesToEncode() const;

    // Rows encoded between looks at the clock in encodeSlice.
    static constexpr int kRowsPerBand = 16;

private:
    enum class Kind { Picture, Bytes, Removal };
    struct Job {
        Kind kind = Kind::Picture;
        std::string bytes;
        Image image;
        std::filesystem::path path;
        bool withAlpha = false;
        Done done;
        std::unique_ptr<PngEncoder> encoder;  // without a worker: the encode under way
    };
    struct Result {
        bool saved = false;
        std::string fault;
        Done done;
    };

    void work();
    void enqueue(Job job);
    // Writes or removes a job that needs no encoding.
    void completeUnencoded(Job& job);
    // Writes the encoded file (or records the encoder's fault) and queues the result.
    void complete(Job& job, const std::vector<uint8_t>& bytes, std::string fault);
    // Hands a finished job's result to the game thread.
    void queueResult(Result result);
    // Tells the results ready so far; each is taken out under the lock, so it is told once.
    void deliver();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    std::vector<Result> results_;
    size_t asked_ = 0, told_ = 0;
    bool writing_ = false, stopping_ = false;
    const bool useWorker_;
    std::thread worker_;
};

}  // namespace engine
