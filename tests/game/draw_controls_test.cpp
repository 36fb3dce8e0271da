// The drawing board's pop layers and controls, played through real touches on the virtual clock:
// the modal layer that lets only its content's buttons work, the drop-down's bounce and hide, the
// sticker's outline and shadow judged on read-back pixels, the chosen-cell button, and the
// board's sprite sheets: every frame its screens name, loading and leaving the caches.
#include <cmath>

#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/label.h"
#include "engine/scene/render_texture.h"
#include "engine/scene/sprite_frame.h"
#include "game/draw/DrawSpriteSheets.h"
#include "game/draw/ZTMenuControlButton.h"
#include "game/draw/ZTPopLayer.h"
#include "game/draw/ZTSticker.h"
#include "game_fixture.h"

using namespace engine;
using namespace LiradoDraw;

namespace {

constexpr Size kStage{320, 480};

// Hears of a hide starting; may close the pop layer itself while it hears of it.
struct HideListener : Node {
    static RefPtr<HideListener> make() { return RefPtr<HideListener>(new HideListener()); }
    void willHide(ZTDropDownPopLayer* layer) {
        ++calls;
        if (closeOnHear) layer->removeFromParent(true);
    }
    void willHideNoArgument() { ++calls; }
    int calls = 0;
    bool closeOnHear = false;
};

// A button of the given size that counts its taps ("touch up inside").
template <class Button>
RefPtr<Button> countingButton(Size size, int* taps) {
    RefPtr<Button> b = Button::create();
    b->setPreferredSize(size);
    b->setZoomOnTouchDown(false);
    b->addHandler(ControlEvent::TouchUpInside, [taps](Node*, ControlEvent) { ++*taps; });
    return b;
}


class DrawControlsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        scene = Scene::create();
        // The whole screen below, asked after its buttons: counts the touches that reach it.
        below = ControlButton::create();
        below->setPreferredSize(kStage);
        below->setZoomOnTouchDown(false);
        below->setPosition(kStage.width / 2, kStage.height / 2);
        below->setTouchPriority(10);
        below->addHandler(ControlEvent::TouchDown, [this](Node*, ControlEvent) { ++belowTouches; });
        scene->addChild(below);
        belowButton = countingButton<ControlButton>({60, 40}, &belowTaps);
        belowButton->setPosition(40, 40);
        scene->addChild(belowButton);
        // A menu button of the screen below, at the pop layer's own priority.
        belowMenuButton = countingButton<ZTMenuControlButton>({60, 40}, &belowTaps);
        belowMenuButton->setPosition(280, 40);
        scene->addChild(belowMenuButton);
        director().replaceScene(scene);
        frames(1);
    }

    // A drop-down pop layer over the whole stage holding a 200 x 120 panel with one menu button.
    void openPopLayer(bool animated) {
        pop = ZTDropDownPopLayer::create(kStage.width, kStage.height);
        panel = Layer::create();
        panel->setContentSize({200, 120});
        button = countingButton<ZTMenuControlButton>({80, 40}, &buttonTaps);
        button->setPosition(100, 60);
        panel->addChild(button);
        pop->setSubNode(panel);
        pop->setAnchorPoint({0, 0});
        pop->setPosition(0, 0);
        scene->addChild(pop, 9999);
        pop->show(animated);
    }
    Vec2 centredPanel() const { return {(kStage.width - 200) / 2, (kStage.height - 120) / 2}; }

    RefPtr<Scene> scene;
    RefPtr<ControlButton> below;
    int belowTouches = 0;
    RefPtr<ControlButton> belowButton;
    RefPtr<ZTMenuControlButton> belowMenuButton;
    int belowTaps = 0;
    RefPtr<ZTDropDownPopLayer> pop;
    RefPtr<Layer> panel;
    RefPtr<ZTMenuControlButton> button;
    int buttonTaps = 0;
};

