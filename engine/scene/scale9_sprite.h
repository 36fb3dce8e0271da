// A picture cut into nine slices so it can be stretched to any size: the corners keep their
// size, the edges stretch along their side and the centre both ways (buttons, panels).
#pragma once

#include <string_view>

#include "engine/render/blend_func.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite_frame.h"

namespace engine {

class Scale9Sprite : public Node {
public:
    // `capInsets` is the centre slice in points of the picture, origin at its top-left corner;
    // an empty rectangle takes the middle third each way. All null on failure (with the
    // loader's log line). The content size starts as the picture's own size.
    static RefPtr<Scale9Sprite> create(std::string_view fileName, Rect capInsets = {});
    static RefPtr<Scale9Sprite> createWithSpriteFrame(RefPtr<SpriteFrame> frame, Rect capInsets = {});
    static RefPtr<Scale9Sprite> createWithSpriteFrameName(std::string_view name, Rect capInsets = {});
    // No picture: draws nothing, but can be sized and placed (a control without art).
    static RefPtr<Scale9Sprite> create();

    // The picture's size before stretching. A trimmed atlas frame counts as its trimmed picture.
    Size originalSize() const { return original_; }
    Rect capInsets() const { return insets_; }
    void setCapInsets(Rect capInsets);

    // The size to stretch to; the same as setting the content size.
    Size preferredSize() const { return contentSize(); }
    void setPreferredSize(Size size) { setContentSize(size); }
    void setContentSize(Size size) override;

    void setSpriteFrame(RefPtr<SpriteFrame> frame, Rect capInsets = {});
    SpriteFrame* spriteFrame() const { return frame_.get(); }

    BlendFunc blendFunc() const { return blend_; }
    void setBlendFunc(BlendFunc blend) { blend_ = blend; }

    void draw(Renderer& renderer, const Affine& toWorld) override;

protected:
    Scale9Sprite();

private:
    struct Slice {
        Vec2 corners[4];  // node space: bottom-left, bottom-right, top-left, top-right
        float uv[4][2];
    };
    void rebuild();
    void textureCoordinate(Vec2 picturePoint, float out[2]) const;

    RefPtr<SpriteFrame> frame_;
    Size original_;
    Rect insets_;
    BlendFunc blend_;
    Slice slices_[9] = {};
    int sliceCount_ = 0;
    bool dirty_ = true;
};

}  // namespace engine
