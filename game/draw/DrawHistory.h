// The drawing board's undo and redo. Each step (a stroke, a stamp, an eraser stroke) is kept as
// the change it made to the rectangle of the picture it touched: the old and new pixels XORed,
// which is zero wherever the step left the picture alone, deflated in bands of rows that are
// packed and unpacked side by side on a few threads. Beside the steps the history keeps the
// picture's pixels as the last step left them, so a step is undone or redone by XORing its
// change back in and writing that one rectangle to the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "engine/scene/render_texture.h"

namespace LiradoDraw {

class DrawHistory {
public:
    // Everything the history holds stays under this; the oldest steps go first when it would not.
    static constexpr size_t kBudgetBytes = size_t(32) << 20;
    // A step's rectangle is packed in at most this many bands of rows, side by side.
    static constexpr int kMaxBands = 4;

    // Starts from the picture as it is now, with nothing to undo or redo.
    void reset(const engine::RenderTexture& picture);
    // The same for a picture known to be fully transparent, without reading it back.
    void resetBlank(const engine::RenderTexture& picture);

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
    // What the history holds: the picture's last state and every step.
    size_t bytes() const;

private:
    struct Step {
        engine::PixelRect rect;
        // The XOR of the rectangle's pixels before and after, deflated, a band of rows each.
        std::vector<std::vector<uint8_t>> bands;
        size_t bytes() const;
    };
    // Band `band` of `count` over `rows` rows: its first row and its row count.
    static std::pair<int, int> bandRows(int band, int count, int rows);
    static int bandCount(engine::PixelRect rect);

    // XORs the step's change into the kept picture and writes its rectangle to `picture`.
    bool apply(const Step& step, engine::RenderTexture& picture);
    void keepWithinBudget();
    void clearSteps();

    // The picture's pixels as the last step left them, GL rows (bottom to top).
    std::vector<uint8_t> kept_;
    int width_ = 0, height_ = 0;
    std::deque<Step> undo_;
    std::vector<Step> redo_;
    size_t stepBytes_ = 0;
    // Reused between steps, so a step allocates only what it keeps: the rectangle's pixels, and
    // each band's change and its deflated form.
    std::vector<uint8_t> pixels_;
    std::vector<std::vector<uint8_t>> change_, packed_;
};

}  // namespace LiradoDraw
