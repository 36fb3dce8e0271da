// The background layer.
#include "game/support/JWBgLayer.h"

#include "engine/render/texture_cache.h"
#include "game/support/JWUtilities.h"

using namespace engine;

// Shows one picture as a window-filling background. Both factories end in initWithTexture, which
// creates the sprite, centres it and scales it; setBackground later swaps the picture on that same
// sprite.
RefPtr<JWBgLayer> JWBgLayer::layerWithFile(std::string_view name) {
    return layerWithTexture(TextureCache::instance().textureForFile(name));
}

RefPtr<JWBgLayer> JWBgLayer::layerWithTexture(RefPtr<Texture> texture) {
    RefPtr<JWBgLayer> layer(new JWBgLayer());
    return layer->initWithTexture(std::move(texture)) ? layer : nullptr;
}

bool JWBgLayer::initWithFile(std::string_view name) {
    return initWithTexture(TextureCache::instance().textureForFile(name));
}

// Fails on a null texture, and the factories then return null, so callers have to check. The test
// comes before the move, which empties the parameter.
bool JWBgLayer::initWithTexture(RefPtr<Texture> texture) {
    if (!Layer::init() || !texture) return false;
    sprite_ = Sprite::createWithTexture(std::move(texture));
    if (!sprite_) return false;
    addChild(sprite_);
    // Beside a letterboxed stage the window shows the picture's edges running on.
    setWindowBackdrop(true);
    const Size w = JWUtilities::windowSize();
    sprite_->setPosition(w.width / 2, w.height / 2);
    sprite_->setScale(JWUtilities::calculateFillScaleTimes({320, 480}));
    return true;
}

// A null texture is ignored and the old picture stays. Position and scale are not worked out again
// here.
void JWBgLayer::setBackground(RefPtr<Texture> texture) {
    if (sprite_ && texture) sprite_->setTexture(std::move(texture));
}

void JWBgLayer::setBackground(std::string_view name) { setBackground(TextureCache::instance().textureForFile(name)); }

// The pointer is borrowed from the sprite; null until the layer has been set up.
Texture* JWBgLayer::getBackgroundTexture() const { return sprite_ ? sprite_->texture() : nullptr; }
