// Keeping, undoing and redoing the drawing board's steps.
#include "game/draw/DrawHistory.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <thread>

#include "engine/core/log.h"

using namespace engine;

namespace LiradoDraw {

namespace {

// Deflating fast matters more than small: the change is mostly zeros and one colour.
constexpr int kDeflateLevel = Z_BEST_SPEED;
// How much of a band is deflated between looks at the clock or at being stopped.
constexpr size_t kChunkBytes = size_t(64) << 10;

// The caller must know the exact unpacked size, since the deflated bytes are stored without it.
// Data that would overrun `size` makes uncompress fail, and data that ends early is caught by
// comparing `got`, so true means that `out` is completely filled.
bool inflateInto(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, size_t size) {
    out.resize(size);
    uLongf got = uLongf(size);
    return uncompress(out.data(), &got, in.data(), uLong(in.size())) == Z_OK && got == size;
}

// out = a ^ b over `n` bytes, a word at a time; whether any byte differed. `out` may be `a`.
bool xorRow(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n) {
    uint64_t seen = 0;
    size_t i = 0;
    // memcpy loads and stores the words because a row inside the picture need not start on an
    // 8-byte boundary. A row of 3 pixels is 12 bytes: one word here, then four single bytes in the
    // loop below.
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        x ^= y;
        seen |= x;
        std::memcpy(out + i, &x, 8);
    }
    for (; i < n; ++i) {
        out[i] = uint8_t(a[i] ^ b[i]);
        seen |= out[i];
    }
    return seen != 0;
}

// Runs `work` for bands 0..count-1, side by side where threads are to be had.
template <class Work>
void forEachBand(int count, Work&& work) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    for (int band = 0; band < count; ++band) work(band);
#else
    // Band 0 runs on the calling thread, so one band starts no thread at all. The helpers hold
    // `work` by reference, so they must be joined before this returns; `work` must also touch only
    // its own band's data, as nothing here locks.
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(std::max(count - 1, 0)));
    for (int band = 1; band < count; ++band) helpers.emplace_back([&work, band] { work(band); });
    if (count > 0) work(0);
    for (std::thread& t : helpers) t.join();
#endif
}

}  // namespace

// One band deflated a chunk at a time, into a buffer big enough for the worst case.
struct DrawHistory::BandDeflater {
    z_stream zs{};
    bool open = false;
    size_t fed = 0;
    std::vector<uint8_t> out;

    BandDeflater(const uint8_t* in, size_t size) : in_(in), size_(size) {
        open = deflateInit(&zs, kDeflateLevel) == Z_OK;
        if (!open) return;
        // deflateBound needs the initialised stream. With the whole bound available from the
        // start, deflate never runs out of room, so one call per chunk is enough and no output
        // loop is needed.
        out.resize(deflateBound(&zs, uLong(size)));
        zs.next_out = out.data();
        zs.avail_out = uInt(out.size());
    }
    ~BandDeflater() {
        if (open) deflateEnd(&zs);
    }
    BandDeflater(const BandDeflater&) = delete;
    BandDeflater& operator=(const BandDeflater&) = delete;

    enum class State { More, Done, Failed };
    // Deflates the next chunk; at the last, the band's deflated bytes are in `packed`.
    State some(std::vector<uint8_t>& packed) {
        if (!open) return State::Failed;
        // A band of 150000 bytes goes in as 65536, 65536 and 18928. When the size is an exact
        // multiple of the chunk, the final full chunk is already the last one, so no empty call
        // follows.
        const size_t n = std::min(kChunkBytes, size_ - fed);
        zs.next_in = const_cast<Bytef*>(in_ + fed);
        zs.avail_in = uInt(n);
        fed += n;
        const bool last = fed == size_;
        const int r = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
        // `fed` has already moved on, so input that deflate left over would be lost; a middle
        // chunk must therefore be consumed whole, and the last one must end the stream.
        if (last ? r != Z_STREAM_END : (r != Z_OK || zs.avail_in != 0)) return State::Failed;
        if (!last) return State::More;
        packed.assign(out.begin(), out.begin() + std::ptrdiff_t(zs.total_out));
        return State::Done;
    }

private:
    // Not owned: the job's share of the raw change has to outlive the deflater.
    const uint8_t* in_;
    size_t size_;
};

