// Nine-slice geometry: slice edges in the picture and on the node, texture coordinates for
// plain and rotated atlas frames.
#include "engine/scene/scale9_sprite.h"

#include <utility>

#include "engine/render/texture_cache.h"

namespace engine {

// Draws one picture as up to nine quads, so that its corners keep their size while the rest
// stretches. setSpriteFrame stores the frame, its size and the insets; this and later changes to
// the insets or the content size only mark the slices dirty. The next draw then calls rebuild,
// which pairs slice corners in node space with texture coordinates. Transform and tint are applied
// to the cached slices at each draw, so moving or recolouring the node needs no rebuild.
Scale9Sprite::Scale9Sprite() { setAnchorPoint({0.5f, 0.5f}); }

RefPtr<Scale9Sprite> Scale9Sprite::create() {
    RefPtr<Scale9Sprite> s(new Scale9Sprite());
    return s->init() ? s : nullptr;
}

RefPtr<Scale9Sprite> Scale9Sprite::create(std::string_view fileName, Rect capInsets) {
    RefPtr<Texture> texture = TextureCache::instance().textureForFile(fileName);
    if (!texture) return nullptr;
    // Read first, because the next line moves the texture away.
    const Size size = texture->size();
    return createWithSpriteFrame(SpriteFrame::create(std::move(texture), Rect{{0, 0}, size}), capInsets);
}

RefPtr<Scale9Sprite> Scale9Sprite::createWithSpriteFrame(RefPtr<SpriteFrame> frame, Rect capInsets) {
    if (!frame) return nullptr;
    RefPtr<Scale9Sprite> s = create();
    if (!s) return nullptr;
    s->setSpriteFrame(std::move(frame), capInsets);
    return s;
}

RefPtr<Scale9Sprite> Scale9Sprite::createWithSpriteFrameName(std::string_view name, Rect capInsets) {
    return createWithSpriteFrame(SpriteFrameCache::instance().frame(name), capInsets);
}

void Scale9Sprite::setSpriteFrame(RefPtr<SpriteFrame> frame, Rect capInsets) {
    frame_ = std::move(frame);
    // Has to be set before setCapInsets, which takes its default thirds from original_.
    original_ = frame_ ? frame_->rect().size : Size{};
    setCapInsets(capInsets);
    // The base version is enough here, since setCapInsets has already set dirty_.
    Node::setContentSize(original_);
}

void Scale9Sprite::setCapInsets(Rect capInsets) {
    const bool empty = capInsets.size.width <= 0 || capInsets.size.height <= 0;
    insets_ = empty ? Rect{original_.width / 3, original_.height / 3, original_.width / 3, original_.height / 3}
                    : capInsets;
    dirty_ = true;
}

void Scale9Sprite::setContentSize(Size size) {
    Node::setContentSize(size);
    dirty_ = true;
}

// A point of the upright picture (points, y down from its top-left) to texture coordinates.
void Scale9Sprite::textureCoordinate(Vec2 p, float out[2]) const {
    // The rectangle keeps the upright width and height even for a rotated frame. With origin (100,
    // 50) and size 40 x 20, a rotated frame maps the picture's (0, 0) to (120, 50) and its (40,
    // 20) to (100, 90).
    const Rect r = frame_->rect();
    // A rotated frame lies turned clockwise in the sheet: the picture's top-left corner is at
    // the sheet rectangle's top-right.
    const Vec2 sheet = frame_->isRotated() ? Vec2{r.origin.x + r.size.height - p.y, r.origin.y + p.x}
                                           : Vec2{r.origin.x + p.x, r.origin.y + p.y};
    const Vec2 uv = frame_->texture()->textureCoordinate(sheet);
    out[0] = uv.x;
    out[1] = uv.y;
}

void Scale9Sprite::rebuild() {
    dirty_ = false;
    sliceCount_ = 0;
    if (!frame_ || original_.width <= 0 || original_.height <= 0) return;
    const Size size = contentSize();
    // Cuts off any part of the insets outside the picture, which could otherwise make a border
    // width negative.
    const Rect c = insets_.intersection(Rect{{0, 0}, original_});
    const float left = c.minX(), right = original_.width - c.maxX();
    const float top = c.minY(), bottom = original_.height - c.maxY();
    // Smaller than its corners: the corners shrink in proportion rather than overlap.
    const float kx = left + right > size.width && left + right > 0 ? size.width / (left + right) : 1;
    // With top and bottom borders of 10 each and a node 10 high, ky is 10 / 20 = 0.5: both borders
    // shrink to 5 and meet, and the middle row is left with no height.
    const float ky = top + bottom > size.height && top + bottom > 0 ? size.height / (top + bottom) : 1;

    // Edges across: picture x and node x; up: picture y (down) and node y (up).
    const float px[4] = {0, left, original_.width - right, original_.width};
    const float nx[4] = {0, left * kx, size.width - right * kx, size.width};
    const float py[4] = {original_.height, original_.height - bottom, top, 0};
    const float ny[4] = {0, bottom * ky, size.height - top * ky, size.height};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (nx[col + 1] - nx[col] <= 0 || ny[row + 1] - ny[row] <= 0) continue;
            // Insets that touch a picture edge leave a row or column without any picture. It is
            // skipped, and the slices that remain stay packed at the front of slices_.
            if (px[col + 1] - px[col] <= 0 || py[row] - py[row + 1] <= 0) continue;
            Slice& s = slices_[sliceCount_++];
            for (int k = 0; k < 4; ++k) {
                // Bit 0 of k picks the right edge and bit 1 the upper one, which gives the corner
                // order Slice expects: k = 2 is (col, row + 1), the top-left.
                const int i = col + (k & 1), j = row + (k >> 1);
                s.corners[k] = {nx[i], ny[j]};
                textureCoordinate({px[i], py[j]}, s.uv[k]);
            }
        }
    }
}

void Scale9Sprite::draw(Renderer& renderer, const Affine& toWorld) {
    if (dirty_) rebuild();
    if (sliceCount_ == 0) return;
    const Color4B tint = premultipliedTint(color(), opacity());
    const Texture& texture = *frame_->texture();
    for (int n = 0; n < sliceCount_; ++n) {
        const Slice& s = slices_[n];
        QuadVertices quad;
        for (int k = 0; k < 4; ++k) {
            quad[k].position = toWorld.apply(s.corners[k]);
            quad[k].u = s.uv[k][0];
            quad[k].v = s.uv[k][1];
            quad[k].color = tint;
        }
        renderer.drawQuad(texture, blend_, quad);
    }
}

}  // namespace engine
