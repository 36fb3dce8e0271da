// One worker thread and a queue. The worker touches only its job (pixels, path) and the queue;
// logging and the call-backs happen on the game thread, which owns everything else.
#include "engine/render/image_saver.h"

#include "engine/app/file_utils.h"
#include "engine/app/main_thread.h"
#include "engine/core/log.h"

namespace engine {

ImageSaver& ImageSaver::instance() {
    static ImageSaver saver;
    return saver;
}

ImageSaver::~ImageSaver() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void ImageSaver::save(Image image, std::filesystem::path path, bool withAlpha, Done done) {
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back({std::move(image), std::move(path), withAlpha, std::move(done)});
        ++asked_;
        if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    }
    wake_.notify_one();
}

size_t ImageSaver::pending() const {
    const std::lock_guard lock(mutex_);
    return asked_ - told_;
}

void ImageSaver::finish() {
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return jobs_.empty() && !writing_; });
    }
    deliver();
}

void ImageSaver::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Stopping still writes what was asked for: a save is never dropped.
        if (jobs_.empty()) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        writing_ = true;
        lock.unlock();

        Result result{false, {}, std::move(job.done)};
        const std::vector<uint8_t> bytes = job.image.encodePNG(job.withAlpha, result.fault);
        if (bytes.empty()) {
            result.fault = "image \"" + job.path.string() + "\": " + result.fault;
        } else {
            result.saved = writeFileAtomically(job.path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                                               result.fault);
        }
        // The pixels go now, not when the next job replaces them.
        job = {};

        lock.lock();
        results_.push_back(std::move(result));
        writing_ = false;
        idle_.notify_all();
        if (!stopping_) runOnMainThread([this] { deliver(); });
    }
}

void ImageSaver::deliver() {
    std::vector<Result> ready;
    {
        const std::lock_guard lock(mutex_);
        ready.swap(results_);
        told_ += ready.size();
    }
    for (Result& r : ready) {
        if (!r.fault.empty()) logWarning("%s", r.fault.c_str());
        if (r.done) r.done(r.saved);
    }
}

}  // namespace engine
