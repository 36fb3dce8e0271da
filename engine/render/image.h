// RGBA8 pictures in memory, row 0 at the top, and their PNG encoding through libpng.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/color.h"

namespace engine {

struct Image {
    int width = 0, height = 0;
    // width * height * 4 bytes, rows top to bottom.
    std::vector<uint8_t> pixels;
    // Whether the colour channels are already multiplied by alpha.
    bool premultiplied = false;

    // Pictures wider or taller than this are refused before their pixels are allocated: a few
    // bytes of header can claim gigabytes, and no texture of ours comes near it.
    static constexpr int kMaxSide = 8192;

    static Image blank(int width, int height, Color4B fill = {0, 0, 0, 0});

    // Any PNG colour type and bit depth becomes RGBA8, straight alpha. `name` only labels the log
    // line. A picture more than maxSide pixels a side is refused from its header.
    static std::optional<Image> decodePNG(std::span<const uint8_t> bytes, const std::string& name,
                                          int maxSide = kMaxSide);
    // The same without logging (safe on any thread): a failure leaves its one line in `fault`.
    static std::optional<Image> decodePNG(std::span<const uint8_t> bytes, const std::string& name, std::string& fault,
                                          int maxSide = kMaxSide);
    static std::optional<Image> loadPNG(const std::string& path, int maxSide = kMaxSide);
    // The same without logging (safe on any thread), the failure's line in `fault`.
    static std::optional<Image> loadPNG(const std::string& path, std::string& fault, int maxSide = kMaxSide);
    // With alpha RGBA (straight alpha); without, RGB. Empty with the reason in `fault` on failure;
    // it touches nothing shared, so any thread may encode. (PngEncoder, all rows at once.)
    std::vector<uint8_t> encodePNG(bool withAlpha, std::string& fault) const;
    // Encodes and replaces the file atomically: a reader finds the old file or the whole new one.
    // False, with one log line, on failure.
    bool savePNG(const std::string& path, bool withAlpha) const;

    void premultiply();
    void unpremultiply();
    // Copies `source` in with its top-left pixel at (x, y) of this picture (rows down), replacing
    // what was there; what falls outside is left out. The source's pixels are taken as they are.
    void paste(const Image& source, int x, int y);

    bool empty() const { return width <= 0 || height <= 0; }
    Color4B pixel(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void setPixel(int x, int y, Color4B c) {
        uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
};

// Encodes a picture to PNG a band of rows at a time, so that where there are no threads (the
// browser) a save can be spread over frames. The picture must outlive the encoder and stay
// unchanged. Touches nothing shared.
class PngEncoder {
public:
    PngEncoder(const Image& image, bool withAlpha);
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // Encodes up to `rows` more rows (the file's end after the last). True while rows remain.
    bool encodeRows(int rows);
    bool finished() const;
    // The whole file once finished; empty, with the reason in `fault`, when encoding failed.
    std::vector<uint8_t> take(std::string& fault);

    struct State;  // libpng's and the rows'; its call-backs see it

private:
    std::unique_ptr<State> s_;
};

}  // namespace engine
