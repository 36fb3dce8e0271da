// Textures shared by resource name: every sprite of one picture uses one texture, and pictures
// cooked into sheets are regions of one page each, so a screen draws in a few batches. The files
// (pages and loose pictures) the next screen will need can be decoded ahead on a worker and
// uploaded between frames.
#pragma once

#include <filesystem>
#include <optional>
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
    Prefetched,   // its file was uploaded ahead, already loaded, or its decode had finished on the worker
    Waited,       // its file's decode was under way on the worker: the frame waited for it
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
    // The density folder's index of sheet pictures: name, page file, x, y, width, height (pixels).
    static constexpr const char* kSheetIndexName = "sheets.tsv";

    static TextureCache& instance();

    // A region of its sheet page when the density's index lists the name (of a page already
    // loaded when several sheets hold it), else the loose file found through FileUtils. Null,
    // with one log line, when missing or unreadable. A prefetched file is taken as it is, or
    // waited for, never decoded a second time.
    RefPtr<Texture> textureForFile(std::string_view name);
    // Already handed out under this name, or null; loads nothing.
    RefPtr<Texture> cachedTexture(std::string_view name) const;
    // Whether textureForFile could find the picture (in a sheet or as a file); logs nothing.
    bool hasPicture(std::string_view name);

    // The pictures the screens to come will need: their files (a page serves every picture on
    // it) are decoded on the loader's worker and uploaded a few a frame by uploadPrefetched. The
    // set's files, loaded already or not, survive removeUnused until the next prefetch replaces
    // the set; then those of the old set that nothing holds and the new set does not need are
    // dropped at once. Names missing from the resources are skipped quietly; textureForFile
    // reports them when asked for.
    // `later` are kept the same way, but their decodes wait for settle(): the pictures of what
    // may follow a screen need not load while the screen before it is still in memory too.
    void prefetch(std::span<const std::string> names, std::span<const std::string> later = {});
    // The screen has the stage to itself (the director says so): the set's later decodes start.
    void settle();
    // Whether the file of any of these pictures is on its way in for the prefetched set (queued,
    // being decoded, or waiting to be sent to GL): a screen built of them now would decode or
    // upload it in the frame that builds it.
    bool isLoading(std::span<const std::string> names);
    // Puts those of these pictures' files that are on their way in ahead of every other decode;
    // those of the set's later part start at once.
    void hurry(std::span<const std::string> names);
    // Decodes of the set still queued or under way on the worker.
    size_t prefetchDecodesPending() const { return loader_.pendingCount(); }
    // Uploads finished decodes of the prefetched set within a small budget per call. The
    // director calls it once a frame, after drawing.
    void uploadPrefetched();
    // Pictures still being decoded or sent to GL for the prefetched set.
    // Files let go and not yet deleted count too: the frames go on until they are.
    bool hasWorkPending() const { return !awaiting_.empty() || partial_.has_value() || !released_.empty(); }
    // Told of each texture textureForFile hands out for the first time, and how it came by it.
    using LoadObserver = std::function<void(std::string_view name, TextureLoad how)>;
    void setLoadObserver(LoadObserver observer) { observer_ = std::move(observer); }
    const TextureCacheStats& stats() const { return stats_; }
    void resetStats() { stats_ = {}; }

    // Drops regions and textures nothing else holds, then files no region holds, except the
    // files of the prefetched set.
    void removeUnused();
    // The same, but the files go one a frame end (uploadPrefetched), since deleting several large
    // pages at once takes milliseconds; a file asked for again meanwhile comes back as it was.
    void letGoOfUnused();
    // Forgets every texture, page and the prefetched set, and stops the loader's worker;
    // textures still held elsewhere stay alive.
    void removeAll();
    // After a lost context: every live texture, cached or not, is made again.
    void reloadAll();
    // Names handed out (loose pictures and regions), and files (pages and loose pictures) loaded.
    size_t count() const { return textures_.size(); }
    size_t pageCount() const;

    // Pixels uploaded per uploadPrefetched call, a band of rows of a large file at least. On
    // llvmpipe a megabyte costs about 0.6 ms, and making a large page's storage about as much
    // again (bench_uploads).
    static constexpr int kUploadPixelsPerFrame = 512 * 512;
    // Time per frame for decoding ahead where the loader has no worker thread (the browser): one
    // file at least, so a frame holds one large page's decode at most.
    static constexpr std::chrono::milliseconds kDecodeSlice{6};

private:
    struct SheetEntry {
        std::string page;  // the page file's path
        int x = 0, y = 0, width = 0, height = 0;
        int line = 0;  // in the index, for the log
    };
    // What textureForFile decodes for a name: a whole file, or a rectangle of a page file.
    struct Resolved {
        std::string path;                  // the file to decode; empty when there is none
        const SheetEntry* region = nullptr;  // null for a loose file
        std::string source;                // what the texture reports as its source
    };

    // The one place a name becomes the file to decode (logged when missing unless quiet).
    Resolved resolve(std::string_view name, bool quiet);
    // Reads the index of the current resource root and density, once for each.
    void loadIndex();
    // The texture of a whole file: loaded, prefetched, waited for or decoded now. `how` says which.
    RefPtr<Texture> fileTexture(const std::string& path, TextureLoad& how);
    RefPtr<Texture> addFile(const TextureLoader::Result& decoded);
    void tell(std::string_view name, TextureLoad how) const;
    // Sends the rest of the file being uploaded and hands out the set's pictures on it.
    void completePartial();
    // What a name hands out once its file is loaded: the file itself, or a region of the page.
    RefPtr<Texture> handOut(const Resolved& found, RefPtr<Texture> file);
    // Drops names nothing else holds, then files no name holds, among the files mayDrop accepts;
    // the files at once, or into released_ when `later`.
    void dropUnused(const std::function<bool(const std::string& file)>& mayDrop, bool later = false);

    // Names handed out: loose pictures (the same texture as their file's) and regions.
    std::unordered_map<std::string, RefPtr<Texture>> textures_;
    // Files uploaded whole, by path: sheet pages and loose pictures.
    std::unordered_map<std::string, RefPtr<Texture>> files_;
    // A picture may sit in several sheets (the tears are on every patient's face sheet).
    std::unordered_map<std::string, std::vector<SheetEntry>> index_;
    std::unordered_set<std::string> pagePaths_;
    std::filesystem::path indexFolder_;
    bool indexLoaded_ = false;

    // The prefetched set: its files, kept through removeUnused; its names with their files; the
    // names handed out ready at an upload and not asked for yet; the files still waiting for an
    // upload, first needed first.
    std::unordered_set<std::string> pinned_;
    std::vector<std::pair<std::string, std::string>> setNames_;
    std::unordered_set<std::string> freshNames_;
    std::vector<std::string> awaiting_;
    // Files of the set's later part, decoded from settle() on.
    std::vector<std::string> deferred_;
    // Files let go by letGoOfUnused or a new set, deleted one a frame end, oldest first.
    std::vector<std::pair<std::string, RefPtr<Texture>>> released_;
    // Files of the set whose decode failed (already logged): not tried again until the next set.
    std::unordered_set<std::string> failed_;
    // The file being uploaded in bands, and the next row to send.
    struct Partial {
        std::string path;
        Image image;
        RefPtr<Texture> texture;
        int nextRow = 0;
    };
    std::optional<Partial> partial_;
    TextureLoader loader_;
    LoadObserver observer_;
    TextureCacheStats stats_;
};

}  // namespace engine