TEST_F(DrawControlsTest, OnlyTheContentsButtonsWorkWhileThePopLayerIsUp) {
    openPopLayer(false);
    frames(1);
    EXPECT_EQ(panel->position(), centredPanel());
    EXPECT_EQ(pop->maskLayer()->opacity(), ZTPopLayer::kShownMaskOpacity);

    tap(centreOf(button.get()));
    EXPECT_EQ(buttonTaps, 1);
    struct Case {
        const char* what;
        Vec2 at;
    };
    const Case outside[] = {
        {"the panel beside its button", {centredPanel().x + 10, centredPanel().y + 10}},
        {"the screen below", {160, 440}},
        {"a button of the screen below", centreOf(belowButton.get())},
        {"a menu button of the screen below, at the same priority", centreOf(belowMenuButton.get())},
    };
    for (const Case& c : outside) {
        SCOPED_TRACE(c.what);
        tap(c.at);
        EXPECT_EQ(belowTouches, 0);
        EXPECT_EQ(belowTaps, 0);
        EXPECT_EQ(buttonTaps, 1);
    }

    // Gone, it blocks nothing.
    pop->hide(false, true);
    EXPECT_FALSE(pop->parent());
    tap(centreOf(belowButton.get()));
    EXPECT_EQ(belowTaps, 1);
}

TEST_F(DrawControlsTest, TheContentDropsInWithABounceAndSlidesBackUp) {
    openPopLayer(true);
    // Waiting just above the top edge, squashed.
    EXPECT_EQ(panel->position(), Vec2(centredPanel().x, kStage.height));
    EXPECT_FLOAT_EQ(panel->scaleY(), 0.8f);
    // Fine frames, so the turning points are seen closely.
    float lowest = kStage.height, highestAfterLowest = -1;
    for (int i = 0; i < 300; ++i) {
        frames(1, 1.f / 600);
        const float y = panel->position().y;
        if (y < lowest) {
            lowest = y;
            highestAfterLowest = y;
        }
        highestAfterLowest = std::max(highestAfterLowest, y);
    }
    EXPECT_NEAR(lowest, centredPanel().y - 60, 1);
    EXPECT_NEAR(highestAfterLowest, centredPanel().y + 40, 3);
    EXPECT_LE(highestAfterLowest, centredPanel().y + 40);
    EXPECT_EQ(panel->position(), centredPanel());
    EXPECT_EQ(panel->scaleX(), 1.f);
    EXPECT_EQ(panel->scaleY(), 1.f);
    EXPECT_EQ(pop->maskLayer()->opacity(), ZTPopLayer::kShownMaskOpacity);

    // Hidden without removal: still there, see-through, the content above the top edge.
    pop->hide(true, false);
    seconds(0.5f);
    EXPECT_EQ(pop->parent(), scene.get());
    EXPECT_EQ(pop->maskLayer()->opacity(), 0);
    EXPECT_EQ(panel->position(), Vec2(centredPanel().x, kStage.height));

    // Shown and hidden at once.
    pop->show(false);
    EXPECT_EQ(panel->position(), centredPanel());
    pop->hide(false, false);
    EXPECT_EQ(panel->position(), Vec2(centredPanel().x, kStage.height));
    EXPECT_EQ(pop->maskLayer()->opacity(), 0);
    EXPECT_EQ(pop->parent(), scene.get());
}

