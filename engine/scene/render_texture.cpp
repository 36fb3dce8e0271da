// Render textures: target push/pop through the renderer, read-back and PNG export.
#include "engine/scene/render_texture.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace engine {

// Makes an offscreen picture, lets nodes draw into it, and copies its pixels in and out. Creation
// allocates a render-target texture and a child sprite that shows it. Drawing goes through the
// current Renderer's target stack: begin pushes this texture and end pops it, with one flag
// recording the open pair. Both reads push and pop the same way around glReadPixels, while writing
// uploads straight to the texture and must happen outside the pair. A Renderer must exist before
// any drawing, reading or writing.
RefPtr<RenderTexture> RenderTexture::create(float widthPoints, float heightPoints) {
    const int density = FileUtils::instance().density();
    // Rounds to the nearest pixel, so 100.3 points at density 2 gives 201. A positive size that
    // rounds to 0 is refused like an empty one.
    const int w = int(std::lround(widthPoints * float(density)));
    const int h = int(std::lround(heightPoints * float(density)));
    if (w <= 0 || h <= 0) {
        logWarning("render texture: empty size %gx%g points", double(widthPoints), double(heightPoints));
        return nullptr;
    }
    RefPtr<RenderTexture> rt(new RenderTexture());
    if (!rt->init()) return nullptr;
    rt->texture_ = Texture::createRenderTarget(w, h, float(density));
    if (!rt->texture_) return nullptr;
    rt->sprite_ = Sprite::createWithTexture(rt->texture_);
    // GL rows run bottom to top, texture coordinates here top to bottom.
    rt->sprite_->setFlipY(true);
    // The sprite's bottom-left corner sits on this node's origin, so the picture fills the content
    // box, while the node itself is placed by its centre.
    rt->sprite_->setAnchorPoint({0, 0});
    rt->setAnchorPoint({0.5f, 0.5f});
    rt->setContentSize(rt->texture_->size());
    rt->addChild(rt->sprite_);
    return rt;
}

RenderTexture::~RenderTexture() {
    assert(!drawing_ && "RenderTexture: destroyed between begin() and end()");
}

// One flag tracks the pair, so a picture cannot be begun twice, though a different picture may be
// begun inside it.
void RenderTexture::begin() {
    Renderer* r = Renderer::current();
    assert(r && "RenderTexture::begin: no Renderer exists yet; create one after the GL context");
    assert(!drawing_ && "RenderTexture::begin: already begun; call end() first");
    drawing_ = true;
    r->pushTarget(*texture_);
}

void RenderTexture::beginWithClear(Color4F color) {
    begin();
    Renderer::current()->clear(color);
}

void RenderTexture::end() {
    assert(drawing_ && "RenderTexture::end: begin() was not called");
    drawing_ = false;
    Renderer::current()->popTarget();
}

void RenderTexture::clear(Color4F color) {
    if (drawing_) {
        Renderer::current()->clear(color);
        return;
    }
    // Outside a pair, a short one is opened just for the clear, so the target in use before comes
    // back afterwards.
    beginWithClear(color);
    end();
}

Image RenderTexture::readPixels() const {
    Renderer* r = Renderer::current();
    assert(r && "RenderTexture::readPixels: no Renderer exists yet");
    const int w = int(texture_->pixelSize().width), h = int(texture_->pixelSize().height);
    Image img = Image::blank(w, h);
    img.premultiplied = true;
    // Pushing draws whatever is still batched for this picture first.
    r->pushTarget(*texture_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    r->popTarget();
    // GL's row 0 is the bottom.
    const size_t stride = size_t(w) * 4;
    std::vector<uint8_t> row(stride);
    // Swaps rows from the outside in. With h = 5, rows 0 and 4 then 1 and 3 trade places, and row
    // 2 stays put.
    for (int y = 0; y < h / 2; ++y) {
        uint8_t* top = &img.pixels[size_t(y) * stride];
        uint8_t* bottom = &img.pixels[size_t(h - 1 - y) * stride];
        std::memcpy(row.data(), top, stride);
        std::memcpy(top, bottom, stride);
        std::memcpy(bottom, row.data(), stride);
    }
    return img;
}

PixelRect RenderTexture::pixelBounds() const {
    return {0, 0, int(texture_->pixelSize().width), int(texture_->pixelSize().height)};
}

void RenderTexture::readPixels(PixelRect rect, std::vector<uint8_t>& out) const {
    Renderer* r = Renderer::current();
    assert(r && "RenderTexture::readPixels: no Renderer exists yet");
    [[maybe_unused]] const PixelRect all = pixelBounds();
    assert(rect.x >= 0 && rect.y >= 0 && rect.x + rect.width <= all.width && rect.y + rect.height <= all.height &&
           "RenderTexture::readPixels: the rectangle must lie inside the picture");
    // Resizing comes before the empty check, so an empty rectangle leaves `out` empty rather than
    // holding old bytes.
    out.resize(rect.bytes());
    if (rect.empty()) return;
    r->pushTarget(*texture_);
    // Four-byte pixels make every row a multiple of 4, so GL adds no padding and the data fits
    // `bytes()` exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    r->popTarget();
}

void RenderTexture::writePixels(PixelRect rect, const uint8_t* pixels) {
    Renderer* r = Renderer::current();
    assert(r && "RenderTexture::writePixels: no Renderer exists yet");
    assert(!drawing_ && "RenderTexture::writePixels: between begin() and end(); call end() first");
    [[maybe_unused]] const PixelRect all = pixelBounds();
    assert(rect.x >= 0 && rect.y >= 0 && rect.x + rect.width <= all.width && rect.y + rect.height <= all.height &&
           "RenderTexture::writePixels: the rectangle must lie inside the picture");
    if (rect.empty()) return;
    // Whatever is still batched from this picture is drawn with its old pixels first.
    r->flushIfUsing(texture_->id());
    // The box holds edges, not a size: x 10, y 20, width 30, height 40 becomes 10, 20, 40, 60.
    const PixelBox written{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    // Any pixel may be less opaque now, and any may show.
    texture_->forgetOpaque();
    texture_->noteDrawnOver(written);
    glBindTexture(GL_TEXTURE_2D, texture_->id());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The screen shows these pixels again.
    texture_->markChanged(written);
}

bool RenderTexture::saveToPNG(const std::string& path, bool withAlpha) const {
    return readPixels().savePNG(path, withAlpha);
}

}  // namespace engine
