// Sprites and coloured layers drawn for real and read back: placement, tint, opacity, flips,
// rotated atlas frames, blend pairs, clips and batching.
#include <gtest/gtest.h>

#include "engine/scene/layer_color.h"
#include "engine/scene/sprite.h"
#include "tests/engine/gl_fixture.h"

using namespace engine;

namespace {

constexpr Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};
constexpr Color4B kClear{0, 0, 0, 0};

class SpriteDrawTest : public testgl::GlTest {
protected:
    // An 8x8 px quadrant picture: 4x4 points at density 2.
    RefPtr<Texture> quadTexture() {
        writePNG("quad.png", quadrants(8, 8));
        return TextureCache::instance().textureForFile("quad.png");
    }

    // Quadrant colours of a 4x4 point sprite drawn with its centre at (4, 4) of an 8x8 picture.
    void expectQuadrants(const Image& img, Color4B tl, Color4B tr, Color4B bl, Color4B br) {
        EXPECT_EQ(at(img, 3, 5), tl);
        EXPECT_EQ(at(img, 5, 5), tr);
        EXPECT_EQ(at(img, 3, 3), bl);
        EXPECT_EQ(at(img, 5, 3), br);
        // Nothing outside the sprite.
        EXPECT_EQ(at(img, 1, 1), kClear);
        EXPECT_EQ(at(img, 6.5f, 6.5f), kClear);
    }
};

TEST_F(SpriteDrawTest, PlacesFlipsAndTurnsThePicture) {
    struct Case {
        const char* name;
        bool flipX, flipY;
        float rotation;
        Color4B tl, tr, bl, br;
    };
    const Case cases[] = {
        {"upright", false, false, 0, kRed, kGreen, kBlue, kWhite},
        {"flipX", true, false, 0, kGreen, kRed, kWhite, kBlue},
        {"flipY", false, true, 0, kBlue, kWhite, kRed, kGreen},
        {"both", true, true, 0, kWhite, kBlue, kGreen, kRed},
        // Clockwise: the top-left quadrant moves to the top-right.
        {"rotated 90", false, false, 90, kBlue, kRed, kWhite, kGreen},
    };
    RefPtr<Texture> tex = quadTexture();
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->size(), Size(4, 4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Sprite> s = Sprite::createWithTexture(tex);
        EXPECT_EQ(s->contentSize(), Size(4, 4));
        s->setPosition(4, 4);
        s->setFlipX(c.flipX);
        s->setFlipY(c.flipY);
        s->setRotation(c.rotation);
        expectQuadrants(drawInto({8, 8}, {s.get()}), c.tl, c.tr, c.bl, c.br);
    }
}

TEST_F(SpriteDrawTest, TintAndOpacityArePremultipliedAndOwnedByTheNode) {
    RefPtr<Sprite> parent = Sprite::createWithTexture(quadTexture());
    parent->setPosition(4, 4);
    parent->setColor({255, 0, 0});
    parent->setOpacity(128);
    // The child keeps full opacity and no tint: nothing cascades.
    RefPtr<Sprite> child = Sprite::createWithTexture(RefPtr<Texture>(parent->texture()));
    child->setAnchorPoint({0, 0});
    // Parent space starts at the parent's corner (2, 2): the child covers (-2, -2) to (2, 2).
    child->setPosition(-4, -4);
    parent->addChild(child);

    const Image img = drawInto({8, 8}, {parent.get()});
    // White tinted red at half opacity, premultiplied: 128 red, 128 alpha.
    const Color4B tinted = at(img, 5, 3);
    EXPECT_NEAR(tinted.r, 128, 1);
    EXPECT_EQ(tinted.g, 0);
    EXPECT_EQ(tinted.b, 0);
    EXPECT_NEAR(tinted.a, 128, 1);
    // Green tinted red is black, still half covering.
    EXPECT_EQ(at(img, 5, 5).g, 0);
    EXPECT_NEAR(at(img, 5, 5).a, 128, 1);
    // The child's own top-right quadrant, untouched.
    EXPECT_EQ(at(img, 1, 1), kGreen);
}

