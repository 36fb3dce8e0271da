// A sprite (a text label, a picture) shown with a coloured outline and a soft drop shadow, both
// drawn once into render textures when the sticker is built or changed. The menus' titles.
#pragma once

#include "engine/core/color.h"
#include "engine/scene/render_texture.h"
#include "engine/scene/sprite.h"

namespace LiradoDraw {

class ZTSticker : public engine::Sprite {
public:
    // A border width of 0 draws no outline, a shadow offset of (0, 0) no shadow.
    static engine::RefPtr<ZTSticker> create(engine::RefPtr<engine::Sprite> sprite, float borderWidth,
                                            engine::Color4F borderColor, engine::Size shadowOffset,
                                            engine::Color4F shadowColor);

    // The same, drawn a piece at a time by reloadSome: a render texture drawn from one drawn
    // just before waits for the rasteriser, so each piece can have a frame of its own.
    static engine::RefPtr<ZTSticker> createInPieces(engine::RefPtr<engine::Sprite> sprite, float borderWidth,
                                                    engine::Color4F borderColor, engine::Size shadowOffset,
                                                    engine::Color4F shadowColor);

    virtual bool initWithSprite(engine::RefPtr<engine::Sprite> sprite, float borderWidth, engine::Color4F borderColor,
                                engine::Size shadowOffset, engine::Color4F shadowColor);
    virtual engine::Sprite* getSprite() const { return sprite_.get(); }
    virtual void setSprite(engine::RefPtr<engine::Sprite> sprite);
    virtual float getBorderWidth() const { return borderWidth_; }
    virtual void setBorderWidth(float width);
    virtual engine::Color4F getBorderColor() const { return borderColor_; }
    virtual void setBorderColor(engine::Color4F color);
    virtual engine::Size getShadowOffset() const { return shadowOffset_; }
    virtual void setShadowOffset(engine::Size offset);
    virtual engine::Color4F getShadowColor() const { return shadowColor_; }
    virtual void setShadowColor(engine::Color4F color);

    // The outline and shadow pictures; null when there is none.
    engine::RenderTexture* borderRenderTexture() const { return borderRenderTexture_.get(); }
    engine::RenderTexture* shadowRenderTexture() const { return shadowRenderTexture_.get(); }

    // Draws the outline and shadow again (after the sprite changed, e.g. a label's text).
    void reload();
    // The same a piece at a time: begin, then one piece a call, false once the sticker is whole
    // (and from then on). Until then it shows nothing.
    void beginReload();
    bool reloadSome();
    // Trades what the two stickers show (content, outline, shadow and their settings), each
    // keeping its own place, scale and tint: a sticker drawn ahead takes over at no cost.
    void swapContents(ZTSticker& other);

    // Tints the content, the outline and the shadow alike.
    void setColor(engine::Color3B color) override;

protected:
    ZTSticker() = default;

private:
    // Adds the content, outline and shadow as children, placed on a sticker of the current size.
    void attachPictures();
    // After a piece: true, for the next.
    bool handOn();

    engine::RefPtr<engine::Sprite> sprite_;
    float borderWidth_ = 0;
    engine::Color4F borderColor_;
    engine::Size shadowOffset_;
    engine::Color4F shadowColor_;
    engine::RefPtr<engine::RenderTexture> borderRenderTexture_;
    engine::RefPtr<engine::RenderTexture> shadowRenderTexture_;
    // Drawing in pieces: the next piece, and the content's silhouette the outline is made of.
    enum class Piece { Shape, Outline, Shadow, Done };
    Piece piece_ = Piece::Done;
    engine::RefPtr<engine::RenderTexture> shape_;
    bool inPieces_ = false;
};

}  // namespace LiradoDraw
