// Sprite frames and the atlas list reader (an XML property list of frames and one texture).
#include "engine/scene/sprite_frame.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstring>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"
#include "engine/core/number_text.h"
#include "engine/render/texture_cache.h"

namespace engine {
namespace {

// The element after <key>name</key> in a property-list dictionary.
pugi::xml_node dictValue(pugi::xml_node dict, const char* key) {
    // Keys and values alternate as siblings, so the value is whatever element follows the first
    // matching key. A missing key or a null dict gives a null node, whose name and text read as
    // empty strings; callers rely on this to chain lookups without checks.
    for (pugi::xml_node n = dict.child("key"); n; n = n.next_sibling("key")) {
        if (std::strcmp(n.child_value(), key) == 0) return n.next_sibling();
    }
    return {};
}

// Reads "{{x,y},{w,h}}", "{x,y}" and the like: exactly `count` numbers between braces and commas.
bool parseNumbers(std::string_view text, float* out, int count) {
    // Braces, commas and spaces merely separate numbers here; their nesting is not checked. With
    // count 4, "{{2,4},{64,32}}" gives 2, 4, 64, 32.
    int found = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '{' || c == '}' || c == ',' || c == ' ') {
            ++i;
            continue;
        }
        // One number too many fails here, before it could be written past the end of out.
        if (found == count) return false;
        const char* begin = text.data() + i;
        const char* end = readFloat(begin, text.data() + text.size(), out[found]);
        if (!end) return false;
        ++found;
        i += size_t(end - begin);
    }
    return found == count;
}

std::string folderOf(std::string_view name) {
    // The slash is kept so that a file name can be appended directly: "ui/menu.plist" gives "ui/",
    // and a name without a folder gives an empty string.
    const size_t slash = name.find_last_of('/');
    return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

std::string withExtension(std::string_view name, std::string_view ext) {
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of('/');
    // A dot inside a folder name is no extension: "art.v2/menu" with ".png" becomes
    // "art.v2/menu.png", not "art.png".
    const bool hasExt = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    return std::string(hasExt ? name.substr(0, dot) : name) + std::string(ext);
}

struct FrameFields {
    Rect rect;
    Vec2 offset;
    Size original;
    bool rotated = false;
};

// Pixels as written in the list; empty string on success, else the name of the faulty field.
const char* readFrameFields(pugi::xml_node dict, FrameFields& f) {
    float r[4];
    // The one required field: when it is absent its text is empty and the count of four fails. r
    // is only read after a successful parse.
    if (!parseNumbers(dictValue(dict, "frame").child_value(), r, 4) || r[2] <= 0 || r[3] <= 0) return "frame";
    f.rect = {r[0], r[1], r[2], r[3]};
    float p[2] = {0, 0};
    // An absent offset stays at zero, but one that is present and unreadable makes the whole frame
    // faulty. sourceSize below follows the same rule.
    if (pugi::xml_node off = dictValue(dict, "offset"); off && !parseNumbers(off.child_value(), p, 2)) return "offset";
    f.offset = {p[0], p[1]};
    // Without a sourceSize the frame counts as untrimmed, its original size being its own.
    float s[2] = {r[2], r[3]};
    if (pugi::xml_node src = dictValue(dict, "sourceSize"); src && !parseNumbers(src.child_value(), s, 2)) {
        return "sourceSize";
    }
    f.original = {s[0], s[1]};
    // A property list writes a boolean as an empty element named true or false, so the name is
    // tested and not the text. A missing key reads as not rotated.
    f.rotated = std::strcmp(dictValue(dict, "rotated").name(), "true") == 0;
    return "";
}

}  // namespace

RefPtr<SpriteFrame> SpriteFrame::create(RefPtr<Texture> texture, Rect rect, bool rotated, Vec2 offset,
                                        Size originalSize) {
    if (!texture) return nullptr;
    RefPtr<SpriteFrame> f(new SpriteFrame());
    f->texture_ = std::move(texture);
    f->rect_ = rect;
    f->rotated_ = rotated;
    f->offset_ = offset;
    // An original size without area means untrimmed and falls back to the rectangle's size.
    f->originalSize_ = originalSize.width > 0 && originalSize.height > 0 ? originalSize : rect.size;
    return f;
}

SpriteFrameCache& SpriteFrameCache::instance() {
    static SpriteFrameCache cache;
    return cache;
}

