// Label layout: paragraphs split at newlines, greedy wrapping at spaces (and between CJK
// characters, which have none), lines aligned inside the box, the picture kept for reloading.
#include "engine/scene/label.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// Turns a label's text and box into a texture. create() fills the fields and calls render(), which
// converts the box to pixels, packs a Layout and hands it to renderLayout(). That splits the text
// at newlines, lets wrapParagraph() cut each paragraph, then measures, aligns and draws the lines
// into one image. The setters store a changed value and call render() again. Runs and lines are
// views into the Layout's text, so the Layout must outlive them.
struct Layout {
    std::string text;
    int boxWidth = 0, boxHeight = 0;  // pixels; 0 = as big as the text
    TextAlignment alignment = TextAlignment::Center;
    VerticalTextAlignment verticalAlignment = VerticalTextAlignment::Top;
};

struct Line {
    std::string_view text;
    int width = 0;
};

// Length of the UTF-8 sequence starting at p[i]; broken bytes count as one.
size_t sequenceLength(std::string_view p, size_t i) {
    const auto c = uint8_t(p[i]);
    // The lead byte's top bits give the length: 0xE4 >> 4 is 0xE, so 3. A stray continuation byte
    // such as 0x80 matches no pattern and counts as 1.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // Clamped at the end of the text, so decode() does not read past a sequence cut short there.
    return std::min(n, p.size() - i);
}

uint32_t decode(std::string_view p, size_t i, size_t n) {
    const auto c = uint8_t(p[i]);
    if (n == 1) return c;
    // The mask keeps the lead byte's payload, 0x0F for three bytes; each later byte adds six bits.
    // E4 B8 AD gives 0x4, then 0x138, then 0x4E2D.
    uint32_t cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (uint8_t(p[i + k]) & 0x3F);
    return cp;
}

// Scripts written without spaces: a line may break before or after any of their characters.
bool breaksAnywhere(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF);
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Appends at least one line, even for an empty paragraph, so a blank line in the text keeps its
// height.
void wrapParagraph(const Font& font, std::string_view p, int maxWidth, std::vector<std::string_view>& out) {
    if (maxWidth <= 0) {
        out.push_back(trimRight(p));
        return;
    }
    size_t start = 0;
    do {
        // The line would end at breakEnd and the next one start at breakNext; they differ only at
        // a space, which belongs to neither line.
        size_t breakEnd = std::string_view::npos, breakNext = 0;
        size_t i = start;
        bool overflow = false;
        bool previousBreaksAnywhere = false;
        while (i < p.size()) {
            const size_t n = sequenceLength(p, i);
            const uint32_t cp = decode(p, i, n);
            const bool anywhere = breaksAnywhere(cp);
            if (i > start && (anywhere || previousBreaksAnywhere)) breakEnd = breakNext = i;
            if (cp == ' ') {
                breakEnd = i, breakNext = i + n;
            } else if (i > start && font.measure(p.substr(start, i + n - start)) > maxWidth) {
                // The `i > start` test lets the first character through however narrow the box is,
                // so each pass moves forward. A negative width, the font's failure, does not count
                // as overflow; renderLayout() catches it.
                overflow = true;
                break;
            }
            previousBreaksAnywhere = anywhere;
            i += n;
        }
        if (!overflow) {
            out.push_back(trimRight(p.substr(start)));
            return;
        }
        // A word longer than the box breaks where it overflows.
        const bool atBreak = breakEnd != std::string_view::npos && breakEnd > start;
        // With room for four equal characters, "aa bb" overflows at i = 4; breakEnd is 2 and
        // breakNext 3, so "aa" goes out and the next line starts at "bb".
        out.push_back(trimRight(p.substr(start, (atBreak ? breakEnd : i) - start)));
        start = atBreak ? breakNext : i;
        while (start < p.size() && p[start] == ' ') ++start;
    } while (start < p.size());
}

