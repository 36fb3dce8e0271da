// A full-window background: one picture at the window centre, scaled to cover the window; beside
// a letterboxed stage (a landscape window) its edges run on, so the wall and floor continue there
// and the room's objects show once.
#pragma once

#include <string_view>

#include "engine/render/texture.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"

class JWBgLayer : public engine::Layer {
public:
    static engine::RefPtr<JWBgLayer> layerWithFile(std::string_view name);
    static engine::RefPtr<JWBgLayer> layerWithTexture(engine::RefPtr<engine::Texture> texture);
    virtual bool initWithFile(std::string_view name);
    virtual bool initWithTexture(engine::RefPtr<engine::Texture> texture);

    void setBackground(engine::RefPtr<engine::Texture> texture);
    void setBackground(std::string_view name);
    engine::Texture* getBackgroundTexture() const;
    engine::Sprite* backgroundSprite() const { return sprite_.get(); }

private:
    engine::RefPtr<engine::Sprite> sprite_;
};
