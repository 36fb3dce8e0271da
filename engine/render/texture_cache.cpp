// The texture cache: load once per name, pictures of sheets as regions of their pages, drop
// when unused.
#include "engine/render/texture_cache.h"

#include <charconv>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"

namespace engine {
namespace {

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

bool parseInt(std::string_view text, int& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Empty when the line is a good entry, else what is wrong with it.
const char* parseEntry(std::string_view line, std::string& name, std::string& page, int numbers[4]) {
    const std::vector<std::string_view> cols = splitTabs(line);
    if (cols.size() != 6) return "expected 6 tab-separated columns: name, page, x, y, width, height";
    if (cols[0].empty() || cols[1].empty()) return "empty name or page";
    // Pages sit beside the index; a path could reach outside the resource folder.
    if (cols[1].find('/') != std::string_view::npos || cols[1] == "..") return "the page must be a file name";
    for (int i = 0; i < 4; ++i) {
        if (!parseInt(cols[size_t(i) + 2], numbers[i])) return "x, y, width and height must be whole numbers";
    }
    if (numbers[0] < 0 || numbers[1] < 0 || numbers[2] <= 0 || numbers[3] <= 0) return "negative position or empty size";
    name = std::string(cols[0]);
    page = std::string(cols[1]);
    return "";
}

}  // namespace

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

void TextureCache::loadIndex() {
    const FileUtils& files = FileUtils::instance();
    const std::filesystem::path folder = files.resourceRoot() / (std::to_string(files.density()) + "x");
    if (indexLoaded_ && folder == indexFolder_) return;
    indexLoaded_ = true;
    indexFolder_ = folder;
    index_.clear();
    const std::filesystem::path path = folder / kSheetIndexName;
    std::ifstream in(path);
    // No index: every picture is a loose file.
    if (!in) return;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        SheetEntry entry;
        std::string name, page;
        int n[4] = {};
        const char* fault = parseEntry(line, name, page, n);
        entry.page = (folder / page).string();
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
        index_[name].push_back(std::move(entry));
    }
}

TextureCache::Resolved TextureCache::resolve(std::string_view name) {
    loadIndex();
    if (const auto it = index_.find(std::string(name)); it != index_.end()) {
        const SheetEntry* pick = &it->second.front();
        for (const SheetEntry& e : it->second) {
            if (pages_.contains(e.page)) {
                pick = &e;
                break;
            }
        }
        return {pick->page, pick, (indexFolder_ / std::string(name)).string()};
    }
    std::string path = FileUtils::instance().fullPath(name);
    return {path, nullptr, path};
}

RefPtr<Texture> TextureCache::pageFor(const std::string& path) {
    if (const auto it = pages_.find(path); it != pages_.end()) return it->second;
    RefPtr<Texture> page = Texture::createFromFile(path, float(FileUtils::instance().density()));
    if (page) pages_.emplace(path, page);
    return page;
}

RefPtr<Texture> TextureCache::textureForFile(std::string_view name) {
    if (RefPtr<Texture> t = cachedTexture(name)) return t;
    const Resolved found = resolve(name);
    RefPtr<Texture> t;
    if (found.region) {
        const SheetEntry& e = *found.region;
        if (RefPtr<Texture> page = pageFor(found.path)) {
            t = Texture::createRegion(std::move(page), e.x, e.y, e.width, e.height, found.source);
        }
        // A broken sheet still leaves the loose picture, if one was cooked.
        if (!t) {
            logWarning("%s:%d: \"%.*s\" not had from its sheet; trying a loose file",
                       (indexFolder_ / kSheetIndexName).c_str(), e.line, int(name.size()), name.data());
            const std::string loose = FileUtils::instance().fullPath(name);
            if (!loose.empty()) t = Texture::createFromFile(loose, float(FileUtils::instance().density()));
        }
    } else if (!found.path.empty()) {
        t = Texture::createFromFile(found.path, float(FileUtils::instance().density()));
    }
    if (t) textures_.emplace(std::string(name), t);
    return t;
}

RefPtr<Texture> TextureCache::cachedTexture(std::string_view name) const {
    const auto it = textures_.find(std::string(name));
    return it == textures_.end() ? nullptr : it->second;
}

bool TextureCache::hasPicture(std::string_view name) {
    if (textures_.contains(std::string(name))) return true;
    loadIndex();
    return index_.contains(std::string(name)) || FileUtils::instance().exists(name);
}

void TextureCache::removeUnused() {
    std::erase_if(textures_, [](const auto& entry) { return entry.second->refCount() == 1; });
    // Only now are the pages of the regions just dropped free.
    std::erase_if(pages_, [](const auto& entry) { return entry.second->refCount() == 1; });
}

void TextureCache::removeAll() {
    textures_.clear();
    pages_.clear();
}

void TextureCache::reloadAll() { Texture::reloadAllLive(); }

}  // namespace engine
