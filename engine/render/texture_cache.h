// Textures shared by resource name: every sprite of one picture uses one texture, and pictures
// cooked into sheets are regions of one page each, so a screen draws in a few batches.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"
#include "engine/render/texture.h"

namespace engine {

class TextureCache {
public:
    // The density folder's index of sheet pictures: name, page file, x, y, width, height (pixels).
    static constexpr const char* kSheetIndexName = "sheets.tsv";

    static TextureCache& instance();

    // A region of its sheet page when the density's index lists the name (of a page already
    // loaded when several sheets hold it), else the loose file found through FileUtils. Null, with one log line, when missing or unreadable.
    RefPtr<Texture> textureForFile(std::string_view name);
    // Already loaded under this name, or null; loads nothing.
    RefPtr<Texture> cachedTexture(std::string_view name) const;
    // Whether textureForFile could find the picture (in a sheet or as a file); logs nothing.
    bool hasPicture(std::string_view name);
    // Drops textures and regions nothing else holds, then pages no region holds.
    void removeUnused();
    // Forgets every texture and page; those still held elsewhere stay alive.
    void removeAll();
    // After a lost context: every live texture, cached or not, is made again.
    void reloadAll();
    // Names cached (loose textures and regions), and sheet pages loaded.
    size_t count() const { return textures_.size(); }
    size_t pageCount() const { return pages_.size(); }

private:
    struct SheetEntry {
        std::string page;  // the page file's path
        int x = 0, y = 0, width = 0, height = 0;
        int line = 0;  // in the index, for the log
    };
    // What textureForFile decodes for a name: a whole file, or a rectangle of a page file.
    struct Resolved {
        std::string path;           // the file to decode; empty when there is none
        const SheetEntry* region;   // null for a loose file
        std::string source;         // what the texture reports as its source
    };

    // The one place a name becomes the file to decode.
    Resolved resolve(std::string_view name);
    // Reads the index of the current resource root and density, once for each.
    void loadIndex();
    RefPtr<Texture> pageFor(const std::string& path);

    std::unordered_map<std::string, RefPtr<Texture>> textures_;
    std::unordered_map<std::string, RefPtr<Texture>> pages_;
    // A picture may sit in several sheets (the tears are on every patient's face sheet).
    std::unordered_map<std::string, std::vector<SheetEntry>> index_;
    std::filesystem::path indexFolder_;
    bool indexLoaded_ = false;
};

}  // namespace engine