TEST_F(SpriteDrawTest, RotatedAtlasFrameIsDrawnUpright) {
    // A sheet with an 8x4 px picture stored turned clockwise (4 wide, 8 tall) at x = 8.
    const Image picture = quadrants(8, 4);
    Image sheet = Image::blank(16, 8, {10, 20, 30, 255});
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) sheet.setPixel(8 + (picture.height - 1 - y), x, picture.pixel(x, y));
    }
    writePNG("atlas/sheet.png", sheet);
    writeFile("atlas/sheet.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>turned.png</key><dict>
      <key>frame</key><string>{{8,0},{8,4}}</string>
      <key>offset</key><string>{0,0}</string>
      <key>rotated</key><true/>
      <key>sourceSize</key><string>{8,4}</string>
    </dict>
  </dict>
  <key>metadata</key><dict>
    <key>format</key><integer>2</integer>
    <key>textureFileName</key><string>sheet.png</string>
    <key>size</key><string>{16,8}</string>
  </dict>
</dict></plist>)");
    ASSERT_TRUE(SpriteFrameCache::instance().addFramesFromFile("atlas/sheet.plist"));
    RefPtr<SpriteFrame> frame = SpriteFrameCache::instance().frame("turned.png");
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isRotated());
    EXPECT_EQ(frame->rect(), Rect(4, 0, 4, 2));

    RefPtr<Sprite> s = Sprite::createWithSpriteFrameName("turned.png");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->contentSize(), Size(4, 2));
    s->setPosition(4, 4);
    const Image img = drawInto({8, 8}, {s.get()});
    EXPECT_EQ(at(img, 2.5f, 4.5f), kRed);
    EXPECT_EQ(at(img, 5.5f, 4.5f), kGreen);
    EXPECT_EQ(at(img, 2.5f, 3.5f), kBlue);
    EXPECT_EQ(at(img, 5.5f, 3.5f), kWhite);
    EXPECT_EQ(at(img, 4, 6), kClear);
}

TEST_F(SpriteDrawTest, ReplacingTheTextureKeepsTheRect) {
    RefPtr<Texture> quad = quadTexture();
    writePNG("plain.png", Image::blank(8, 8, {0, 255, 255, 255}));
    RefPtr<Texture> plain = TextureCache::instance().textureForFile("plain.png");
    // The top-right quadrant only.
    RefPtr<Sprite> s = Sprite::createWithTexture(quad, Rect(2, 0, 2, 2));
    s->setPosition(4, 4);
    EXPECT_EQ(at(drawInto({8, 8}, {s.get()}), 4, 4), kGreen);

    s->setTexture(plain);
    EXPECT_EQ(s->textureRect(), Rect(2, 0, 2, 2));
    EXPECT_EQ(s->contentSize(), Size(2, 2));
    const Image img = drawInto({8, 8}, {s.get()});
    EXPECT_EQ(at(img, 4, 4), Color4B(0, 255, 255, 255));
    EXPECT_EQ(at(img, 2.5f, 4), kClear);

    // An empty sprite takes the whole texture.
    RefPtr<Sprite> empty = Sprite::create();
    empty->setTexture(quad);
    EXPECT_EQ(empty->contentSize(), Size(4, 4));
}

TEST_F(SpriteDrawTest, BlendPairs) {
    struct Case {
        const char* name;
        BlendFunc blend;
        Color4B under;  // what the sprite leaves where it covers a red background
    };
    const Case cases[] = {
        {"normal", BlendFunc::premultiplied(), kWhite},
        {"eraser", BlendFunc::erase(), kClear},
        {"additive", BlendFunc::additive(), kWhite},
        {"multiply by source", {GL_ZERO, GL_SRC_COLOR}, kRed},
    };
    writePNG("white.png", Image::blank(4, 4, kWhite));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<LayerColor> background = LayerColor::create({255, 0, 0, 255}, 8, 8);
        RefPtr<Sprite> s = Sprite::create("white.png");
        ASSERT_TRUE(s);
        s->setPosition(4, 4);
        s->setBlendFunc(c.blend);
        const Image img = drawInto({8, 8}, {background.get(), s.get()});
        EXPECT_EQ(at(img, 4, 4), c.under);
        EXPECT_EQ(at(img, 1, 1), kRed);
    }
}

