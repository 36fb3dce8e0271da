// The top bar's four buttons, each a nine-slice background from the board's atlas with its icon
// centred on it, in a normal look and a second look (pressed for back, selected for the tools).
#include "game/draw/DrawTopBar.h"

#include <cassert>
#include <initializer_list>
#include <iterator>

#include "engine/scene/sprite.h"
#include "game/draw/ResourcesLoader.h"
#include "game/draw/TRConstant.h"

using namespace engine;

RefPtr<DrawTopBarButton> DrawTopBarButton::create() {
    RefPtr<DrawTopBarButton> b(new DrawTopBarButton());
    return b->initWithBackground(nullptr) ? b : nullptr;
}

void DrawTopBarButton::setSelected(bool on) { ControlButton::setSelected(on); }

void DrawTopBarButton::setHighlighted(bool) {
    // Our controls show highlighted over selected, so the flag is never raised: the button looks
    // as it did before the touch. A release over it still fires, judged by where the touch ends.
    ControlButton::setHighlighted(false);
    setSelected(isSelected());
}

namespace LiradoDraw {
namespace {

constexpr const char* kBarBackground = "DrawResources/ui/draw_xdt.png";

// The buttons' places, from the left edge.
constexpr float kBackX = 4, kPenX = 56, kStampX = 108, kEraserX = 160;

constexpr const char* kToolNormal = "draw_zjt1.png";
constexpr const char* kToolSelected = "draw_zjtd.png";
// Icons grow when their tool is chosen.
constexpr float kIconNormalScale = 0.7f, kIconSelectedScale = 1.0f;
constexpr float kStampNormalScale = 0.5f, kStampSelectedScale = 0.65f;
constexpr float kBackPressedScale = 0.9f;

// Which of the chosen colours tints an icon layer.
enum class Tint { None, First, Second };
struct IconLayer {
    const char* frame;
    Tint tint;
};
struct Colors {
    Color3B first, second;
};

// Each pen kind's icon, bottom layer first.
const std::initializer_list<IconLayer> kPenIcons[] = {
    {{"draw_qbicd.png", Tint::First}, {"draw_qbic.png", Tint::None}},
    {{"draw_ygbicd.png", Tint::First}, {"draw_ygbic.png", Tint::None}, {"draw_ygbicg.png", Tint::First}},
    {{"draw_ssicd1.png", Tint::First}, {"draw_ssicd2.png", Tint::Second}, {"draw_ssic.png", Tint::None}},
    {{"draw_fbicd.png", Tint::First}, {"draw_fbic.png", Tint::None}},
    {{"draw_sbic.png", Tint::None}},
};
constexpr int kDoubleColorPenKind = 2;

// A missing frame (already logged by the cache) leaves an empty background that draws nothing.
RefPtr<Scale9Sprite> background(const char* frame) {
    RefPtr<Scale9Sprite> s = Scale9Sprite::createWithSpriteFrameName(frame);
    return s ? s : Scale9Sprite::create();
}

RefPtr<Sprite> icon(const std::string& frame) {
    RefPtr<Sprite> s = Sprite::createWithSpriteFrameName(frame);
    return s ? s : Sprite::create();
}

// A look of a button: the background with its icon layers centred in a button of `size`.
RefPtr<Scale9Sprite> look(const char* frame, std::initializer_list<IconLayer> layers, float scale, Colors colors,
                          Size size) {
    RefPtr<Scale9Sprite> bg = background(frame);
    for (const IconLayer& l : layers) {
        RefPtr<Sprite> s = icon(l.frame);
        s->setScale(scale);
        if (l.tint != Tint::None) s->setColor(l.tint == Tint::First ? colors.first : colors.second);
        s->setPosition(size.width / 2, size.height / 2);
        bg->addChild(s);
    }
    return bg;
}

RefPtr<Scale9Sprite> stampLook(const char* frame, const std::string& stamp, float scale, Size size) {
    RefPtr<Scale9Sprite> bg = background(frame);
    RefPtr<Sprite> s = icon(stamp);
    s->setScale(scale);
    s->setPosition(size.width / 2, size.height / 2);
    bg->addChild(s);
    return bg;
}

// The size every look of a button is laid out in: its normal background frame's own size.
Size frameSize(const char* frame) {
    RefPtr<SpriteFrame> f = SpriteFrameCache::instance().hasFrame(frame) ? SpriteFrameCache::instance().frame(frame)
                                                                         : nullptr;
    return f ? f->rect().size : Size{};
}

template <class T>
const T& entry(const std::vector<T>& list, int index) {
    assert(!list.empty() && "the drawing board's tables are compiled in and never empty");
    const bool inRange = index >= 0 && size_t(index) < list.size();
    assert(inRange && "a colour or stamp index outside its table: the settings were not kept in range");
    return list[inRange ? size_t(index) : 0];
}

}  // namespace

RefPtr<DrawTopBar> DrawTopBar::create(float width, float height) {
    RefPtr<DrawTopBar> bar(new DrawTopBar());
    return bar->initWithWidthAndHeight(width, height) ? bar : nullptr;
}

bool DrawTopBar::initWithWidthAndHeight(float width, float height) {
    if (!Layer::init()) return false;
    selectedButtonType_ = kNoButton;
    penTypeSelectedIndex_ = penColorSelectedIndex_ = stampSelectedIndex_ = 0;
    setContentSize({width, height});
    if (RefPtr<Sprite> bar = Sprite::create(kBarBackground)) {
        bar->setPosition(width / 2, height / 2);
        addChild(bar, -1);
    }
    reloadBackButton();
    reloadPenButton();
    reloadStampButton();
    reloadEraserButton();
    return true;
}

ControlButton* DrawTopBar::buttonOfType(int type) const {
    switch (type) {
        case kPenButton: return penButton_;
        case kStampButton: return stampButton_;
        case kEraserButton: return eraserButton_;
        default: return nullptr;
    }
}

void DrawTopBar::setSelectedButtonType(SelectedButtonType type) {
    if (type == selectedButtonType_) return;
    if (ControlButton* old = buttonOfType(selectedButtonType_)) old->setSelected(false);
    selectedButtonType_ = type;
    if (ControlButton* now = buttonOfType(type)) now->setSelected(true);
}

void DrawTopBar::place(RefPtr<ControlButton> button, ControlButton*& slot, float x) {
    if (slot) removeChild(slot, true);
    button->setAnchorPoint({0, 0.5f});
    button->setPosition(x * TRConstant::s_scale, contentSize().height / 2);
    button->setZoomOnTouchDown(false);
    slot = button.get();
    addChild(std::move(button));
}

void DrawTopBar::reloadBackButton() {
    const Size size = frameSize("draw_zfh1.png");
    RefPtr<ControlButton> b = ControlButton::create();
    b->setBackgroundForState(look("draw_zfh1.png", {{"draw_jtz.png", Tint::None}}, 1.0f, {}, size), ControlState::Normal);
    b->setBackgroundForState(look("draw_zfh2.png", {{"draw_jtz.png", Tint::None}}, kBackPressedScale, {}, size),
                             ControlState::Highlighted);
    b->setPreferredSize(size);
    place(std::move(b), backButton_, kBackX);
}

void DrawTopBar::reloadPenButton() {
    const bool known = penTypeSelectedIndex_ >= 0 && size_t(penTypeSelectedIndex_) < std::size(kPenIcons);
    assert(known && "DrawTopBar: a pen kind outside 0..4");
    const int kind = known ? penTypeSelectedIndex_ : 0;
    const ResourcesLoader& tables = ZTSingleton<ResourcesLoader>::instance();
    Colors colors;
    if (kind == kDoubleColorPenKind) {
        const ColorPair& pair = entry(tables.getDoubleColors(), penColorSelectedIndex_);
        colors = {pair.first, pair.second};
    } else {
        const Color3B c = entry(tables.getUsedColors(), penColorSelectedIndex_);
        colors = {c, c};
    }
    const Size size = frameSize(kToolNormal);
    RefPtr<DrawTopBarButton> b = DrawTopBarButton::create();
    b->setBackgroundForState(look(kToolNormal, kPenIcons[kind], kIconNormalScale, colors, size), ControlState::Normal);
    b->setBackgroundForState(look(kToolSelected, kPenIcons[kind], kIconSelectedScale, colors, size),
                             ControlState::Selected);
    b->setPreferredSize(size);
    b->setSelected(selectedButtonType_ == kPenButton);
    place(std::move(b), penButton_, kPenX);
}

void DrawTopBar::reloadStampButton() {
    const std::string& stamp = entry(ZTSingleton<ResourcesLoader>::instance().getStampFiles(), stampSelectedIndex_).fileName;
    const Size size = frameSize(kToolNormal);
    RefPtr<DrawTopBarButton> b = DrawTopBarButton::create();
    b->setBackgroundForState(stampLook(kToolNormal, stamp, kStampNormalScale, size), ControlState::Normal);
    b->setBackgroundForState(stampLook(kToolSelected, stamp, kStampSelectedScale, size), ControlState::Selected);
    b->setPreferredSize(size);
    b->setSelected(selectedButtonType_ == kStampButton);
    place(std::move(b), stampButton_, kStampX);
}

void DrawTopBar::reloadEraserButton() {
    const Size size = frameSize(kToolNormal);
    RefPtr<DrawTopBarButton> b = DrawTopBarButton::create();
    b->setBackgroundForState(look(kToolNormal, {{"draw_xp.png", Tint::None}}, kIconNormalScale, {}, size),
                             ControlState::Normal);
    b->setBackgroundForState(look(kToolSelected, {{"draw_xp.png", Tint::None}}, kIconSelectedScale, {}, size),
                             ControlState::Selected);
    b->setPreferredSize(size);
    b->setSelected(selectedButtonType_ == kEraserButton);
    place(std::move(b), eraserButton_, kEraserX);
}

}  // namespace LiradoDraw
