// The brushes as painted: dabs along a segment, what a tap of each kind leaves, the two-colour
// pen's inside above its own outline, the colour pen's colours, stamps, the eraser, and brushes
// whose pictures are missing. Everything is judged on the pixels read back.
#include "draw_fixture.h"
#include "engine/app/file_utils.h"
#include "engine/render/texture_cache.h"
#include "game/draw/ResourcesLoader.h"

using namespace engine;
using namespace LiradoDraw;

namespace {

class DrawBrushTest : public DrawCanvasFixture {
protected:
    // A dab of exactly one pixel (half a point at density 2), so each dab of a line shows alone.
    static RefPtr<Sprite> pixelDab() {
        RefPtr<Texture> t = Texture::createFromImage(Image::blank(1, 1, {255, 255, 255, 255}), 2);
        return Sprite::createWithTexture(t);
    }
    // A solid square picture of `points` points, as a sprite frame of the cache.
    static void registerFrame(const std::string& name, Color4B colour, int points) {
        RefPtr<Texture> t = Texture::createFromImage(Image::blank(points * 2, points * 2, colour), 2);
        SpriteFrameCache::instance().addFrame(name, SpriteFrame::create(t, Rect{0, 0, float(points), float(points)}));
    }
    // A canvas covered in opaque blue, as a drawing from an earlier visit would cover it.
    void fillCanvas() {
        auto earlier = RenderTexture::create(kWidth, kHeight);
        earlier->clear({0, 0, 1, 1});
        canvas->setStartNode(earlier.get());
    }
    void tap(Vec2 p) { stroke({p}); }
};

}  // namespace

TEST_F(DrawBrushTest, ALineHasOneDabPerUnitFromItsStartAndNoneOnItsEnd) {
    struct Case {
        const char* name;
        float length;
        int step;
        std::vector<int> dabs;  // units from the start
    };
    const Case cases[] = {
        {"10.7 units, step 1", 10.7f, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"exactly 3 units: none on the end", 3.f, 1, {0, 1, 2}},
        {"shorter than a unit: one dab on the start", 0.6f, 1, {0}},
        {"no length at all: one dab", 0.f, 1, {0}},
        {"10.7 units, step 4 (chalk)", 10.7f, 4, {0, 4, 8}},
        {"a step below 1 counts as 1", 2.5f, 0, {0, 1}},
    };
    RefPtr<Sprite> dab = pixelDab();
    // The centre of a pixel, so a one-pixel dab covers exactly that pixel.
    const Vec2 from{20.25f, 30.25f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderTexture* rt = canvas->getRenderTexture();
        rt->clear({0, 0, 0, 0});
        rt->begin();
        canvas->drawLine(from, from + Vec2{c.length, 0}, dab.get(), c.step, false);
        rt->end();
        const Image img = rt->readPixels();
        std::vector<int> lit;
        for (int px = 0; px < 80; ++px) {
            const int x = int(from.x * 2) + px;
            if (img.pixel(x, img.height - 1 - int(from.y * 2)).a > 0) lit.push_back(px);
        }
        std::vector<int> want;
        for (int d : c.dabs) want.push_back(d * 2);
        EXPECT_EQ(lit, want) << "pixels from the start that were painted (two a unit)";
    }
}

TEST_F(DrawBrushTest, AShortMoveOfAFingerPaintsOneDab) {
    // The pencil with a one-pixel dab: the start's dab and the move's single dab on the same pixel.
    canvas->setBrushSprite1(pixelDab().get());
    stroke({{100.25f, 100.25f}, {100.85f, 100.25f}});
    const Image img = picture();
    int lit = 0;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) lit += img.pixel(x, y).a > 0;
    }
    EXPECT_EQ(lit, 1);
    EXPECT_GT(at(img, {100.25f, 100.25f}).a, 0);
}

TEST_F(DrawBrushTest, ChalkDabsLieAFractionOfTheirWidthApart) {
    auto chalk = ChalkPen::create();
    chalk->setColor({255, 255, 255});
    canvas->setBrush(chalk.get());
    // A dab 10.5 points wide (so 4 points apart) whose only opaque pixel is its centre, which
    // stays on the path whatever the dab's random turn.
    Image img = Image::blank(21, 1);
    img.setPixel(10, 0, {255, 255, 255, 255});
    canvas->setBrushSprite1(Sprite::createWithTexture(Texture::createFromImage(img, 2)).get());
    const Vec2 from{20.25f, 100.25f};
    stroke({from, from + Vec2{20.7f, 0}});
    const Image drawnDabs = picture();
    for (int k = 0; k <= 4; ++k) {
        SCOPED_TRACE("dab " + std::to_string(k));
        EXPECT_GT(at(drawnDabs, from + Vec2{4.f * float(k), 0}).a, 200);
        EXPECT_EQ(at(drawnDabs, from + Vec2{4.f * float(k) + 2, 0}).a, 0) << "between two dabs";
    }
}

