// Drawing only what changed: a frame is drawn only when the picture differs, only where it
// differs, and what it shows is the same, pixel for pixel, as drawing the whole frame again.
// The loop waits for the next event or timer while nothing moves.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/action/actions.h"
#include "engine/app/director.h"
#include "engine/app/main_thread.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/layer_color.h"
#include "engine/scene/render_texture.h"
#include "engine/scene/sprite.h"

using namespace engine;

namespace {

// A scene whose timers are the test's to arm.
class Stage : public Scene {
public:
    static RefPtr<Stage> make() {
        RefPtr<Stage> s(new Stage());
        s->init();
        return s;
    }
    void quitNow(float) { Director::instance().requestQuit(); }
    void wakeLater(float) {}
};

struct RedrawTest : ::testing::Test {
    void SetUp() override { start(640, 960); }
    void TearDown() override { director.shutdown(); }
    void start(int width, int height) {
        if (director.isStarted()) director.shutdown();
        DirectorConfig config;
        config.window.width = width;
        config.window.height = height;
        config.density = 2;
        ASSERT_TRUE(director.start(config));
        scene = Stage::make();
        spots.clear();
        // A still picture with things on it: overlapping layers, a clipped part, a canvas.
        sky = LayerColor::create({40, 90, 160, 255});
        scene->addChild(sky);
        ground = LayerColor::create({200, 180, 60, 255}, 320, 120);
        scene->addChild(ground);
        for (int i = 0; i < 6; ++i) {
            auto spot = LayerColor::create({uint8_t(40 * i), 200, uint8_t(255 - 40 * i), 180}, 30, 30);
            spot->setPosition(20 + 45 * float(i), 200 + 7 * float(i));
            scene->addChild(spot);
            spots.push_back(spot);
        }
        canvas = RenderTexture::create(100, 80);
        canvas->setPosition(160, 340);
        canvas->clear({1, 1, 1, 0.5f});
        scene->addChild(canvas);
        director.runWithScene(scene);
        director.step(1.f / 60);
        untilTheScreenIsTrusted();
    }
    // Once the screen is known to keep its picture, frames go straight onto it, the first of
    // them drawn whole.
    void untilTheScreenIsTrusted() {
        for (int i = 0; i < 10 && !director.renderer().screenKeepsItsPicture(); ++i) {
            director.renderer().invalidate();
            director.step(1.f / 60);
        }
        ASSERT_TRUE(director.renderer().screenKeepsItsPicture());
        director.renderer().invalidate();
        director.step(1.f / 60);
    }
    // The kept frame as drawn, then the same frame drawn whole: they must be equal.
    void expectSameAsWholeRedraw(const std::string& what) {
        Renderer& r = director.renderer();
        const std::vector<uint8_t> partial = r.readScreen();
        r.redrawLastFrame();
        const std::vector<uint8_t> whole = r.readScreen();
        ASSERT_EQ(partial.size(), whole.size()) << what;
        ASSERT_FALSE(whole.empty()) << what;
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < whole.size(); ++i) {
            if (partial[i] != whole[i] && differing++ == 0) first = i / 4;
        }
        const int width = int(director.winSizeInPixels().width);
        EXPECT_EQ(differing, 0u) << what << ": first at pixel " << int(first) % width << "," << int(first) / width;
        // Every quad drawn, also where one over it covers it.
        r.setPartialRedraw(false);
        r.redrawLastFrame();
        r.setPartialRedraw(true);
        EXPECT_TRUE(r.readScreen() == whole) << what << ": leaving out what is covered changed the picture";
        expectSameAsDrawnDirectly(whole, what);
    }
    // The window drawn again into a picture, as a screenshot is: its pixels are the screen's when
    // the window has two pixels a point (the art's), give or take the one step by which a GL may
    // round a filtered blend into its screen's storage and into a texture's differently.
    void expectSameAsDrawnDirectly(const std::vector<uint8_t>& screen, const std::string& what) {
        const std::string path = ::testing::TempDir() + "redraw_direct_" + std::to_string(getpid()) + ".png";
        ASSERT_TRUE(director.saveScreenshot(path, Director::Framing::Window));
        const std::optional<Image> direct = Image::loadPNG(path);
        ASSERT_TRUE(direct);
        const int w = int(director.winSizeInPixels().width), h = int(director.winSizeInPixels().height);
        ASSERT_EQ(direct->width, w);
        ASSERT_EQ(direct->height, h);
        int differing = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const Color4B d = direct->pixel(x, h - 1 - y);
                const uint8_t* s = &screen[(size_t(y) * size_t(w) + size_t(x)) * 4];
                if (std::abs(d.r - s[0]) > 1 || std::abs(d.g - s[1]) > 1 || std::abs(d.b - s[2]) > 1)
                    ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << what << ": pixels differing from the window drawn directly";
    }
    int64_t screenPixels() const { return int64_t(director.winSizeInPixels().width * director.winSizeInPixels().height); }

