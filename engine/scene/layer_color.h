// A layer filled with one colour (a backdrop, a dimmer, a flash), batched with sprites.
#pragma once

#include "engine/render/blend_func.h"
#include "engine/scene/layer.h"

namespace engine {

class LayerColor : public Layer {
public:
    // Fills the stage.
    static RefPtr<LayerColor> create(Color4B color);
    static RefPtr<LayerColor> create(Color4B color, float width, float height);

    BlendFunc blendFunc() const { return blend_; }
    void setBlendFunc(BlendFunc blend) { blend_ = blend; }

    void draw(Renderer& renderer, const Affine& toWorld) override;

protected:
    LayerColor() = default;

private:
    BlendFunc blend_;
};

}  // namespace engine
