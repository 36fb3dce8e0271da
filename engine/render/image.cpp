// PNG decoding with libpng's simplified API (it converts every colour type for us); encoding row
// by row with its low-level one, so an encode can be spread over frames.
#include "engine/render/image.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"

namespace engine {
namespace {
// Turns PNG bytes into RGBA8 pictures and back, and converts or combines pictures in memory.
// Loading reads a file, checks the size its header claims and then decodes; the overloads that
// take `fault` do the work and the others log what they report. Encoding goes through PngEncoder,
// whose State is given to libpng as both error and write pointer, so its call-backs can keep the
// message and collect the output. The order is constructor, encodeRows until it returns false,
// then take.
uint8_t divideByAlpha(unsigned c, unsigned a) { return uint8_t(std::min(255u, (c * 255 + a / 2) / a)); }
}  // namespace

Image Image::blank(int width, int height, Color4B fill) {
    Image img;
    img.width = width;
    img.height = height;
    // Each factor is widened before multiplying, so the product is not computed in int.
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
    // libpng wants the struct cleared and its version set before the first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        fault = "image \"" + name + "\": not a readable PNG (" + png.message + ")";
        png_image_free(&png);
        return std::nullopt;
    }
    // Only the header has been read: nothing is allocated for the pixels yet.
    const png_uint_32 side = png_uint_32(std::max(maxSide, 0));
    // A side equal to the limit passes. With maxSide at 0 or below every picture is refused, since
    // a PNG is at least one pixel a side.
    if (png.width > side || png.height > side) {
        fault = "image \"" + name + "\": " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                " pixels, more than the " + std::to_string(maxSide) + " a side a texture may have; not loaded";
        // The header read left libpng holding its read state; giving up before
        // png_image_finish_read means freeing it here.
        png_image_free(&png);
        return std::nullopt;
    }
    // Must be set before the buffer is sized: PNG_IMAGE_SIZE follows the format, so 10x10 pixels
    // take 400 bytes whatever the file stores.
    png.format = PNG_FORMAT_RGBA;
    Image img;
    img.width = int(png.width);
    img.height = int(png.height);
    img.pixels.resize(PNG_IMAGE_SIZE(png));
    // A stride of 0 means tightly packed rows, top row first. No background is needed because the
    // output keeps its alpha.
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

// A read failure gets the prefix "image " so that its line starts like those of decodePNG.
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
    PngEncoder encoder(*this, withAlpha);
    // One call covers the last row and the file's end, so take finds the encoder either finished
    // or failed.
    encoder.encodeRows(height);
    return encoder.take(fault);
}

// Lives on the heap because libpng keeps its raw address for the call-backs from construction to
// destruction.
struct PngEncoder::State {
    const Image* image = nullptr;
    bool withAlpha = false;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> row;
    std::vector<uint8_t> out;
    // The next row to hand to libpng; kept here so that each call resumes where the one before
    // stopped.
    int next = 0;
    // Set on success and on failure alike; `refused` and `fault` tell them apart.
    bool done = false;
    std::string refused;  // why nothing was encoded at all
    // libpng's message for the fault, kept here: its error call-back jumps, so it must not allocate.
    char fault[200] = {};
};

namespace {

void pngError(png_structp png, png_const_charp message) {
    auto* s = static_cast<PngEncoder::State*>(png_get_error_ptr(png));
    std::snprintf(s->fault, sizeof s->fault, "%s", message ? message : "libpng error");
    // libpng's error handler must not return; this lands in whichever of writeHeader or writeRows
    // is running.
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngWrite(png_structp png, png_bytep data, size_t length) {
    auto* s = static_cast<PngEncoder::State*>(png_get_io_ptr(png));
    s->out.insert(s->out.end(), data, data + length);
}

// Given to libpng although it does nothing: with a null flush it would fall back to its own, which
// expects a FILE.
void pngFlush(png_structp) {}

// One row of the picture as the file stores it: colour without alpha is what a premultiplied
// picture shows over black, so only a picture that keeps its alpha needs dividing back.
void convertRow(PngEncoder::State& s, int y) {
    const Image& image = *s.image;
    const uint8_t* p = &image.pixels[size_t(y) * size_t(image.width) * 4];
    uint8_t* o = s.row.data();
    for (int x = 0; x < image.width; ++x, p += 4) {
        uint8_t r = p[0], g = p[1], b = p[2];
        const uint8_t a = p[3];
        // Alpha 0 would divide by zero and 255 changes nothing, so both keep their stored colour.
        if (s.withAlpha && image.premultiplied && a != 0 && a != 255) {
            // For example, 64 at alpha 128 is stored as (64 * 255 + 64) / 128 = 128.
            r = divideByAlpha(r, a), g = divideByAlpha(g, a), b = divideByAlpha(b, a);
        }
        *o++ = r, *o++ = g, *o++ = b;
        if (s.withAlpha) *o++ = a;
    }
}

// libpng reports a fault by jumping back here: nothing on this frame has a destructor to skip.
bool writeHeader(PngEncoder::State* s) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    png_set_write_fn(s->png, s, pngWrite, pngFlush);
    png_set_IHDR(s->png, s->info, png_uint_32(s->image->width), png_uint_32(s->image->height), 8,
                 s->withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The file's first bytes reach `out` here, so the write call-back has to be set already.
    png_write_info(s->png, s->info);
    return true;
}

bool writeRows(PngEncoder::State* s, int last) {
    // Set again because the jump point of writeHeader ended when that function returned.
    if (setjmp(png_jmpbuf(s->png))) return false;
    for (; s->next < last; ++s->next) {
        convertRow(*s, s->next);
        png_write_row(s->png, s->row.data());
    }
    // Reached with the last row only: 40 rows asked for 16 at a time stop at 16, 32 and 40, and
    // the third call writes the end.
    if (s->next == s->image->height) png_write_end(s->png, s->info);
    return true;
}

}  // namespace

PngEncoder::PngEncoder(const Image& image, bool withAlpha) : s_(std::make_unique<State>()) {
    s_->image = &image;
    s_->withAlpha = withAlpha;
    // convertRow reads through a raw pointer, so the buffer must really hold every row. Testing
    // empty() first keeps negative sides out of the size_t product.
    if (image.empty() || image.pixels.size() < size_t(image.width) * size_t(image.height) * 4) {
        s_->refused = "nothing to write (empty picture)";
        s_->done = true;
        return;
    }
    s_->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, s_.get(), pngError, pngWarning);
    if (s_->png) s_->info = png_create_info_struct(s_->png);
    if (!s_->png || !s_->info) {
        s_->refused = "cannot encode the PNG (out of memory)";
        s_->done = true;
        return;
    }
    s_->row.resize(size_t(image.width) * (withAlpha ? 4 : 3));
    // The message is already in `fault`, so take reports the failure and encodeRows does nothing.
    if (!writeHeader(s_.get())) s_->done = true;
}