// Defined here and not in the header because the job's unique_ptr needs the complete BandDeflater
// to destroy it.
DrawHistory::Job::Job() = default;
DrawHistory::Job::~Job() = default;

DrawHistory::~DrawHistory() {
    // The worker is started by the first startPacking, so a history without steps, or one that
    // packs in slices, has no thread to stop.
    if (!worker_.joinable()) return;
    {
        // Set under the mutex so that the change cannot fall between the worker's test of its
        // condition and its going to sleep, where the wake-up would be missed.
        const std::lock_guard lock(shared_.mutex);
        shared_.stopping = true;
    }
    shared_.wake.notify_all();
    worker_.join();
}

// Runs without the mutex. The game thread reads `bands` and `ok` only after the job has come back
// through the done list, which is what hands them over.
void DrawHistory::packAll(Job& job, const std::atomic<bool>& stopping) {
    const int count = int(job.bandBytes.size());
    job.bands.resize(size_t(count));
    // One char per band and not vector<bool>, whose packed bits would make threads write to the
    // same byte. A band that fails or is given up leaves its 0, and one 0 makes the whole job not
    // ok.
    std::vector<char> ok(size_t(count), 0);
    forEachBand(count, [&](int band) {
        const auto [offset, size] = job.bandBytes[size_t(band)];
        BandDeflater deflater(job.raw->data() + offset, size);
        for (;;) {
            if (stopping || job.cancelled) return;
            const BandDeflater::State state = deflater.some(job.bands[size_t(band)]);
            if (state == BandDeflater::State::Failed) return;
            if (state == BandDeflater::State::Done) break;
        }
        ok[size_t(band)] = 1;
    });
    job.ok = std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; });
}

void DrawHistory::work() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(shared_.mutex);
            shared_.wake.wait(lock, [this] { return shared_.stopping || !shared_.jobs.empty(); });
            if (shared_.stopping) return;
            // A shared copy: the job stays at the front while it is packed, and cancelPacking
            // leaves the front entry in place for that reason.
            job = shared_.jobs.front();
        }
        packAll(*job, shared_.stopping);
        {
            const std::lock_guard lock(shared_.mutex);
            // Taken off the queue only now, so a waiting finishPacking sees it as not done yet.
            if (!shared_.jobs.empty() && shared_.jobs.front() == job) shared_.jobs.pop_front();
            shared_.done.push_back(std::move(job));
        }
        shared_.packed.notify_all();
    }
}

void DrawHistory::startPacking(const Step& step) {
    auto job = std::make_shared<Job>();
    job->id = step.id;
    job->raw = step.raw;
    const int count = bandCount(step.rect);
    const size_t row = size_t(step.rect.width) * 4;
    // The bands are laid out as byte ranges of the raw change. A 300 x 600 rectangle has rows of
    // 1200 bytes and two bands of 300 rows, giving (0, 360000) and (360000, 360000).
    for (int band = 0; band < count; ++band) {
        const auto [first, rows] = bandRows(band, count, step.rect.height);
        job->bandBytes.emplace_back(size_t(first) * row, size_t(rows) * row);
    }
    // Only the game thread uses this list, and it holds the job in both modes. With slices that is
    // all; pack() works through it later.
    waiting_.push_back(job);
    if (packing_ == Packing::Slices) return;
    {
        const std::lock_guard lock(shared_.mutex);
        shared_.jobs.push_back(std::move(job));
        if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    }
    shared_.wake.notify_one();
}

void DrawHistory::cancelPacking(uint64_t id) {
    const auto it = std::find_if(waiting_.begin(), waiting_.end(), [id](const auto& j) { return j->id == id; });
    // A step that is already packed, or whose packing failed, has no waiting job, so cancelling it
    // does nothing.
    if (it == waiting_.end()) return;
    (*it)->cancelled = true;
    if (packing_ == Packing::Worker) {
        const std::lock_guard lock(shared_.mutex);
        auto& jobs = shared_.jobs;
        // The one at the front may be in the worker's hands; it stops at its next chunk.
        if (jobs.size() > 1) {
            jobs.erase(std::remove(jobs.begin() + 1, jobs.end(), *it), jobs.end());
        }
    }
    waiting_.erase(it);
}

