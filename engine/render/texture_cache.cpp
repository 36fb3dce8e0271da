// The texture cache: load once per name, pictures of sheets as regions of their pages, drop
// when unused; prefetched files are decoded on the loader's worker and uploaded at frame ends.
#include "engine/render/texture_cache.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// Turns picture names into shared textures. resolve maps a name, through the sheet index, to the
// file to decode and perhaps a rectangle in it; fileTexture gets that whole file into files_;
// handOut cuts the region; textures_ remembers the result by name. A prefetched set takes a slower
// road to the same two maps: prefetch queues its files on the loader, and uploadPrefetched, called
// again and again, sends finished decodes in bands through partial_ until completePartial files
// them. dropUnused judges by reference counts, so an extra RefPtr kept in a member would change
// what it frees.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return out;
        start = tab + 1;
    }
}

// Succeeds only when the whole text is one int: "12" passes, while "", " 12", "+12", "12px" and a
// number too large for int fail. A minus sign is accepted here, so the caller checks ranges.
bool parseInt(std::string_view text, int& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Empty when the line is a good entry, else what is wrong with it.
const char* parseEntry(std::string_view line, std::string& name, std::string& page, int numbers[4]) {
    // The system would read a name only up to it.
    if (line.find('\0') != std::string_view::npos) return "a NUL byte in the line";
    // The columns are views into `line`, so they are copied into strings below before they leave.
    // Empty columns are kept: "a\t\tb" gives three, which lets an empty name be told from a
    // missing column.
    const std::vector<std::string_view> cols = splitTabs(line);
    if (cols.size() != 6) return "expected 6 tab-separated columns: name, page, x, y, width, height";
    if (cols[0].empty() || cols[1].empty()) return "empty name or page";
    // Pages sit beside the index; a path could reach outside the resource folder, and "." is
    // the folder itself.
    if (cols[1].find('/') != std::string_view::npos || cols[1] == "." || cols[1] == "..") {
        return "the page must be a file name";
    }
    for (int i = 0; i < 4; ++i) {
        if (!parseInt(cols[size_t(i) + 2], numbers[i])) return "x, y, width and height must be whole numbers";
    }
    if (numbers[0] < 0 || numbers[1] < 0 || numbers[2] <= 0 || numbers[3] <= 0) return "negative position or empty size";
    // Written only once every check has passed, so a faulty line leaves the caller's name and page
    // as they were.
    name = std::string(cols[0]);
    page = std::string(cols[1]);
    return "";
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

// Rebuilding clears index_, which invalidates each SheetEntry pointer held in a Resolved. A
// Resolved is therefore for use within the call that made it, not for keeping.
void TextureCache::loadIndex() {
    const FileUtils& files = FileUtils::instance();
    const std::filesystem::path folder = files.resourceRoot() / (std::to_string(files.density()) + "x");
    if (indexLoaded_ && folder == indexFolder_) return;
    // Set before the read, so a missing or unreadable index is not tried again at every lookup,
    // only when the density or resource root changes the folder.
    indexLoaded_ = true;
    indexFolder_ = folder;
    index_.clear();
    pagePaths_.clear();
    const std::filesystem::path path = folder / kSheetIndexName;
    std::string fault;
    const std::optional<std::vector<uint8_t>> bytes = readWholeFile(path, kMostResourceBytes, fault);
    if (!bytes) {
        // No index: every picture is a loose file.
        if (errno == ENOENT || errno == ENOTDIR) return;
        logWarning("sheet index %s; every picture is read as a loose file", fault.c_str());
        return;
    }
    std::istringstream in(std::string(bytes->begin(), bytes->end()));
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // getline cuts at the newline only; in a file with CRLF endings the last column would be
        // "64\r", which parseInt refuses.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Skipped lines still advance `number`, so the log gives the line as an editor shows it.
        if (line.empty() || line[0] == '#') continue;
        SheetEntry entry;
        std::string name, page;
        int n[4] = {};
        const char* fault = parseEntry(line, name, page, n);
        entry.page = (folder / page).string();
        // contains comes first because index_[name] would insert an empty list for a new name, and
        // resolve calls front() on any list it finds.
        if (*fault == '\0' && index_.contains(name)) {
            for (const SheetEntry& e : index_[name]) {
                if (e.page == entry.page) fault = "the picture is listed twice on one page";
            }
        }
        if (*fault != '\0') {
            logWarning("%s:%d: %s; the picture is read as a loose file", path.c_str(), number, fault);
            continue;
        }
        entry.x = n[0], entry.y = n[1], entry.width = n[2], entry.height = n[3];
        entry.line = number;
        pagePaths_.insert(entry.page);
        index_[name].push_back(std::move(entry));
    }
}

TextureCache::Resolved TextureCache::resolve(std::string_view name, bool quiet) {
    loadIndex();
    if (const auto it = index_.find(std::string(name)); it != index_.end()) {
        // A page loaded already, else one the pictures asked for ahead need anyway, so that a
        // picture kept on several sheets never brings in a whole page of its own.
        const SheetEntry* pick = &it->second.front();
        const auto loaded = std::find_if(it->second.begin(), it->second.end(),
                                         [this](const SheetEntry& e) { return files_.contains(e.page); });
        const auto pinned = std::find_if(it->second.begin(), it->second.end(),
                                         [this](const SheetEntry& e) { return pinned_.contains(e.page); });
        if (loaded != it->second.end()) pick = &*loaded;
        else if (pinned != it->second.end()) pick = &*pinned;
        return {pick->page, pick, (indexFolder_ / std::string(name)).string()};
    }
    const FileUtils& files = FileUtils::instance();
    std::string path = quiet ? files.findPath(name) : files.fullPath(name);
    return {path, nullptr, path};
}

void TextureCache::tell(std::string_view name, TextureLoad how) const {
    if (observer_) observer_(name, how);
}

// A failed decode is logged here once and its path put in failed_, which makes fileTexture return
// null for it until the next prefetch or removeAll clears the set.
RefPtr<Texture> TextureCache::addFile(const TextureLoader::Result& decoded) {
    if (!decoded.image) {
        logWarning("%s", decoded.error.c_str());
        failed_.insert(decoded.path);
        return nullptr;
    }
    RefPtr<Texture> t =
        Texture::createFromDecodedFile(decoded.path, *decoded.image, float(FileUtils::instance().density()));
    if (t) files_.emplace(decoded.path, t);
    return t;
}

RefPtr<Texture> TextureCache::fileTexture(const std::string& path, TextureLoad& how) {
    how = TextureLoad::Prefetched;
    if (const auto it = files_.find(path); it != files_.end()) return it->second;
    if (const auto it = std::find_if(released_.begin(), released_.end(), [&](const auto& r) { return r.first == path; });
        it != released_.end()) {
        RefPtr<Texture> back = std::move(it->second);
        released_.erase(it);
        files_.emplace(path, back);
        return back;
    }
    // Half sent: the rest goes now.
    if (partial_ && partial_->path == path) {
        completePartial();
        return files_[path];
    }
    // Its decode failed and was reported with the set it came in.
    if (failed_.count(path)) return nullptr;
    std::erase(awaiting_, path);
    if (std::optional<TextureLoader::Result> ready = loader_.take(path)) return addFile(*ready);
    const auto start = Clock::now();
    if (std::optional<TextureLoader::Result> decoded = loader_.wait(path)) {
        if (decoded->byWorker) {
            ++stats_.waitedDecodes;
            stats_.waitMs += msSince(start);
            how = TextureLoad::Waited;
        } else {
            ++stats_.synchronousDecodes;
            how = TextureLoad::Hurried;
        }
        return addFile(*decoded);
    }
    ++stats_.synchronousDecodes;
    how = TextureLoad::Synchronous;
    RefPtr<Texture> t = Texture::createFromFile(path, float(FileUtils::instance().density()));
    if (t) files_.emplace(path, t);
    return t;
}

// The region holds a reference to its page, so a page in files_ has a count above 1 for as long as
// any of its regions lives. dropUnused relies on that.
RefPtr<Texture> TextureCache::handOut(const Resolved& found, RefPtr<Texture> file) {
    if (!found.region) return file;
    const SheetEntry& e = *found.region;
    return file ? Texture::createRegion(std::move(file), e.x, e.y, e.width, e.height, found.source) : nullptr;
}

RefPtr<Texture> TextureCache::textureForFile(std::string_view name) {
    if (RefPtr<Texture> t = cachedTexture(name)) {
        // erase returns 1 only for the first request after the upload made the texture ready, so a
        // prefetched use is counted and told once; later requests just return the texture.
        if (freshNames_.erase(std::string(name))) {
            ++stats_.prefetchedUses;
            tell(name, TextureLoad::Prefetched);
        }
        return t;
    }
    const Resolved found = resolve(name, false);
    if (found.path.empty()) return nullptr;
    TextureLoad how = TextureLoad::Prefetched;
    RefPtr<Texture> file = fileTexture(found.path, how);
    RefPtr<Texture> t = handOut(found, std::move(file));
    if (found.region) {
        const SheetEntry& e = *found.region;
        // A broken sheet still leaves the loose picture, if one was cooked.
        if (!t) {
            logWarning("%s:%d: \"%.*s\" not had from its sheet; trying a loose file",
                       (indexFolder_ / kSheetIndexName).c_str(), e.line, int(name.size()), name.data());
            const std::string loose = FileUtils::instance().fullPath(name);
            // `how` is overwritten, so the observer hears how the loose file was come by, not the
            // sheet that failed.
            if (!loose.empty()) t = fileTexture(loose, how);
        }
    }
    if (!t) return nullptr;
    // Only successes are remembered by name; after a null the next request goes through resolve
    // again.
    textures_.emplace(std::string(name), t);
    if (how == TextureLoad::Prefetched) ++stats_.prefetchedUses;
    tell(name, how);
    return t;
}

RefPtr<Texture> TextureCache::cachedTexture(std::string_view name) const {
    const auto it = textures_.find(std::string(name));
    return it == textures_.end() ? nullptr : it->second;
}

// A listing in the index is enough for true; the page itself is not opened.
bool TextureCache::hasPicture(std::string_view name) {
    if (textures_.contains(std::string(name))) return true;
    loadIndex();
    return index_.contains(std::string(name)) || FileUtils::instance().exists(name);
}

// Counts only loaded files that the current index names as pages; loose pictures in files_ are
// left out.
size_t TextureCache::pageCount() const {
    return size_t(std::count_if(files_.begin(), files_.end(),
                                [this](const auto& entry) { return pagePaths_.contains(entry.first); }));
}

namespace {

// The file a handed-out texture came from: its page for a region, else its own.
const std::string& fileOf(const Texture& t) { return t.isRegion() ? t.page()->source() : t.source(); }

}  // namespace

void TextureCache::dropUnused(const std::function<bool(const std::string& file)>& mayDrop, bool later) {
    // A loose picture is held by its name and by its file: only those two mean nothing uses it.
    std::erase_if(textures_, [&](const auto& entry) {
        const Texture& t = *entry.second;
        const std::string& file = fileOf(t);
        const auto f = files_.find(file);
        const int held = 1 + (f != files_.end() && f->second.get() == &t ? 1 : 0);
        return t.refCount() == held && mayDrop(file);
    });
    // Only now are the files of the regions just dropped free.
    std::erase_if(files_, [&](auto& entry) {
        if (entry.second->refCount() != 1 || !mayDrop(entry.first)) return false;
        if (later) released_.emplace_back(entry.first, std::move(entry.second));
        return true;
    });
}

void TextureCache::prefetch(std::span<const std::string> names, std::span<const std::string> later) {
    const std::unordered_set<std::string> old = std::move(pinned_);
    pinned_.clear();
    awaiting_.clear();
    deferred_.clear();
    failed_.clear();
    setNames_.clear();
    loadIndex();
    // The pages of pictures found on one sheet only come first: a picture on several then goes
    // with one of them (resolve prefers pinned pages).
    for (const auto part : {names, later}) {
        for (const std::string& name : part) {
            const auto it = index_.find(name);
            if (it != index_.end() && it->second.size() == 1) pinned_.insert(it->second.front().page);
        }
    }
    std::unordered_set<std::string> asked;
    for (const auto& [part, queue] : {std::pair{names, &awaiting_}, std::pair{later, &deferred_}}) {
        for (const std::string& name : part) {
            const Resolved found = resolve(name, true);
            if (found.path.empty()) continue;
            pinned_.insert(found.path);
            if (asked.insert(found.path).second && !files_.contains(found.path)) queue->push_back(found.path);
            setNames_.emplace_back(name, found.path);
        }
    }
    if (partial_ && !pinned_.contains(partial_->path)) partial_.reset();
    // The old set's files that nothing uses and nothing will would only hold memory.
    dropUnused([&](const std::string& file) { return old.contains(file) && !pinned_.contains(file); }, true);
    // A file of the new set let go a moment ago is kept after all.
    std::erase_if(released_, [&](auto& r) {
        if (!pinned_.contains(r.first)) return false;
        files_.emplace(r.first, std::move(r.second));
        return true;
    });
    std::erase_if(freshNames_, [this](const std::string& name) { return !textures_.contains(name); });
    loader_.retainOnly([this](const std::string& path) {
        return std::find(awaiting_.begin(), awaiting_.end(), path) != awaiting_.end();
    });
    for (const std::string& path : awaiting_) loader_.request(path);
}

void TextureCache::settle() {
    for (std::string& path : deferred_) {
        // Asked for by a screen in the meantime: loaded already.
        if (files_.contains(path)) continue;
        loader_.request(path);
        awaiting_.push_back(std::move(path));
    }
    deferred_.clear();
}

bool TextureCache::isLoading(std::span<const std::string> names) {
    return std::any_of(names.begin(), names.end(), [this](const std::string& name) {
        if (textures_.contains(name)) return false;
        const std::string path = resolve(name, true).path;
        return std::find(awaiting_.begin(), awaiting_.end(), path) != awaiting_.end() ||
               std::find(deferred_.begin(), deferred_.end(), path) != deferred_.end() ||
               (partial_ && partial_->path == path);
    });
}

void TextureCache::hurry(std::span<const std::string> names) {
    // Backwards, so that the first name's file ends up first in the queue.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (textures_.contains(*name)) continue;
        const std::string path = resolve(*name, true).path;
        if (const auto later = std::find(deferred_.begin(), deferred_.end(), path);
            later != deferred_.end()) {
            deferred_.erase(later);
            awaiting_.push_back(path);
        }
        if (std::find(awaiting_.begin(), awaiting_.end(), path) != awaiting_.end())
            loader_.requestFirst(path);
    }
}

