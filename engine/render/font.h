// TrueType/OpenType fonts through SDL2_ttf: a font file opened at one pixel size, and the library
// that maps the names the game asks for ("ChalkboardSE-Bold") to shipped files via fonts/fonts.tsv.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/ref.h"
#include "engine/render/image.h"

struct _TTF_Font;

namespace engine {

class Font : public RefCounted {
public:
    // Null, with one log line naming the file, when it is not a usable font.
    static RefPtr<Font> open(const std::string& path, int pixelSize);

    const std::string& path() const { return path_; }
    int pixelSize() const { return pixelSize_; }
    // Distance between baselines of consecutive lines, in pixels.
    int lineHeight() const { return lineHeight_; }
    // Advance width of a UTF-8 run in pixels; -1 when the font cannot lay it out.
    int measure(std::string_view utf8) const;
    // Adds the run's coverage as white premultiplied pixels into `target` with its top-left at
    // (x, y), clipped to the picture. False when the font cannot render it.
    bool drawLine(std::string_view utf8, Image& target, int x, int y) const;

protected:
    Font() = default;
    ~Font() override;

private:
    _TTF_Font* font_ = nullptr;
    std::string path_;
    int pixelSize_ = 0;
    int lineHeight_ = 0;
};

class FontLibrary {
public:
    static FontLibrary& instance();

    // The font a name maps to (else the `*` default) at a pixel size; opened fonts are shared.
    // Null, with one log line, when the name maps to nothing or the file is not a font.
    RefPtr<Font> font(std::string_view name, int pixelSize);
    // The resource name of the file a font name maps to; empty (no log) when none.
    std::string fileFor(std::string_view name);

    // Forgets the name table and the opened fonts (a new resource root, or tests).
    void reset();

private:
    void loadTable();

    bool tableLoaded_ = false;
    std::string tableRoot_;
    std::map<std::string, std::string, std::less<>> files_;
    std::string defaultFile_;
    std::map<std::pair<std::string, int>, RefPtr<Font>> open_;
};

}  // namespace engine