// A step may have moved between the two lists since its packing began, so both are searched. The
// pointer is good only until either list changes.
DrawHistory::Step* DrawHistory::findStep(uint64_t id) {
    for (Step& s : undo_) {
        if (s.id == id) return &s;
    }
    for (Step& s : redo_) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

void DrawHistory::takePacked(const std::shared_ptr<Job>& job) {
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), job), waiting_.end());
    // The worker may have finished a job just before it was cancelled, so a job from the done list
    // can still belong to a dropped step.
    if (job->cancelled) return;
    Step* step = findStep(job->id);
    if (!step) return;
    if (!job->ok) {
        // Kept raw: it still undoes, it only takes more room.
        logError("drawing board: a step could not be packed (%d x %d pixels); it is kept as it is",
                 step->rect.width, step->rect.height);
        return;
    }
    // Step::bytes() gives the raw size while `raw` is set. The old size must come off before the
    // swap and the new one go on after `raw` is reset, or the total drifts away from what the
    // budget check relies on.
    stepBytes_ -= step->bytes();
    step->bands = std::move(job->bands);
    step->raw.reset();
    stepBytes_ += step->bytes();
}

void DrawHistory::takeAllPacked() {
    std::vector<std::shared_ptr<Job>> done;
    {
        const std::lock_guard lock(shared_.mutex);
        // Swapped out so that the lock is held only briefly and the steps are updated without it.
        done.swap(shared_.done);
    }
    for (const auto& job : done) takePacked(job);
}

bool DrawHistory::pack(std::chrono::steady_clock::duration budget) {
    if (packing_ == Packing::Worker) {
        takeAllPacked();
        return packing();
    }
    const auto start = std::chrono::steady_clock::now();
    while (!waiting_.empty()) {
        const std::shared_ptr<Job> job = waiting_.front();
        // A job can span many calls: `band` and `deflater` remember where it stopped, and the
        // bands are made only on its first slice.
        if (job->bands.empty()) job->bands.resize(job->bandBytes.size());
        while (job->band < job->bandBytes.size()) {
            if (!job->deflater) {
                const auto [offset, size] = job->bandBytes[job->band];
                job->deflater = std::make_unique<BandDeflater>(job->raw->data() + offset, size);
            }
            const BandDeflater::State state = job->deflater->some(job->bands[job->band]);
            if (state == BandDeflater::State::Failed) {
                job->ok = false;
                break;
            }
            if (state == BandDeflater::State::Done) {
                job->deflater.reset();
                ++job->band;
            }
            // The clock is read after a chunk, so even a zero budget moves the packing on by one.
            // Once the last band is done the job is not left here but handed in below.
            if (std::chrono::steady_clock::now() - start >= budget && job->band < job->bandBytes.size()) return true;
        }
        job->deflater.reset();
        takePacked(job);
        if (std::chrono::steady_clock::now() - start >= budget) break;
    }
    return packing();
}

void DrawHistory::finishPacking() {
    if (packing_ == Packing::Slices) {
        pack(std::chrono::hours(1));
        return;
    }
    {
        std::unique_lock lock(shared_.mutex);
        // The worker removes a job from the queue and adds it to the done list under one lock, so
        // an empty queue means that every result is ready to be taken in.
        shared_.packed.wait(lock, [this] { return shared_.jobs.empty(); });
    }
    takeAllPacked();
}

void DrawHistory::resetBlank(const RenderTexture& picture) {
    resetLater(picture, true);
    finishCapture(picture);
}

void DrawHistory::reset(const RenderTexture& picture) {
    resetLater(picture, false);
    finishCapture(picture);
}

void DrawHistory::resetLater(const RenderTexture& picture, bool blank) {
    const PixelRect all = picture.pixelBounds();
    // The buffer is reused when the byte count is the same, even for another shape, since rows are
    // found through width_.
    if (all.bytes() != keptBytes_) {
        kept_.reset(new uint8_t[all.bytes()]);
        keptBytes_ = all.bytes();
    }
    width_ = all.width;
    height_ = all.height;
    capturedRows_ = 0;
    blankStart_ = blank;
    clearSteps();
}