void TextureCache::uploadPrefetched() {
    stats_.lastUploadMs = 0;
    const auto start = Clock::now();
    if (!released_.empty()) {
        released_.erase(released_.begin());
        stats_.lastUploadMs = msSince(start);
    }
    if (awaiting_.empty() && !partial_) return;
    // Without a worker thread (the browser) the decodes ahead happen here, a slice a frame.
    loader_.decodeQueued(kDecodeSlice);
    long budget = kUploadPixelsPerFrame;
    bool worked = false;
    while (budget > 0) {
        if (!partial_) {
            std::optional<TextureLoader::Result> decoded = loader_.takeAny();
            if (!decoded) break;
            const auto it = std::find(awaiting_.begin(), awaiting_.end(), decoded->path);
            if (it == awaiting_.end()) continue;
            awaiting_.erase(it);
            RefPtr<Texture> storage;
            if (!decoded->image) {
                logWarning("%s", decoded->error.c_str());
            } else {
                storage = Texture::createForFile(decoded->path, decoded->image->width, decoded->image->height,
                                                 float(FileUtils::instance().density()));
                worked = true;
            }
            if (!storage) {
                failed_.insert(decoded->path);
                pinned_.erase(decoded->path);
                continue;
            }
            partial_ = Partial{decoded->path, std::move(*decoded->image), std::move(storage), 0};
        }
        // Large pages go in bands of rows, a few a frame.
        Partial& p = *partial_;
        const long rows = std::clamp<long>(budget / p.image.width, 1, p.image.height - p.nextRow);
        p.texture->uploadRows(p.image, p.nextRow, int(rows));
        p.nextRow += int(rows);
        budget -= rows * p.image.width;
        worked = true;
        if (p.nextRow >= p.image.height) completePartial();
    }
    if (!worked) return;
    stats_.lastUploadMs = msSince(start);
    stats_.uploadMs += stats_.lastUploadMs;
}

