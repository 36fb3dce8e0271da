// Outline and shadow from silhouettes: the content drawn into a picture cleared to one colour with
// a blend pair that keeps that colour only where the content is opaque.
#include "game/draw/ZTSticker.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "engine/core/log.h"
#include "engine/render/renderer.h"

using namespace engine;

namespace LiradoDraw {

namespace {

// The outline is the silhouette stamped round a circle this many times.
constexpr int kOutlineStamps = 18;
// Keeps the clear colour where the source is opaque: result = destination x source alpha.
constexpr BlendFunc kSilhouetteBlend{GL_ZERO, GL_SRC_ALPHA};

// The sprite whose blend pair decides how a node draws: the node itself, or a render texture's
// picture.
Sprite* drawnSprite(Node* node) {
    if (auto* rt = dynamic_cast<RenderTexture*>(node)) return rt->sprite();
    return dynamic_cast<Sprite*>(node);
}

// `node` in `color` wherever it is opaque, as a picture of the node's size placed where the node
// is. The node is left as it was. Null (with the render texture's log line) for an empty node.
RefPtr<RenderTexture> silhouette(Node* node, Color4F color) {
    Renderer* renderer = Renderer::current();
    Sprite* drawn = drawnSprite(node);
    if (!renderer || !drawn) {
        logWarning("sticker: %s, so no outline or shadow is drawn", renderer ? "content is no sprite" : "no renderer");
        return nullptr;
    }
    const Size size = node->contentSize();
    RefPtr<RenderTexture> rt = RenderTexture::create(size.width, size.height);
    if (!rt) return nullptr;

    const bool ignoredAnchor = node->ignoresAnchorForPosition();
    const Vec2 anchor = node->anchorPoint(), position = node->position();
    const bool visible = node->isVisible();
    const BlendFunc blend = drawn->blendFunc();
    node->setIgnoreAnchorForPosition(false);
    node->setAnchorPoint({0.5f, 0.5f});
    node->setPosition(size.width / 2, size.height / 2);
    node->setVisible(true);
    drawn->setBlendFunc(kSilhouetteBlend);

    rt->beginWithClear(color);
    node->visit(*renderer, Affine::identity());
    rt->end();

    node->setIgnoreAnchorForPosition(ignoredAnchor);
    node->setAnchorPoint(anchor);
    node->setPosition(position);
    node->setVisible(visible);
    drawn->setBlendFunc(blend);
    rt->setPosition(position);
    rt->setVisible(visible);
    return rt;
}

// The silhouette `shape` of `sprite` stamped round a circle of radius `width`, into a picture
// that much larger on every side.
RefPtr<RenderTexture> outline(RenderTexture* shape, Sprite* sprite, float width) {
    if (!shape) return nullptr;
    const Size size = shape->contentSize();
    RefPtr<RenderTexture> rt = RenderTexture::create(size.width + 2 * width, size.height + 2 * width);
    if (!rt) return nullptr;
    const Vec2 centre{rt->contentSize().width / 2, rt->contentSize().height / 2};
    rt->beginWithClear({0, 0, 0, 0});
    for (int i = 0; i < kOutlineStamps; ++i) {
        const float a = float(i) * (2 * std::numbers::pi_v<float> / kOutlineStamps);
        shape->setPosition(centre.x + width * std::sin(a), centre.y + width * std::cos(a));
        shape->visit(*Renderer::current(), Affine::identity());
    }
    rt->end();
    rt->setPosition(sprite->position());
    rt->setVisible(sprite->isVisible());
    return rt;
}

}  // namespace

RefPtr<ZTSticker> ZTSticker::create(RefPtr<Sprite> sprite, float borderWidth, Color4F borderColor, Size shadowOffset,
                                    Color4F shadowColor) {
    RefPtr<ZTSticker> s(new ZTSticker());
    return s->initWithSprite(std::move(sprite), borderWidth, borderColor, shadowOffset, shadowColor) ? s : nullptr;
}

RefPtr<ZTSticker> ZTSticker::createInPieces(RefPtr<Sprite> sprite, float borderWidth, Color4F borderColor,
                                            Size shadowOffset, Color4F shadowColor) {
    RefPtr<ZTSticker> s(new ZTSticker());
    s->inPieces_ = true;
    return s->initWithSprite(std::move(sprite), borderWidth, borderColor, shadowOffset, shadowColor) ? s : nullptr;
}

bool ZTSticker::initWithSprite(RefPtr<Sprite> sprite, float borderWidth, Color4F borderColor, Size shadowOffset,
                               Color4F shadowColor) {
    if (!init()) return false;
    sprite_ = std::move(sprite);
    borderWidth_ = borderWidth;
    borderColor_ = borderColor;
    shadowOffset_ = shadowOffset;
    shadowColor_ = shadowColor;
    if (inPieces_) {
        beginReload();
        return true;
    }
    reload();
    return true;
}

void ZTSticker::reload() {
    beginReload();
    while (reloadSome()) {}
}

bool ZTSticker::handOn() {
    // Drawn in pieces, the next piece draws from this one: started on now, it is done by then,
    // rather than drawn while the next waits for it (a frame with nothing moving flushes no GL).
    if (inPieces_) glFlush();
    return true;
}

void ZTSticker::beginReload() {
    for (Node* n : {static_cast<Node*>(sprite_.get()), static_cast<Node*>(borderRenderTexture_.get()),
                    static_cast<Node*>(shadowRenderTexture_.get())}) {
        if (n && n->parent() == this) removeChild(n, false);
    }
    borderRenderTexture_ = nullptr;
    shadowRenderTexture_ = nullptr;
    shape_ = nullptr;
    piece_ = Piece::Shape;
}

bool ZTSticker::reloadSome() {
    switch (piece_) {
        case Piece::Shape:
            piece_ = Piece::Outline;
            if (sprite_ && borderWidth_ != 0) shape_ = silhouette(sprite_.get(), borderColor_);
            if (shape_) return handOn();
            // No outline to draw: on to the shadow.
            piece_ = Piece::Shadow;
            return reloadSome();
        case Piece::Outline:
            piece_ = Piece::Shadow;
            if (shape_) borderRenderTexture_ = outline(shape_.get(), sprite_.get(), borderWidth_);
            shape_ = nullptr;
            return handOn();
        case Piece::Shadow: break;
        case Piece::Done: return false;
    }
    piece_ = Piece::Done;
    const bool hasShadow = shadowOffset_.width != 0 || shadowOffset_.height != 0;
    if (sprite_ && hasShadow) {
        Node* shape = borderRenderTexture_ ? static_cast<Node*>(borderRenderTexture_.get()) : sprite_.get();
        shadowRenderTexture_ = silhouette(shape, shadowColor_);
    }

    Size size;
    if (shadowRenderTexture_) {
        const Size s = shadowRenderTexture_->contentSize();
        size = {s.width + float(int(std::fabs(shadowOffset_.width))), s.height + float(int(std::fabs(shadowOffset_.height)))};
    } else if (borderRenderTexture_) {
        size = borderRenderTexture_->contentSize();
    } else if (sprite_) {
        size = sprite_->contentSize();
    }
    setContentSize(size);
    attachPictures();
    return false;
}

void ZTSticker::attachPictures() {
    const Size size = contentSize();
    const float ox = shadowOffset_.width, oy = shadowOffset_.height;
    const Vec2 content{(size.width - ox) / 2, (size.height - oy) / 2};
    if (shadowRenderTexture_) {
        shadowRenderTexture_->setPosition((size.width + ox) / 2, (size.height + oy) / 2);
        addChild(shadowRenderTexture_, 1);
    }
    if (borderRenderTexture_) {
        borderRenderTexture_->setPosition(content);
        addChild(borderRenderTexture_, 2);
    }
    if (sprite_) {
        sprite_->removeFromParent(false);
        sprite_->setPosition(content);
        addChild(sprite_, 3);
    }
    // New pictures take the sticker's tint; the content keeps its own colour.
    for (RenderTexture* rt : {borderRenderTexture_.get(), shadowRenderTexture_.get()}) {
        if (rt) rt->sprite()->setColor(color());
    }
}

void ZTSticker::swapContents(ZTSticker& other) {
    for (ZTSticker* s : {this, &other}) {
        for (Node* n : {static_cast<Node*>(s->sprite_.get()), static_cast<Node*>(s->borderRenderTexture_.get()),
                        static_cast<Node*>(s->shadowRenderTexture_.get())}) {
            if (n && n->parent() == s) s->removeChild(n, false);
        }
    }
    std::swap(sprite_, other.sprite_);
    std::swap(borderWidth_, other.borderWidth_);
    std::swap(borderColor_, other.borderColor_);
    std::swap(shadowOffset_, other.shadowOffset_);
    std::swap(shadowColor_, other.shadowColor_);
    std::swap(borderRenderTexture_, other.borderRenderTexture_);
    std::swap(shadowRenderTexture_, other.shadowRenderTexture_);
    const Size size = contentSize();
    setContentSize(other.contentSize());
    other.setContentSize(size);
    attachPictures();
    other.attachPictures();
}

void ZTSticker::setSprite(RefPtr<Sprite> sprite) {
    if (sprite_ && sprite_ != sprite && sprite_->parent() == this) removeChild(sprite_.get(), false);
    sprite_ = std::move(sprite);
    reload();
}

void ZTSticker::setBorderWidth(float width) {
    if (width == borderWidth_) return;
    borderWidth_ = width;
    reload();
}

void ZTSticker::setBorderColor(Color4F color) {
    if (color == borderColor_) return;
    borderColor_ = color;
    reload();
}

void ZTSticker::setShadowOffset(Size offset) {
    if (offset == shadowOffset_) return;
    shadowOffset_ = offset;
    reload();
}

void ZTSticker::setShadowColor(Color4F color) {
    if (color == shadowColor_) return;
    shadowColor_ = color;
    reload();
}

void ZTSticker::setColor(Color3B color) {
    Sprite::setColor(color);
    if (sprite_) sprite_->setColor(color);
    if (borderRenderTexture_) borderRenderTexture_->sprite()->setColor(color);
    if (shadowRenderTexture_) shadowRenderTexture_->sprite()->setColor(color);
}

}  // namespace LiradoDraw