bool DrawHistory::capture(const RenderTexture& picture, int rows) {
    // With 700 of 768 rows captured, a request for 100 takes 68. Once all are in, `take` is 0 and
    // the call changes nothing, so finishCapture may be called again freely.
    const int take = std::min(rows, height_ - capturedRows_);
    if (take <= 0) return capturing();
    assert(picture.pixelBounds().width == width_ && picture.pixelBounds().height == height_ &&
           "DrawHistory::capture: the picture the history was reset with");
    uint8_t* first = &kept_[size_t(capturedRows_) * size_t(width_) * 4];
    const PixelRect band{0, capturedRows_, width_, take};
    if (blankStart_) {
        std::memset(first, 0, band.bytes());
    } else {
        picture.readPixels(band, pixels_);
        std::memcpy(first, pixels_.data(), band.bytes());
    }
    capturedRows_ += take;
    return capturing();
}

const uint8_t* DrawHistory::pictureRow(int y) const {
    assert(!capturing() && y >= 0 && y < height_ && "DrawHistory::pictureRow: a captured row inside the picture");
    return &kept_[size_t(y) * size_t(width_) * 4];
}

void DrawHistory::clearSteps() {
    while (!waiting_.empty()) cancelPacking(waiting_.front()->id);
    undo_.clear();
    redo_.clear();
    stepBytes_ = 0;
}

size_t DrawHistory::bytes() const { return keptBytes_ + stepBytes_; }

size_t DrawHistory::Step::bytes() const {
    if (raw) return raw->size();
    size_t n = 0;
    for (const auto& band : bands) n += band.size();
    return n;
}

int DrawHistory::bandCount(PixelRect rect) {
    // A small rectangle is not worth a thread.
    const size_t perBand = size_t(256) << 10;
    // A 100 x 100 rectangle is 40000 bytes, which divides to 0 and is raised to 1; a rectangle 3
    // rows high gets at most 3 bands, so none is empty. The height must be at least 1, as clamp
    // needs its upper limit not below its lower.
    return std::clamp(int(rect.bytes() / perBand), 1, std::min(kMaxBands, rect.height));
}

std::pair<int, int> DrawHistory::bandRows(int band, int count, int rows) {
    // Each band ends where the next begins, so rounding loses no row: 10 rows in 4 bands start at
    // 0, 2, 5 and 7 and have 2, 3, 2 and 3 rows. Packing and applying must split alike, so both
    // come here.
    const int first = rows * band / count, next = rows * (band + 1) / count;
    return {first, next - first};
}

void DrawHistory::addStep(const RenderTexture& picture, PixelRect changed) {
    assert(picture.pixelBounds().width == width_ && picture.pixelBounds().height == height_ &&
           "DrawHistory::addStep: reset the history with this picture first");
    assert(!capturing() && "DrawHistory::addStep: finish capturing the starting picture before painting");
    // The sizes are clipped before the corner because they need the old x and y. With x = -5 and
    // width = 20 the right edge is 15, so the width becomes 15 and then x becomes 0.
    changed.width = std::min(changed.x + changed.width, width_) - std::max(changed.x, 0);
    changed.height = std::min(changed.y + changed.height, height_) - std::max(changed.y, 0);
    changed.x = std::max(changed.x, 0);
    changed.y = std::max(changed.y, 0);
    if (changed.empty()) return;

    // Read straight into the step's buffer, then turned into the change in place: now ^= kept,
    // and kept ^= change, which leaves the new pixels in the kept picture.
    auto change = std::make_shared<std::vector<uint8_t>>();
    picture.readPixels(changed, *change);
    const size_t row = size_t(changed.width) * 4;
    const int count = bandCount(changed);
    std::vector<char> seen(size_t(count), 0);
    forEachBand(count, [&](int band) {
        const auto [first, rows] = bandRows(band, count, changed.height);
        bool here = false;
        for (int y = first; y < first + rows; ++y) {
            uint8_t* kept = &kept_[(size_t(changed.y + y) * size_t(width_) + size_t(changed.x)) * 4];
            uint8_t* diff = &(*change)[size_t(y) * row];
            // The order matters: the change must exist before it is folded into the kept row. A
            // kept 0x0F with a new 0x3C gives the change 0x33, and 0x0F ^ 0x33 is 0x3C again.
            here |= xorRow(diff, kept, diff, row);
            xorRow(kept, diff, kept, row);
        }
        seen[size_t(band)] = here;
    });
    const bool any = std::any_of(seen.begin(), seen.end(), [](char c) { return c != 0; });
    // An all-zero change has left the kept picture as it was, and the undone steps can still be
    // redone.
    if (!any) return;
    for (const Step& s : redo_) {
        cancelPacking(s.id);
        stepBytes_ -= s.bytes();
    }
    redo_.clear();
    Step step{nextId_++, changed, std::move(change), {}};
    stepBytes_ += step.bytes();
    undo_.push_back(std::move(step));
    // Queued before the budget check, which may drop even this newest step and then has to find
    // its job to cancel.
    startPacking(undo_.back());
    keepWithinBudget();
}

