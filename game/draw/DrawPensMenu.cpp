// The pens menu: built top to bottom on its panel, then kept in step with its copy of the pen
// settings as the child chooses a kind, a size and a colour.
#include "game/draw/DrawPensMenu.h"

#include "game/draw/DrawMenuParts.h"
#include "game/draw/ResourcesLoader.h"

using namespace engine;

namespace LiradoDraw {

namespace {

const DrawMenuLayer::Look kLook{"DrawResources/ui/draw_uibg3.png", {300, 410}, 35, 15, 50, 34, 16, "Pencil"};

// The slider's track, left of the preview dab on the bottom row.
constexpr Size kTrackSize{170, 37};
constexpr float kSliderRowY = 72, kSliderOffsetX = -28, kPreviewOffsetX = 100;
constexpr const char* kThumbFrame = "draw_tan.png";
constexpr const char* kPreviewDab = "DrawResources/brush/pen_brush_1.png";
constexpr float kPreviewRimScale = 1.3f;
// Measured down from the panel's top edge to the middle of the segments.
constexpr float kSegmentsDrop = 68;
constexpr Size kListSize{250, 210};

// The title of each kind when the menu opens, and when the child switches to it.
constexpr const char* kOpeningTitles[kPenKindCount] = {"Pencil", "Highlighter", "Two-color pen", "Chalk", "Color Pen"};
// Differs from the opening titles only in the capital of "Pen" in the two-colour entry. The
// strings are handed to setKey as keys, so their spelling matters.
constexpr const char* kSwitchedTitles[kPenKindCount] = {"Pencil", "Highlighter", "Two-color Pen", "Chalk", "Color Pen"};

// The highlighter and the two-colour pen draw at half the others' scales.
bool halfScale(int penType) { return penType == kHighlighter || penType == kTwoColorPen; }

// Guards the title tables and the cell list against a kind outside the range by treating it as the
// pencil.
int knownKind(int penType) { return penType >= 0 && penType < kPenKindCount ? penType : kPencil; }

// The chosen kind's scale in settings `d`, changeable when `d` is.
template <class Data>
auto& scaleOf(Data& d) {
    // Returns a reference into the settings, so the caller can write through it. An unknown kind
    // falls to the pencil's scale, in line with knownKind.
    switch (d.penType) {
        case kHighlighter: return d.lightPenScale;
        case kTwoColorPen: return d.doubleColorPenScale;
        case kChalk: return d.chalkPenScale;
        case kColorPen: return d.randomColorPenScale;
        default: return d.normalPenScale;
    }
}

// The chosen kind's colour index in settings `d`, or null for the colour pen, which has none.
template <class Data>
auto colorIndexOf(Data& d) -> decltype(&d.normalPenColorIndex) {
    // The declared return type gives a pointer to const for const settings, and lets the null case
    // share one type with the others.
    switch (d.penType) {
        case kPencil: return &d.normalPenColorIndex;
        case kHighlighter: return &d.lightPenColorIndex;
        case kTwoColorPen: return &d.doubleColorPenColorIndex;
        case kChalk: return &d.chalkPenColorIndex;
        default: return nullptr;
    }
}

}  // namespace

const char* DrawPensMenu::madeTitle() { return kLook.titleKey; }

const char* DrawPensMenu::panelPicture() {
    return kLook.picture;
}

const char* DrawPensMenu::openingTitle(int penType) { return kOpeningTitles[knownKind(penType)]; }

const char* DrawPensMenu::switchedTitle(int penType) { return kSwitchedTitles[knownKind(penType)]; }

RefPtr<DrawPensMenu> DrawPensMenu::create() {
    RefPtr<DrawPensMenu> m(new DrawPensMenu());
    return m->init() ? m : nullptr;
}

bool DrawPensMenu::init() {
    if (!initWithLook(kLook)) return false;
    Sprite* board = panel();
    const Size w = board->contentSize();

    RefPtr<Sprite> track = Sprite::create(), progress = Sprite::create();
    track->setContentSize(kTrackSize);
    progress->setContentSize(kTrackSize);
    // The knob keeps its size; the finger gets a larger target round it.
    RefPtr<ControlSlider> slider = ControlSlider::create(track, progress, PaddedSprite::create(frameSprite(kThumbFrame)));
    if (!slider) return false;
    slider->setTouchPriority(ZTMenuControlButton::kTouchPriority);
    slider->setMinimumValue(0);
    slider->setMaximumValue(1);
    slider->setValue(0.5f);
    slider->setAnchorPoint({0.5f, 0.5f});
    slider->setPosition(w.width / 2 + kSliderOffsetX, kSliderRowY);
    slider->addHandler(ControlEvent::ValueChanged, senderHandler(this, &DrawPensMenu::penWidthSliderValueChangedCallback));
    penWidthSlider_ = slider.get();
    board->addChild(slider);

    RefPtr<Sprite> preview = Sprite::create(kPreviewDab);
    if (!preview) preview = Sprite::create();
    // A white rim round the coloured dab, so a dark colour still shows in the dark well.
    if (RefPtr<Sprite> rim = Sprite::create(kPreviewDab)) {
        const Size dab = preview->contentSize();
        rim->setScale(kPreviewRimScale);
        rim->setPosition(dab.width / 2, dab.height / 2);
        preview->addChild(rim, -1);
    }
    preview->setPosition(w.width / 2 + kPreviewOffsetX, kSliderRowY);
    penWidthIndicator_ = preview.get();
    board->addChild(preview);

    RefPtr<DrawPenTypeSegmentedControl> segments = DrawPenTypeSegmentedControl::create();
    if (!segments) return false;
    segments->setAnchorPoint({0.5f, 0.5f});
    segments->setPosition(w.width / 2, w.height - kSegmentsDrop);
    segments->setListener(this);
    segments->setValueChangedSelector(&DrawPensMenu::penTypeSegmentedControlValueChangedCallback);
    penTypeSegmentedControl_ = segments.get();
    board->addChild(segments);

    RefPtr<DrawPensListLayer> list = DrawPensListLayer::create(kListSize.width, kListSize.height);
    if (!list) return false;
    list->setAnchorPoint({0.5f, 0.5f});
    list->setPosition(w.width / 2, w.height / 2);
    list->setListener(this);
    list->setValueChangedSelector(&DrawPensMenu::drawPensListLayerValueChangedCallback);
    drawPensListLayer_ = list.get();
    board->addChild(list);
    return true;
}

// Slider values 0 to 1 give scales 0.5 to 2.5, or 0.25 to 1.25 for the half-scale kinds.
float DrawPensMenu::scaleForValue(int penType, float value) {
    const float s = 2 * value + 0.5f;
    return halfScale(penType) ? s * 0.5f : s;
}

// The inverse of scaleForValue; change the two together. Scale 1 for the pencil gives (1 - 0.5) *
// 0.5 = 0.25, and scale 0.5 for the highlighter gives (1 - 0.5) * 0.5 = 0.25, so both defaults put
// the thumb in the same place.
float DrawPensMenu::valueForScale(int penType, float scale) {
    return halfScale(penType) ? (2 * scale - 0.5f) * 0.5f : (scale - 0.5f) * 0.5f;
}

float DrawPensMenu::previewScale(int penType, float scale) { return halfScale(penType) ? 2 * scale : scale; }

int DrawPensMenu::DataControl::colorIndex() const {
    const int* index = colorIndexOf(*this);
    return index ? *index : 0;
}

float& DrawPensMenu::DataControl::scale() { return scaleOf(*this); }

float DrawPensMenu::DataControl::scale() const { return scaleOf(*this); }

void DrawPensMenu::setDataControl(const DataControl& data) {
    data_ = data;
    penTypeSegmentedControl_->setSelectedIndex(data_.penType);
    tintSegments();
    showPenType();
    showTitle(openingTitle(data_.penType));
}

// Tints all the tintable kinds, not just the chosen one, because each segment shows its own
// remembered colour. The two-colour pen's index goes into the table of pairs, the others into the
// used colours.
void DrawPensMenu::tintSegments() {
    const ResourcesLoader& tables = ZTSingleton<ResourcesLoader>::instance();
    const std::vector<Color3B>& used = tables.getUsedColors();
    const ColorPair& pair = tableEntry(tables.getDoubleColors(), data_.doubleColorPenColorIndex);
    penTypeSegmentedControl_->setNormalPenColor(tableEntry(used, data_.normalPenColorIndex));
    penTypeSegmentedControl_->setLightPenColor(tableEntry(used, data_.lightPenColorIndex));
    penTypeSegmentedControl_->setDoubleColorPenColor(pair.first, pair.second);
    penTypeSegmentedControl_->setChalkPenColor(tableEntry(used, data_.chalkPenColorIndex));
}

void DrawPensMenu::showPenType() {
    const int kind = knownKind(data_.penType);
    drawPensListLayer_->setPenType(DrawPensListLayer::PenType(kind));
    drawPensListLayer_->setSelectedIndex(data_.colorIndex());
    const float s = data_.scale();
    penWidthSlider_->setValue(valueForScale(kind, s));
    // Also when the slider already stood there and so sent nothing.
    penWidthIndicator_->setScale(previewScale(kind, s));
    showPreviewColor();
}

void DrawPensMenu::showPreviewColor() {
    const ResourcesLoader& tables = ZTSingleton<ResourcesLoader>::instance();
    Color3B c = Color3B::white();
    switch (knownKind(data_.penType)) {
        // The two-colour pen's dab at the preview's size is its outline.
        case kTwoColorPen: c = tableEntry(tables.getDoubleColors(), data_.doubleColorPenColorIndex).first; break;
        // The colour pen has no colour of its own: its first.
        case kColorPen: c = tables.getRandomColors().front(); break;
        default: c = tableEntry(tables.getUsedColors(), data_.colorIndex()); break;
    }
    penWidthIndicator_->setColor(c);
}

void DrawPensMenu::penWidthSliderValueChangedCallback(Node*) {
    const int kind = knownKind(data_.penType);
    // Only the copy and the preview change here; no selector is told. For the highlighter at 0.75
    // the stored scale is (1.5 + 0.5) * 0.5 = 1, previewed at 2.
    data_.scale() = scaleForValue(kind, penWidthSlider_->value());
    penWidthIndicator_->setScale(previewScale(kind, data_.scale()));
}

void DrawPensMenu::penTypeSegmentedControlValueChangedCallback(Node*) {
    data_.penType = penTypeSegmentedControl_->getSelectedIndex();
    showPenType();
    showTitle(switchedTitle(data_.penType));
    tell(getPenStyleChangedSelector());
}

void DrawPensMenu::drawPensListLayerValueChangedCallback(Node*) {
    if (int* index = colorIndexOf(data_)) *index = drawPensListLayer_->getSelectedIndex();
    tintSegments();
    showPreviewColor();
    // Picking a colour closes the menu; the listener may let go of it while it hears.
    const RefPtr<DrawPensMenu> keep(this);
    tell(getPenStyleChangedSelector());
    tell(getCloseSelector());
}

}  // namespace LiradoDraw