PngEncoder::~PngEncoder() {
    // Also releases an encode given up halfway. `png` is null when the picture was refused, and
    // `info` when only its creation failed.
    if (s_->png) png_destroy_write_struct(&s_->png, s_->info ? &s_->info : nullptr);
}

// False means there is nothing more to do, not that it worked: a fault ends the rows too, and take
// tells which it was.
bool PngEncoder::encodeRows(int rows) {
    if (s_->done) return false;
    const int last = std::min(s_->image->height, s_->next + std::max(rows, 0));
    if (!writeRows(s_.get(), last) || s_->next == s_->image->height) s_->done = true;
    return !s_->done;
}

bool PngEncoder::finished() const { return s_->done; }

std::vector<uint8_t> PngEncoder::take(std::string& fault) {
    fault.clear();
    if (!s_->done) {
        fault = "cannot encode the PNG (not finished)";
        return {};
    }
    // After a fault `out` may hold the header and some rows; that partial file is never handed
    // out.
    if (!s_->refused.empty() || s_->fault[0]) {
        fault = !s_->refused.empty() ? s_->refused : std::string("cannot encode the PNG (") + s_->fault + ")";
        return {};
    }
    // Moved out, so a second call returns nothing, with `fault` empty as well.
    return std::move(s_->out);
}

bool Image::savePNG(const std::string& path, bool withAlpha) const {
    std::string fault;
    const std::vector<uint8_t> bytes = encodePNG(withAlpha, fault);
    // A finished PNG is never empty, so no bytes means the encode failed.
    if (bytes.empty()) {
        logWarning("image \"%s\": %s", path.c_str(), fault.c_str());
        return false;
    }
    return writeFileAtomically(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

void Image::paste(const Image& source, int x, int y) {
    // A source 4 wide pasted at x = -1 gives left 0 and right 3, so its columns 1 to 3 are copied
    // from `left - x` = 1 on.
    const int left = std::max(0, x), right = std::min(width, x + source.width);
    const int top = std::max(0, y), bottom = std::min(height, y + source.height);
    // Nothing overlaps; going on would turn a negative width into a huge byte count.
    if (left >= right || top >= bottom) return;
    const size_t rowBytes = size_t(right - left) * 4;
    for (int row = top; row < bottom; ++row) {
        const uint8_t* from = &source.pixels[(size_t(row - y) * size_t(source.width) + size_t(left - x)) * 4];
        // memcpy needs separate ranges, so `source` must be another picture.
        std::memcpy(&pixels[(size_t(row) * size_t(width) + size_t(left)) * 4], from, rowBytes);
    }
}

void Image::premultiply() {
    if (premultiplied) return;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const unsigned a = pixels[i + 3];
        if (a == 255) continue;
        // Adding 127 rounds to the nearest: 200 at alpha 128 becomes 25727 / 255 = 100. Under
        // alpha 0 the colour becomes 0 and cannot be recovered.
        for (size_t c = 0; c < 3; ++c) pixels[i + c] = uint8_t((pixels[i + c] * a + 127) / 255);
    }
    premultiplied = true;
}

void Image::unpremultiply() {
    if (!premultiplied) return;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const unsigned a = pixels[i + 3];
        if (a == 255 || a == 0) continue;
        // Not an exact inverse: 200 premultiplied at alpha 128 is 100, which comes back as (25500
        // + 64) / 128 = 199.
        for (size_t c = 0; c < 3; ++c) pixels[i + c] = divideByAlpha(pixels[i + c], a);
    }
    premultiplied = false;
}

}  // namespace engine