    Director& director = Director::instance();
    RefPtr<Stage> scene;
    RefPtr<LayerColor> sky, ground;
    std::vector<RefPtr<LayerColor>> spots;
    RefPtr<RenderTexture> canvas;
};

}  // namespace

TEST_F(RedrawTest, AFrameIsDrawnOnlyWhereThePictureChanged) {
    // Small changes redraw about their own area; changes over the screen redraw it whole.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool small;
    };
    auto brush = LayerColor::create({255, 0, 0, 255}, 6, 6);
    const Case cases[] = {
        {"a spot moves", [&] { spots[1]->setPosition(spots[1]->position() + Vec2{3, 1}); }, true},
        {"a spot turns", [&] { spots[2]->setRotation(17); }, true},
        {"a spot fades", [&] { spots[3]->setOpacity(90); }, true},
        {"a spot changes colour", [&] { spots[4]->setColor({255, 0, 0}); }, true},
        {"a spot hides", [&] { spots[0]->setVisible(false); }, true},
        {"it shows again", [&] { spots[0]->setVisible(true); }, true},
        {"a spot goes under the ground", [&] { scene->reorderChild(spots[5].get(), -1); }, false},
        {"the canvas is painted", [&] {
             canvas->begin();
             brush->setPosition(10, 10);
             brush->visit(director.renderer(), Affine::identity());
             canvas->end();
         }, true},
        {"the canvas's pixels are written", [&] {
             const std::vector<uint8_t> red(8 * 8 * 4, 200);
             canvas->writePixels({30, 20, 8, 8}, red.data());
         }, true},
        {"the canvas moves", [&] { canvas->setPosition(150, 330); }, true},
        {"a spot fades out to nothing", [&] { spots[3]->setOpacity(0); }, true},
        {"it fades in again", [&] { spots[3]->setOpacity(120); }, true},
        {"a spot leaves", [&] { spots[2]->removeFromParent(); }, false},
        {"the ground grows", [&] { ground->setContentSize({320, 300}); }, false},
    };
    director.step(1.f / 60);
    EXPECT_FALSE(director.lastFrameStats().drawn) << "nothing changed since the first frame";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        director.step(1.f / 60);
        EXPECT_TRUE(director.lastFrameStats().drawn);
        const int64_t redrawn = director.lastFrameStats().redrawnPixels;
        EXPECT_GT(redrawn, 0);
        if (c.small) {
            EXPECT_LT(redrawn, screenPixels() / 10);
        }
        expectSameAsWholeRedraw(c.what);
        director.step(1.f / 60);
        EXPECT_FALSE(director.lastFrameStats().drawn) << "drawn again with nothing changed";
    }
}