void DrawHistory::keepWithinBudget() {
    // The kept picture counts too, so if it alone exceeds the budget every undo step goes, and the
    // empty list ends the loop.
    while (bytes() > kBudgetBytes && !undo_.empty()) {
        cancelPacking(undo_.front().id);
        stepBytes_ -= undo_.front().bytes();
        undo_.pop_front();
    }
}

// Undo and redo both come here, because XORing the same change twice gives the starting pixels
// back: it turns old into new and new into old.
bool DrawHistory::apply(const Step& step, RenderTexture& picture) {
    const PixelRect& r = step.rect;
    const size_t row = size_t(r.width) * 4;
    auto keptRow = [&](int y) { return &kept_[(size_t(r.y + y) * size_t(width_) + size_t(r.x)) * 4]; };
    if (step.raw) {
        for (int y = 0; y < r.height; ++y) xorRow(keptRow(y), &(*step.raw)[size_t(y) * row], keptRow(y), row);
        show(r, picture);
        return true;
    }
    const int count = int(step.bands.size());
    change_.resize(size_t(count));
    std::vector<char> ok(size_t(count), 0);
    // The bands cover separate rows and each has its own buffer in `change_`, so the threads never
    // write to the same bytes.
    forEachBand(count, [&](int band) {
        const auto [first, rows] = bandRows(band, count, r.height);
        std::vector<uint8_t>& diff = change_[size_t(band)];
        if (!inflateInto(step.bands[size_t(band)], diff, size_t(rows) * row)) return;
        for (int y = 0; y < rows; ++y) xorRow(keptRow(first + y), &diff[size_t(y) * row], keptRow(first + y), row);
        ok[size_t(band)] = 1;
    });
    if (!std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; })) {
        logError("drawing board: a kept step could not be read back; the history starts over");
        clearSteps();
        return false;
    }
    show(r, picture);
    return true;
}

void DrawHistory::show(PixelRect r, RenderTexture& picture) {
    const size_t row = size_t(r.width) * 4;
    const uint8_t* first = &kept_[(size_t(r.y) * size_t(width_) + size_t(r.x)) * 4];
    // Rows the picture's full width lie one after another in the kept picture already.
    if (r.x == 0 && r.width == width_) {
        picture.writePixels(r, first);
        return;
    }
    pixels_.resize(r.bytes());
    // The rectangle's rows lie a full picture width apart in the kept picture, so they are
    // gathered into one tight block for writePixels.
    for (int y = 0; y < r.height; ++y) std::memcpy(&pixels_[size_t(y) * row], first + size_t(y) * size_t(width_) * 4, row);
    picture.writePixels(r, pixels_.data());
}

bool DrawHistory::undo(RenderTexture& picture) {
    if (undo_.empty()) return false;
    // Taken off the list before it is applied, and added to the other only on success. The byte
    // total stays as it is, since it covers both lists; after a failure clearSteps has set it to
    // 0.
    Step step = std::move(undo_.back());
    undo_.pop_back();
    if (!apply(step, picture)) return false;
    redo_.push_back(std::move(step));
    return true;
}

bool DrawHistory::redo(RenderTexture& picture) {
    if (redo_.empty()) return false;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    if (!apply(step, picture)) return false;
    undo_.push_back(std::move(step));
    return true;
}

}  // namespace LiradoDraw