// While the content drops in or slides away it is drawn as one picture of it, taken as the move
// starts; at rest it is drawn as it is. The picture shows what the content shows.
TEST_F(DrawControlsTest, MovingContentIsDrawnAsOnePictureOfItThatShowsTheSame) {
    openPopLayer(false);
    // Art with a soft rim and a shade across, so filtering and blending show, and a part over it.
    Image art = Image::blank(300, 160);
    for (int y = 0; y < art.height; ++y) {
        for (int x = 0; x < art.width; ++x) {
            const int rim = std::min({x, y, art.width - 1 - x, art.height - 1 - y});
            art.setPixel(
                x, y,
                {uint8_t(x * 255 / 300), uint8_t(y), uint8_t(200 - y), uint8_t(std::min(255, rim * 20))});
        }
    }
    RefPtr<Sprite> board = Sprite::createWithTexture(Texture::createFromImage(art, 2));
    RefPtr<Sprite> part =
        Sprite::createWithTexture(Texture::createFromImage(Image::blank(40, 40, {200, 30, 30, 160}), 2));
    ASSERT_TRUE(board && part);
    board->setPosition(100, 60);
    panel->addChild(board, -1);
    part->setPosition(40.5f, 90.25f);
    panel->addChild(part, 2);
    // The stage as the pop layer draws it over a grey floor.
    const auto drawnNow = [this] {
        RefPtr<RenderTexture> rt = RenderTexture::create(kStage.width, kStage.height);
        rt->beginWithClear({0.5f, 0.5f, 0.5f, 1});
        pop->visit(*Renderer::current(), Affine::identity());
        rt->end();
        return rt->readPixels();
    };
    const Image atRest = drawnNow();
    EXPECT_FALSE(pop->movingPicture());

    pop->hide(false, false);
    pop->show(true);
    ASSERT_TRUE(pop->movingPicture()) << "the drop is drawn from a picture";
    // Held where it comes to rest, the picture shows the content as it is drawn there.
    panel->stopAllActions();
    panel->setScale(1);
    panel->setPosition(centredPanel());
    pop->maskLayer()->stopAllActions();
    pop->maskLayer()->setOpacity(ZTPopLayer::kShownMaskOpacity);
    const Image fromPicture = drawnNow();
    ASSERT_EQ(fromPicture.pixels.size(), atRest.pixels.size());
    int worst = 0;
    for (size_t i = 0; i < atRest.pixels.size(); ++i)
        worst = std::max(worst, std::abs(fromPicture.pixels[i] - atRest.pixels[i]));
    // Blended in two steps instead of one, a translucent pixel may round a step or two apart.
    EXPECT_LE(worst, 2);
    pop->show(false);
    EXPECT_FALSE(pop->movingPicture()) << "at rest at once: drawn as it is";

    // The whole drop and the whole hide: a picture while moving, none once at rest.
    pop->hide(false, false);
    pop->show(true);
    seconds(0.2f);
    EXPECT_TRUE(pop->movingPicture());
    seconds(0.4f);
    EXPECT_FALSE(pop->movingPicture());
    EXPECT_EQ(panel->position(), centredPanel());
    pop->hide(true, false);
    seconds(0.2f);
    EXPECT_TRUE(pop->movingPicture());
    // A show during the hide takes a new picture, which the hide's end leaves alone.
    pop->show(true);
    seconds(0.25f);
    EXPECT_TRUE(pop->movingPicture());
    seconds(0.5f);
    EXPECT_FALSE(pop->movingPicture());
}

TEST_F(DrawControlsTest, TheTargetHearsOfTheHideOnceAtItsStartAndTheLayerGoesAfterIt) {
    auto listener = HideListener::make();
    openPopLayer(true);
    pop->setWillHideTarget(listener.get(), &HideListener::willHide);
    seconds(0.5f);

    pop->hide(true, true);
    EXPECT_EQ(listener->calls, 1);
    EXPECT_EQ(pop->parent(), scene.get());
    // Still modal while it slides away.
    tap(centreOf(belowButton.get()));
    EXPECT_EQ(belowTaps, 0);
    seconds(0.4f);
    EXPECT_FALSE(pop->parent());
    EXPECT_EQ(listener->calls, 1);
    tap(centreOf(belowButton.get()));
    EXPECT_EQ(belowTaps, 1);
}

TEST_F(DrawControlsTest, AShowDuringTheHideKeepsTheLayer) {
    openPopLayer(true);
    seconds(0.5f);
    pop->hide(true, true);
    seconds(0.2f);
    pop->show(true);
    seconds(0.6f);
    EXPECT_EQ(pop->parent(), scene.get());
    EXPECT_EQ(panel->position(), centredPanel());
    EXPECT_EQ(pop->maskLayer()->opacity(), ZTPopLayer::kShownMaskOpacity);
}

TEST_F(DrawControlsTest, AWillHideTargetThatIsGoneOrClosesTheLayerIsHarmless) {
    {
        SCOPED_TRACE("target freed before the hide");
        openPopLayer(false);
        auto listener = HideListener::make();
        pop->setWillHideTarget(listener.get(), &HideListener::willHideNoArgument);
        listener = nullptr;
        pop->hide(true, true);
        seconds(0.5f);
        EXPECT_FALSE(pop->parent());
    }
    {
        SCOPED_TRACE("target removes the layer while it hears of the hide");
        openPopLayer(false);
        auto listener = HideListener::make();
        listener->closeOnHear = true;
        pop->setWillHideTarget(listener.get(), &HideListener::willHide);
        ZTDropDownPopLayer* raw = pop.get();
        pop = nullptr;  // the scene held the only other reference
        raw->hide(true, true);
        seconds(0.5f);
        EXPECT_EQ(listener->calls, 1);
        EXPECT_EQ(scene->childCount(), 3u);
    }
}

// ZTPlusControlButton ---------------------------------------------------------------------