TEST_F(DrawBrushTest, ATapLeavesEachKindsDabs) {
    const Color3B blue{0, 120, 255}, yellow{255, 233, 0}, red{196, 0, 0};
    const Vec2 p{100.25f, 200.25f};

    useHighlighter(blue);
    tap(p);
    Image img = picture();
    EXPECT_TRUE(near(at(img, p), {255, 255, 255, 255})) << "the white core";
    EXPECT_TRUE(near(at(img, p + Vec2{2.5f, 0}), opaque(blue))) << "the main dab around it";
    const Color4B glow = at(img, p + Vec2{4.5f, 0});
    EXPECT_GT(glow.a, 0) << "the faint glow beyond the main dab";
    EXPECT_LE(glow.a, 8);
    EXPECT_TRUE(near(at(img, p + Vec2{6.5f, 0}), kClear, 0));

    // Two-colour pen: the outline twice the size of the inside dab, under it.
    canvas->getRenderTexture()->clear({0, 0, 0, 0});
    auto pair = DoubleColorPen::create();
    pair->setOutsideColor(yellow);
    pair->setInsideColor(red);
    pair->setScale(0.5f);
    canvas->setBrush(pair.get());
    tap(p);
    img = picture();
    EXPECT_TRUE(near(at(img, p), opaque(red))) << "the inside on top";
    EXPECT_TRUE(near(at(img, p + Vec2{2, 0}), opaque(yellow))) << "the outline beyond the inside dab";
    EXPECT_TRUE(near(at(img, p + Vec2{4.5f, 0}), kClear, 0));
}

TEST_F(DrawBrushTest, TheTwoColourPensInsideStaysAboveItsOutlineWithinOneStroke) {
    const Color3B yellow{255, 233, 0}, red{196, 0, 0};
    auto pair = DoubleColorPen::create();
    pair->setOutsideColor(yellow);
    pair->setInsideColor(red);
    pair->setScale(0.5f);
    canvas->setBrush(pair.get());
    // Along y = 200 and back 3 points higher: the way back's outline runs over the inside of the
    // way out.
    press({60, 200});
    drag({160, 200});
    drag({160, 203});
    drag({60, 203});
    const Vec2 wayOut{110.25f, 200.25f};
    EXPECT_TRUE(near(at(picture(), wayOut), opaque(red))) << "while the finger is down";
    EXPECT_TRUE(near(at(canvas->getRenderTexture()->readPixels(), wayOut), opaque(yellow), 40))
        << "the later outline lies over it in the picture; the inside lies in the overlay";
    lift({60, 203});
    EXPECT_TRUE(near(at(picture(), wayOut), opaque(red))) << "after the lift";
    EXPECT_TRUE(near(at(canvas->getRenderTexture()->readPixels(), wayOut), opaque(red)));
}

TEST_F(DrawBrushTest, TheColourPenChangesColourOncePerMoveAndNeverToTheSameColour) {
    canvas->setBrush(RandomColorPen::create().get());
    press({20, 300});
    for (int k = 1; k <= 12; ++k) drag({20 + 20.f * float(k), 300});
    lift({260, 300});
    const Image img = picture();
    const auto& palette = ZTSingleton<ResourcesLoader>::instance().getRandomColors();
    Color4B previous{};
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE("move " + std::to_string(k + 1));
        // The middle of a move's segment: no other move's dab reaches it.
        const Color4B c = at(img, {30 + 20.f * float(k), 300.25f});
        const bool inPalette =
            std::any_of(palette.begin(), palette.end(), [&](Color3B p) { return near(c, opaque(p), 0); });
        EXPECT_TRUE(inPalette) << "one colour of the colour pen over the whole segment";
        EXPECT_NE(c, previous);
        previous = c;
    }
}

TEST_F(DrawBrushTest, AStampStaysWhereTheFingerCameDown) {
    registerFrame("test_stamp.png", {255, 0, 0, 255}, 10);
    auto stamp = Stamp::create();
    stamp->setFileName("test_stamp.png");
    canvas->setBrush(stamp.get());
    stroke({{100, 100}, {150, 150}, {200, 200}});
    const Image img = picture();
    EXPECT_TRUE(near(at(img, {100, 100}), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(img, {95.25f, 104.25f}), {255, 0, 0, 255}));
    for (Vec2 p : {Vec2{106, 100}, Vec2{150, 150}, Vec2{200, 200}}) {
        EXPECT_TRUE(near(at(img, p), kClear, 0)) << "at " << p.x << ", " << p.y << ": dragging moved or repeated it";
    }
}

