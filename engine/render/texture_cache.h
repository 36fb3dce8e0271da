// Textures shared by resource name: every sprite of one picture uses one GL texture. Pictures
// the next screen will need can be decoded ahead on a worker and uploaded between frames.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/ref.h"
#include "engine/render/texture.h"
#include "engine/render/texture_loader.h"

namespace engine {

// How textureForFile came by a texture it did not hand out before.
enum class TextureLoad {
    Prefetched,   // uploaded ahead, or its decode had finished on the worker
    Waited,       // its decode was under way on the worker: the frame waited for it
    Hurried,      // prefetched but still queued: decoded at once on the main thread
    Synchronous,  // not prefetched: decoded on the main thread, in the frame that asked
};

struct TextureCacheStats {
    // Decodes on the main thread inside textureForFile (hurried ones included).
    int synchronousDecodes = 0;
    int waitedDecodes = 0;
    double waitMs = 0;
    int prefetchedUses = 0;
    int uploads = 0;
    double uploadMs = 0;
    // The time uploadPrefetched spent in its last call (the bench's per-frame upload column).
    double lastUploadMs = 0;
};

class TextureCache {
public:
    static TextureCache& instance();

    // Found through FileUtils at its density. Null, with one log line, when missing or unreadable.
    // A prefetched picture is taken as it is, or waited for, never decoded a second time.
    RefPtr<Texture> textureForFile(std::string_view name);
    // Already loaded under this name, or null; loads nothing.
    RefPtr<Texture> cachedTexture(std::string_view name) const;

    // The pictures the screens to come will need: decoded on the loader's worker, uploaded a
    // few a frame by uploadPrefetched. The set's pictures, loaded already or not, survive
    // removeUnused until the next prefetch replaces the set; then those of the old set that
    // nothing holds and the new set does not name are dropped at once. Names missing from the
    // resources are skipped quietly; textureForFile reports them when asked for.
    void prefetch(std::span<const std::string> names);
    // Decodes of the set still queued or under way on the worker.
    size_t prefetchDecodesPending() const { return loader_.pendingCount(); }
    // Uploads finished decodes of the prefetched set within a small budget per call. The
    // director calls it once a frame, after drawing.
    void uploadPrefetched();
    // Told of each texture textureForFile hands out for the first time, and how it came by it.
    using LoadObserver = std::function<void(std::string_view name, TextureLoad how)>;
    void setLoadObserver(LoadObserver observer) { observer_ = std::move(observer); }
    const TextureCacheStats& stats() const { return stats_; }
    void resetStats() { stats_ = {}; }

    // Drops textures nothing else holds, except those of the prefetched set.
    void removeUnused();
    // Forgets every texture and the prefetched set, and stops the loader's worker; textures still
    // held elsewhere stay alive.
    void removeAll();
    // After a lost context: every live texture, cached or not, is made again.
    void reloadAll();
    size_t count() const { return textures_.size(); }

    // Pixels uploaded per uploadPrefetched call: one picture at least, more while they are small.
    // On llvmpipe a 640 x 960 upload costs about 7 ms, nearly all of it the storage allocation
    // (an upload without pixels costs the same), so strips would not make it cheaper.
    static constexpr int kUploadPixelsPerFrame = 512 * 512;

private:
    // Name to file: the one place a picture's name is resolved. Empty when there is none (logged
    // unless quiet).
    std::string resolve(std::string_view name, bool quiet) const;
    RefPtr<Texture> add(const std::string& name, const TextureLoader::Result& decoded);
    void tell(std::string_view name, TextureLoad how) const;

    std::unordered_map<std::string, RefPtr<Texture>> textures_;
    // The prefetched set: names kept through removeUnused; those uploaded ahead and not handed
    // out yet; those still waiting for an upload, first needed first, with their files.
    std::unordered_set<std::string> pinned_;
    std::unordered_set<std::string> fresh_;
    std::vector<std::pair<std::string, std::string>> awaiting_;
    // Names of the set whose decode failed (already logged): not tried again until the next set.
    std::unordered_set<std::string> failed_;
    TextureLoader loader_;
    LoadObserver observer_;
    TextureCacheStats stats_;
};

}  // namespace engine