TEST_F(DrawControlsTest, AButtonDisabledByItsOwnTouchDownStaysDisabledWhenTheFingerLifts) {
    auto cell = LiradoDraw::ZTPlusControlButton::create();
    cell->setPreferredSize({40, 40});
    cell->setZoomOnTouchDown(false);
    cell->setPosition(160, 240);
    int ups = 0;
    // As a pen-kind button does: the touch down chooses it, and the chosen one is disabled.
    cell->addHandler(ControlEvent::TouchDown, [&](Node*, ControlEvent) { cell->setEnabled(false); });
    cell->addHandler(ControlEvent::TouchUpInside | ControlEvent::TouchUpOutside, [&](Node*, ControlEvent) { ++ups; });
    scene->addChild(cell);
    frames(1);

    tap({160, 240});
    EXPECT_FALSE(cell->isEnabled());
    EXPECT_EQ(cell->state(), ControlState::Disabled);
    EXPECT_FALSE(cell->isPushed());
    EXPECT_EQ(ups, 0);
    // Enabled again when another is chosen, it shows its normal look, not a leftover highlight.
    cell->setEnabled(true);
    EXPECT_EQ(cell->state(), ControlState::Normal);
    // And an enabled one still sends its tap.
    cell->removeHandlers(ControlEvent::TouchDown);
    tap({160, 240});
    EXPECT_EQ(ups, 1);
    EXPECT_TRUE(cell->isEnabled());
}

// ZTSticker --------------------------------------------------------------------------------

// What `node` draws, read back from a picture of `size` points with the node at its centre.
Image drawn(Node* node, Size size) {
    auto rt = RenderTexture::create(size.width, size.height);
    const Vec2 was = node->position();
    node->setPosition(size.width / 2, size.height / 2);
    rt->beginWithClear({0, 0, 0, 0});
    node->visit(*Renderer::current(), Affine::identity());
    rt->end();
    node->setPosition(was);
    return rt->readPixels();
}

