// The coloured layer draws one quad with the renderer's white texture.
#include "engine/scene/layer_color.h"

#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace engine {

// Draws a plain rectangle by colouring the renderer's white texture. create() puts red, green and
// blue into the node's colour and alpha into its opacity, and draw() combines the two on each
// call, so later setColor() and setOpacity() calls change the fill.
RefPtr<LayerColor> LayerColor::create(Color4B color) {
    const Size stage = stageSize();
    return create(color, stage.width, stage.height);
}

RefPtr<LayerColor> LayerColor::create(Color4B color, float width, float height) {
    RefPtr<LayerColor> l(new LayerColor());
    if (!l->init()) return nullptr;
    l->setContentSize({width, height});
    l->setColor({color.r, color.g, color.b});
    l->setOpacity(color.a);
    return l;
}

void LayerColor::draw(Renderer& renderer, const Affine& toWorld) {
    const Size s = contentSize();
    if (s.width <= 0 || s.height <= 0) return;
    const Color4B tint = premultipliedTint(color(), opacity());
    const Vec2 corners[4] = {{0, 0}, {s.width, 0}, {0, s.height}, {s.width, s.height}};
    QuadVertices quad;
    for (int i = 0; i < 4; ++i) {
        // The corners go through the transform here, so the quad already holds world points with
        // scale and rotation applied.
        quad[i].position = toWorld.apply(corners[i]);
        // The middle of the white texel.
        quad[i].u = quad[i].v = 0.5f;
        quad[i].color = tint;
    }
    renderer.drawQuad(renderer.whiteTexture(), blend_, quad);
}

}  // namespace engine
