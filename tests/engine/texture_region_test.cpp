// Pictures cooked onto sheet pages: regions batch with their page, sample only their own pixels
// (flipped, scaled, nine-sliced), follow their page through a lost context, and a broken index
// line leaves its picture to the loose file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "engine/scene/particle_system.h"
#include "engine/scene/scale9_sprite.h"
#include "engine/scene/sprite.h"
#include "tests/engine/gl_fixture.h"

using namespace engine;
using namespace std::string_literals;

namespace {

constexpr Color4B kMagenta{255, 0, 255, 255};
constexpr Color4B kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

class RegionTest : public testgl::GlTest {
protected:
    static constexpr const char* kIndex = "quad.png\tpage.png\t2\t2\t8\t8\nplain.png\tpage.png\t14\t2\t8\t8\n";

    // A 24 x 12 px page as the cooker lays it out: "quad.png" (8 x 8 px quadrants) at 2,2 and
    // "plain.png" (8 x 8 px magenta) at 14,2, each with 2 px of its own edge pixels around it.
    // Without gutters the two pictures touch and the rest is transparent.
    void writeSheet(const std::string& index = kIndex, bool gutters = true) {
        const Image quad = quadrants(8, 8);
        Image page = Image::blank(24, 12);
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 24; ++x) {
                const bool inQuad = x >= 2 && x < 10 && y >= 2 && y < 10;
                const bool inPlain = x >= 14 && x < 22 && y >= 2 && y < 10;
                if (gutters) {
                    const int cy = std::clamp(y - 2, 0, 7);
                    page.setPixel(x, y, x < 12 ? quad.pixel(std::clamp(x - 2, 0, 7), cy) : kMagenta);
                } else if (inQuad) {
                    page.setPixel(x, y, quad.pixel(x - 2, y - 2));
                } else if (inPlain || (x >= 10 && x < 14 && y >= 2 && y < 10)) {
                    page.setPixel(x, y, kMagenta);
                }
            }
        }
        writePNG("page.png", page);
        writeFile(TextureCache::kSheetIndexName, "# picture\tpage\tx\ty\twidth\theight\n" + index);
    }

    // The picture as a loose file of its own: what a region must draw like, edges included.
    void writeLooseQuad() { writePNG("loose-quad.png", quadrants(8, 8)); }

    // Largest difference of any channel of any pixel (the images must be the same size).
    static int difference(const Image& a, const Image& b) {
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        int worst = 0;
        for (int y = 0; y < std::min(a.height, b.height); ++y) {
            for (int x = 0; x < std::min(a.width, b.width); ++x) {
                const Color4B p = a.pixel(x, y), q = b.pixel(x, y);
                worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b),
                                  std::abs(p.a - q.a)});
            }
        }
        return worst;
    }
    // Texture coordinates of a region differ from a whole texture's in the last bits only.
    static constexpr int kRounding = 2;
};

TEST_F(RegionTest, RegionsOfOnePageShareItsTextureAndBatch) {
    writeSheet();
    const size_t liveBefore = Texture::liveCount();
    TextureCache& cache = TextureCache::instance();
    RefPtr<Texture> quad = cache.textureForFile("quad.png");
    RefPtr<Texture> plain = cache.textureForFile("plain.png");
    ASSERT_TRUE(quad && plain);
    EXPECT_TRUE(quad->isRegion());
    EXPECT_EQ(quad->id(), plain->id());
    EXPECT_EQ(quad->page(), plain->page());
    EXPECT_EQ(quad->pixelSize(), Size(8, 8));
    EXPECT_EQ(quad->size(), Size(4, 4));
    // The source is the loose picture's path, which is how the scripted player finds sprites.
    EXPECT_EQ(quad->source(), (root / "2x" / "quad.png").string());
    EXPECT_EQ(quad->page()->source(), (root / "2x" / "page.png").string());
    // One GL texture, whose pixels are counted once.
    EXPECT_EQ(Texture::liveCount(), liveBefore + 1);
    EXPECT_EQ(cache.pageCount(), 1u);

    RefPtr<Node> scene = Node::create();
    for (int i = 0; i < 6; ++i) {
        RefPtr<Sprite> s = Sprite::create(i % 2 ? "quad.png" : "plain.png");
        ASSERT_TRUE(s);
        s->setPosition(float(4 * i), 10);
        scene->addChild(s);
    }
    renderer->beginFrame({64, 96}, {32, 48});
    scene->visit(*renderer, Affine::identity());
    renderer->endFrame();
    EXPECT_EQ(renderer->drawCallsLastFrame(), 1);

    // Filtering belongs to the page.
    quad->setSmooth(false);
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, plain->id());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    quad->setSmooth(true);
    EXPECT_TRUE(logLines.empty());
}

