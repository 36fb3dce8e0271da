// Render textures: drawing into one in the middle of a screen frame, read-back, and PNG files
// with and without alpha.
#include <gtest/gtest.h>

#include "engine/scene/layer_color.h"
#include "engine/scene/sprite.h"
#include "tests/engine/gl_fixture.h"

using namespace engine;

namespace {

using RenderTextureTest = testgl::GlTest;

Color4B screenPixel(int x, int y) {
    uint8_t p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(RenderTextureTest, SizeIsPointsTimesDensity) {
    auto rt = RenderTexture::create(10, 7.5f);
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->texture()->pixelSize(), Size(20, 15));
    EXPECT_EQ(rt->contentSize(), Size(10, 7.5f));
    EXPECT_EQ(rt->sprite()->contentSize(), Size(10, 7.5f));
    EXPECT_EQ(rt->texture()->source(), "none");
    EXPECT_FALSE(RenderTexture::create(0, 5));
    EXPECT_EQ(logLinesContaining("render texture"), 1u);
}

TEST_F(RenderTextureTest, DrawingIntoItMidFrameKeepsTheScreenFrame) {
    auto rt = RenderTexture::create(8, 8);
    RefPtr<LayerColor> screenFill = LayerColor::create({255, 0, 0, 255}, 32, 48);
    RefPtr<LayerColor> corner = LayerColor::create({0, 0, 255, 255}, 4, 4);
    // A stage of 32 x 48 points on 64 x 96 pixels.
    renderer->beginFrame({64, 96}, {32, 48});
    // Still batched for the screen when the render texture begins.
    screenFill->visit(*renderer, Affine::identity());
    rt->beginWithClear({0, 1, 0, 1});
    corner->visit(*renderer, Affine::identity());
    rt->end();
    // Shown upright in the top-right corner of the screen (centred on its position).
    rt->setPosition(28, 44);
    rt->visit(*renderer, Affine::identity());
    renderer->endFrame();

    EXPECT_EQ(screenPixel(2, 2), Color4B(255, 0, 0, 255));
    // The render texture spans pixels 48..64 x 80..96; its blue corner is bottom-left.
    EXPECT_EQ(screenPixel(50, 82), Color4B(0, 0, 255, 255));
    EXPECT_EQ(screenPixel(62, 94), Color4B(0, 255, 0, 255));
    EXPECT_EQ(screenPixel(62, 82), Color4B(0, 255, 0, 255));
    EXPECT_EQ(screenPixel(46, 82), Color4B(255, 0, 0, 255));

    const Image img = rt->readPixels();
    EXPECT_EQ(at(img, 1, 1), Color4B(0, 0, 255, 255));
    EXPECT_EQ(at(img, 7, 7), Color4B(0, 255, 0, 255));
    // Upright: row 0 is the top, which is green.
    EXPECT_EQ(img.pixel(0, 0), Color4B(0, 255, 0, 255));
}

TEST_F(RenderTextureTest, ClearKeepsStraightColourAsPremultiplied) {
    auto rt = RenderTexture::create(2, 2);
    rt->clear({1, 0.5f, 0, 0.5f});
    const Color4B c = rt->readPixels().pixel(1, 1);
    EXPECT_NEAR(c.r, 128, 1);
    EXPECT_NEAR(c.g, 64, 1);
    EXPECT_EQ(c.b, 0);
    EXPECT_NEAR(c.a, 128, 1);
}

TEST_F(RenderTextureTest, PngRoundTripWithAndWithoutAlpha) {
    auto rt = RenderTexture::create(4, 4);
    RefPtr<LayerColor> half = LayerColor::create({255, 128, 0, 128}, 2, 4);
    rt->beginWithClear({0, 0, 0, 0});
    half->visit(*renderer, Affine::identity());
    rt->end();

    struct Case {
        bool withAlpha;
        Color4B left, right;  // as read back from the file, straight alpha
    };
    const Case cases[] = {
        {true, {255, 128, 0, 128}, {0, 0, 0, 0}},
        // Without alpha the picture is what it shows over black.
        {false, {128, 64, 0, 255}, {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.withAlpha ? "with alpha" : "without alpha");
        const std::string path = (root / "out.png").string();
        ASSERT_TRUE(rt->saveToPNG(path, c.withAlpha));
        const std::optional<Image> back = Image::loadPNG(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->width, 8);
        EXPECT_EQ(back->height, 8);
        const Color4B l = back->pixel(1, 1), r = back->pixel(6, 6);
        EXPECT_NEAR(l.r, c.left.r, 2);
        EXPECT_NEAR(l.g, c.left.g, 2);
        EXPECT_NEAR(l.b, c.left.b, 2);
        EXPECT_NEAR(l.a, c.left.a, 1);
        EXPECT_EQ(r, c.right);
    }
}

TEST_F(RenderTextureTest, SavingToAnUnwritablePathFailsWithOneLine) {
    auto rt = RenderTexture::create(2, 2);
    const std::string path = (root / "no-such-folder" / "x.png").string();
    EXPECT_FALSE(rt->saveToPNG(path, true));
    EXPECT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLinesContaining(path), 1u);
}

TEST_F(RenderTextureTest, DrawingIntoItselfFromASpriteOfAnother) {
    // The drawing board copies one picture into another through a sprite.
    auto source = RenderTexture::create(4, 4);
    source->clear({0, 0, 1, 1});
    auto target = RenderTexture::create(8, 8);
    target->beginWithClear({0, 0, 0, 0});
    source->setPosition(2, 2);
    source->visit(*renderer, Affine::identity());
    target->end();
    const Image img = target->readPixels();
    EXPECT_EQ(at(img, 1, 1), Color4B(0, 0, 255, 255));
    EXPECT_EQ(at(img, 5, 5), Color4B(0, 0, 0, 0));
}

}  // namespace
