// A textured quad node: a whole texture, a rectangle of one, or an atlas frame, with tint,
// opacity, flips and a blend pair.
#pragma once

#include <string_view>

#include "engine/render/blend_func.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite_frame.h"

namespace engine {

class Sprite : public Node {
public:
    // All null on failure (with the loader's log line). An empty sprite draws nothing.
    static RefPtr<Sprite> create();
    static RefPtr<Sprite> create(std::string_view fileName);
    static RefPtr<Sprite> createWithTexture(RefPtr<Texture> texture);
    // `rect` in points, origin at the texture's top-left corner.
    static RefPtr<Sprite> createWithTexture(RefPtr<Texture> texture, Rect rect, bool rotated = false);
    static RefPtr<Sprite> createWithSpriteFrame(RefPtr<SpriteFrame> frame);
    static RefPtr<Sprite> createWithSpriteFrameName(std::string_view name);

    Texture* texture() const { return texture_.get(); }
    // Keeps the current rectangle (a sprite without one takes the whole texture).
    void setTexture(RefPtr<Texture> texture);
    Rect textureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rotated_; }
    // Sets the content size to `untrimmedSize` (empty: the rect's size).
    void setTextureRect(Rect rect, bool rotated = false, Size untrimmedSize = {});

    void setSpriteFrame(const SpriteFrame& frame);
    void setSpriteFrame(std::string_view name);
    // A frame describing what is shown now.
    RefPtr<SpriteFrame> displayFrame() const;
    bool isFrameDisplayed(const SpriteFrame& frame) const;

    bool isFlipX() const { return flipX_; }
    bool isFlipY() const { return flipY_; }
    void setFlipX(bool flip);
    void setFlipY(bool flip);

    BlendFunc blendFunc() const { return blend_; }
    void setBlendFunc(BlendFunc blend) { blend_ = blend; }

    void draw(Renderer& renderer, const Affine& toWorld) override;

protected:
    Sprite();
    // For subclasses' own factories: false when the picture cannot be had.
    bool initWithFile(std::string_view fileName);
    bool initWithTexture(RefPtr<Texture> texture);
    bool initWithTexture(RefPtr<Texture> texture, Rect rect, bool rotated = false);
    bool initWithSpriteFrame(RefPtr<SpriteFrame> frame);
    bool initWithSpriteFrameName(std::string_view name);

private:
    void updateCorners();

    RefPtr<Texture> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    bool flipX_ = false, flipY_ = false;
    BlendFunc blend_;
    // Corner positions in node space and texture coordinates, remade when the rect changes.
    Vec2 corners_[4];
    float uv_[4][2] = {};
    bool cornersDirty_ = true;
};

}  // namespace engine
