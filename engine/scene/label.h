// A text label: UTF-8 text in a TrueType font rendered once into a texture at the art density
// (white glyphs, tinted by the node's colour), optionally wrapped and aligned inside a box.
#pragma once

#include <string>
#include <string_view>

#include "engine/render/font.h"
#include "engine/scene/sprite.h"

namespace engine {

enum class TextAlignment { Left, Center, Right };
enum class VerticalTextAlignment { Top, Center, Bottom };

class Label : public Sprite {
public:
    // `fontSize` in points. The label is as big as its text. Null, with one log line, when the font
    // name maps to no usable font.
    static RefPtr<Label> create(std::string_view text, std::string_view fontName, float fontSize);
    // Words wrap inside `dimensions` (points); a zero height lets the box grow with the lines, a
    // zero width turns wrapping off. Text beyond the box is cut off.
    static RefPtr<Label> create(std::string_view text, std::string_view fontName, float fontSize, Size dimensions,
                                TextAlignment alignment = TextAlignment::Center,
                                VerticalTextAlignment verticalAlignment = VerticalTextAlignment::Top);

    const std::string& string() const { return text_; }
    // Renders again only when the text differs.
    void setString(std::string_view text);

    const std::string& fontName() const { return fontName_; }
    float fontSize() const { return fontSize_; }
    Size dimensions() const { return dimensions_; }
    void setDimensions(Size dimensions);
    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment alignment);
    VerticalTextAlignment verticalAlignment() const { return verticalAlignment_; }
    void setVerticalAlignment(VerticalTextAlignment alignment);

    // Lines the text took at the last render.
    int lineCount() const { return lineCount_; }

protected:
    Label() = default;

private:
    bool render();

    RefPtr<Font> font_;
    std::string text_;
    std::string fontName_;
    float fontSize_ = 0;
    int density_ = 1;
    Size dimensions_;
    TextAlignment alignment_ = TextAlignment::Center;
    VerticalTextAlignment verticalAlignment_ = VerticalTextAlignment::Top;
    int lineCount_ = 0;
};

}  // namespace engine