// A pixel at a point of a picture (points, origin bottom-left) at density 2.
Color4B at(const Image& img, float x, float y) {
    const int px = int(x * 2), py = img.height - 1 - int(y * 2);
    const uint8_t* p = &img.pixels[(size_t(py) * img.width + px) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool near(Color4B a, Color4B b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

// A solid white box of the given size.
RefPtr<Sprite> box(Size size) {
    auto white = RenderTexture::create(size.width, size.height);
    white->clear({1, 1, 1, 1});
    return Sprite::createWithTexture(RefPtr<Texture>(white->texture()));
}

constexpr Color4F kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};

TEST_F(DrawControlsTest, AStickerIsItsContentGrownByTheOutlineAndTheShadowOffset) {
    struct Case {
        const char* what;
        float border;
        Size offset;
        Size size;
    };
    const Case cases[] = {
        {"no outline, no shadow", 0, {0, 0}, {20, 10}},
        {"outline", 3, {0, 0}, {26, 16}},
        {"outline and shadow", 3, {3, -3}, {29, 19}},
        {"shadow only", 0, {3, -3}, {23, 13}},
        {"a fractional offset counts whole points", 3, {2.5f, -1.5f}, {28, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto sticker = ZTSticker::create(box({20, 10}), c.border, kRed, c.offset, kBlue);
        ASSERT_TRUE(sticker);
        EXPECT_EQ(sticker->contentSize(), c.size);
        EXPECT_EQ(bool(sticker->borderRenderTexture()), c.border != 0);
        EXPECT_EQ(bool(sticker->shadowRenderTexture()), c.offset != Size{});
        if (sticker->borderRenderTexture() && sticker->shadowRenderTexture()) {
            const Size outline = sticker->borderRenderTexture()->contentSize();
            EXPECT_EQ(sticker->contentSize(), Size(outline.width + std::floor(std::fabs(c.offset.width)),
                                                   outline.height + std::floor(std::fabs(c.offset.height))));
        }
    }
}

TEST_F(DrawControlsTest, AStickerDrawsItsOutlineRoundTheContentAndTheShadowOffsetBelowIt) {
    // A 20 x 10 box with a 3 pt red outline and a blue shadow 3 right and 3 down: the outline
    // image spans x 0..26, y 3..19 of the 29 x 19 sticker, the shadow x 3..29, y 0..16 and the
    // box x 3..23, y 6..16.
    auto sticker = ZTSticker::create(box({20, 10}), 3, kRed, {3, -3}, kBlue);
    const Image img = drawn(sticker.get(), sticker->contentSize());
    struct Probe {
        const char* what;
        Vec2 at;
        Color4B want;
    };
    const Probe probes[] = {
        {"the box", {13, 11}, {255, 255, 255, 255}},
        {"outline left of the box", {1.5f, 11}, {255, 0, 0, 255}},
        {"outline above the box", {13, 17.75f}, {255, 0, 0, 255}},
        {"outline below the box", {13, 4.25f}, {255, 0, 0, 255}},
        {"shadow right of the outline", {27.5f, 8}, {0, 0, 255, 255}},
        {"shadow under the outline", {13, 1.5f}, {0, 0, 255, 255}},
        {"nothing left of the shadow, under the outline", {1.5f, 1.5f}, {0, 0, 0, 0}},
        {"nothing right of the outline, over the shadow", {27.5f, 17.5f}, {0, 0, 0, 0}},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const Color4B got = at(img, p.at.x, p.at.y);
        EXPECT_TRUE(near(got, p.want)) << int(got.r) << "," << int(got.g) << "," << int(got.b) << "," << int(got.a);
    }

    // Tinting the sticker tints all three.
    sticker->setColor({0, 255, 0});
    const Image tinted = drawn(sticker.get(), sticker->contentSize());
    EXPECT_TRUE(near(at(tinted, 13, 11), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(tinted, 1.5f, 11), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(tinted, 27.5f, 8), {0, 0, 0, 255}));
}

TEST_F(DrawControlsTest, AStickersTitleIsRingedWithTheOutlineColourAndCastsAFaintShadow) {
    // The menus' title look.
    const Color4F brown{0.42f, 0.15f, 0.04f, 1}, shade{0, 0, 0, 0.2f};
    auto label = Label::create("Hi", "ChalkboardSE-Bold", 22);
    ASSERT_TRUE(label);
    auto sticker = ZTSticker::create(label, 3, brown, {3, -3}, shade);
    const Size size = sticker->contentSize();
    const Image all = drawn(sticker.get(), size);
    // The label's ink alone, where it sits in the sticker.
    sticker->borderRenderTexture()->setVisible(false);
    sticker->shadowRenderTexture()->setVisible(false);
    const Image ink = drawn(sticker.get(), size);
    sticker->borderRenderTexture()->setVisible(true);
    sticker->shadowRenderTexture()->setVisible(true);

    const Color4B outline = {107, 38, 10, 255};
    int rows = 0, lowestInkRow = -1;
    for (int y = 0; y < ink.height; ++y) {
        for (int x = 0; x < ink.width; ++x) {
            if (ink.pixels[(size_t(y) * ink.width + x) * 4 + 3] < 250) continue;
            lowestInkRow = y;
            // 1.5 pt (3 px) left of the leftmost solid ink of the row: the outline.
            const uint8_t* p = &all.pixels[(size_t(y) * all.width + x - 3) * 4];
            EXPECT_TRUE(near({p[0], p[1], p[2], p[3]}, outline, 4))
                << "row " << y << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << "," << int(p[3]);
            ++rows;
            break;
        }
    }
    EXPECT_GT(rows, 20);
    // 4.5 pt under the lowest ink, below the 3 pt outline: only the shadow, black at a fifth
    // (less at its soft edges).
    const int sy = lowestInkRow + 9;
    int shadowPixels = 0;
    for (int x = 0; x < all.width; ++x) {
        const uint8_t* p = &all.pixels[(size_t(sy) * all.width + x) * 4];
        EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] <= 52) << "x " << x << " alpha " << int(p[3]);
        if (p[3] >= 48) ++shadowPixels;
    }
    EXPECT_GT(shadowPixels, 4);
}

// A sticker drawn a piece at a time (a frame between pieces), or traded into one that showed
// something else, draws what one drawn at once does, pixel for pixel, and trades back intact.
TEST_F(DrawControlsTest, AStickerDrawnInPiecesOrTradedInDrawsTheSameAsOneDrawnAtOnce) {
    auto whole = ZTSticker::create(box({20, 10}), 3, kRed, {3, -3}, kBlue);
    const Size size = whole->contentSize();
    const Image want = drawn(whole.get(), size);

    auto pieces = ZTSticker::createInPieces(box({20, 10}), 3, kRed, {3, -3}, kBlue);
    int count = 0;
    while (pieces->reloadSome()) {
        ++count;
        frames(1);
    }
    EXPECT_EQ(count, 2) << "the silhouette, then the outline, then the shadow";
    EXPECT_FALSE(pieces->reloadSome()) << "whole from then on";
    EXPECT_EQ(pieces->contentSize(), size);
    EXPECT_TRUE(drawn(pieces.get(), size).pixels == want.pixels) << "drawn in pieces";

    auto other = ZTSticker::create(box({8, 8}), 2, kBlue, {1, -1}, kRed);
    const Size otherSize = other->contentSize();
    const Image otherWant = drawn(other.get(), otherSize);
    other->setPosition(40, 50);
    other->swapContents(*pieces);
    EXPECT_EQ(other->position(), Vec2(40, 50)) << "each keeps its place";
    EXPECT_EQ(other->contentSize(), size);
    EXPECT_TRUE(drawn(other.get(), size).pixels == want.pixels) << "traded in";
    EXPECT_EQ(other->childCount(), 3u);
    EXPECT_TRUE(drawn(pieces.get(), otherSize).pixels == otherWant.pixels) << "traded out";
    pieces->swapContents(*other);
    EXPECT_TRUE(drawn(pieces.get(), size).pixels == want.pixels) << "traded back";
}

TEST_F(DrawControlsTest, StickerSettersRebuildOnlyOnAChange) {
    auto sticker = ZTSticker::create(box({20, 10}), 3, kRed, {3, -3}, kBlue);
    RenderTexture* outline = sticker->borderRenderTexture();
    sticker->setBorderWidth(3);
    sticker->setBorderColor(kRed);
    sticker->setShadowOffset({3, -3});
    sticker->setShadowColor(kBlue);
    EXPECT_EQ(sticker->borderRenderTexture(), outline);
    sticker->setBorderWidth(0);
    EXPECT_FALSE(sticker->borderRenderTexture());
    EXPECT_EQ(sticker->contentSize(), Size(23, 13));
    // The content is the sticker's child once, whatever was rebuilt.
    sticker->setSprite(box({8, 8}));
    EXPECT_EQ(sticker->contentSize(), Size(11, 11));
    EXPECT_EQ(sticker->childCount(), 2u);
}

// The board's sheets ----------------------------------------------------------------------

TEST_F(DrawControlsTest, TheBoardsSheetsLoadAndLeaveTheCachesAgain) {
    ASSERT_TRUE(DrawSpriteSheets::load());
    SpriteFrameCache& frames = SpriteFrameCache::instance();
    for (const char* name : {"draw_zfh1.png", "draw_gbbtn.png", "stamp_1.png", "stamp_24.png"}) {
        EXPECT_TRUE(frames.hasFrame(name)) << name;
    }
    {
        // A sprite of the board still on the screen keeps its picture while the board closes.
        auto held = Sprite::createWithSpriteFrameName("stamp_3.png");
        DrawSpriteSheets::unload();
        EXPECT_TRUE(held->texture());
    }
    DrawSpriteSheets::unload();
    for (const char* name : {"draw_zfh1.png", "draw_gbbtn.png", "stamp_1.png"}) EXPECT_FALSE(frames.hasFrame(name)) << name;
    for (std::string_view plist : DrawSpriteSheets::kPlists) {
        const std::string page = std::string(plist.substr(0, plist.rfind('.'))) + ".png";
        EXPECT_FALSE(TextureCache::instance().cachedTexture(page)) << page;
    }
    // And the board can open again.
    EXPECT_TRUE(DrawSpriteSheets::load());
    EXPECT_TRUE(frames.hasFrame("stamp_1.png"));
}

// Every frame the board's screens name, at sizes that keep their fixed layout working: the top
// bar's four buttons 52 pt apart in a 57 pt bar, the pen kinds 52.5 pt apart, the colour grid's
// 41.7 x 52.5 pt and the stamp grid's 65 x 46.7 pt cells, and the panels round their contents.
TEST_F(DrawControlsTest, EveryFrameTheBoardNamesFitsItsPlace) {
    ASSERT_TRUE(DrawSpriteSheets::load());
    auto frameSize = [](const std::string& name) {
        RefPtr<SpriteFrame> f = SpriteFrameCache::instance().frame(name);
        return f ? f->originalSize() : Size{};
    };
    struct Place {
        std::vector<std::string> frames;
        float scale;
        Size box;
        const char* where;
    };
    std::vector<std::string> stamps;
    for (int k = 1; k <= 24; ++k) stamps.push_back("stamp_" + std::to_string(k) + ".png");
    const std::vector<std::string> icons = {"draw_xp.png", "draw_qbicd.png", "draw_qbic.png", "draw_ygbicd.png",
                                            "draw_ygbic.png", "draw_ygbicg.png", "draw_ssicd1.png", "draw_ssicd2.png",
                                            "draw_ssic.png", "draw_fbicd.png", "draw_fbic.png", "draw_sbic.png"};
    const Size xzd1 = frameSize("draw_xzd1.png"), xkd = frameSize("draw_xkd.png"), zjtd = frameSize("draw_zjtd.png");
    const Place places[] = {
        {{"draw_zfh1.png", "draw_zfh2.png", "draw_zjt1.png", "draw_zjtd.png"}, 1, {52, 57}, "top bar buttons"},
        {{"draw_jtz.png"}, 1, frameSize("draw_zfh1.png"), "the back arrow on its button"},
        {icons, 1, zjtd, "tool icons on the chosen top-bar button"},
        {stamps, 0.65f, zjtd, "the stamp on the chosen stamp button"},
        {{"draw_uiz.png", "draw_uizd.png", "draw_uizj.png", "draw_uizjd.png", "draw_uiy.png", "draw_uiyd.png"},
         1, {52.5f, 54},
         "pen-kind segments"},
        {icons, 0.82f, frameSize("draw_uizjd.png"), "tool icons on the chosen segment"},
        {{"draw_xzd.png", "draw_xzd1.png"}, 1, {250.f / 6, 210.f / 4}, "colour cells"},
        {{"draw_qbbc.png", "draw_sscb1.png", "draw_sscb2.png", "draw_fbbc.png"}, 1, xzd1, "colour icons on their cell"},
        {{"draw_scb.png"}, 0.6f, xzd1, "the highlighter's colour icon on its cell"},
        {{"draw_cbd.png"}, 1, {250, 210}, "the colour pen's cell in its list"},
        {{"draw_xkd.png", "draw_xjd.png"}, 1, {65, 280.f / 6}, "stamp cells"},
        {stamps, 0.45f, xkd, "stamps on their cell"},
        {{"draw_tan.png"}, 1, {170, 37}, "the slider thumb on its track"},
        {{"draw_gbbtn.png", "ui_xx1.png", "ui_xx2.png", "ui_xx3.png"}, 1, {60, 60}, "close button and stars"},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.where);
        for (const std::string& name : p.frames) {
            const Size s = frameSize(name);
            EXPECT_TRUE(s.width > 0 && s.width * p.scale <= p.box.width && s.height * p.scale <= p.box.height)
                << name << " " << s.width << "x" << s.height << " at " << p.scale;
        }
    }
    // The layers of one icon stack exactly.
    for (const std::string& name : icons) EXPECT_EQ(frameSize(name), frameSize(icons.front())) << name;

    auto pictureSize = [](const char* name) {
        RefPtr<Sprite> s = Sprite::create(name);
        return s ? s->contentSize() : Size{};
    };
    EXPECT_EQ(pictureSize("DrawResources/ui/draw_xdt.png"), Size(320, 57));
    // Pens panel, from the bottom: the slider row (72 +- 18.5), the 210 pt colour grid centred,
    // the 54 pt pen kinds centred 68 under the top; 264 pt of pen kinds across.
    const Size pens = pictureSize("DrawResources/ui/draw_uibg3.png");
    EXPECT_GE(pens.width, 264);
    EXPECT_GE(pens.height / 2 - 105, 72 + 18.5f);
    EXPECT_LE(pens.height / 2 + 105, pens.height - 68 - 27);
    // Stamps panel: the 260 x 280 grid at h/2 + 6 stays under the title (22 under the top, about
    // 11 pt of it below its centre).
    const Size stampsPanel = pictureSize("DrawResources/ui/draw_uibg2.png");
    EXPECT_GE(stampsPanel.width, 260);
    EXPECT_GE(stampsPanel.height / 2 + 6 - 140, 0);
    EXPECT_LE(stampsPanel.height / 2 + 6 + 140, stampsPanel.height - 22 - 11);
}

}  // namespace
