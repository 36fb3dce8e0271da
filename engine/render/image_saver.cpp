// One worker thread and a queue. The worker touches only its job (pixels, path) and the queue;
// logging and the call-backs happen on the game thread, which owns everything else.
#include "engine/render/image_saver.h"

#include "engine/app/file_utils.h"
#include "engine/app/main_thread.h"
#include "engine/core/log.h"
#include "engine/render/texture_loader.h"

namespace engine {

// Carries out picture saves, byte writes and removals in the order asked and reports each result
// on the game thread. A request becomes a Job in jobs_; the worker's loop or, without one,
// encodeSlice takes it from the front, writes it and queues a Result, and deliver runs the
// call-backs. With a worker, mutex_ guards the queue, the results and the counters, wake_
// announces jobs and idle_ tells finish that a job has ended.
ImageSaver& ImageSaver::instance() {
    static ImageSaver saver(TextureLoader::kThreads);
    return saver;
}

ImageSaver::ImageSaver(bool worker) : useWorker_(worker) {}

ImageSaver::~ImageSaver() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock that queueResult holds when it reads it, so from here on no new
        // deliver is posted to a saver about to be gone.
        stopping_ = true;
    }
    if (!useWorker_) {
        // As with a worker: what was asked for is written, though nobody is left to tell.
        while (!jobs_.empty()) encodeSlice(std::chrono::hours(1));
        return;
    }
    wake_.notify_all();
    // Not joinable when nothing was ever saved, as the thread starts with the first job.
    if (worker_.joinable()) worker_.join();
}

void ImageSaver::save(Image image, std::filesystem::path path, bool withAlpha, Done done) {
    enqueue({Kind::Picture, {}, std::move(image), std::move(path), withAlpha, std::move(done), nullptr});
}

void ImageSaver::write(std::string bytes, std::filesystem::path path, Done done) {
    enqueue({Kind::Bytes, std::move(bytes), {}, std::move(path), false, std::move(done), nullptr});
}

void ImageSaver::remove(std::filesystem::path path, Done done) {
    enqueue({Kind::Removal, {}, {}, std::move(path), false, std::move(done), nullptr});
}

void ImageSaver::enqueue(Job job) {
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++asked_;
        // Started under the lock, so two callers cannot both start it.
        if (useWorker_ && !worker_.joinable()) worker_ = std::thread([this] { work(); });
    }
    wake_.notify_one();
}

size_t ImageSaver::pending() const {
    const std::lock_guard lock(mutex_);
    // Counts a job from the moment it is queued until deliver takes its result.
    return asked_ - told_;
}

bool ImageSaver::hasSlicesToEncode() const {
    if (useWorker_) return false;
    const std::lock_guard lock(mutex_);
    return !jobs_.empty();
}

void ImageSaver::finish() {
    if (!useWorker_) {
        while (!jobs_.empty()) encodeSlice(std::chrono::hours(1));
        deliver();
        return;
    }
    {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough: the worker removes a job before writing it. Its result is
        // queued before writing_ is cleared, so the deliver below finds it.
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
        // Encoding and writing run unlocked, so the game thread can queue more saves meanwhile.
        lock.unlock();

        if (job.kind == Kind::Picture) {
            std::string fault;
            const std::vector<uint8_t> bytes = job.image.encodePNG(job.withAlpha, fault);
            complete(job, bytes, std::move(fault));
        } else {
            completeUnencoded(job);
        }
        // The pixels go now, not when the next job replaces them.
        job = {};

        lock.lock();
        writing_ = false;
        idle_.notify_all();
    }
}

void ImageSaver::complete(Job& job, const std::vector<uint8_t>& bytes, std::string fault) {
    Result result{false, std::move(fault), std::move(job.done)};
    // No bytes means the encoder failed, so the file at the path is not touched.
    if (bytes.empty()) {
        result.fault = "image \"" + job.path.string() + "\": " + result.fault;
    } else {
        result.saved =
            writeFileAtomically(job.path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, result.fault);
    }
    queueResult(std::move(result));
}

void ImageSaver::queueResult(Result result) {
    const std::lock_guard lock(mutex_);
    results_.push_back(std::move(result));
    // Each result posts its own deliver; the first to run takes all that are ready and the others
    // find none.
    if (!stopping_) runOnMainThread([this] { deliver(); });
}

void ImageSaver::completeUnencoded(Job& job) {
    Result result{false, {}, std::move(job.done)};
    result.saved = job.kind == Kind::Removal ? removeFileDurably(job.path, result.fault)
                                             : writeFileAtomically(job.path, job.bytes, result.fault);
    queueResult(std::move(result));
}

void ImageSaver::encodeSlice(std::chrono::steady_clock::duration budget) {
    if (useWorker_) return;
    const auto start = std::chrono::steady_clock::now();
    // Only this thread touches the queue here: there is no other.
    while (!jobs_.empty()) {
        Job& job = jobs_.front();
        if (job.kind != Kind::Picture) {
            // Moved out first, since pop_front destroys the element that `job` refers to.
            Job unencoded = std::move(job);
            jobs_.pop_front();
            completeUnencoded(unencoded);
            if (std::chrono::steady_clock::now() - start >= budget) return;
            continue;
        }
        // The encoder points at the image inside the queue. That holds across slices because
        // adding to the end of a deque does not move its elements.
        if (!job.encoder) job.encoder = std::make_unique<PngEncoder>(job.image, job.withAlpha);
        while (job.encoder->encodeRows(kRowsPerBand)) {
            // The job stays at the front with its encoder, and the next slice goes on from the
            // same row.
            if (std::chrono::steady_clock::now() - start >= budget) return;
        }
        std::string fault;
        const std::vector<uint8_t> bytes = job.encoder->take(fault);
        // Only after take: the encoder still points at the image's old place, and from here on it
        // is just destroyed.
        Job finished = std::move(job);
        jobs_.pop_front();
        complete(finished, bytes, std::move(fault));
        if (std::chrono::steady_clock::now() - start >= budget) return;
    }
}

void ImageSaver::deliver() {
    std::vector<Result> ready;
    {
        const std::lock_guard lock(mutex_);
        ready.swap(results_);
        // Counted before the call-backs run, so pending() called from one of them no longer
        // includes this batch.
        told_ += ready.size();
    }
    // The lock is released by now, so a call-back may queue another save.
    for (Result& r : ready) {
        if (!r.fault.empty()) logWarning("%s", r.fault.c_str());
        if (r.done) r.done(r.saved);
    }
}

}  // namespace engine