TEST_F(RegionTest, SpritesOfARegionDrawLikeTheLoosePicture) {
    writeSheet();
    writeLooseQuad();
    struct Case {
        const char* label;
        bool flipX, flipY;
        float scale;
        Color4B topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {"upright", false, false, 1, kRed, kGreen, kBlue, kWhite},
        {"flipped across", true, false, 1, kGreen, kRed, kWhite, kBlue},
        {"flipped up", false, true, 1, kBlue, kWhite, kRed, kGreen},
        {"scaled up 3x", false, false, 3, kRed, kGreen, kBlue, kWhite},
        {"scaled up 3x and flipped both ways", true, true, 3, kWhite, kBlue, kGreen, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const float side = 4 * c.scale;
        auto draw = [&](const char* picture) {
            RefPtr<Sprite> s = Sprite::create(picture);
            EXPECT_TRUE(s);
            if (!s) return Image{};
            s->setScale(c.scale);
            s->setFlipX(c.flipX);
            s->setFlipY(c.flipY);
            s->setPosition(side / 2, side / 2);
            return drawInto({side, side}, {s.get()});
        };
        const Image img = draw("quad.png");
        const float e = 0.25f, f = side - 0.25f;
        EXPECT_EQ(at(img, e, f), c.topLeft);
        EXPECT_EQ(at(img, f, f), c.topRight);
        EXPECT_EQ(at(img, e, e), c.bottomLeft);
        EXPECT_EQ(at(img, f, e), c.bottomRight);
        // At the edges the filter reaches past the picture: into the gutter for a region, onto
        // the clamped edge for a whole texture. A neighbour or empty page there would differ.
        EXPECT_LE(difference(img, draw("loose-quad.png")), kRounding);
    }
    EXPECT_TRUE(logLines.empty());
}

TEST_F(RegionTest, APageWithoutGuttersBleedsWhenScaled) {
    // The counter-check of the comparison above: without gutters it sees the neighbour.
    writeSheet(kIndex, false);
    writeLooseQuad();
    Image drawn[2];
    int i = 0;
    for (const char* picture : {"quad.png", "loose-quad.png"}) {
        RefPtr<Sprite> s = Sprite::create(picture);
        ASSERT_TRUE(s);
        s->setScale(3);
        s->setPosition(6, 6);
        drawn[i++] = drawInto({12, 12}, {s.get()});
    }
    EXPECT_GT(difference(drawn[0], drawn[1]), 20);
}

TEST_F(RegionTest, NineSlicesOfARegionDrawLikeTheLoosePicture) {
    writeSheet();
    writeLooseQuad();
    auto draw = [&](const char* picture) {
        RefPtr<Scale9Sprite> s = Scale9Sprite::create(picture, Rect(1, 1, 2, 2));
        EXPECT_TRUE(s);
        if (!s) return Image{};
        s->setContentSize({12, 8});
        s->setPosition(6, 4);
        return drawInto({12, 8}, {s.get()});
    };
    const Image img = draw("quad.png");
    EXPECT_EQ(at(img, 0.25f, 7.75f), kRed);
    EXPECT_EQ(at(img, 11.75f, 7.75f), kGreen);
    EXPECT_EQ(at(img, 0.25f, 0.25f), kBlue);
    EXPECT_EQ(at(img, 11.75f, 0.25f), kWhite);
    EXPECT_LE(difference(img, draw("loose-quad.png")), kRounding);
}

TEST_F(RegionTest, ReplacingTheTextureOfASpriteWorksAcrossRegionsAndFiles) {
    writeSheet();
    writePNG("loose.png", Image::blank(8, 8, kBlue));
    TextureCache& cache = TextureCache::instance();
    RefPtr<Sprite> s = Sprite::create("quad.png");
    ASSERT_TRUE(s);
    s->setPosition(2, 2);
    struct Step {
        const char* picture;
        Color4B centre;
    };
    // Region to region of the same page, to a loose file and back to a region.
    const Step steps[] = {{"plain.png", kMagenta}, {"loose.png", kBlue}, {"quad.png", kRed}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.picture);
        s->setTexture(cache.textureForFile(step.picture));
        EXPECT_EQ(at(drawInto({4, 4}, {s.get()}), 1, 3), step.centre);
    }
}