TEST_F(RedrawTest, MovingThingsMatchAWholeRedrawEveryFrameAtEveryWindowShape) {
    // Portrait, and grown to landscape: the backdrop is drawn beside the stage in clipped,
    // mirrored tiles (two pixels a point in both, the art's density).
    for (const int width : {640, 1440}) {
        SCOPED_TRACE(std::to_string(width) + "x960");
        start(640, 960);
        SDL_SetWindowSize(director.window()->sdl(), width, 960);
        sky->setWindowBackdrop(true);
        spots[0]->runAction(RepeatForever::create(RotateBy::create(1, 360)));
        spots[3]->runAction(RepeatForever::create(Sequence::create({MoveBy::create(0.4f, {200, 30}), MoveBy::create(0.4f, {-200, -30})})));
        spots[5]->runAction(RepeatForever::create(Sequence::create({FadeTo::create(0.3f, 20), FadeTo::create(0.3f, 255)})));
        int drawn = 0;
        for (int frame = 0; frame < 40; ++frame) {
            director.step(1.f / 60);
            if (!director.lastFrameStats().drawn) continue;
            ++drawn;
            // The first frame shows the backdrop beside the stage for the first time.
            if (frame > 0) {
                EXPECT_LT(director.lastFrameStats().redrawnPixels, screenPixels() / 2);
            }
            expectSameAsWholeRedraw("frame " + std::to_string(frame));
        }
        EXPECT_EQ(drawn, 40);
    }
}

TEST_F(RedrawTest, AVeilOverAStillScreenTakesWhatIsUnderItFromAPictureAndMatchesAWholeRedraw) {
    // A wall under everything: what lies still under the veil is then worth a picture of its own.
    auto wall = LayerColor::create({90, 60, 30, 255});
    scene->addChild(wall, -1);
    auto veil = LayerColor::create({0, 0, 0, 0});
    scene->addChild(veil, 10);
    director.step(1.f / 60);
    auto brush = LayerColor::create({255, 0, 0, 255}, 6, 6);
    struct Step {
        const char* what;
        std::function<void()> under;
        bool fromPicture;
    };
    // The picture is made once what lies under the veil has stayed through two frames.
    const Step steps[] = {
        {"the veil darkens", [] {}, false},
        {"and again", [] {}, true},
        {"and again, over the same picture", [] {}, true},
        {"a spot under it moves",
         [&] {
             spots[2]->setPosition(spots[2]->position() + Vec2{5, 3});
         },
         true},
        {"the canvas under it is painted",
         [&] {
             canvas->begin();
             brush->setPosition(20, 20);
             brush->visit(director.renderer(), Affine::identity());
             canvas->end();
         },
         true},
        // Only the wall is left unchanged: not worth a picture.
        {"the sky under it changes colour",
         [&] {
             sky->setColor({60, 120, 200});
         },
         false},
        {"a still screen under it again", [] {}, false},
        {"and it stays", [] {}, true},
    };
    Renderer& renderer = director.renderer();
    GLubyte opacity = 20;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.under();
        veil->setOpacity(opacity += 25);
        director.step(1.f / 60);
        ASSERT_EQ(director.lastFrameStats().redrawnPixels, screenPixels()) << "the veil changes every pixel";
        EXPECT_EQ(renderer.quadsFromStillPartLastFrame() > 0, s.fromPicture);
        expectSameAsWholeRedraw(s.what);
    }
    // The window grows under a fading veil: the picture kept is of the old size and mapping.
    SDL_SetWindowSize(director.window()->sdl(), 1440, 960);
    for (int frame = 0; frame < 3; ++frame) {
        veil->setOpacity(opacity -= 20);
        director.step(1.f / 60);
        expectSameAsWholeRedraw("grown, frame " + std::to_string(frame));
    }
    SDL_SetWindowSize(director.window()->sdl(), 640, 960);
    director.step(1.f / 60);
    // A small change is drawn where it is, as before.
    spots[1]->setPosition(spots[1]->position() + Vec2{2, 0});
    director.step(1.f / 60);
    EXPECT_LT(director.lastFrameStats().redrawnPixels, screenPixels() / 10);
    EXPECT_EQ(renderer.quadsFromStillPartLastFrame(), 0u);
    expectSameAsWholeRedraw("a spot moved under a still veil");
}

