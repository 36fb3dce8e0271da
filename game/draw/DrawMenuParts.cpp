// Button looks from the board's atlas, the pen icons, the menus' title and stars.
#include "game/draw/DrawMenuParts.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <string>

#include "engine/scene/sprite_frame.h"
#include "game/support/JWLanguages.h"

using namespace engine;

namespace LiradoDraw {

namespace {

// Rows are picked by PenKind, so their order must follow that enum. Layers are added in list
// order, so a later one covers those before it.
const std::initializer_list<IconLayer> kPenIcons[kPenKindCount] = {
    {{"draw_qbicd.png", Tint::First}, {"draw_qbic.png", Tint::None}},
    {{"draw_ygbicd.png", Tint::First}, {"draw_ygbic.png", Tint::None}, {"draw_ygbicg.png", Tint::First}},
    {{"draw_ssicd1.png", Tint::First}, {"draw_ssicd2.png", Tint::Second}, {"draw_ssic.png", Tint::None}},
    {{"draw_fbicd.png", Tint::First}, {"draw_fbic.png", Tint::None}},
    {{"draw_sbic.png", Tint::None}},
};

struct Star {
    const char* frame;
    // The star's centre, in points from the bar's lower left corner.
    Vec2 at;
};
constexpr Size kStarsSize{320, 80};
constexpr Star kStars[] = {{"ui_xx1.png", {70, 35}}, {"ui_xx2.png", {143, 52}}, {"ui_xx3.png", {240, 27}}};

}  // namespace

const std::initializer_list<IconLayer>& penIcon(int kind) {
    const bool known = kind >= 0 && kind < kPenKindCount;
    assert(known && "penIcon: a pen kind outside 0..4");
    return kPenIcons[known ? kind : kPencil];
}

Size frameSize(const std::string& frame) {
    const SpriteFrameCache& cache = SpriteFrameCache::instance();
    // A missing frame counts as 0 by 0, which touchSize still grows to a full 44 by 44 target.
    return cache.hasFrame(frame) ? cache.frame(frame)->originalSize() : Size{};
}

RefPtr<Sprite> frameSprite(const std::string& frame) {
    RefPtr<Sprite> s = Sprite::createWithSpriteFrameName(frame);
    return s ? s : Sprite::create();
}

RefPtr<Scale9Sprite> frameBackground(const std::string& frame) {
    RefPtr<Scale9Sprite> s = Scale9Sprite::createWithSpriteFrameName(frame);
    return s ? s : Scale9Sprite::create();
}

// The layers are placed by `size`, which is not set on the look itself, so the button must be
// given the same size or they sit off centre. The pointers put in `layers` are not owning; the
// look holds the sprites as its children.
RefPtr<Scale9Sprite> buttonLook(const std::string& frame, const std::vector<std::string>& pictures, float scale,
                                Size size, float lowered, std::vector<Sprite*>* layers) {
    RefPtr<Scale9Sprite> look = frameBackground(frame);
    for (const std::string& picture : pictures) {
        RefPtr<Sprite> s = frameSprite(picture);
        s->setScale(scale);
        s->setPosition(size.width / 2, size.height / 2 - lowered);
        if (layers) layers->push_back(s.get());
        look->addChild(s);
    }
    return look;
}

RefPtr<Scale9Sprite> tintedLook(const std::string& frame, std::initializer_list<IconLayer> layers, float scale,
                                Size size, PenColors colors, float lowered, std::vector<Sprite*>* made) {
    std::vector<std::string> pictures;
    for (const IconLayer& l : layers) pictures.emplace_back(l.frame);
    std::vector<Sprite*> sprites;
    RefPtr<Scale9Sprite> look = buttonLook(frame, pictures, scale, size, lowered, &sprites);
    size_t i = 0;
    for (const IconLayer& l : layers) {
        // buttonLook pushes one sprite for each picture, in order, so sprite i belongs to layer i.
        Sprite* s = sprites[i++];
        if (l.tint != Tint::None) s->setColor(l.tint == Tint::Second ? colors.second : colors.first);
    }
    // Appended, not assigned, so a caller can gather the layers of several looks in one vector.
    if (made) made->insert(made->end(), sprites.begin(), sprites.end());
    return look;
}

// Each side grows on its own: 30 by 60 becomes 44 by 60.
Size touchSize(Size size) { return {std::max(size.width, kMinTouchSide), std::max(size.height, kMinTouchSide)}; }

RefPtr<Scale9Sprite> paddedLook(const std::string& frame, Size size) {
    RefPtr<Scale9Sprite> look = Scale9Sprite::create();
    RefPtr<Sprite> picture = frameSprite(frame);
    picture->setPosition(size.width / 2, size.height / 2);
    look->addChild(picture);
    return look;
}

RefPtr<PaddedSprite> PaddedSprite::create(RefPtr<Sprite> picture) {
    RefPtr<PaddedSprite> s(new PaddedSprite());
    if (!picture || !s->init()) return nullptr;
    const Size area = touchSize(picture->contentSize());
    s->setContentSize(area);
    picture->setPosition(area.width / 2, area.height / 2);
    // The reference is copied before the next line moves `picture` away.
    s->picture_ = picture;
    s->addChild(std::move(picture));
    return s;
}

void PaddedSprite::setColor(Color3B color) {
    Sprite::setColor(color);
    // The padded sprite has no picture of its own, so the colour must be passed on to show.
    // picture_ is empty until create sets it.
    if (picture_) picture_->setColor(color);
}

void PaddedSprite::setOpacity(uint8_t opacity) {
    Sprite::setOpacity(opacity);
    if (picture_) picture_->setOpacity(opacity);
}

namespace {

// The titles drawn ahead, by the text and font they show; one may still be drawing.
struct Prepared {
    RefPtr<ZTSticker> title;
    bool whole = false;
};
// Titles wait here until takePrepared hands them out or forgetPrepared clears them; otherwise they
// and their textures stay for the life of the program.
std::map<std::string, Prepared>& preparedTitles() {
    static std::map<std::string, Prepared> titles;
    return titles;
}

std::string titleText(const char* key) {
    const JWSupports::JWLanguages* texts = JWSupports::JWLanguages::curLanguages();
    // Font and text together make the key, so after a change of language an old title is not taken
    // for the new text.
    return std::string(texts->titleFontName()) + '\n' + texts->valueForString(key);
}

// Must build the same form as the overload above, since setKey compares the two and files titles
// under this one.
std::string titleText(const ZTSticker* title) {
    const auto* label = title ? dynamic_cast<const Label*>(title->getSprite()) : nullptr;
    return label ? label->fontName() + '\n' + label->string() : std::string();
}

RefPtr<ZTSticker> takePrepared(const std::string& text) {
    auto& titles = preparedTitles();
    const auto it = titles.find(text);
    if (it == titles.end()) return nullptr;
    // Moved out and erased, so one prepared title never serves two menus. It is not null, as
    // prepare and setKey store only titles they have.
    RefPtr<ZTSticker> title = std::move(it->second.title);
    titles.erase(it);
    // Wanted before it was whole: the rest now.
    while (title->reloadSome()) {}
    return title;
}

RefPtr<ZTSticker> drawTitle(const char* key, bool inPieces) {
    const JWSupports::JWLanguages* texts = JWSupports::JWLanguages::curLanguages();
    RefPtr<Label> label =
        Label::create(texts->valueForString(key), texts->titleFontName(), DrawMenuTitle::kFontSize);
    if (label) label->setColor(Color3B::white());
    const auto make = inPieces ? &ZTSticker::createInPieces : &ZTSticker::create;
    return make(label, DrawMenuTitle::kBorderWidth, DrawMenuTitle::kBorderColor, DrawMenuTitle::kShadowOffset,
                DrawMenuTitle::kShadowColor);
}

}  // namespace

RefPtr<ZTSticker> DrawMenuTitle::create(const char* key) {
    if (RefPtr<ZTSticker> ready = takePrepared(titleText(key))) return ready;
    return drawTitle(key, false);
}

// The title's scale is left alone although its width may change, so the caller runs fit
// afterwards, as showTitle does.
void DrawMenuTitle::setKey(ZTSticker* title, const char* key) {
    auto* label = title ? dynamic_cast<Label*>(title->getSprite()) : nullptr;
    if (!label) return;
    const std::string text = titleText(key);
    const std::string shown = titleText(title);
    if (text == shown) return;
    if (RefPtr<ZTSticker> ready = takePrepared(text)) {
        // Only the contents change places, so pointers to `title` stay good and `ready` now holds
        // the old text. It is filed under `shown`, which had to be read before the swap. Switching
        // between texts A and B thus draws neither again.
        title->swapContents(*ready);
        preparedTitles().emplace(shown, Prepared{std::move(ready), true});
        return;
    }
    label->setString(JWSupports::JWLanguages::curLanguages()->valueForString(key));
    title->reload();
}

// Each call does at most one piece of drawing, so a caller can spread a title over frames by
// calling until it returns false. False also comes back when the title could not be made.
bool DrawMenuTitle::prepare(const char* key) {
    const std::string text = titleText(key);
    auto& titles = preparedTitles();
    auto it = titles.find(text);
    if (it != titles.end()) {
        if (it->second.whole) return false;
        // reloadSome returns true while pieces remain, so the title is whole once it returns
        // false.
        it->second.whole = !it->second.title->reloadSome();
        return true;
    }
    RefPtr<ZTSticker> title = drawTitle(key, true);
    if (!title) return false;
    // Worked out before the title is moved into the map on the next line.
    const bool whole = !title->reloadSome();
    titles.emplace(text, Prepared{std::move(title), whole});
    return true;
}

void DrawMenuTitle::forgetPrepared() { preparedTitles().clear(); }

void DrawMenuTitle::fit(ZTSticker* title, float width) {
    if (!title) return;
    const float natural = title->contentSize().width;
    // The content size leaves out the scale, so repeated calls do not add up. A title 250 wide in
    // a room of 200 gets 0.8; one 150 wide goes back to 1, undoing an earlier shrink.
    title->setScale(natural > width && natural > 0 ? width / natural : 1.0f);
}

RefPtr<StarsBar> StarsBar::create() {
    RefPtr<StarsBar> bar(new StarsBar());
    return bar->init() ? bar : nullptr;
}

float StarsBar::titleRoom() const {
    // The title's middle is the bar's; a star wholly above the bar's middle rises over it.
    float room = kStarsSize.width;
    for (const Star& star : kStars) {
        const Size s = frameSize(star.frame);
        if (star.at.y - s.height / 2 > kStarsSize.height / 2) continue;
        // The gap from the bar's middle to the star's near edge. A star 40 wide at x 240 gives 80
        // - 20 = 60, and since the title is centred it may take 120.
        const float inner = std::abs(star.at.x - kStarsSize.width / 2) - s.width / 2;
        room = std::min(room, 2 * inner);
    }
    // A counted star reaching over the middle makes the gap negative; stopping at 0 keeps fit from
    // giving the title a negative scale.
    return std::max(room, 0.0f);
}

bool StarsBar::init() {
    // Placed by its middle, so a title at the same x is centred on the bar, as titleRoom assumes.
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(kStarsSize);
    for (const Star& star : kStars) {
        RefPtr<Sprite> s = frameSprite(star.frame);
        s->setPosition(star.at);
        addChild(s);
    }
    return true;
}

}  // namespace LiradoDraw