TEST_F(RegionTest, ParticlesOfARegionDrawItsPixels) {
    writeSheet();
    ParticleConfig config;
    config.maxParticles = 1;
    config.particleLifespan = 1;
    config.startSize = 8;
    config.finishSize = 8;
    config.finishColor = {1, 1, 1, 1};
    RefPtr<ParticleSystem> p = ParticleSystem::create(config, TextureCache::instance().textureForFile("plain.png"));
    ASSERT_TRUE(p);
    p->setPosition(4, 4);
    p->update(0.5f);
    p->update(0.5f);
    const Image img = drawInto({8, 8}, {p.get()});
    EXPECT_EQ(at(img, 4, 4), kMagenta);
    EXPECT_EQ(at(img, 0.25f, 7.75f), kMagenta);
}

TEST_F(RegionTest, BadIndexLinesAreNamedAndTheirPictureIsReadLoose) {
    struct Case {
        const char* label;
        std::string line;
    };
    const Case cases[] = {
        {"too few columns", "quad.png\tpage.png\t2\t2\t8"},
        {"not a number", "quad.png\tpage.png\t2\ttwo\t8\t8"},
        {"negative", "quad.png\tpage.png\t-2\t2\t8\t8"},
        {"empty", "quad.png\tpage.png\t2\t2\t0\t8"},
        {"page outside the folder", "quad.png\t../page.png\t2\t2\t8\t8"},
        {"outside its page", "quad.png\tpage.png\t20\t2\t8\t8"},
        {"missing page", "quad.png\tgone.png\t2\t2\t8\t8"},
        // Pages that are folders: reading one must not throw.
        {"the page is the folder itself", "quad.png\t.\t2\t2\t8\t8"},
        {"a NUL in the page", "quad.png\t\0\t2\t2\t8\t8"s},
        {"a NUL before the page's name ends", "quad.png\tpage.png\0x\t2\t2\t8\t8"s},
        {"the page is a folder", "quad.png\tfolder.png\t2\t2\t8\t8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TextureCache::instance().removeAll();
        // An index is read once for a resource folder; each case gets a folder of its own.
        std::filesystem::path folder = root / c.label;
        FileUtils::instance().setResourceRoot(folder);
        std::filesystem::create_directories(folder / "2x" / "folder.png");
        writeSheet();
        std::filesystem::rename(root / "2x" / "page.png", folder / "2x" / "page.png");
        std::filesystem::remove(root / "2x" / TextureCache::kSheetIndexName);
        ASSERT_TRUE(Image::blank(8, 8, kBlue).savePNG((folder / "2x" / "quad.png").string(), true));
        std::ofstream(folder / "2x" / TextureCache::kSheetIndexName)
            << "# comment\n" << c.line << "\nplain.png\tpage.png\t14\t2\t8\t8\n";
        logLines.clear();

        RefPtr<Texture> quad = TextureCache::instance().textureForFile("quad.png");
        ASSERT_TRUE(quad);
        EXPECT_FALSE(quad->isRegion());
        EXPECT_EQ(quad->pixelSize(), Size(8, 8));
        // The good line after it still counts.
        RefPtr<Texture> plain = TextureCache::instance().textureForFile("plain.png");
        ASSERT_TRUE(plain);
        EXPECT_TRUE(plain->isRegion());
        const size_t named = logLinesContaining((folder / "2x" / TextureCache::kSheetIndexName).string() + ":2");
        EXPECT_EQ(named, 1u);
    }
}

TEST_F(RegionTest, APictureOnSeveralPagesComesFromOneAlreadyLoaded) {
    writeSheet("quad.png\tpage.png\t2\t2\t8\t8\nplain.png\tpage.png\t14\t2\t8\t8\n"
               "quad.png\tother.png\t2\t2\t8\t8\nfirst.png\tother.png\t14\t2\t8\t8\n");
    std::filesystem::copy_file(root / "2x" / "page.png", root / "2x" / "other.png");
    TextureCache& cache = TextureCache::instance();
    RefPtr<Texture> first = cache.textureForFile("first.png");
    RefPtr<Texture> quad = cache.textureForFile("quad.png");
    ASSERT_TRUE(first && quad);
    EXPECT_EQ(quad->page(), first->page());
    EXPECT_EQ(cache.pageCount(), 1u);
    EXPECT_TRUE(logLines.empty());
}

// Listed first on a page nothing else needs, the shared picture must not bring that page in.
TEST_F(RegionTest, APictureOnSeveralPagesAskedForAheadGoesWithThePageTheOthersNeed) {
    writeSheet("quad.png\tpage.png\t2\t2\t8\t8\nplain.png\tpage.png\t14\t2\t8\t8\n"
               "quad.png\tother.png\t2\t2\t8\t8\nfirst.png\tother.png\t14\t2\t8\t8\n");
    std::filesystem::copy_file(root / "2x" / "page.png", root / "2x" / "other.png");
    TextureCache& cache = TextureCache::instance();
    const std::vector<std::string> names = {"quad.png", "first.png"};
    cache.prefetch(names);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (cache.hasWorkPending() && std::chrono::steady_clock::now() < end) {
        cache.uploadPrefetched();
        usleep(200);
    }
    EXPECT_EQ(cache.pageCount(), 1u);
    RefPtr<Texture> quad = cache.textureForFile("quad.png");
    RefPtr<Texture> first = cache.textureForFile("first.png");
    ASSERT_TRUE(quad && first);
    EXPECT_EQ(quad->page(), first->page());
    EXPECT_EQ(cache.pageCount(), 1u);
}

TEST_F(RegionTest, UnusedRegionsGoFirstThenTheirPage) {
    writeSheet();
    TextureCache& cache = TextureCache::instance();
    const size_t liveBefore = Texture::liveCount();
    RefPtr<Sprite> quad = Sprite::create("quad.png");
    ASSERT_TRUE(quad && Sprite::create("plain.png"));
    quad->setPosition(2, 2);
    EXPECT_EQ(cache.count(), 2u);

    cache.removeUnused();
    EXPECT_FALSE(cache.cachedTexture("plain.png"));
    EXPECT_TRUE(cache.cachedTexture("quad.png"));
    EXPECT_EQ(cache.pageCount(), 1u);

    // A region keeps its page even when the cache forgets both.
    cache.removeAll();
    EXPECT_EQ(Texture::liveCount(), liveBefore + 1);
    EXPECT_EQ(at(drawInto({4, 4}, {quad.get()}), 1, 3), kRed);
    // Loading again makes a new page beside the old one, which the sprite still holds.
    RefPtr<Texture> again = cache.textureForFile("quad.png");
    EXPECT_NE(again.get(), quad->texture());
    again.reset();
    quad.reset();
    cache.removeUnused();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.pageCount(), 0u);
    EXPECT_EQ(Texture::liveCount(), liveBefore);
}

TEST_F(RegionTest, ALostContextBringsBackThePageUnderItsRegions) {
    writeSheet();
    RefPtr<Sprite> s = Sprite::create("quad.png");
    ASSERT_TRUE(s);
    s->setPosition(2, 2);
    const GLuint oldId = s->texture()->id();
    glDeleteTextures(1, &oldId);
    const GLuint oldWhite = renderer->whiteTexture().id();
    glDeleteTextures(1, &oldWhite);
    ASSERT_TRUE(renderer->restoreContext());

    EXPECT_TRUE(glIsTexture(s->texture()->id()));
    EXPECT_EQ(s->texture()->id(), s->texture()->page()->id());
    const Image img = drawInto({4, 4}, {s.get()});
    EXPECT_EQ(at(img, 1, 3), kRed);
    EXPECT_EQ(at(img, 3, 1), kWhite);
    EXPECT_TRUE(logLines.empty());
}

}  // namespace
