// The texture cache: load once per name, drop when unused.
#include "engine/render/texture_cache.h"

#include "engine/app/file_utils.h"

namespace engine {

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

RefPtr<Texture> TextureCache::textureForFile(std::string_view name) {
    if (RefPtr<Texture> t = cachedTexture(name)) return t;
    const FileUtils& files = FileUtils::instance();
    const std::string path = files.fullPath(name);
    if (path.empty()) return nullptr;
    RefPtr<Texture> t = Texture::createFromFile(path, float(files.density()));
    if (t) textures_.emplace(std::string(name), t);
    return t;
}

RefPtr<Texture> TextureCache::cachedTexture(std::string_view name) const {
    const auto it = textures_.find(std::string(name));
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeUnused() {
    std::erase_if(textures_, [](const auto& entry) { return entry.second->refCount() == 1; });
}

void TextureCache::removeAll() { textures_.clear(); }

void TextureCache::reloadAll() { Texture::reloadAllLive(); }

}  // namespace engine
