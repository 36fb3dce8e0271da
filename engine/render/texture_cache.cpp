// The texture cache: load once per name, drop when unused; prefetched pictures are decoded on
// the loader's worker and uploaded at the ends of frames.
#include "engine/render/texture_cache.h"

#include <algorithm>
#include <chrono>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

std::string TextureCache::resolve(std::string_view name, bool quiet) const {
    const FileUtils& files = FileUtils::instance();
    return quiet ? files.findPath(name) : files.fullPath(name);
}

void TextureCache::tell(std::string_view name, TextureLoad how) const {
    if (observer_) observer_(name, how);
}

RefPtr<Texture> TextureCache::add(const std::string& name, const TextureLoader::Result& decoded) {
    if (!decoded.image) {
        logWarning("%s", decoded.error.c_str());
        failed_.insert(name);
        return nullptr;
    }
    RefPtr<Texture> t =
        Texture::createFromDecodedFile(decoded.path, *decoded.image, float(FileUtils::instance().density()));
    if (t) textures_.emplace(name, t);
    return t;
}

RefPtr<Texture> TextureCache::textureForFile(std::string_view name) {
    const std::string key(name);
    if (RefPtr<Texture> t = cachedTexture(key)) {
        if (fresh_.erase(key)) {
            ++stats_.prefetchedUses;
            tell(key, TextureLoad::Prefetched);
        }
        return t;
    }
    // Its decode failed and was reported with the set it came in.
    if (failed_.count(key)) return nullptr;
    const std::string path = resolve(name, false);
    if (path.empty()) return nullptr;
    std::erase_if(awaiting_, [&](const auto& entry) { return entry.first == key; });

    if (std::optional<TextureLoader::Result> ready = loader_.take(path)) {
        ++stats_.prefetchedUses;
        tell(key, TextureLoad::Prefetched);
        return add(key, *ready);
    }
    const auto start = Clock::now();
    if (std::optional<TextureLoader::Result> decoded = loader_.wait(path)) {
        if (decoded->byWorker) {
            ++stats_.waitedDecodes;
            stats_.waitMs += msSince(start);
        } else {
            ++stats_.synchronousDecodes;
        }
        tell(key, decoded->byWorker ? TextureLoad::Waited : TextureLoad::Hurried);
        return add(key, *decoded);
    }
    ++stats_.synchronousDecodes;
    tell(key, TextureLoad::Synchronous);
    RefPtr<Texture> t = Texture::createFromFile(path, float(FileUtils::instance().density()));
    if (t) textures_.emplace(key, t);
    return t;
}

RefPtr<Texture> TextureCache::cachedTexture(std::string_view name) const {
    const auto it = textures_.find(std::string(name));
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::prefetch(std::span<const std::string> names) {
    std::unordered_set<std::string> old = std::move(pinned_);
    pinned_.clear();
    awaiting_.clear();
    failed_.clear();
    for (const std::string& name : names) {
        if (!pinned_.insert(name).second) continue;
        if (textures_.count(name)) continue;
        std::string path = resolve(name, true);
        if (path.empty()) {
            pinned_.erase(name);
            continue;
        }
        awaiting_.emplace_back(name, std::move(path));
    }
    // The old set's pictures that nothing uses and nothing will would only hold memory.
    std::erase_if(textures_, [&](const auto& entry) {
        return entry.second->refCount() == 1 && old.count(entry.first) && !pinned_.count(entry.first);
    });
    std::erase_if(fresh_, [&](const std::string& name) { return !pinned_.count(name); });
    loader_.retainOnly([this](const std::string& path) {
        return std::any_of(awaiting_.begin(), awaiting_.end(), [&](const auto& entry) { return entry.second == path; });
    });
    for (const auto& entry : awaiting_) loader_.request(entry.second);
}

void TextureCache::uploadPrefetched() {
    stats_.lastUploadMs = 0;
    if (awaiting_.empty()) return;
    const auto start = Clock::now();
    long pixels = 0;
    while (pixels < kUploadPixelsPerFrame) {
        std::optional<TextureLoader::Result> decoded = loader_.takeAny();
        if (!decoded) break;
        const auto it = std::find_if(awaiting_.begin(), awaiting_.end(),
                                     [&](const auto& entry) { return entry.second == decoded->path; });
        if (it == awaiting_.end()) continue;
        const std::string name = std::move(it->first);
        awaiting_.erase(it);
        if (!add(name, *decoded)) {
            pinned_.erase(name);
            continue;
        }
        fresh_.insert(name);
        ++stats_.uploads;
        pixels += long(decoded->image->width) * decoded->image->height;
    }
    if (pixels == 0) return;
    stats_.lastUploadMs = msSince(start);
    stats_.uploadMs += stats_.lastUploadMs;
}

void TextureCache::removeUnused() {
    std::erase_if(textures_,
                  [this](const auto& entry) { return entry.second->refCount() == 1 && !pinned_.count(entry.first); });
}

void TextureCache::removeAll() {
    loader_.stop();
    textures_.clear();
    pinned_.clear();
    fresh_.clear();
    awaiting_.clear();
    failed_.clear();
}

void TextureCache::reloadAll() { Texture::reloadAllLive(); }

}  // namespace engine
