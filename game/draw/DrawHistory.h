// The drawing board's undo and redo. Each step (a stroke, a stamp, an eraser stroke) is kept as
// the change it made to the rectangle of the picture it touched: the old and new pixels XORed,
// which is zero wherever the step left the picture alone. A new step keeps its change raw, so it
// can be undone at once, and is deflated afterwards in bands of rows: on a worker thread where
// there are threads, else a slice at a time on the game thread (pack). Beside the steps the
// history keeps the picture's pixels as the last step left them, so a step is undone or redone
// by XORing its change back in and writing that one rectangle to the picture.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/scene/render_texture.h"

namespace LiradoDraw {

class DrawHistory {
public:
    // Everything the history holds, raw steps waiting to be deflated included, stays under this;
    // the oldest steps go first when it would not.
    static constexpr size_t kBudgetBytes = size_t(32) << 20;
    // A step's rectangle is packed in at most this many bands of rows, side by side.
    static constexpr int kMaxBands = 4;

    // Where new steps are deflated: on a worker thread, or in slices that pack() runs.
    enum class Packing { Worker, Slices };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    static constexpr Packing kDefaultPacking = Packing::Slices;
#else
    static constexpr Packing kDefaultPacking = Packing::Worker;
#endif

    explicit DrawHistory(Packing packing = kDefaultPacking) : packing_(packing) {}
    // Waits for no deflating: a step being packed is given up, as are the steps themselves.
    ~DrawHistory();
    DrawHistory(const DrawHistory&) = delete;
    DrawHistory& operator=(const DrawHistory&) = delete;

    // Starts from the picture as it is now, with nothing to undo or redo.
    void reset(const engine::RenderTexture& picture);
    // The same for a picture known to be fully transparent, without reading it back.
    void resetBlank(const engine::RenderTexture& picture);
    // The same, but the picture's pixels are taken in later, a band of rows at a time (capture),
    // so opening the board costs no read-back; whoever paints first finishes the capture, since
    // the starting picture is what undo goes back to.
    void resetLater(const engine::RenderTexture& picture, bool blank);
    // Takes in up to `rows` more rows of the starting picture; true while rows remain.
    bool capture(const engine::RenderTexture& picture, int rows);
    void finishCapture(const engine::RenderTexture& picture) { capture(picture, height_); }
    bool capturing() const { return capturedRows_ < height_; }
    // The picture as the last step left it (captured first): row `y` counted from the bottom,
    // 4 premultiplied bytes a pixel, as the picture reads back.
    const uint8_t* pictureRow(int y) const;
    int width() const { return width_; }
    int height() const { return height_; }

    // The picture changed inside `changed` since the last step: that change is one step, and the
    // steps undone before it can no longer be redone. A step that changed no pixel is not kept.
    void addStep(const engine::RenderTexture& picture, engine::PixelRect changed);
    // Each puts the picture back as it was before, or after, one step; false with nothing to do.
    bool undo(engine::RenderTexture& picture);
    bool redo(engine::RenderTexture& picture);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    size_t undoCount() const { return undo_.size(); }
    size_t redoCount() const { return redo_.size(); }
    // What the history holds: the picture's last state and every step, raw or deflated.
    size_t bytes() const;

    // Takes in the steps deflated since (Worker), or deflates for about `budget` (Slices); true
    // while steps are still waiting to be packed. Called once a frame while that is so.
    bool pack(std::chrono::steady_clock::duration budget);
    bool packing() const { return !waiting_.empty(); }
    // Packs every waiting step now.
    void finishPacking();

private:
    using Bands = std::vector<std::vector<uint8_t>>;
    struct Step {
        uint64_t id = 0;
        engine::PixelRect rect;
        // The XOR of the rectangle's pixels before and after, GL rows: raw until it is packed,
        // then null and `bands` holds it deflated, a band of rows each.
        std::shared_ptr<const std::vector<uint8_t>> raw;
        Bands bands;
        size_t bytes() const;
    };
    struct BandDeflater;
    // A step's change being deflated, band after band. It holds its own share of the change, so
    // the step may be undone, redone or dropped meanwhile; a dropped step's job is cancelled.
    struct Job {
        uint64_t id = 0;
        std::shared_ptr<const std::vector<uint8_t>> raw;
        std::vector<std::pair<size_t, size_t>> bandBytes;  // offset and size of each band in `raw`
        Bands bands;
        bool ok = true;
        std::atomic<bool> cancelled{false};
        // Slices: the band being deflated, and its deflater.
        size_t band = 0;
        std::unique_ptr<BandDeflater> deflater;
        Job();
        ~Job();
    };
    // What the game thread and the worker share.
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake, packed;
        std::deque<std::shared_ptr<Job>> jobs;
        std::vector<std::shared_ptr<Job>> done;
        std::atomic<bool> stopping{false};
    };

    // Band `band` of `count` over `rows` rows: its first row and its row count.
    static std::pair<int, int> bandRows(int band, int count, int rows);
    static int bandCount(engine::PixelRect rect);

    // XORs the step's change into the kept picture and writes its rectangle to `picture`.
    bool apply(const Step& step, engine::RenderTexture& picture);
    // Writes the kept picture's rectangle `r` to `picture`.
    void show(engine::PixelRect r, engine::RenderTexture& picture);
    void keepWithinBudget();
    void clearSteps();
    void startPacking(const Step& step);
    // Gives up packing the step `id` (it is being dropped).
    void cancelPacking(uint64_t id);
    void takePacked(const std::shared_ptr<Job>& job);
    void takeAllPacked();
    Step* findStep(uint64_t id);
    static void packAll(Job& job, const std::atomic<bool>& stopping);
    void work();

    // The picture's pixels as the last step left them, GL rows (bottom to top). Left unfilled
    // when made: a canvas-sized fill is a frame's worth of time, so rows are filled as captured.
    std::unique_ptr<uint8_t[]> kept_;
    size_t keptBytes_ = 0;
    int width_ = 0, height_ = 0;
    // Rows of the starting picture taken in so far, from the bottom; whether it is blank.
    int capturedRows_ = 0;
    bool blankStart_ = true;
    std::deque<Step> undo_;
    std::vector<Step> redo_;
    size_t stepBytes_ = 0;
    // Reused between steps: the rectangle's pixels, and each band's change.
    std::vector<uint8_t> pixels_;
    Bands change_;
    uint64_t nextId_ = 1;

    const Packing packing_;
    // The steps waiting to be packed, oldest first; the worker shares the queue behind them.
    std::deque<std::shared_ptr<Job>> waiting_;
    Shared shared_;
    std::thread worker_;
};

}  // namespace LiradoDraw
