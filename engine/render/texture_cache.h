// Textures shared by resource name: every sprite of one picture uses one GL texture.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/ref.h"
#include "engine/render/texture.h"

namespace engine {

class TextureCache {
public:
    static TextureCache& instance();

    // Found through FileUtils at its density. Null, with one log line, when missing or unreadable.
    RefPtr<Texture> textureForFile(std::string_view name);
    // Already loaded under this name, or null; loads nothing.
    RefPtr<Texture> cachedTexture(std::string_view name) const;
    // Drops textures nothing else holds.
    void removeUnused();
    // Forgets every texture; those still held elsewhere stay alive.
    void removeAll();
    // After a lost context: every live texture, cached or not, is made again.
    void reloadAll();
    size_t count() const { return textures_.size(); }

private:
    std::unordered_map<std::string, RefPtr<Texture>> textures_;
};

}  // namespace engine