TEST_F(RedrawTest, WhatAnOpaquePictureCoversIsNotDrawnAndTheScreenStaysTheSame) {
    // A picture opaque in its middle, soft at its rim and shaded across, so filtering shows: drawn
    // scaled at a fraction of a pixel, over the sky, a spot, a band of one colour and a
    // see-through picture larger than it. Loaded from
    // an image, and drawn into a render target, whose opaque pixels are known from what went in
    // (by blocks of 16 pixels: the picture is large enough to keep a good part of its middle).
    Image picture = Image::blank(200, 150);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int rim = std::min({x, y, picture.width - 1 - x, picture.height - 1 - y});
            const auto alpha = uint8_t(std::min(255, rim * 26));
            picture.setPixel(x, y, {uint8_t(x * 2), uint8_t(y * 2), uint8_t((x + y) % 256), alpha});
        }
    }
    auto band = LayerColor::create({250, 250, 250, 120}, 320, 40);
    band->setPosition(0, 220);
    scene->addChild(band, 4);
    // A see-through picture under it and round it, drawn only beside the cover.
    Image hills = Image::blank(640, 360);
    for (int y = 0; y < hills.height; ++y) {
        for (int x = 0; x < hills.width; ++x)
            hills.setPixel(x, y, {uint8_t(x / 3), 150, uint8_t(y / 2), uint8_t(90 + y / 4)});
    }
    auto backdrop = Sprite::createWithTexture(Texture::createFromImage(hills, 2));
    ASSERT_TRUE(backdrop);
    backdrop->setPosition(160, 230);
    scene->addChild(backdrop, 3);
    Renderer& renderer = director.renderer();
    for (const bool drawnInto : {false, true}) {
        SCOPED_TRACE(drawnInto ? "drawn into a render target" : "from an image");
        RefPtr<Sprite> loaded = Sprite::createWithTexture(Texture::createFromImage(picture, 2));
        ASSERT_TRUE(loaded);
        RefPtr<Node> shown = loaded;
        if (drawnInto) {
            RefPtr<RenderTexture> target = RenderTexture::create(100, 75);
            ASSERT_TRUE(target);
            loaded->setAnchorPoint({0, 0});
            loaded->setPosition(0, 0);
            target->beginWithClear({0, 0, 0, 0});
            loaded->visit(renderer, Affine::identity());
            target->end();
            ASSERT_TRUE(target->texture()->knowsOpaque());
            target->setAnchorPoint({0.5f, 0.5f});
            shown = target;
        }
        shown->setScale(1.37f);
        shown->setPosition(120.3f, 215.6f);
        scene->addChild(shown, 5);
        size_t covered = 0;
        for (int frame = 0; frame < 6; ++frame) {
            SCOPED_TRACE(frame);
            shown->setPosition(shown->position() + Vec2{3.3f, 1.7f});
            spots[2]->setOpacity(GLubyte(100 + 25 * frame));
            director.step(1.f / 60);
            ASSERT_TRUE(director.lastFrameStats().drawn);
            covered += renderer.quadsUnderCoverLastFrame();
            expectSameAsWholeRedraw("frame " + std::to_string(frame));
        }
        EXPECT_GT(covered, 0u) << "nothing was left out under the picture";
        shown->removeFromParent(true);
    }
}

