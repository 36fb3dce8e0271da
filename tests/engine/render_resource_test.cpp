// Textures and atlases from files: sharing, dropping, bad files, and coming back after the GL
// context is lost.
#include <gtest/gtest.h>

#include "engine/scene/sprite.h"
#include "tests/engine/gl_fixture.h"

using namespace engine;

namespace {

// Writes small atlases for the tests to load. The list names its picture simply as sheet.png,
// though it is written to ui/, so loading works only if the name is looked up next to the list.
class ResourceTest : public testgl::GlTest {
protected:
    // A 16x8 px sheet with two frames: "left.png" (red, plain) and "right.png" (green, turned).
    void writeAtlas(const std::string& plist, const std::string& frames) {
        // All red at first; the loop then turns the right half green, so one pixel is enough to
        // tell which frame is drawn.
        Image sheet = Image::blank(16, 8, {255, 0, 0, 255});
        for (int y = 0; y < 8; ++y) {
            for (int x = 8; x < 16; ++x) sheet.setPixel(x, y, {0, 255, 0, 255});
        }
        writePNG("ui/sheet.png", sheet);
        writeFile(plist, R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>)" + frames + R"(</dict>
  <key>metadata</key><dict>
    <key>format</key><integer>2</integer>
    <key>textureFileName</key><string>sheet.png</string>
    <key>size</key><string>{16,8}</string>
  </dict>
</dict></plist>)");
    }
    // The rect goes in as given, so a test can pass a malformed one. The source size is fixed at
    // 8x8 px.
    static std::string frameEntry(const std::string& name, const std::string& rect, bool rotated) {
        return "<key>" + name + "</key><dict><key>frame</key><string>" + rect +
               "</string><key>offset</key><string>{0,0}</string><key>rotated</key>" +
               (rotated ? "<true/>" : "<false/>") + "<key>sourceSize</key><string>{8,8}</string></dict>";
    }
    std::string twoFrames() const {
        return frameEntry("left.png", "{{0,0},{8,8}}", false) + frameEntry("right.png", "{{8,0},{8,8}}", true);
    }
};

TEST_F(ResourceTest, TexturesAreSharedByNameUntilUnused) {
    writePNG("pic.png", quadrants(6, 4));
    TextureCache& cache = TextureCache::instance();
    RefPtr<Texture> a = cache.textureForFile("pic.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(cache.textureForFile("pic.png"), a);
    EXPECT_EQ(a->pixelSize(), Size(6, 4));
    // The picture is for the 2x density, so 6x4 px make 3x2 points.
    EXPECT_EQ(a->size(), Size(3, 2));
    EXPECT_EQ(a->source(), (root / "2x" / "pic.png").string());

    RefPtr<Sprite> s = Sprite::create("pic.png");
    EXPECT_EQ(s->texture(), a.get());
    // Leaves the sprite and the cache as the holders, so the first removeUnused must keep the
    // texture and the second, after the sprite is gone, must drop it.
    a.reset();
    // The sprite still holds it.
    cache.removeUnused();
    EXPECT_TRUE(cache.cachedTexture("pic.png"));
    s.reset();
    cache.removeUnused();
    EXPECT_FALSE(cache.cachedTexture("pic.png"));
    EXPECT_TRUE(logLines.empty());
}

TEST_F(ResourceTest, BadPicturesGiveNullAndOneLine) {
    std::string png;
    {
        // A good picture is written and read back so that the cases below can cut real PNG bytes
        // short: one to half its length, one to the 8 bytes of the signature.
        writePNG("good.png", quadrants(8, 8));
        std::ifstream in(root / "2x" / "good.png", std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    struct Case {
        const char* name;
        std::string content;  // empty: no file at all
    };
    const Case cases[] = {
        {"missing.png", ""},
        {"text.png", "this is not a picture"},
        {"cut.png", png.substr(0, png.size() / 2)},
        {"header-only.png", png.substr(0, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.content.empty()) writeFile(c.name, c.content);
        logLines.clear();
        EXPECT_FALSE(TextureCache::instance().textureForFile(c.name));
        // The second attempt must log again: a failure is reported each time the picture is asked
        // for, hence two lines per case.
        EXPECT_FALSE(Sprite::create(c.name));
        // One line per attempt, naming the file.
        EXPECT_EQ(logLines.size(), 2u);
        EXPECT_EQ(logLinesContaining(c.name), 2u);
    }
}

TEST_F(ResourceTest, PicturesLargerThanATextureTakesAreRefusedNamed) {
    // The side limit is the smaller of 8192 and the GL's; llvmpipe takes 16384.
    struct Case {
        const char* name;
        int width, height;
        bool loads;
    };
    // 8193 is one past the limit and is tried on each side alone; 8192 is the largest that must
    // still load.
    const Case cases[] = {
        {"wide.png", 8193, 1, false},
        {"tall.png", 1, 8193, false},
        {"widest.png", 8192, 1, true},
    };
    TextureCache& cache = TextureCache::instance();
    for (const bool ahead : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (ahead ? " decoded ahead" : " decoded when asked for"));
            // Without this the second round could be handed widest.png from the first round's
            // cache and decode nothing.
            cache.removeAll();
            writePNG(c.name, Image::blank(c.width, c.height, {9, 9, 9, 255}));
            logLines.clear();
            if (ahead) {
                const std::string names[] = {c.name};
                cache.prefetch(names);
                while (cache.prefetchDecodesPending() > 0) usleep(1000);
                // Comes after the wait, when no decode is pending any more, so the picture is
                // ready to be uploaded before it is asked for below.
                cache.uploadPrefetched();
            }
            EXPECT_EQ(bool(cache.textureForFile(c.name)), c.loads);
            if (c.loads) {
                EXPECT_TRUE(logLines.empty());
                continue;
            }
            // A picture decoded ahead passes through more steps, yet all of them together may log
            // one line.
            ASSERT_EQ(logLines.size(), 1u);
            EXPECT_NE(logLines[0].find(c.name), std::string::npos) << logLines[0];
            EXPECT_NE(logLines[0].find("8192"), std::string::npos) << logLines[0];
        }
    }
}

TEST_F(ResourceTest, AtlasFramesAreInPointsOfTheirTexture) {
    writeAtlas("ui/sheet.plist", twoFrames());
    SpriteFrameCache& frames = SpriteFrameCache::instance();
    ASSERT_TRUE(frames.addFramesFromFile("ui/sheet.plist"));
    RefPtr<SpriteFrame> left = frames.frame("left.png");
    RefPtr<SpriteFrame> right = frames.frame("right.png");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->rect(), Rect(0, 0, 4, 4));
    EXPECT_FALSE(left->isRotated());
    // The list has {{8,0},{8,8}} in pixels; at two pixels to a point that is (4, 0) with a size of
    // 4x4.
    EXPECT_EQ(right->rect(), Rect(4, 0, 4, 4));
    EXPECT_TRUE(right->isRotated());
    EXPECT_EQ(right->originalSize(), Size(4, 4));
    // Both frames share the texture cached by its name next to the list.
    EXPECT_EQ(left->texture(), right->texture());
    EXPECT_EQ(TextureCache::instance().cachedTexture("ui/sheet.png").get(), left->texture());

    RefPtr<Sprite> s = Sprite::createWithSpriteFrame(left);
    // A 4x4-point sprite centred on (2, 2) just fills the target, so the pixel read is inside the
    // frame before and after the change.
    s->setPosition(2, 2);
    EXPECT_EQ(at(drawInto({4, 4}, {s.get()}), 2, 2), Color4B(255, 0, 0, 255));
    EXPECT_TRUE(s->isFrameDisplayed(*left));
    s->setSpriteFrame("right.png");
    EXPECT_TRUE(s->isFrameDisplayed(*right));
    EXPECT_FALSE(s->isFrameDisplayed(*left));
    EXPECT_EQ(at(drawInto({4, 4}, {s.get()}), 2, 2), Color4B(0, 255, 0, 255));
    EXPECT_TRUE(logLines.empty());

    // The sprite has to go as well, since it uses right.png; a frame still in use would not count
    // as unused.
    left.reset();
    right.reset();
    s.reset();
    frames.removeUnusedFrames();
    EXPECT_FALSE(frames.hasFrame("left.png"));
    // Unused frames are gone; the list may be loaded again.
    EXPECT_TRUE(frames.addFramesFromFile("ui/sheet.plist"));
    EXPECT_TRUE(frames.hasFrame("left.png"));
    // Takes the frames out by the name of their list, whether used or not, unlike
    // removeUnusedFrames above.
    frames.removeFramesFromFile("ui/sheet.plist");
    EXPECT_FALSE(frames.hasFrame("left.png"));
    EXPECT_FALSE(frames.hasFrame("right.png"));
}

TEST_F(ResourceTest, BadAtlasListsGiveFalseAndOneLine) {
    struct Case {
        const char* name;
        std::string content;  // empty: no file at all
    };
    const Case cases[] = {
        {"ui/missing.plist", ""},
        {"ui/notxml.plist", "{ \"frames\": [] }<<"},
        {"ui/cut.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>"},
        {"ui/noframes.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict/>"
                              "<key>metadata</key><dict/></dict></plist>"},
        {"ui/notexture.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>" +
                                   frameEntry("a.png", "{{0,0},{2,2}}", false) +
                                   "</dict><key>metadata</key><dict><key>textureFileName</key>"
                                   "<string>gone.png</string></dict></dict></plist>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.content.empty()) writeFile(c.name, c.content);
        logLines.clear();
        EXPECT_FALSE(SpriteFrameCache::instance().addFramesFromFile(c.name));
        // More than one line is allowed, as the missing texture may log one of its own, but just
        // one may name the list.
        EXPECT_GE(logLines.size(), 1u);
        EXPECT_EQ(logLinesContaining(c.name), 1u);
        // A list that fails must leave no frames behind, even in the last case, where the frame
        // itself is well formed and only its picture is missing.
        EXPECT_EQ(SpriteFrameCache::instance().count(), 0u);
    }
}

TEST_F(ResourceTest, ABadFrameIsSkippedAndNamed) {
    // The second rect, {{0,0},{8}}, has no height. That costs only this frame: the list still
    // loads, returns true and keeps good.png.
    writeAtlas("ui/sheet.plist", frameEntry("good.png", "{{0,0},{8,8}}", false) +
                                     frameEntry("bad.png", "{{0,0},{8}}", false));
    EXPECT_TRUE(SpriteFrameCache::instance().addFramesFromFile("ui/sheet.plist"));
    EXPECT_TRUE(SpriteFrameCache::instance().hasFrame("good.png"));
    EXPECT_FALSE(SpriteFrameCache::instance().hasFrame("bad.png"));
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("bad.png"), std::string::npos);
}

// Asking the cache and making a sprite by name both give null, and each logs its own line.
TEST_F(ResourceTest, UnknownFrameNameGivesNullAndOneLine) {
    EXPECT_FALSE(SpriteFrameCache::instance().frame("nowhere.png"));
    EXPECT_FALSE(Sprite::createWithSpriteFrameName("nowhere.png"));
    EXPECT_EQ(logLines.size(), 2u);
    EXPECT_EQ(logLinesContaining("nowhere.png"), 2u);
}

TEST_F(ResourceTest, EverythingComesBackAfterALostContext) {
    writePNG("pic.png", quadrants(8, 8));
    RefPtr<Sprite> s = Sprite::create("pic.png");
    auto rt = RenderTexture::create(8, 8);
    ASSERT_TRUE(s && rt);
    s->setPosition(4, 4);
    // The old ids are noted first, because they are what gets deleted below.
    const GLuint oldId = s->texture()->id();

    // A lost context takes every GL object with it; here they are deleted behind the engine's back.
    glDeleteTextures(1, &oldId);
    const GLuint oldTarget = rt->texture()->framebuffer();
    glDeleteFramebuffers(1, &oldTarget);
    const GLuint oldWhite = renderer->whiteTexture().id();
    glDeleteTextures(1, &oldWhite);
    // Has to replace all three deleted objects: the sprite's texture, the render target's
    // framebuffer and the white texture.
    ASSERT_TRUE(renderer->restoreContext());

    EXPECT_TRUE(glIsTexture(s->texture()->id()));
    EXPECT_EQ(s->texture()->pixelSize(), Size(8, 8));
    rt->beginWithClear({0, 0, 0, 0});
    s->visit(*renderer, Affine::identity());
    rt->end();
    const Image img = rt->readPixels();
    // The 8x8 px picture is 4x4 points, so around (4, 4) it covers 2 to 6. The first two points
    // lie in opposite quarters of it, which shows that the pixels are back and the right way
    // round; (7, 7) is outside and must stay clear.
    EXPECT_EQ(at(img, 3, 5), Color4B(255, 0, 0, 255));
    EXPECT_EQ(at(img, 5, 3), Color4B(255, 255, 255, 255));
    EXPECT_EQ(at(img, 7, 7), Color4B(0, 0, 0, 0));
    EXPECT_TRUE(logLines.empty());
}

}  // namespace
