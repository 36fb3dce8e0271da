// The top bar's four buttons, each a nine-slice background from the board's atlas with its icon
// centred on it, in a normal look and a second look (pressed for back, selected for the tools).
#include "game/draw/DrawTopBar.h"

#include <cassert>

#include "engine/scene/sprite.h"
#include "game/draw/DrawMenuParts.h"
#include "game/draw/ResourcesLoader.h"
#include "game/draw/TRConstant.h"

using namespace engine;

// Builds the bar's controls and swaps them in place. Setting up the bar stores default settings
// and the content size, then runs the reload methods, which compose looks from the current
// settings and hand the finished control to one shared placing step. That step removes the old
// child and updates the slot pointer the getters return. Choosing a tool only flips the selected
// flag on existing buttons, while a new pen kind, colour or stamp index shows after the matching
// reload.
RefPtr<DrawTopBarButton> DrawTopBarButton::create() {
    RefPtr<DrawTopBarButton> b(new DrawTopBarButton());
    return b->initWithBackground(nullptr) ? b : nullptr;
}

void DrawTopBarButton::setHighlighted(bool) {
    // Our controls show highlighted over selected, so the flag is never raised: the button looks
    // as it did before the touch. A release over it still fires, judged by where the touch ends.
    ControlButton::setHighlighted(false);
}