// A picture on whole pixels is drawn without the blocks of it that are wholly see-through, and
// the screen stays what drawing it whole shows: a ring with an empty middle and corners, a few
// lone texels in them, mirrored either way, moved across the pixels and cut by what changes
// beside it, next to another picture of the same page.
TEST_F(RedrawTest, TheSeeThroughBlocksOfAPictureAreLeftOutAndTheScreenStaysTheSame) {
    Image page = Image::blank(200, 160);
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 160; ++x) {
            const int dx = x - 80, dy = y - 80, d2 = dx * dx + dy * dy;
            const bool ring = d2 >= 40 * 40 && d2 < 70 * 70;
            const bool lone = (x == 77 && y == 81) || (x == 5 && y == 150) || (x == 150 && y == 3);
            if (ring || lone) page.setPixel(x, y, {uint8_t(x), uint8_t(y), uint8_t(255 - x), uint8_t(ring ? 255 : 140)});
        }
    }
    // The page's other picture, beside the ring: its texels must not show at the ring's edge.
    for (int y = 0; y < 160; ++y) {
        for (int x = 160; x < 200; ++x) page.setPixel(x, y, {255, 0, 0, 255});
    }
    const RefPtr<Texture> texture = Texture::createFromImage(page, 2);
    ASSERT_TRUE(texture);
    struct Case {
        const char* name;
        bool flipX, flipY;
    };
    for (const Case& c : {Case{"upright", false, false}, Case{"mirrored", true, false}, Case{"upside down", false, true},
                          Case{"both", true, true}}) {
        SCOPED_TRACE(c.name);
        RefPtr<Sprite> ring = Sprite::createWithTexture(texture, Rect{0, 0, 80, 80});
        ASSERT_TRUE(ring);
        ring->setFlipX(c.flipX);
        ring->setFlipY(c.flipY);
        ring->setPosition(150, 300);
        scene->addChild(ring, 5);
        for (int frame = 0; frame < 5; ++frame) {
            SCOPED_TRACE(frame);
            // Whole pixels (half points) at every step.
            ring->setPosition(ring->position() + Vec2{1.5f, -2.5f});
            spots[frame]->setOpacity(GLubyte(120 + 20 * frame));
            director.step(1.f / 60);
            ASSERT_TRUE(director.lastFrameStats().drawn);
            expectSameAsWholeRedraw("frame " + std::to_string(frame));
            // Cut by a change of a part of it alone.
            canvas->setPosition(ring->position() + Vec2{-60, 10});
            director.step(1.f / 60);
            expectSameAsWholeRedraw("cut, frame " + std::to_string(frame));
        }
        ring->removeFromParent(true);
        director.step(1.f / 60);
    }
    // A render target cleared to nothing knows its see-through blocks from what goes into it:
    // painted, written, cleared in part to a colour. Painted over a picture, as the board is.
    RefPtr<RenderTexture> board = RenderTexture::create(200, 160);
    ASSERT_TRUE(board);
    board->beginWithClear({0, 0, 0, 0});
    board->end();
    board->setPosition(160, 240);
    scene->addChild(board, 6);
    auto dab = LayerColor::create({255, 120, 0, 200}, 7, 5);
    const std::vector<uint8_t> written(12 * 12 * 4, 255);
    const std::function<void(int)> changes[] = {
        [&](int i) {
            board->begin();
            dab->setPosition(20.f + 37 * float(i), 30.f + 23 * float(i));
            dab->visit(director.renderer(), Affine::identity());
            board->end();
        },
        [&](int i) { board->writePixels({50 + 30 * i, 200 - 20 * i, 12, 12}, written.data()); },
        [&](int i) {
            board->begin();
            director.renderer().pushClip({100.f + 10 * float(i), 20, 9, 9});
            director.renderer().clear({0.2f, 0.8f, 0.3f, 1});
            director.renderer().popClip();
            board->end();
        },
    };
    for (int i = 0; i < 4; ++i) {
        for (const auto& change : changes) {
            SCOPED_TRACE("the board, change " + std::to_string(i));
            change(i);
            director.step(1.f / 60);
            ASSERT_TRUE(director.lastFrameStats().drawn);
            expectSameAsWholeRedraw("the board");
        }
    }
}

