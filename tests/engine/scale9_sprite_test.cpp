// Nine-slice sprites drawn for real: corners keep their size while edges and centre stretch,
// from a file and from a turned atlas frame; too small a size shrinks the corners evenly.
#include <gtest/gtest.h>

#include "engine/scene/scale9_sprite.h"
#include "tests/engine/gl_fixture.h"

using namespace engine;

namespace {

constexpr Color4B kTL{255, 0, 0, 255}, kTR{255, 255, 0, 255}, kBL{255, 0, 255, 255}, kBR{0, 255, 255, 255};
constexpr Color4B kEdge{0, 255, 0, 255}, kCentre{0, 0, 255, 255}, kClear{0, 0, 0, 0};

class Scale9Test : public testgl::GlTest {
protected:
    // 12 x 12 px (6 x 6 points): 4 px corners in four colours, green edges, a blue centre.
    static Image ninePicture() {
        Image img = Image::blank(12, 12);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x) {
                const int col = x / 4, row = y / 4;  // row 0 is the top
                Color4B c = kEdge;
                if (col == 1 && row == 1) c = kCentre;
                if (col != 1 && row != 1) c = row == 0 ? (col == 0 ? kTL : kTR) : (col == 0 ? kBL : kBR);
                img.setPixel(x, y, c);
            }
        }
        return img;
    }

    // The same picture turned clockwise into a 16 x 16 px sheet at (2, 2) px.
    RefPtr<SpriteFrame> turnedFrame() {
        const Image upright = ninePicture();
        Image sheet = Image::blank(16, 16);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x) sheet.setPixel(2 + 11 - y, 2 + x, upright.pixel(x, y));
        }
        writePNG("sheet.png", sheet);
        RefPtr<Texture> tex = TextureCache::instance().textureForFile("sheet.png");
        return tex ? SpriteFrame::create(tex, Rect{1, 1, 6, 6}, true) : nullptr;
    }
};

TEST_F(Scale9Test, CornersKeepTheirSizeWhileEdgesAndCentreStretch) {
    writePNG("nine.png", ninePicture());
    struct Case {
        const char* name;
        RefPtr<Scale9Sprite> sprite;
    };
    const Case cases[] = {
        // The default cap insets are the middle third: exactly the 2-point corners drawn.
        {"file, default insets", Scale9Sprite::create("nine.png")},
        {"turned atlas frame, explicit insets", Scale9Sprite::createWithSpriteFrame(turnedFrame(), Rect{2, 2, 2, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.sprite);
        EXPECT_EQ(c.sprite->originalSize(), Size(6, 6));
        EXPECT_EQ(c.sprite->capInsets(), Rect(2, 2, 2, 2));
        c.sprite->setPreferredSize({24, 16});
        EXPECT_EQ(c.sprite->contentSize(), Size(24, 16));
        c.sprite->setPosition(12, 8);
        const Image img = drawInto({24, 16}, {c.sprite.get()});

        // Each corner is 2 x 2 points, in its place.
        EXPECT_EQ(at(img, 1.75f, 14.25f), kTL);
        EXPECT_EQ(at(img, 22.25f, 14.25f), kTR);
        EXPECT_EQ(at(img, 0.25f, 0.25f), kBL);
        EXPECT_EQ(at(img, 23.75f, 1.75f), kBR);
        // Just past a corner the edge begins: a stretched corner would reach 8 points.
        EXPECT_EQ(at(img, 4.75f, 1), kEdge);
        EXPECT_EQ(at(img, 19.25f, 15), kEdge);
        EXPECT_EQ(at(img, 1, 3.75f), kEdge);
        EXPECT_EQ(at(img, 23, 12.25f), kEdge);
        EXPECT_EQ(at(img, 12, 8), kCentre);
        EXPECT_EQ(at(img, 6, 6), kCentre);
    }
}

TEST_F(Scale9Test, SmallerThanItsCornersShrinksThemEvenlyAndKeepsColourAndOpacity) {
    writePNG("nine.png", ninePicture());
    RefPtr<Scale9Sprite> s = Scale9Sprite::create("nine.png");
    ASSERT_TRUE(s);
    s->setContentSize({2, 2});
    s->setAnchorPoint({0, 0});
    Image img = drawInto({4, 4}, {s.get()});
    EXPECT_EQ(at(img, 0.25f, 0.25f), kBL);
    EXPECT_EQ(at(img, 1.75f, 1.75f), kTR);
    EXPECT_EQ(at(img, 3, 3), kClear);

    s->setContentSize({6, 6});
    s->setColor({0, 0, 255});
    s->setOpacity(0);
    img = drawInto({6, 6}, {s.get()});
    EXPECT_EQ(at(img, 3, 3), kClear);
}

TEST_F(Scale9Test, AMissingPictureGivesNullAndOneLogLine) {
    EXPECT_FALSE(Scale9Sprite::create("absent.png"));
    EXPECT_EQ(logLinesContaining("absent.png"), 1u);
    EXPECT_FALSE(Scale9Sprite::createWithSpriteFrameName("absent-frame"));
    EXPECT_EQ(logLinesContaining("absent-frame"), 1u);
    // Without a picture it still sizes and draws nothing.
    RefPtr<Scale9Sprite> empty = Scale9Sprite::create();
    empty->setPreferredSize({10, 10});
    EXPECT_EQ(at(drawInto({10, 10}, {empty.get()}), 5, 5), kClear);
}

}  // namespace