// Needs partial_ to be set. From uploadPrefetched no rows are left to send; from fileTexture the
// rest goes in one piece, whatever the frame's budget.
void TextureCache::completePartial() {
    Partial p = std::move(*partial_);
    partial_.reset();
    if (p.nextRow < p.image.height) p.texture->uploadRows(p.image, p.nextRow, p.image.height - p.nextRow);
    // Must come before the names are resolved, as resolve prefers loaded pages. Take a name listed
    // on A, then B, with B loaded meanwhile and A finishing now: without A in files_, resolve
    // would give B's rectangle and it would be cut from A's texture.
    files_.emplace(p.path, p.texture);
    ++stats_.uploads;
    // Its pictures are handed out ready, so the screen that shows them only looks them up.
    for (const auto& [name, path] : setNames_) {
        if (path != p.path || textures_.contains(name)) continue;
        if (RefPtr<Texture> t = handOut(resolve(name, true), p.texture)) {
            textures_.emplace(name, std::move(t));
            freshNames_.insert(name);
        }
    }
}

void TextureCache::removeUnused() {
    dropUnused([this](const std::string& file) { return !pinned_.contains(file); });
    released_.clear();
}

void TextureCache::letGoOfUnused() {
    dropUnused([this](const std::string& file) { return !pinned_.contains(file); }, true);
}

void TextureCache::removeAll() {
    loader_.stop();
    partial_.reset();
    textures_.clear();
    files_.clear();
    pinned_.clear();
    setNames_.clear();
    freshNames_.clear();
    awaiting_.clear();
    deferred_.clear();
    released_.clear();
    failed_.clear();
}

void TextureCache::reloadAll() { Texture::reloadAllLive(); }

}  // namespace engine