TEST_F(SpriteDrawTest, LayerColorFillsItsSizeAtItsPosition) {
    RefPtr<LayerColor> layer = LayerColor::create({0, 0, 255, 255}, 3, 2);
    // Layers are placed by their corner whatever the anchor.
    layer->setPosition(1, 1);
    const Image img = drawInto({8, 8}, {layer.get()});
    EXPECT_EQ(at(img, 1.2f, 1.2f), kBlue);
    EXPECT_EQ(at(img, 3.8f, 2.8f), kBlue);
    EXPECT_EQ(at(img, 4.2f, 2.8f), kClear);
    EXPECT_EQ(at(img, 1.2f, 3.2f), kClear);
}

TEST_F(SpriteDrawTest, NestedClipsIntersectAndStayInTheirTarget) {
    auto rt = RenderTexture::create(8, 8);
    RefPtr<LayerColor> fill = LayerColor::create({0, 255, 0, 255}, 8, 8);
    rt->beginWithClear({0, 0, 0, 0});
    renderer->pushClip(Rect(0, 0, 6, 6));
    renderer->pushClip(Rect(2, 2, 6, 6));
    fill->visit(*renderer, Affine::identity());
    renderer->popClip();
    renderer->popClip();
    rt->end();
    Image img = rt->readPixels();
    EXPECT_EQ(at(img, 3, 3), kGreen);
    EXPECT_EQ(at(img, 1, 3), kClear);
    EXPECT_EQ(at(img, 3, 1), kClear);
    EXPECT_EQ(at(img, 7, 3), kClear);
    EXPECT_EQ(at(img, 3, 7), kClear);

    // A clip on the screen does not reach into a render target drawn meanwhile.
    renderer->beginFrame({64, 96}, {32, 48});
    renderer->pushClip(Rect(0, 0, 1, 1));
    rt->beginWithClear({0, 0, 0, 0});
    fill->visit(*renderer, Affine::identity());
    rt->end();
    renderer->popClip();
    renderer->endFrame();
    img = rt->readPixels();
    EXPECT_EQ(at(img, 7, 7), kGreen);
    EXPECT_EQ(at(img, 0.2f, 0.2f), kGreen);
}

TEST_F(SpriteDrawTest, OneDrawCallPerRunOfTextureAndBlend) {
    writePNG("a.png", Image::blank(4, 4, kWhite));
    writePNG("b.png", Image::blank(4, 4, kRed));
    RefPtr<Texture> a = TextureCache::instance().textureForFile("a.png");
    RefPtr<Texture> b = TextureCache::instance().textureForFile("b.png");
    auto frame = [&](const std::vector<RefPtr<Node>>& nodes) {
        RefPtr<Node> scene = Node::create();
        for (const auto& n : nodes) scene->addChild(n);
        renderer->beginFrame({64, 96}, {32, 48});
        scene->visit(*renderer, Affine::identity());
        renderer->endFrame();
        return renderer->drawCallsLastFrame();
    };
    auto sprites = [&](size_t count, const RefPtr<Texture>& tex) {
        std::vector<RefPtr<Node>> nodes;
        for (size_t i = 0; i < count; ++i) {
            RefPtr<Sprite> s = Sprite::createWithTexture(tex, Rect(0, 0, 1, 1));
            s->setPosition(float(i % 30), float(i / 30 % 40));
            s->setRotation(float(i));
            s->setColor({uint8_t(i), 100, 200});
            nodes.push_back(s);
        }
        return nodes;
    };
    // However many sprites share one texture and blend, one draw call.
    for (size_t count : {size_t(1), size_t(100), size_t(20000)}) {
        EXPECT_EQ(frame(sprites(count, a)), 1) << count << " sprites";
        EXPECT_EQ(renderer->quadsLastFrame(), int(count));
    }
    // Coloured layers share the white texture with each other.
    EXPECT_EQ(frame({LayerColor::create(kRed, 2, 2), LayerColor::create(kBlue, 3, 3)}), 1);

    // A change of texture or blend starts a new run.
    std::vector<RefPtr<Node>> mixed = sprites(2, a);
    for (auto& n : sprites(2, b)) mixed.push_back(n);
    for (auto& n : sprites(2, a)) mixed.push_back(n);
    EXPECT_EQ(frame(mixed), 3);
    // a | a erasing | b b | a a
    static_cast<Sprite*>(mixed[1].get())->setBlendFunc(BlendFunc::erase());
    EXPECT_EQ(frame(mixed), 4);
}

}  // namespace

