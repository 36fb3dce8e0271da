// Fonts on SDL2_ttf (FreeType underneath) and the name table of the shipped fonts.
#include "engine/render/font.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <sstream>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// Opens fonts through SDL_ttf, measures and draws lines of text into an Image, and shares opened
// fonts. A request for a font resolves the name to a file through the table, then returns the font
// already open for that path and size or opens one. The table is read on first use and again when
// the resource root changes. Failures come back as null, -1, false or an empty name, so callers
// must check.
constexpr const char* kTableName = "fonts/fonts.tsv";

// Tries to start SDL_ttf once and remembers the outcome, so a failure is logged once and not
// retried.
bool ttfReady() {
    static const bool ready = [] {
        if (TTF_WasInit() || TTF_Init() == 0) return true;
        logError("fonts: SDL_ttf does not start (%s)", TTF_GetError());
        return false;
    }();
    return ready;
}

// Strips spaces, and carriage returns at the end, so tables with CRLF line endings read the same;
// tabs stay, since they separate the columns. The result is a view into the caller's text and must
// not outlive it.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

}  // namespace

Font::~Font() {
    if (font_) TTF_CloseFont(font_);
}

RefPtr<Font> Font::open(const std::string& path, int pixelSize) {
    if (!ttfReady()) return nullptr;
    TTF_Font* f = TTF_OpenFont(path.c_str(), std::max(1, pixelSize));
    if (!f) {
        logWarning("font \"%s\": not a readable font file (%s)", path.c_str(), TTF_GetError());
        return nullptr;
    }
    RefPtr<Font> font(new Font());
    // Handed over at once, so that the early return below closes the file through ~Font.
    font->font_ = f;
    font->path_ = path;
    font->pixelSize_ = pixelSize;
    font->lineHeight_ = std::max(1, TTF_FontLineSkip(f));
    // A file cut short can open yet hold no outlines: find out now rather than at the first label.
    if (font->measure("A") < 0) {
        logWarning("font \"%s\": damaged glyph data (%s)", path.c_str(), TTF_GetError());
        return nullptr;
    }
    return font;
}

int Font::measure(std::string_view utf8) const {
    if (utf8.empty()) return 0;
    // SDL_ttf needs a terminated string, which a string_view does not promise.
    const std::string run(utf8);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font_, run.c_str(), &w, &h) != 0) return -1;
    return w;
}

bool Font::drawLine(std::string_view utf8, Image& target, int x, int y) const {
    if (utf8.empty()) return true;
    const std::string run(utf8);
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font_, run.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) return false;
    // On a little-endian machine this format lies in memory as R, G, B, A, so the coverage is byte
    // 3 of each pixel.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(rendered);
    if (!surface) return false;
    SDL_LockSurface(surface);
    const auto* src = static_cast<const uint8_t*>(surface->pixels);
    for (int row = 0; row < surface->h; ++row) {
        const int ty = y + row;
        // Clipping is done per row and per column, so x and y may be negative.
        if (ty < 0 || ty >= target.height) continue;
        for (int col = 0; col < surface->w; ++col) {
            const int tx = x + col;
            if (tx < 0 || tx >= target.width) continue;
            // Steps by pitch rather than width times 4, because surface rows may be padded.
            const uint8_t a = src[size_t(row) * size_t(surface->pitch) + size_t(col) * 4 + 3];
            // White glyphs, premultiplied: every channel is the coverage. Lines may touch, so keep the
            // stronger coverage rather than overwrite.
            uint8_t* p = &target.pixels[(size_t(ty) * size_t(target.width) + size_t(tx)) * 4];
            // Of the old pixel only the alpha counts, and all four channels are rewritten, so the
            // target should be blank or hold white text: other colours would be lost. Old coverage
            // 200 with 90 arriving stays 200.
            const uint8_t v = std::max(p[3], a);
            p[0] = p[1] = p[2] = p[3] = v;
        }
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return true;
}

FontLibrary& FontLibrary::instance() {
    static FontLibrary library;
    return library;
}

// Drops only the library's own references; a Font still held elsewhere stays open.
void FontLibrary::reset() {
    tableLoaded_ = false;
    files_.clear();
    defaultFile_.clear();
    open_.clear();
}

void FontLibrary::loadTable() {
    const FileUtils& files = FileUtils::instance();
    const std::string root = files.resourceRoot().string();
    if (tableLoaded_ && root == tableRoot_) return;
    reset();
    // Set before reading, so a missing or unreadable table is not looked for again until reset or
    // a new root.
    tableLoaded_ = true;
    tableRoot_ = root;
    // Without a table every name maps to nothing; the caller's log line says which name.
    if (!files.exists(kTableName)) return;
    const std::optional<std::string> text = files.readText(kTableName);
    if (!text) return;
    std::istringstream in(*text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string_view l = trimmed(line);
        if (l.empty() || l.front() == '#') continue;
        const size_t tab = l.find('\t');
        if (tab == std::string_view::npos) {
            logWarning("%s:%d: expected <name><tab><file>", kTableName, number);
            continue;
        }
        const std::string name(trimmed(l.substr(0, tab)));
        // A file of the system's (an installed game uses the packaged font, keeping no copy) is
        // named by its absolute path; a shipped one by its name in fonts/.
        const std::string_view named = trimmed(l.substr(tab + 1));
        // "title.ttf" becomes "fonts/title.ttf", while "/usr/share/title.ttf" stays as it is.
        const std::string file = named.starts_with('/') ? std::string(named) : "fonts/" + std::string(named);
        if (name == "*") {
            defaultFile_ = file;
        } else {
            // When a name appears twice, the later line wins.
            files_[name] = file;
        }
    }
}

std::string FontLibrary::fileFor(std::string_view name) {
    loadTable();
    // The map's std::less<> lets a string_view be looked up without building a string.
    const auto it = files_.find(name);
    return it != files_.end() ? it->second : defaultFile_;
}

RefPtr<Font> FontLibrary::font(std::string_view name, int pixelSize) {
    const std::string file = fileFor(name);
    if (file.empty()) {
        logWarning("font \"%.*s\": no such font in %s and no default", int(name.size()), name.data(), kTableName);
        return nullptr;
    }
    const std::string path = FileUtils::instance().fullPath(file);
    if (path.empty()) return nullptr;
    // Keyed by the resolved path, so two names mapped to one file share a Font at the same size.
    const auto key = std::make_pair(path, pixelSize);
    if (const auto it = open_.find(key); it != open_.end()) return it->second;
    RefPtr<Font> f = Font::open(path, pixelSize);
    // Failures are not remembered: the next request tries the file again.
    if (f) open_.emplace(key, f);
    return f;
}

}  // namespace engine