namespace LiradoDraw {
namespace {

constexpr const char* kBarBackground = "DrawResources/ui/draw_xdt.png";

// The buttons' places, from the left edge: the tools, then undo and redo at the right end.
constexpr float kBackX = 4, kPenX = 56, kStampX = 108, kEraserX = 160, kUndoX = 216, kRedoX = 268;
constexpr const char* kUndoArrow = "draw_undo.png";
constexpr const char* kRedoArrow = "draw_redo.png";
// The pressed arrow is nine tenths of the normal one (0.8 * 0.9 = 0.72), the same shrink the back
// icon gets from 1.0 to 0.9.
constexpr float kArrowScale = 0.8f, kArrowPressedScale = 0.72f;
// An arrow with nothing to do is faded into its tile.
constexpr uint8_t kArrowDisabledOpacity = 80;

constexpr const char* kToolNormal = "draw_zjt1.png";
constexpr const char* kToolSelected = "draw_zjtd.png";
// Icons grow when their tool is chosen.
constexpr float kIconNormalScale = 0.7f, kIconSelectedScale = 1.0f;
constexpr float kStampNormalScale = 0.5f, kStampSelectedScale = 0.65f;
constexpr float kBackPressedScale = 0.9f;

}  // namespace

RefPtr<DrawTopBar> DrawTopBar::create(float width, float height) {
    RefPtr<DrawTopBar> bar(new DrawTopBar());
    return bar->initWithWidthAndHeight(width, height) ? bar : nullptr;
}

// The size must be set before the buttons are built, because each is centred on half the bar's
// height. With no tool chosen yet, the three tool buttons start in their normal look.
bool DrawTopBar::initWithWidthAndHeight(float width, float height) {
    if (!Layer::init()) return false;
    selectedButtonType_ = kNoButton;
    penTypeSelectedIndex_ = penColorSelectedIndex_ = stampSelectedIndex_ = 0;
    setContentSize({width, height});
    // A missing bar picture does not fail the set-up; the buttons are built without it. At z-order
    // -1 it stays beneath them.
    if (RefPtr<Sprite> bar = Sprite::create(kBarBackground)) {
        bar->setPosition(width / 2, height / 2);
        addChild(bar, -1);
    }
    reloadBackButton();
    reloadPenButton();
    reloadStampButton();
    reloadEraserButton();
    reloadUndoButtons();
    return true;
}

// Null for kNoButton, so a change from or to no tool simply has no button to switch on that side.
ControlButton* DrawTopBar::buttonOfType(int type) const {
    switch (type) {
        case kPenButton: return penButton_;
        case kStampButton: return stampButton_;
        case kEraserButton: return eraserButton_;
        default: return nullptr;
    }
}

// The old button is looked up through the stored type, so it has to be deselected before that type
// is overwritten.
void DrawTopBar::setSelectedButtonType(SelectedButtonType type) {
    if (type == selectedButtonType_) return;
    if (ControlButton* old = buttonOfType(selectedButtonType_)) old->setSelected(false);
    selectedButtonType_ = type;
    if (ControlButton* now = buttonOfType(type)) now->setSelected(true);
}

// The slot is a reference to the bar's own pointer, so it never keeps pointing at the removed
// button. Nothing is carried over from the old button: pointers fetched earlier, and handlers
// attached to it, must be renewed after a reload. The anchor is the middle of the left edge, so at
// a scale of 2 the pen button's left edge lies at 56 * 2 = 112.
void DrawTopBar::place(RefPtr<ControlButton> button, ControlButton*& slot, float x) {
    if (slot) removeChild(slot, true);
    button->setAnchorPoint({0, 0.5f});
    button->setPosition(x * TRConstant::s_scale, contentSize().height / 2);
    button->setZoomOnTouchDown(false);
    // Taken before the move below, which leaves `button` empty.
    slot = button.get();
    addChild(std::move(button));
}

void DrawTopBar::reloadBackButton() {
    const Size size = frameSize("draw_zfh1.png");
    RefPtr<ControlButton> b = ControlButton::create();
    // Both looks are laid out at the normal tile's size, so a press changes the picture but not
    // the button's extent.
    b->setBackgroundForState(buttonLook("draw_zfh1.png", {"draw_jtz.png"}, 1.0f, size), ControlState::Normal);
    b->setBackgroundForState(buttonLook("draw_zfh2.png", {"draw_jtz.png"}, kBackPressedScale, size),
                             ControlState::Highlighted);
    b->setPreferredSize(size);
    place(std::move(b), backButton_, kBackX);
}

void DrawTopBar::placeArrow(const char* arrow, ControlButton*& slot, float x) {
    const Size size = frameSize(kToolNormal);
    RefPtr<ControlButton> b = ControlButton::create();
    b->setBackgroundForState(buttonLook(kToolNormal, {arrow}, kArrowScale, size), ControlState::Normal);
    b->setBackgroundForState(buttonLook(kToolNormal, {arrow}, kArrowPressedScale, size), ControlState::Highlighted);
    // A separate look for the disabled state: fading the icon in the normal one would dim the
    // enabled arrow as well.
    RefPtr<Scale9Sprite> dimmed = buttonLook(kToolNormal, {arrow}, kArrowScale, size);
    for (const auto& icon : dimmed->children()) icon->setOpacity(kArrowDisabledOpacity);
    b->setBackgroundForState(std::move(dimmed), ControlState::Disabled);
    b->setPreferredSize(size);
    // A rebuilt arrow is disabled whatever it was before, so after a reload the undo and redo
    // states have to be set again.
    b->setEnabled(false);
    place(std::move(b), slot, x);
}

void DrawTopBar::reloadUndoButtons() {
    placeArrow(kUndoArrow, undoButton_, kUndoX);
    placeArrow(kRedoArrow, redoButton_, kRedoX);
}

void DrawTopBar::setUndoEnabled(bool on) {
    if (undoButton_) undoButton_->setEnabled(on);
}

void DrawTopBar::setRedoEnabled(bool on) {
    if (redoButton_) redoButton_->setEnabled(on);
}

void DrawTopBar::placeTool(SelectedButtonType type, ControlButton*& slot, float x, RefPtr<Scale9Sprite> normal,
                           RefPtr<Scale9Sprite> selected) {
    RefPtr<DrawTopBarButton> b = DrawTopBarButton::create();
    b->setBackgroundForState(std::move(normal), ControlState::Normal);
    b->setBackgroundForState(std::move(selected), ControlState::Selected);
    b->setPreferredSize(frameSize(kToolNormal));
    // Keeps the active tool marked across a reload. Setting the same type again would not do it,
    // as that returns early when the type is unchanged.
    b->setSelected(selectedButtonType_ == type);
    place(std::move(b), slot, x);
}

void DrawTopBar::reloadPenButton() {
    const bool known = penTypeSelectedIndex_ >= 0 && penTypeSelectedIndex_ < kPenKindCount;
    assert(known && "DrawTopBar: a pen kind outside 0..4");
    // Where asserts are compiled out, an unknown kind such as -1 is drawn as kind 0; the stored
    // index stays as it was.
    const int kind = known ? penTypeSelectedIndex_ : 0;
    const ResourcesLoader& tables = ZTSingleton<ResourcesLoader>::instance();
    PenColors colors;
    // The one colour index reads a different table depending on the kind: index 3 is a pair for
    // the two-colour pen and a single colour for the others. Kind and colour index therefore have
    // to be set together before reloading.
    if (kind == kTwoColorPen) {
        const ColorPair& pair = tableEntry(tables.getDoubleColors(), penColorSelectedIndex_);
        colors = {pair.first, pair.second};
    } else {
        const Color3B c = tableEntry(tables.getUsedColors(), penColorSelectedIndex_);
        // A single colour fills both places, so the tinting below takes the same type for every
        // kind.
        colors = {c, c};
    }
    const Size size = frameSize(kToolNormal);
    placeTool(kPenButton, penButton_, kPenX, tintedLook(kToolNormal, penIcon(kind), kIconNormalScale, size, colors),
              tintedLook(kToolSelected, penIcon(kind), kIconSelectedScale, size, colors));
}

void DrawTopBar::reloadStampButton() {
    const std::string& stamp = tableEntry(ZTSingleton<ResourcesLoader>::instance().getStampFiles(), stampSelectedIndex_).fileName;
    const Size size = frameSize(kToolNormal);
    placeTool(kStampButton, stampButton_, kStampX, buttonLook(kToolNormal, {stamp}, kStampNormalScale, size),
              buttonLook(kToolSelected, {stamp}, kStampSelectedScale, size));
}

void DrawTopBar::reloadEraserButton() {
    const Size size = frameSize(kToolNormal);
    placeTool(kEraserButton, eraserButton_, kEraserX, buttonLook(kToolNormal, {"draw_xp.png"}, kIconNormalScale, size),
              buttonLook(kToolSelected, {"draw_xp.png"}, kIconSelectedScale, size));
}

}  // namespace LiradoDraw
