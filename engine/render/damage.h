// Rectangles of pixels that changed between two frames: what a frame has to draw again.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace engine {

// Whole pixels [x0, x1) x [y0, y1), rows counted from the bottom as GL counts them.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    constexpr bool empty() const { return x1 <= x0 || y1 <= y0; }
    constexpr int64_t area() const { return empty() ? 0 : int64_t(x1 - x0) * (y1 - y0); }
    constexpr bool operator==(const PixelBox&) const = default;
    constexpr bool intersects(const PixelBox& o) const {
        return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    constexpr bool contains(const PixelBox& o) const {
        return o.empty() || (x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1);
    }
    constexpr PixelBox united(const PixelBox& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    constexpr PixelBox intersection(const PixelBox& o) const {
        const PixelBox r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
        return r.empty() ? PixelBox{} : r;
    }
};

// A few boxes covering every changed pixel. Boxes that touch merge; past kMaxBoxes the pair that
// wastes least merges, so a frame redraws at most a handful of scissored passes. Held in place:
// a frame's damage allocates nothing.
class DamageRegion {
public:
    static constexpr size_t kMaxBoxes = 8;

    static DamageRegion whole(PixelBox box) {
        DamageRegion r;
        r.add(box);
        return r;
    }
    void add(PixelBox box) {
        if (box.empty()) return;
        // Merging may make a box that now touches another: merge until nothing touches.
        for (size_t i = 0; i < count_;) {
            if (!touches(boxes_[i], box)) {
                ++i;
                continue;
            }
            box = box.united(boxes_[i]);
            removeAt(i);
            i = 0;
        }
        boxes_[count_++] = box;
        if (count_ > kMaxBoxes) mergeCheapestPair();
    }
    void clear() { count_ = 0; }
    bool empty() const { return count_ == 0; }
    std::span<const PixelBox> boxes() const { return {boxes_.data(), count_}; }
    int64_t area() const {
        int64_t a = 0;
        for (const PixelBox& b : boxes()) a += b.area();
        return a;
    }
    PixelBox bounds() const {
        PixelBox all;
        for (const PixelBox& b : boxes()) all = all.united(b);
        return all;
    }

private:
    static bool touches(const PixelBox& a, const PixelBox& b) {
        return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
    }
    void removeAt(size_t i) {
        for (size_t j = i + 1; j < count_; ++j) boxes_[j - 1] = boxes_[j];
        --count_;
    }
    void mergeCheapestPair() {
        size_t bi = 0, bj = 1;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < count_; ++i) {
            for (size_t j = i + 1; j < count_; ++j) {
                const int64_t waste = boxes_[i].united(boxes_[j]).area() - boxes_[i].area() - boxes_[j].area();
                if (waste < best) best = waste, bi = i, bj = j;
            }
        }
        const PixelBox merged = boxes_[bi].united(boxes_[bj]);
        removeAt(bj);
        removeAt(bi);
        add(merged);
    }

    // One more than kept, for the box that makes two merge.
    std::array<PixelBox, kMaxBoxes + 1> boxes_{};
    size_t count_ = 0;
};

}  // namespace engine
