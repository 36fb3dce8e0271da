// Pieces the drawing board's menus are built from: a button look (a nine-slice frame of the
// board's atlas with picture layers centred on it), the pen kinds' icon layers, the menus' title
// sticker and the frame of stars above it.
#pragma once

#include <cassert>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/scene/label.h"
#include "engine/scene/scale9_sprite.h"
#include "engine/scene/sprite.h"
#include "engine/ui/control.h"
#include "game/draw/ZTSticker.h"

namespace LiradoDraw {

// The pen kinds, as the pens menu, the top bar and the brushes number them.
enum PenKind { kPencil = 0, kHighlighter = 1, kTwoColorPen = 2, kChalk = 3, kColorPen = 4, kPenKindCount = 5 };

// Which of a pen's two colours tints a picture layer (the second only on the two-colour pen).
enum class Tint { None, First, Second };
struct IconLayer {
    const char* frame;
    Tint tint;
};
// Each pen kind's icon, bottom layer first.
const std::initializer_list<IconLayer>& penIcon(int kind);

// Entry `index` of one of the board's tables; the settings keep their indexes in range, so an
// index outside is a programmer's error (in a release build the first entry stands in).
template <class T>
const T& tableEntry(const std::vector<T>& table, int index) {
    const bool inRange = index >= 0 && size_t(index) < table.size();
    assert(!table.empty() && inRange && "a colour or stamp index outside its table: keep the settings in range");
    return table[inRange ? size_t(index) : 0];
}

// A control handler calling `method` of `self` with the sender; skipped once `self` is gone.
template <class T>
engine::Control::Handler senderHandler(T* self, void (T::*method)(engine::Node*)) {
    return [weak = engine::WeakPtr<T>(self), method](engine::Node* sender, engine::ControlEvent) {
        if (T* t = weak.get()) (t->*method)(sender);
    };
}

// The unscaled size of an atlas frame (empty when the board's sheets lack it).
engine::Size frameSize(const std::string& frame);
// An atlas frame as a sprite; a missing one (logged by the cache) gives an empty sprite.
engine::RefPtr<engine::Sprite> frameSprite(const std::string& frame);
// An atlas frame as a nine-slice; a missing one gives an empty nine-slice that draws nothing.
engine::RefPtr<engine::Scale9Sprite> frameBackground(const std::string& frame);

// A button look: `frame` with the picture layers centred on a button of `size` at `scale`, and
// `lowered` points below the centre (a pressed-in cell). The layer sprites, in order, go to
// `layers` when given, for tinting later.
engine::RefPtr<engine::Scale9Sprite> buttonLook(const std::string& frame, const std::vector<std::string>& pictures,
                                                float scale, engine::Size size, float lowered = 0,
                                                std::vector<engine::Sprite*>* layers = nullptr);

// A pen's colours: the first tints most layers, the second the two-colour pen's inside.
struct PenColors {
    engine::Color3B first, second;
};
// A button look whose icon layers are tinted with `colors` as each layer's tint says.
engine::RefPtr<engine::Scale9Sprite> tintedLook(const std::string& frame, std::initializer_list<IconLayer> layers,
                                                float scale, engine::Size size, PenColors colors, float lowered = 0,
                                                std::vector<engine::Sprite*>* made = nullptr);

// The smallest side of anything a finger must hit.
constexpr float kMinTouchSide = 44;
// `size` grown to at least kMinTouchSide each way.
engine::Size touchSize(engine::Size size);

// A button look whose touch area is larger than its picture: `frame` centred, at its own size,
// on an empty background of `size`.
engine::RefPtr<engine::Scale9Sprite> paddedLook(const std::string& frame, engine::Size size);

// A picture centred in an empty area at least kMinTouchSide square, for a control that hit-tests
// the sprite's box (the slider's thumb). The colour and opacity it is given show on the picture.
class PaddedSprite : public engine::Sprite {
public:
    static engine::RefPtr<PaddedSprite> create(engine::RefPtr<engine::Sprite> picture);
    engine::Sprite* picture() const { return picture_.get(); }
    void setColor(engine::Color3B color) override;
    void setOpacity(uint8_t opacity) override;

protected:
    PaddedSprite() = default;

private:
    engine::RefPtr<engine::Sprite> picture_;
};

// The menus' title: white text with a brown outline and a faint shadow.
class DrawMenuTitle {
public:
    static constexpr float kFontSize = 22;
    static constexpr float kBorderWidth = 3;
    static constexpr engine::Color4F kBorderColor{0.42f, 0.15f, 0.04f, 1};
    static constexpr engine::Size kShadowOffset{3, -3};
    static constexpr engine::Color4F kShadowColor{0, 0, 0, 0.2f};

    // The text of `key` in the device's language: the one drawn ahead for it, if any.
    static engine::RefPtr<ZTSticker> create(const char* key);
    // Shows the text of another key: nothing for the text it shows, the title drawn ahead for
    // it if there is one (which keeps the text shown before, for the next), else drawn anew.
    static void setKey(ZTSticker* title, const char* key);
    // Draws a title for `key` ahead, unless one is waiting: a title is three render textures
    // drawn one from another, a frame's worth for a software rasteriser, so the board draws
    // its menus' titles in frames of their own. True when it drew one.
    static bool prepare(const char* key);
    // Lets go of the titles drawn ahead (the board is closing).
    static void forgetPrepared();
    // Shrinks the title, if it must, to at most `width` points wide.
    static void fit(ZTSticker* title, float width);
};

// Three stars over a menu's title.
class StarsBar : public engine::Node {
public:
    static engine::RefPtr<StarsBar> create();
    bool init() override;
    // How wide a title centred under the bar may be and keep clear of the stars beside it (the
    // one above the title's middle does not count).
    float titleRoom() const;

protected:
    StarsBar() = default;
};

}  // namespace LiradoDraw