// The opaque rectangle a picture offers as a cover: every texel in it opaque, and the largest
// there is by whole blocks, also where the picture is two parts or a ring.
TEST_F(RedrawTest, APicturesOpaqueRectangleIsTheLargestThereIs) {
    struct Case {
        const char* name;
        std::function<bool(int x, int y)> opaque;  // over a 160 x 160 picture
        int64_t leastArea;                         // texels
    };
    const Case cases[] = {
        {"all of it", [](int, int) { return true; }, 160 * 160},
        {"a head over wider shoulders, a neck between",
         [](int x, int y) {
             const bool head = x >= 48 && x < 112 && y < 64;
             const bool neck = x >= 72 && x < 88 && y >= 64 && y < 80;
             const bool shoulders = y >= 80;
             return head || neck || shoulders;
         },
         160 * 80},
        {"a ring", [](int x, int y) { return x < 32 || x >= 128 || y < 48 || y >= 112; }, 160 * 48},
        {"nothing", [](int, int) { return false; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image img = Image::blank(160, 160);
        for (int y = 0; y < 160; ++y) {
            for (int x = 0; x < 160; ++x)
                img.setPixel(x, y, {200, 100, 50, uint8_t(c.opaque(x, y) ? 255 : 120)});
        }
        RefPtr<Texture> t = Texture::createFromImage(img, 2);
        ASSERT_TRUE(t);
        const PixelBox found = t->opaqueTexelsWithin({0, 0, 160, 160});
        EXPECT_GE(found.area(), c.leastArea);
        for (int y = found.y0; y < found.y1; ++y) {
            for (int x = found.x0; x < found.x1; ++x) ASSERT_TRUE(c.opaque(x, y)) << x << "," << y;
        }
    }
}

// What a render target is known to hold opaque, from the clear and the quads drawn into it.
TEST_F(RedrawTest, ARenderTargetKnowsItsOpaquePixelsOnlyWhileItCanBeSure) {
    Renderer& renderer = director.renderer();
    RefPtr<Sprite> opaque =
        Sprite::createWithTexture(Texture::createFromImage(Image::blank(64, 64, {10, 200, 30, 255}), 2));
    ASSERT_TRUE(opaque);
    opaque->setAnchorPoint({0, 0});
    struct Case {
        const char* name;
        Color4F clear;
        // After the opaque square: what else happens to the picture.
        std::function<void(RenderTexture&)> then;
        bool known;
        bool squareOpaque;
    };
    const Case cases[] = {
        {"cleared transparent, a square drawn", {0, 0, 0, 0}, nullptr, true, true},
        {"cleared to an opaque colour", {1, 1, 1, 1}, nullptr, true, true},
        {"cleared half transparent", {1, 1, 1, 0.5f}, nullptr, false, false},
        {"then a quad that could take opacity away",
         {0, 0, 0, 0},
         [&](RenderTexture& t) {
             RefPtr<Sprite> eraser =
                 Sprite::createWithTexture(Texture::createFromImage(Image::blank(64, 64, {0, 0, 0, 255}), 2));
             eraser->setBlendFunc({GL_ZERO, GL_ONE_MINUS_SRC_ALPHA});
             eraser->setAnchorPoint({0, 0});
             t.begin();
             eraser->visit(renderer, Affine::identity());
             t.end();
         },
         false,
         false},
        {"then pixels written",
         {0, 0, 0, 0},
         [](RenderTexture& t) {
             const std::vector<uint8_t> clearPixels(size_t(4) * 4 * 4, 0);
             t.writePixels({0, 0, 4, 4}, clearPixels.data());
         },
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<RenderTexture> target = RenderTexture::create(100, 100);
        ASSERT_TRUE(target);
        EXPECT_FALSE(target->texture()->knowsOpaque()) << "a new target holds whatever the driver left";
        target->beginWithClear(c.clear);
        opaque->setPosition(10, 20);
        opaque->visit(renderer, Affine::identity());
        target->end();
        if (c.then) c.then(*target);
        EXPECT_EQ(target->texture()->knowsOpaque(), c.known);
        // The square's pixels (GL rows): 20..84 across, 40..104 up, at 2 pixels a point.
        const PixelBox found = target->texture()->opaqueTexelsWithin({20, 40, 84, 104});
        EXPECT_EQ(!found.empty(), c.squareOpaque);
        EXPECT_TRUE(PixelBox({20, 40, 84, 104}).contains(found));
        // Outside the square only an opaque clear is opaque.
        const bool outsideOpaque = !target->texture()->opaqueTexelsWithin({100, 120, 180, 180}).empty();
        EXPECT_EQ(outsideOpaque, c.known && c.clear.a == 1);
    }
}

TEST_F(RedrawTest, ExposingOrResizingTheWindowDrawsItWhole) {
    director.step(1.f / 60);
    ASSERT_FALSE(director.lastFrameStats().drawn);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    e.window.windowID = SDL_GetWindowID(director.window()->sdl());
    SDL_PushEvent(&e);
    EXPECT_TRUE(director.needsFrame() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT));
    director.step(1.f / 60);
    EXPECT_TRUE(director.lastFrameStats().drawn);
    EXPECT_EQ(director.lastFrameStats().redrawnPixels, screenPixels());

    SDL_SetWindowSize(director.window()->sdl(), 800, 960);
    director.step(1.f / 60);
    EXPECT_TRUE(director.lastFrameStats().drawn);
    EXPECT_EQ(director.lastFrameStats().redrawnPixels, screenPixels());
    expectSameAsWholeRedraw("after the resize");
}

TEST_F(RedrawTest, ANextFrameIsNeededOnlyWhileSomethingMoves) {
    director.step(1.f / 60);
    EXPECT_FALSE(director.needsFrame());
    EXPECT_EQ(director.nextDeadline(), std::numeric_limits<double>::infinity());

    // A timer: nothing until it is due.
    scene->scheduleOnce(&Stage::wakeLater, 0.5f);
    director.step(0.1f);
    EXPECT_FALSE(director.needsFrame());
    EXPECT_NEAR(director.nextDeadline(), 0.4, 1e-3);
    scene->unschedule(&Stage::wakeLater);

    // An action runs: every frame, and no longer once it is done.
    spots[1]->runAction(MoveBy::create(0.2f, {10, 0}));
    EXPECT_TRUE(director.needsFrame());
    EXPECT_EQ(director.nextDeadline(), 0);
    for (int i = 0; i < 3; ++i) director.step(0.1f);
    EXPECT_FALSE(director.needsFrame());

    // An action of a node off the stage waits, as it would in the frame.
    auto offStage = LayerColor::create({0, 0, 0, 255}, 5, 5);
    offStage->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    EXPECT_FALSE(director.needsFrame());

    // Paused, timers and actions wait: only an event can call for a frame.
    spots[1]->runAction(RepeatForever::create(RotateBy::create(1, 90)));
    director.pause();
    EXPECT_FALSE(director.needsFrame());
    director.resume();
    EXPECT_TRUE(director.needsFrame());
    spots[1]->stopAllActions();

    // Work handed over from another thread, and a scene change.
    std::thread([] { runOnMainThread([] {}); }).join();
    EXPECT_TRUE(director.needsFrame());
    director.step(1.f / 60);
    EXPECT_FALSE(director.needsFrame());
    director.replaceScene(Stage::make());
    EXPECT_TRUE(director.needsFrame());
}

TEST_F(RedrawTest, TheLoopSleepsUntilTheTimerOrTheWorkThatWakesIt) {
    // At 60 frames a second half a second would be 30 frames; waiting for the timer takes a few.
    scene->scheduleOnce(&Stage::quitNow, 0.5f);
    uint64_t before = director.frameCount();
    director.run();
    EXPECT_LE(director.frameCount() - before, 5u);
    EXPECT_GE(director.time(), 0.5);

    // Nothing is due at all: work handed over from another thread wakes the loop at once.
    start(640, 960);
    std::thread helper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        runOnMainThread([] { Director::instance().requestQuit(); });
    });
    before = director.frameCount();
    director.run();
    helper.join();
    EXPECT_LE(director.frameCount() - before, 4u);
}