TEST_F(DrawBrushTest, TheEraserClearsToTransparencySoTheBackgroundShows) {
    usePencil({0, 0, 0});
    stroke({{40, 300}, {280, 300}});
    auto eraser = Eraser::create();
    eraser->setScale(3);
    canvas->setBrush(eraser.get());
    stroke({{160, 300}, {200, 300}});
    // And over nothing: it paints nothing there.
    stroke({{100, 100}, {140, 100}});

    const Image img = picture();
    EXPECT_TRUE(near(at(img, {60, 300}), {0, 0, 0, 255})) << "the pencil line outside the erased part";
    EXPECT_TRUE(near(at(img, {180, 300}), kClear, 0));
    EXPECT_TRUE(near(at(img, {120, 100}), kClear, 0));
    EXPECT_TRUE(near(at(screen(), {180, 300}), kBackground, 0)) << "the background under the canvas shows";
    EXPECT_TRUE(near(at(screen(), {60, 300}), {0, 0, 0, 255}));
}

TEST_F(DrawBrushTest, TheEraserClearsAWidthThatGrowsWithItsScale) {
    struct Case {
        float scale;
        float cleared;  // points from the dab's centre that end fully transparent
        float kept;     // points from it that the dab does not reach
    };
    // The drawing scene's eraser has scale 3.
    const Case cases[] = {{1, 2, 4.5f}, {3, 6.5f, 12.5f}};
    const Vec2 p{160.25f, 200.25f};
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        fillCanvas();
        auto eraser = Eraser::create();
        eraser->setScale(c.scale);
        canvas->setBrush(eraser.get());
        tap(p);
        const Image img = picture();
        for (Vec2 d : {Vec2{0, 0}, Vec2{c.cleared, 0}, Vec2{0, -c.cleared}}) {
            EXPECT_EQ(at(img, p + d).a, 0) << d.x << ", " << d.y << " from the centre";
        }
        EXPECT_TRUE(near(at(img, p + Vec2{c.kept, 0}), {0, 0, 255, 255}, 0));
        EXPECT_TRUE(near(at(img, p + Vec2{0, c.kept}), {0, 0, 255, 255}, 0));
    }
}

TEST_F(DrawBrushTest, SettingTheSameBrushAgainBuildsNothing) {
    auto pen = NormalPen::create();
    canvas->setBrush(pen.get());
    Sprite* built = canvas->getBrushSprite1();
    ASSERT_TRUE(built);
    // A change made to the brush after it was set shows only when it is set anew.
    pen->setColor({1, 2, 3});
    canvas->setBrush(pen.get());
    EXPECT_EQ(canvas->getBrushSprite1(), built);
    EXPECT_EQ(canvas->getBrushSprite1()->color(), Color3B::white());
    canvas->setBrush(NormalPen::create().get());
    EXPECT_NE(canvas->getBrushSprite1(), built);
}

TEST_F(DrawBrushTest, AMissingPictureIsNamedOnceAndItsBrushPaintsNothing) {
    struct Case {
        const char* missing;
        std::function<RefPtr<Brush>()> make;
    };
    const Case cases[] = {
        {"no_such_stamp.png",
         [] {
             auto s = Stamp::create();
             s->setFileName("no_such_stamp.png");
             return RefPtr<Brush>(s);
         }},
        {"DrawResources/brush/pen_brush_2.png", [] { return RefPtr<Brush>(ChalkPen::create()); }},
    };
    const std::filesystem::path resources = FileUtils::instance().resourceRoot();
    // With no resources at all, as a broken install would leave it.
    const std::filesystem::path empty = writable / "no-resources";
    std::filesystem::create_directories(empty);
    FileUtils::instance().setResourceRoot(empty);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        logLines.clear();
        canvas->getRenderTexture()->clear({0, 0, 0, 0});
        canvas->setBrush(c.make().get());
        stroke({{100, 100}, {140, 100}});
        EXPECT_EQ(logLinesContaining(c.missing), 1u);
        EXPECT_EQ(logLines.size(), 1u);
        const Image img = picture();
        EXPECT_TRUE(near(at(img, {100, 100}), kClear, 0));
        EXPECT_TRUE(near(at(img, {120, 100}), kClear, 0));
    }
    FileUtils::instance().setResourceRoot(resources);
}
