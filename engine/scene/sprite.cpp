// Sprite geometry: texture coordinates for plain and rotated frames, flips, and the quad.
#include "engine/scene/sprite.h"

#include <utility>

#include "engine/render/texture_cache.h"

namespace engine {

// Shows a rectangle of a texture as one quad. The factories create an object and pass it to an
// init method, and these lead to setTextureRect, directly or through setSpriteFrame, which stores
// the rectangle and sets the content size. Changes to the rectangle, texture or flips only set
// cornersDirty_; the next draw has updateCorners work out positions and texture coordinates once
// and reuses them until the flag is set again. Transform, tint and blend are read at each draw and
// need no such update.
Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

RefPtr<Sprite> Sprite::create() {
    RefPtr<Sprite> s(new Sprite());
    return s->init() ? s : nullptr;
}

RefPtr<Sprite> Sprite::create(std::string_view fileName) {
    RefPtr<Sprite> s(new Sprite());
    return s->initWithFile(fileName) ? s : nullptr;
}

RefPtr<Sprite> Sprite::createWithTexture(RefPtr<Texture> texture) {
    RefPtr<Sprite> s(new Sprite());
    return s->initWithTexture(std::move(texture)) ? s : nullptr;
}

RefPtr<Sprite> Sprite::createWithTexture(RefPtr<Texture> texture, Rect rect, bool rotated) {
    RefPtr<Sprite> s(new Sprite());
    return s->initWithTexture(std::move(texture), rect, rotated) ? s : nullptr;
}

RefPtr<Sprite> Sprite::createWithSpriteFrame(RefPtr<SpriteFrame> frame) {
    RefPtr<Sprite> s(new Sprite());
    return s->initWithSpriteFrame(std::move(frame)) ? s : nullptr;
}

RefPtr<Sprite> Sprite::createWithSpriteFrameName(std::string_view name) {
    RefPtr<Sprite> s(new Sprite());
    return s->initWithSpriteFrameName(name) ? s : nullptr;
}

bool Sprite::initWithFile(std::string_view fileName) {
    return initWithTexture(TextureCache::instance().textureForFile(fileName));
}

bool Sprite::initWithTexture(RefPtr<Texture> texture) {
    if (!texture) return false;
    // Read before the texture is moved into the call below.
    const Size size = texture->size();
    return initWithTexture(std::move(texture), Rect{{0, 0}, size});
}

bool Sprite::initWithTexture(RefPtr<Texture> texture, Rect rect, bool rotated) {
    if (!texture || !init()) return false;
    texture_ = std::move(texture);
    setTextureRect(rect, rotated);
    return true;
}

bool Sprite::initWithSpriteFrame(RefPtr<SpriteFrame> frame) {
    if (!frame || !init()) return false;
    setSpriteFrame(*frame);
    return true;
}

bool Sprite::initWithSpriteFrameName(std::string_view name) {
    return initWithSpriteFrame(SpriteFrameCache::instance().frame(name));
}

void Sprite::setTexture(RefPtr<Texture> texture) {
    // A rectangle without area counts as none, so a sprite from the empty create() takes the whole
    // of its first texture. One that already shows part of a sheet keeps its rectangle and content
    // size, and only its corners are redone.
    const bool hadRect = rect_.size.width > 0 && rect_.size.height > 0;
    texture_ = std::move(texture);
    if (!hadRect && texture_) {
        setTextureRect(Rect{{0, 0}, texture_->size()});
        return;
    }
    cornersDirty_ = true;
}

void Sprite::setTextureRect(Rect rect, bool rotated, Size untrimmedSize) {
    rect_ = rect;
    rotated_ = rotated;
    // A plain rectangle has no trim offset, so one left from an earlier frame must not linger.
    // This is also why setSpriteFrame sets its offset after calling here, not before.
    offset_ = {};
    const bool trimmed = untrimmedSize.width > 0 && untrimmedSize.height > 0;
    setContentSize(trimmed ? untrimmedSize : rect.size);
    cornersDirty_ = true;
}

void Sprite::setSpriteFrame(const SpriteFrame& frame) {
    texture_ = RefPtr<Texture>(frame.texture());
    setTextureRect(frame.rect(), frame.isRotated(), frame.originalSize());
    offset_ = frame.offset();
}

void Sprite::setSpriteFrame(std::string_view name) {
    // An unknown name leaves the sprite showing what it showed before; the cache logs the miss.
    if (RefPtr<SpriteFrame> f = SpriteFrameCache::instance().frame(name)) setSpriteFrame(*f);
}

RefPtr<SpriteFrame> Sprite::displayFrame() const {
    // The content size goes in as the untrimmed size, so handing the result to setSpriteFrame
    // brings back both size and offset. Flips are not part of a frame. Null while the sprite has
    // no texture.
    return SpriteFrame::create(texture_, rect_, rotated_, offset_, contentSize());
}

bool Sprite::isFrameDisplayed(const SpriteFrame& frame) const {
    // Compares what is shown rather than which object it came from, so a separately made frame
    // with equal values matches too.
    return frame.texture() == texture_.get() && frame.rect() == rect_ && frame.isRotated() == rotated_ &&
           frame.offset() == offset_;
}

void Sprite::setFlipX(bool flip) {
    flipX_ = flip;
    cornersDirty_ = true;
}

void Sprite::setFlipY(bool flip) {
    flipY_ = flip;
    cornersDirty_ = true;
}

// Corner order everywhere: bottom-left, bottom-right, top-left, top-right.
void Sprite::updateCorners() {
    cornersDirty_ = false;
    // Width and height are those of the upright picture, also when it lies rotated in the sheet.
    const float w = rect_.size.width, h = rect_.size.height;
    // A rotated picture lies turned clockwise in the sheet, h wide and w tall.
    const float sheetW = rotated_ ? h : w, sheetH = rotated_ ? w : h;
    const Vec2 topLeft = texture_->textureCoordinate(rect_.origin);
    const Vec2 bottomRight = texture_->textureCoordinate(rect_.origin + Vec2{sheetW, sheetH});
    const float u0 = topLeft.x, u1 = bottomRight.x, v0 = topLeft.y, v1 = bottomRight.y;
    using UV = std::pair<float, float>;
    // v grows downwards in the texture, so the bottom corners take v1.
    UV bl{u0, v1}, br{u1, v1}, tl{u0, v0}, tr{u1, v0};
    if (rotated_) {
        // Turning clockwise took the picture's top-left corner to the sheet's top-right, and so on.
        bl = {u0, v0}, br = {u0, v1}, tl = {u1, v0}, tr = {u1, v1};
    }
    // Flips trade texture coordinates and leave the corner positions alone. They come after the
    // rotation, so that X and Y mean the upright picture's own axes.
    if (flipX_) std::swap(bl, br), std::swap(tl, tr);
    if (flipY_) std::swap(bl, tl), std::swap(br, tr);
    const UV uvs[4] = {bl, br, tl, tr};
    for (int i = 0; i < 4; ++i) uv_[i][0] = uvs[i].first, uv_[i][1] = uvs[i].second;

    // A trimmed picture sits off the untrimmed centre by its offset, mirrored with the flips.
    const Size full = contentSize();
    // For a 60 x 40 picture trimmed from 100 x 80 with offset (5, -3), x0 is 20 + 5 = 25 and y0 is
    // 20 - 3 = 17. With flipX_ set, x0 becomes 20 - 5 = 15.
    const float x0 = (full.width - w) / 2 + (flipX_ ? -offset_.x : offset_.x);
    const float y0 = (full.height - h) / 2 + (flipY_ ? -offset_.y : offset_.y);
    corners_[0] = {x0, y0};
    corners_[1] = {x0 + w, y0};
    corners_[2] = {x0, y0 + h};
    corners_[3] = {x0 + w, y0 + h};
}

void Sprite::draw(Renderer& renderer, const Affine& toWorld) {
    // Has to come before updateCorners, which uses texture_ without checking it.
    if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0) return;
    if (cornersDirty_) updateCorners();
    const Color4B tint = premultipliedTint(color(), opacity());
    QuadVertices quad;
    for (int i = 0; i < 4; ++i) {
        quad[i].position = toWorld.apply(corners_[i]);
        quad[i].u = uv_[i][0];
        quad[i].v = uv_[i][1];
        quad[i].color = tint;
    }
    renderer.drawQuad(*texture_, blend_, quad);
}

}  // namespace engine
