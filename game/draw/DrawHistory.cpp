// Keeping, undoing and redoing the drawing board's steps.
#include "game/draw/DrawHistory.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cstring>

#include "engine/core/log.h"

using namespace engine;

namespace LiradoDraw {

namespace {

// Deflating fast matters more than small: the change is mostly zeros and one colour.
constexpr int kDeflateLevel = Z_BEST_SPEED;

bool deflateInto(const std::vector<uint8_t>& in, std::vector<uint8_t>& scratch, std::vector<uint8_t>& out) {
    uLongf size = compressBound(uLong(in.size()));
    scratch.resize(size);
    if (compress2(scratch.data(), &size, in.data(), uLong(in.size()), kDeflateLevel) != Z_OK) return false;
    out.assign(scratch.begin(), scratch.begin() + std::ptrdiff_t(size));
    return true;
}

bool inflateInto(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, size_t size) {
    out.resize(size);
    uLongf got = uLongf(size);
    return uncompress(out.data(), &got, in.data(), uLong(in.size())) == Z_OK && got == size;
}

}  // namespace

void DrawHistory::resetBlank(const RenderTexture& picture) {
    const PixelRect all = picture.pixelBounds();
    width_ = all.width;
    height_ = all.height;
    kept_.assign(all.bytes(), 0);
    kept_.shrink_to_fit();
    clearSteps();
}

void DrawHistory::reset(const RenderTexture& picture) {
    const PixelRect all = picture.pixelBounds();
    width_ = all.width;
    height_ = all.height;
    picture.readPixels(all, kept_);
    clearSteps();
}

void DrawHistory::clearSteps() {
    undo_.clear();
    redo_.clear();
    stepBytes_ = 0;
}

size_t DrawHistory::bytes() const { return kept_.size() + stepBytes_; }

void DrawHistory::addStep(const RenderTexture& picture, PixelRect changed) {
    assert(picture.pixelBounds().width == width_ && picture.pixelBounds().height == height_ &&
           "DrawHistory::addStep: reset the history with this picture first");
    changed.width = std::min(changed.x + changed.width, width_) - std::max(changed.x, 0);
    changed.height = std::min(changed.y + changed.height, height_) - std::max(changed.y, 0);
    changed.x = std::max(changed.x, 0);
    changed.y = std::max(changed.y, 0);
    if (changed.empty()) return;

    picture.readPixels(changed, pixels_);
    change_.resize(changed.bytes());
    const size_t row = size_t(changed.width) * 4;
    bool any = false;
    for (int y = 0; y < changed.height; ++y) {
        uint8_t* kept = &kept_[(size_t(changed.y + y) * size_t(width_) + size_t(changed.x)) * 4];
        const uint8_t* now = &pixels_[size_t(y) * row];
        uint8_t* diff = &change_[size_t(y) * row];
        for (size_t i = 0; i < row; ++i) {
            diff[i] = uint8_t(kept[i] ^ now[i]);
            any |= diff[i] != 0;
        }
        std::memcpy(kept, now, row);
    }
    if (!any) return;

    Step step{changed, {}};
    if (!deflateInto(change_, packed_, step.change)) {
        // The picture stays as drawn; only this step cannot be taken back.
        logError("drawing board: a step could not be kept for undo (%d x %d pixels)", changed.width, changed.height);
        clearSteps();
        return;
    }
    for (const Step& s : redo_) stepBytes_ -= s.change.size();
    redo_.clear();
    stepBytes_ += step.change.size();
    undo_.push_back(std::move(step));
    keepWithinBudget();
}

void DrawHistory::keepWithinBudget() {
    while (bytes() > kBudgetBytes && !undo_.empty()) {
        stepBytes_ -= undo_.front().change.size();
        undo_.pop_front();
    }
}

bool DrawHistory::apply(const Step& step, RenderTexture& picture) {
    if (!inflateInto(step.change, change_, step.rect.bytes())) {
        logError("drawing board: a kept step could not be read back; the history starts over");
        clearSteps();
        return false;
    }
    const PixelRect& r = step.rect;
    const size_t row = size_t(r.width) * 4;
    pixels_.resize(r.bytes());
    for (int y = 0; y < r.height; ++y) {
        uint8_t* kept = &kept_[(size_t(r.y + y) * size_t(width_) + size_t(r.x)) * 4];
        const uint8_t* diff = &change_[size_t(y) * row];
        uint8_t* out = &pixels_[size_t(y) * row];
        for (size_t i = 0; i < row; ++i) out[i] = kept[i] = uint8_t(kept[i] ^ diff[i]);
    }
    picture.writePixels(r, pixels_.data());
    return true;
}

bool DrawHistory::undo(RenderTexture& picture) {
    if (undo_.empty()) return false;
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
