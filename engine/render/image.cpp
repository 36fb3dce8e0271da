// PNG decoding and encoding with libpng's simplified API (it converts every colour type for us).
#include "engine/render/image.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"

namespace engine {
namespace {
uint8_t divideByAlpha(unsigned c, unsigned a) { return uint8_t(std::min(255u, (c * 255 + a / 2) / a)); }
}  // namespace

Image Image::blank(int width, int height, Color4B fill) {
    Image img;
    img.width = width;
    img.height = height;
    img.pixels.resize(size_t(width) * size_t(height) * 4);
    // Resizing has already cleared it; a screen-sized picture is read back into one each save.
    if (fill.r == 0 && fill.g == 0 && fill.b == 0 && fill.a == 0) return img;
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = fill.r, img.pixels[i + 1] = fill.g, img.pixels[i + 2] = fill.b, img.pixels[i + 3] = fill.a;
    }
    return img;
}

std::optional<Image> Image::decodePNG(std::span<const uint8_t> bytes, const std::string& name, std::string& fault,
                                     int maxSide) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        fault = "image \"" + name + "\": not a readable PNG (" + png.message + ")";
        png_image_free(&png);
        return std::nullopt;
    }
    // Only the header has been read: nothing is allocated for the pixels yet.
    const png_uint_32 side = png_uint_32(std::max(maxSide, 0));
    if (png.width > side || png.height > side) {
        fault = "image \"" + name + "\": " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                " pixels, more than the " + std::to_string(maxSide) + " a side a texture may have; not loaded";
        png_image_free(&png);
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGBA;
    Image img;
    img.width = int(png.width);
    img.height = int(png.height);
    img.pixels.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, img.pixels.data(), 0, nullptr)) {
        fault = "image \"" + name + "\": broken PNG data (" + png.message + ")";
        png_image_free(&png);
        return std::nullopt;
    }
    return img;
}

std::optional<Image> Image::decodePNG(std::span<const uint8_t> bytes, const std::string& name, int maxSide) {
    std::string fault;
    std::optional<Image> img = decodePNG(bytes, name, fault, maxSide);
    if (!img) logWarning("%s", fault.c_str());
    return img;
}

std::optional<Image> Image::loadPNG(const std::string& path, std::string& fault, int maxSide) {
    const std::optional<std::vector<uint8_t>> bytes = readWholeFile(path, kMostResourceBytes, fault);
    if (!bytes) {
        fault = "image " + fault;
        return std::nullopt;
    }
    return decodePNG(*bytes, path, fault, maxSide);
}

std::optional<Image> Image::loadPNG(const std::string& path, int maxSide) {
    std::string fault;
    std::optional<Image> img = loadPNG(path, fault, maxSide);
    if (!img) logWarning("%s", fault.c_str());
    return img;
}

std::vector<uint8_t> Image::encodePNG(bool withAlpha, std::string& fault) const {
    fault.clear();
    if (empty()) {
        fault = "nothing to write (empty picture)";
        return {};
    }
    std::vector<uint8_t> rows;
    const size_t count = size_t(width) * size_t(height);
    rows.reserve(count * (withAlpha ? 4 : 3));
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &pixels[i * 4];
        uint8_t r = p[0], g = p[1], b = p[2];
        const uint8_t a = p[3];
        // Colour without alpha is what a premultiplied picture shows over black, so only a
        // picture that keeps its alpha needs dividing back.
        if (withAlpha && premultiplied && a != 0 && a != 255) {
            r = divideByAlpha(r, a), g = divideByAlpha(g, a), b = divideByAlpha(b, a);
        }
        rows.push_back(r), rows.push_back(g), rows.push_back(b);
        if (withAlpha) rows.push_back(a);
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // Room for the worst case (stored, not compressed), so the picture is encoded only once.
    std::vector<uint8_t> out(PNG_IMAGE_PNG_SIZE_MAX(png));
    png_alloc_size_t size = out.size();
    if (png_image_write_to_memory(&png, out.data(), &size, 0, rows.data(), 0, nullptr)) {
        out.resize(size);
        out.shrink_to_fit();
        return out;
    }
    fault = std::string("cannot encode the PNG (") + png.message + ")";
    png_image_free(&png);
    return {};
}

bool Image::savePNG(const std::string& path, bool withAlpha) const {
    std::string fault;
    const std::vector<uint8_t> bytes = encodePNG(withAlpha, fault);
    if (bytes.empty()) {
        logWarning("image \"%s\": %s", path.c_str(), fault.c_str());
        return false;
    }
    return writeFileAtomically(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

void Image::paste(const Image& source, int x, int y) {
    const int left = std::max(0, x), right = std::min(width, x + source.width);
    const int top = std::max(0, y), bottom = std::min(height, y + source.height);
    if (left >= right || top >= bottom) return;
    const size_t rowBytes = size_t(right - left) * 4;
    for (int row = top; row < bottom; ++row) {
        const uint8_t* from = &source.pixels[(size_t(row - y) * size_t(source.width) + size_t(left - x)) * 4];
        std::memcpy(&pixels[(size_t(row) * size_t(width) + size_t(left)) * 4], from, rowBytes);
    }
}

void Image::premultiply() {
    if (premultiplied) return;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const unsigned a = pixels[i + 3];
        if (a == 255) continue;
        for (size_t c = 0; c < 3; ++c) pixels[i + c] = uint8_t((pixels[i + c] * a + 127) / 255);
    }
    premultiplied = true;
}

void Image::unpremultiply() {
    if (!premultiplied) return;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const unsigned a = pixels[i + 3];
        if (a == 255 || a == 0) continue;
        for (size_t c = 0; c < 3; ++c) pixels[i + c] = divideByAlpha(pixels[i + c], a);
    }
    premultiplied = false;
}

}  // namespace engine