// White premultiplied text on transparent; nullopt when the font cannot render it. An empty picture
// when there is nothing to show.
std::optional<Image> renderLayout(const Font& font, const Layout& layout, int* lineCount = nullptr) {
    std::vector<std::string_view> runs;
    std::string_view rest = layout.text;
    while (true) {
        // Without a newline nl is npos and substr(0, nl) takes the rest. A trailing newline adds
        // one empty line, and empty text still counts as one.
        const size_t nl = rest.find('\n');
        wrapParagraph(font, rest.substr(0, nl), layout.boxWidth, runs);
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    std::vector<Line> lines;
    int inkWidth = 0;
    for (std::string_view run : runs) {
        const int w = font.measure(run);
        if (w < 0) return std::nullopt;
        lines.push_back({run, w});
        inkWidth = std::max(inkWidth, w);
    }
    if (lineCount) *lineCount = int(lines.size());
    const int textHeight = int(lines.size()) * font.lineHeight();
    const int width = layout.boxWidth > 0 ? layout.boxWidth : inkWidth;
    const int height = layout.boxHeight > 0 ? layout.boxHeight : textHeight;
    // Having no size is not a failure: render() accepts the empty image and still succeeds.
    if (width <= 0 || height <= 0) return Image{};

    Image image = Image::blank(width, height);
    image.premultiplied = true;
    int y = 0;
    // Text taller than the box gets a negative start: 60 pixels in a box of 40 begin at -10,
    // losing as much at the top as at the bottom.
    if (layout.verticalAlignment == VerticalTextAlignment::Center) y = (height - textHeight) / 2;
    if (layout.verticalAlignment == VerticalTextAlignment::Bottom) y = height - textHeight;
    for (const Line& line : lines) {
        int x = 0;
        if (layout.alignment == TextAlignment::Center) x = (width - line.width) / 2;
        if (layout.alignment == TextAlignment::Right) x = width - line.width;
        if (!font.drawLine(line.text, image, x, y)) return std::nullopt;
        y += font.lineHeight();
    }
    return image;
}

int toPixels(float points, int density) { return points > 0 ? int(std::lround(points * float(density))) : 0; }

}  // namespace

RefPtr<Label> Label::create(std::string_view text, std::string_view fontName, float fontSize) {
    return create(text, fontName, fontSize, Size{}, TextAlignment::Left, VerticalTextAlignment::Top);
}

RefPtr<Label> Label::create(std::string_view text, std::string_view fontName, float fontSize, Size dimensions,
                            TextAlignment alignment, VerticalTextAlignment verticalAlignment) {
    const int density = FileUtils::instance().density();
    RefPtr<Font> font = FontLibrary::instance().font(fontName, toPixels(fontSize, density));
    if (!font) return nullptr;
    RefPtr<Label> label(new Label());
    if (!label->init()) return nullptr;
    label->font_ = std::move(font);
    label->text_ = text;
    label->fontName_ = fontName;
    label->fontSize_ = fontSize;
    label->density_ = density;
    label->dimensions_ = dimensions;
    label->alignment_ = alignment;
    label->verticalAlignment_ = verticalAlignment;
    // render() reads the fields set above, so it comes last.
    if (!label->render()) return nullptr;
    return label;
}

bool Label::render() {
    const Layout layout{text_, toPixels(dimensions_.width, density_), toPixels(dimensions_.height, density_),
                        alignment_, verticalAlignment_};
    std::optional<Image> image = renderLayout(*font_, layout, &lineCount_);
    if (!image) {
        logWarning("label \"%s\": font \"%s\" cannot render it", text_.c_str(), font_->path().c_str());
        return false;
    }
    if (image->empty()) {
        setTexture(nullptr);
        // The label keeps one line's height in points: a line of 30 pixels at density 2 gives 15.
        setTextureRect(Rect{{0, 0}, Size{0, float(font_->lineHeight()) / float(density_)}});
        return true;
    }
    // The reloader holds the font and a copy of the layout, never the label, so no cycle forms.
    RefPtr<Font> font = font_;
    RefPtr<Texture> texture = Texture::createFromImage(*image, float(density_), [font, layout] {
        return renderLayout(*font, layout);
    });
    if (!texture) return false;
    setTexture(texture);
    setTextureRect(Rect{{0, 0}, texture->size()});
    return true;
}

void Label::setString(std::string_view text) {
    if (text == text_) return;
    text_ = text;
    render();
}

void Label::setDimensions(Size dimensions) {
    if (dimensions == dimensions_) return;
    dimensions_ = dimensions;
    render();
}

void Label::setAlignment(TextAlignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    render();
}

void Label::setVerticalAlignment(VerticalTextAlignment alignment) {
    if (alignment == verticalAlignment_) return;
    verticalAlignment_ = alignment;
    render();
}

}  // namespace engine