// A picture whose texels meet the pixels one to one is drawn from the nearest texel, which is
// what filtering reads there; anywhere else (half a pixel off, a little larger, turned) the
// filtering still blends neighbouring texels. On the screen and in a render target alike.
TEST_F(SpriteDrawTest, FilteringBlendsTexelsWhereverTheyDoNotMeetThePixelsOneToOne) {
    // One-texel black and white checks: a blend of two neighbours is grey.
    Image checks = Image::blank(8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) checks.setPixel(x, y, (x + y) % 2 ? kWhite : Color4B{0, 0, 0, 255});
    }
    writePNG("checks.png", checks);
    RefPtr<Texture> tex = TextureCache::instance().textureForFile("checks.png");
    ASSERT_TRUE(tex);
    struct Case {
        const char* name;
        Vec2 position;
        float scale, rotation;
        bool flipX;
        bool onTexels;
    };
    // In the order a leftover filter would show: each off-texel case follows one on texels.
    const Case cases[] = {
        {"on pixel edges", {8, 8}, 1, 0, false, true},
        {"half a pixel off", {8.25f, 8}, 1, 0, false, false},
        {"mirrored", {8, 8}, 1, 0, true, true},
        {"a little larger", {8, 8}, 1.1f, 0, false, false},
        {"on pixel edges again", {10, 12}, 1, 0, false, true},
        {"turned a little", {8, 8}, 1, 10, false, false},
    };
    // Greys among the pixels, and whether those under the picture are its texels exactly.
    const auto look = [](const uint8_t* rgba, int width, int height, bool rowsFromTop, Vec2 centre, bool flipX,
                         int* greys) {
        bool exact = true;
        *greys = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t r = rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
                if (r > 10 && r < 245) ++*greys;
                // The picture's 8 pixels centred on `centre` (points, y up), its rows from the top.
                const int up = rowsFromTop ? height - 1 - y : y;
                const int tx = x - int(centre.x * 2) + 4, ty = 7 - (up - int(centre.y * 2) + 4);
                if (tx < 0 || tx >= 8 || ty < 0 || ty >= 8) continue;
                const int texel = flipX ? 7 - tx : tx;
                exact = exact && r == ((texel + ty) % 2 ? 255 : 0);
            }
        }
        return exact;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Sprite> s = Sprite::createWithTexture(tex);
        s->setPosition(c.position);
        s->setScale(c.scale);
        s->setRotation(c.rotation);
        s->setFlipX(c.flipX);
        int greys = 0;
        const Image picture = drawInto({32, 48}, {s.get()});
        const bool inPicture =
            look(picture.pixels.data(), picture.width, picture.height, true, c.position, c.flipX, &greys);
        EXPECT_EQ(greys > 0, !c.onTexels) << "in a render target: " << greys << " grey pixels";
        EXPECT_TRUE(inPicture || !c.onTexels) << "in a render target: the texels exactly";
        // Onto the screen, drawn whole.
        renderer->invalidate();
        renderer->beginFrame({64, 96}, {32, 48});
        s->visit(*renderer, Affine::identity());
        renderer->endFrame();
        const std::vector<uint8_t> screen = renderer->readScreen();
        ASSERT_EQ(screen.size(), size_t(64 * 96 * 4));
        const bool onScreen = look(screen.data(), 64, 96, false, c.position, c.flipX, &greys);
        EXPECT_EQ(greys > 0, !c.onTexels) << "on the screen: " << greys << " grey pixels";
        EXPECT_TRUE(onScreen || !c.onTexels) << "on the screen: the texels exactly";
    }
}
