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

// out = a ^ b over `n` bytes, a word at a time; whether any byte differed. `out` may be `a`.
bool xorRow(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n) {
    uint64_t seen = 0;
    size_t i = 0;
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
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(std::max(count - 1, 0)));
    for (int band = 1; band < count; ++band) helpers.emplace_back([&work, band] { work(band); });
    if (count > 0) work(0);
    for (std::thread& t : helpers) t.join();
#endif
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

size_t DrawHistory::Step::bytes() const {
    size_t n = 0;
    for (const auto& band : bands) n += band.size();
    return n;
}

int DrawHistory::bandCount(PixelRect rect) {
    // A small rectangle is not worth a thread.
    const size_t perBand = size_t(256) << 10;
    return std::clamp(int(rect.bytes() / perBand), 1, std::min(kMaxBands, rect.height));
}

std::pair<int, int> DrawHistory::bandRows(int band, int count, int rows) {
    const int first = rows * band / count, next = rows * (band + 1) / count;
    return {first, next - first};
}

void DrawHistory::addStep(const RenderTexture& picture, PixelRect changed) {
    assert(picture.pixelBounds().width == width_ && picture.pixelBounds().height == height_ &&
           "DrawHistory::addStep: reset the history with this picture first");
    changed.width = std::min(changed.x + changed.width, width_) - std::max(changed.x, 0);
    changed.height = std::min(changed.y + changed.height, height_) - std::max(changed.y, 0);
    changed.x = std::max(changed.x, 0);
    changed.y = std::max(changed.y, 0);
    if (changed.empty()) return;

    picture.readPixels(changed, pixels_);
    const int count = bandCount(changed);
    change_.resize(size_t(count));
    packed_.resize(size_t(count));
    Step step{changed, std::vector<std::vector<uint8_t>>(size_t(count))};
    const size_t row = size_t(changed.width) * 4;
    std::vector<char> any(size_t(count), 0), packedOk(size_t(count), 0);
    forEachBand(count, [&](int band) {
        const auto [first, rows] = bandRows(band, count, changed.height);
        std::vector<uint8_t>& diff = change_[size_t(band)];
        diff.resize(size_t(rows) * row);
        bool changedHere = false;
        for (int y = 0; y < rows; ++y) {
            uint8_t* kept = &kept_[(size_t(changed.y + first + y) * size_t(width_) + size_t(changed.x)) * 4];
            const uint8_t* now = &pixels_[size_t(first + y) * row];
            changedHere |= xorRow(kept, now, &diff[size_t(y) * row], row);
            std::memcpy(kept, now, row);
        }
        any[size_t(band)] = changedHere;
        packedOk[size_t(band)] = deflateInto(diff, packed_[size_t(band)], step.bands[size_t(band)]);
    });
    if (std::none_of(any.begin(), any.end(), [](char c) { return c != 0; })) return;
    if (!std::all_of(packedOk.begin(), packedOk.end(), [](char c) { return c != 0; })) {
        // The picture stays as drawn; only the steps so far cannot be taken back.
        logError("drawing board: a step could not be kept for undo (%d x %d pixels)", changed.width, changed.height);
        clearSteps();
        return;
    }
    for (const Step& s : redo_) stepBytes_ -= s.bytes();
    redo_.clear();
    stepBytes_ += step.bytes();
    undo_.push_back(std::move(step));
    keepWithinBudget();
}

void DrawHistory::keepWithinBudget() {
    while (bytes() > kBudgetBytes && !undo_.empty()) {
        stepBytes_ -= undo_.front().bytes();
        undo_.pop_front();
    }
}

bool DrawHistory::apply(const Step& step, RenderTexture& picture) {
    const PixelRect& r = step.rect;
    const int count = int(step.bands.size());
    const size_t row = size_t(r.width) * 4;
    pixels_.resize(r.bytes());
    change_.resize(size_t(count));
    std::vector<char> ok(size_t(count), 0);
    forEachBand(count, [&](int band) {
        const auto [first, rows] = bandRows(band, count, r.height);
        std::vector<uint8_t>& diff = change_[size_t(band)];
        if (!inflateInto(step.bands[size_t(band)], diff, size_t(rows) * row)) return;
        for (int y = 0; y < rows; ++y) {
            uint8_t* kept = &kept_[(size_t(r.y + first + y) * size_t(width_) + size_t(r.x)) * 4];
            xorRow(kept, &diff[size_t(y) * row], kept, row);
            std::memcpy(&pixels_[size_t(first + y) * row], kept, row);
        }
        ok[size_t(band)] = 1;
    });
    if (!std::all_of(ok.begin(), ok.end(), [](char c) { return c != 0; })) {
        logError("drawing board: a kept step could not be read back; the history starts over");
        clearSteps();
        return false;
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
