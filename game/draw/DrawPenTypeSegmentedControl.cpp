// The five pen-kind segments, their two looks and the tintable icon layers.
#include "game/draw/DrawPenTypeSegmentedControl.h"

#include <algorithm>
#include <vector>

#include "game/draw/DrawMenuParts.h"

using namespace engine;

namespace LiradoDraw {

namespace {

// One button's place in the row and its two backgrounds: normal is shown while the button can be
// pressed, selected while it is disabled, which is how the chosen kind is marked.
struct Segment {
    float x;
    const char* normal;
    const char* selected;
};
// By pen kind: the end segments are rounded on their outer side.
constexpr float kSegmentY = 27;
// An entry's position here is its pen kind and also its index in buttons_, so reordering entries
// changes which kind a button chooses.
constexpr Segment kSegments[kPenKindCount] = {
    {27, "draw_uiz.png", "draw_uizd.png"},   {80, "draw_uizj.png", "draw_uizjd.png"},
    {132, "draw_uizj.png", "draw_uizjd.png"}, {184, "draw_uizj.png", "draw_uizjd.png"},
    {237, "draw_uiy.png", "draw_uiyd.png"},
};

// A slot that has not been filled holds null and is passed over.
void tint(const std::array<Sprite*, 2>& looks, Color3B color) {
    for (Sprite* s : looks) {
        if (s) s->setColor(color);
    }
}

}  // namespace

RefPtr<DrawPenTypeSegmentedControl> DrawPenTypeSegmentedControl::create() {
    RefPtr<DrawPenTypeSegmentedControl> c(new DrawPenTypeSegmentedControl());
    return c->init() ? c : nullptr;
}

bool DrawPenTypeSegmentedControl::init() {
    setContentSize(kSize);
    // Which icon layer of which kind each tintable slot holds.
    struct Tintable {
        int kind;
        size_t layer;
        Looks DrawPenTypeSegmentedControl::*slot;
    };
    // Layer numbers count in the order tintedLook hands the layers back, so they must agree with
    // what penIcon gives for the kind. The highlighter's layer 1 is left out, so setLightPenColor
    // does not touch it.
    const Tintable tintables[] = {
        {kPencil, 0, &DrawPenTypeSegmentedControl::normalPenColorSpr_},
        {kHighlighter, 0, &DrawPenTypeSegmentedControl::lightPenColorSpr_},
        {kHighlighter, 2, &DrawPenTypeSegmentedControl::lightPenLightSpr_},
        {kTwoColorPen, 0, &DrawPenTypeSegmentedControl::doubleColorPenColor1Spr_},
        {kTwoColorPen, 1, &DrawPenTypeSegmentedControl::doubleColorPenColor2Spr_},
        {kChalk, 0, &DrawPenTypeSegmentedControl::chalkPenColorSpr_},
    };
    for (int kind = 0; kind < kPenKindCount; ++kind) {
        const Segment& seg = kSegments[kind];
        const Size size = frameSize(seg.normal);
        std::vector<Sprite*> layers[2];
        RefPtr<ZTPlusControlButton> b = ZTPlusControlButton::create();
        // White until the menu gives the kinds their colours.
        b->setBackgroundForState(tintedLook(seg.normal, penIcon(kind), kNormalIconScale, size, {}, 0, &layers[kN]),
                                 ControlState::Normal);
        // Built at the normal frame's size as well, so both looks match the preferred size set
        // below.
        b->setBackgroundForState(tintedLook(seg.selected, penIcon(kind), kSelectedIconScale, size, {}, 0, &layers[kD]),
                                 ControlState::Disabled);
        b->setPreferredSize(size);
        b->setZoomOnTouchDown(false);
        b->setPosition(seg.x, kSegmentY);
        b->addHandler(ControlEvent::TouchDown, senderHandler(this, &DrawPenTypeSegmentedControl::segButtonPressedCallback));
        for (const Tintable& t : tintables) {
            if (t.kind != kind) continue;
            // Keeps the same layer from both looks, so one tint call colours the icon whether or
            // not its kind is chosen. at() throws if an icon has fewer layers than the table
            // expects.
            for (int look : {kN, kD}) (this->*t.slot)[look] = layers[look].at(t.layer);
        }
        buttons_[kind] = b.get();
        addChild(b);
    }
    return true;
}

ZTPlusControlButton* DrawPenTypeSegmentedControl::buttonOfKind(int kind) const {
    return kind >= 0 && kind < kPenKindCount ? buttons_[kind] : nullptr;
}

// Does not tell the listener; only a press does. Going from 1 to 3 enables button 1 and disables
// button 3. The starting index -1 has no button, so the first choice only disables, and an index
// outside the row leaves every button enabled.
void DrawPenTypeSegmentedControl::setSelectedIndex(int index) {
    if (index == selectedIndex_) return;
    if (ZTPlusControlButton* previous = buttonOfKind(selectedIndex_)) previous->setEnabled(true);
    selectedIndex_ = index;
    if (ZTPlusControlButton* chosen = buttonOfKind(index)) chosen->setEnabled(false);
}

void DrawPenTypeSegmentedControl::setNormalPenColor(Color3B color) { tint(normalPenColorSpr_, color); }

void DrawPenTypeSegmentedControl::setLightPenColor(Color3B color) {
    tint(lightPenColorSpr_, color);
    tint(lightPenLightSpr_, color);
}

void DrawPenTypeSegmentedControl::setDoubleColorPenColor(Color3B first, Color3B second) {
    tint(doubleColorPenColor1Spr_, first);
    tint(doubleColorPenColor2Spr_, second);
}

void DrawPenTypeSegmentedControl::setChalkPenColor(Color3B color) { tint(chalkPenColorSpr_, color); }

void DrawPenTypeSegmentedControl::segButtonPressedCallback(Node* sender) {
    // The kind is found by the button's place in the array; a sender that is not one of the five
    // is ignored.
    const auto hit = std::find(buttons_.begin(), buttons_.end(), sender);
    if (hit == buttons_.end()) return;
    // The listener may close the menu this control is in.
    const RefPtr<DrawPenTypeSegmentedControl> keep(this);
    // Must come before the listener is told, because the pens menu reads the new kind back through
    // getSelectedIndex.
    setSelectedIndex(int(hit - buttons_.begin()));
    valueChangedSelector_.tell(listener_, this);
}

}  // namespace LiradoDraw