bool SpriteFrameCache::addFramesFromFile(std::string_view plistName) {
    const std::string file(plistName);
    // Lists are remembered under the name exactly as passed in, so removeFramesFromFile needs the
    // same spelling.
    if (namesByFile_.contains(file)) return true;
    const std::string path = FileUtils::instance().fullPath(plistName);
    if (path.empty()) return false;

    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    if (!parsed) {
        logWarning("atlas \"%s\": not XML (%s at byte %td)", file.c_str(), parsed.description(), parsed.offset);
        return false;
    }
    const pugi::xml_node root = doc.child("plist").child("dict");
    const pugi::xml_node frames = dictValue(root, "frames");
    if (!frames || !frames.child("key")) {
        logWarning("atlas \"%s\": no frames", file.c_str());
        return false;
    }

    const pugi::xml_node meta = dictValue(root, "metadata");
    // A named texture is looked up in the list's own folder. If the metadata or the key is missing
    // this is an empty string, and the list's name with .png is used instead: "ui/menu.plist"
    // leads to "ui/menu.png".
    const char* textureFile = dictValue(meta, "textureFileName").child_value();
    const std::string textureName =
        *textureFile ? folderOf(plistName) + textureFile : withExtension(plistName, ".png");
    RefPtr<Texture> texture = TextureCache::instance().textureForFile(textureName);
    if (!texture) {
        logWarning("atlas \"%s\": its texture \"%s\" does not load", file.c_str(), textureName.c_str());
        return false;
    }

    // The list is in pixels of the sheet; frames are in points.
    const float d = texture->density();
    // Makes the entry that marks the file as loaded before any frame has been read; it is taken
    // out again below if none proves usable.
    std::vector<std::string>& names = namesByFile_[file];
    for (pugi::xml_node key = frames.child("key"); key; key = key.next_sibling("key")) {
        const std::string name = key.child_value();
        FrameFields f;
        if (const char* fault = readFrameFields(key.next_sibling("dict"), f); *fault) {
            logWarning("atlas \"%s\": frame \"%s\" has a bad \"%s\"; skipped", file.c_str(), name.c_str(), fault);
            continue;
        }
        // At density 2, a frame written as {{4,8},{64,32}} becomes origin (2, 4) and size 32 x 16
        // points. Offset and original size are divided alike.
        const Rect points{f.rect.origin / d, f.rect.size / d};
        frames_[name] = SpriteFrame::create(texture, points, f.rotated, f.offset / d, f.original / d);
        names.push_back(name);
    }
    if (names.empty()) {
        namesByFile_.erase(file);
        logWarning("atlas \"%s\": no usable frames", file.c_str());
        return false;
    }
    return true;
}

RefPtr<SpriteFrame> SpriteFrameCache::frame(std::string_view name) const {
    const auto it = frames_.find(std::string(name));
    if (it != frames_.end()) return it->second;
    logWarning("sprite frame \"%.*s\" is in no loaded atlas", int(name.size()), name.data());
    return nullptr;
}

bool SpriteFrameCache::hasFrame(std::string_view name) const { return frames_.contains(std::string(name)); }

void SpriteFrameCache::addFrame(std::string name, RefPtr<SpriteFrame> frame) {
    // Null is dropped because removeUnusedFrames dereferences each stored frame.
    if (frame) frames_[std::move(name)] = std::move(frame);
}

void SpriteFrameCache::removeFramesFromFile(std::string_view plistName) {
    const auto it = namesByFile_.find(std::string(plistName));
    if (it == namesByFile_.end()) return;
    // Only the cache's references go; a frame still held elsewhere lives on until its last holder
    // releases it.
    for (const std::string& name : it->second) frames_.erase(name);
    namesByFile_.erase(it);
}

void SpriteFrameCache::removeUnusedFrames() {
    // A count of one means that the cache holds the last reference. This pass has to run first,
    // since the next one checks which names are still in frames_.
    std::erase_if(frames_, [](const auto& entry) { return entry.second->refCount() == 1; });
    // A list whose frames are all gone can be loaded again.
    std::erase_if(namesByFile_, [this](const auto& entry) {
        for (const std::string& name : entry.second) {
            if (frames_.contains(name)) return false;
        }
        return true;
    });
}

void SpriteFrameCache::removeAll() {
    // Both maps are emptied together: a file name left in namesByFile_ would make
    // addFramesFromFile report success without loading anything.
    frames_.clear();
    namesByFile_.clear();
}

}  // namespace engine
