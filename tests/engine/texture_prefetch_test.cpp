// Pictures decoded ahead for the next screen: used without a second decode, kept through the
// clean-ups until the next set replaces them, then dropped, uploaded within the budget.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include "engine/scene/sprite.h"

#include "tests/engine/gl_fixture.h"

using namespace engine;

namespace {

class PrefetchTest : public testgl::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        cache().resetStats();
        cache().setLoadObserver([this](std::string_view name, TextureLoad how) { loads[std::string(name)] = how; });
    }
    void TearDown() override {
        cache().setLoadObserver(nullptr);
        GlTest::TearDown();
    }
    static TextureCache& cache() { return TextureCache::instance(); }

    void prefetch(std::vector<std::string> names) { cache().prefetch(names); }
    // Frame ends until `count` pictures have been uploaded in all (or two seconds pass); returns
    // the most uploaded by one call.
    int uploadUntil(int count) {
        int most = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (cache().stats().uploads < count && std::chrono::steady_clock::now() < end) {
            const int before = cache().stats().uploads;
            cache().uploadPrefetched();
            most = std::max(most, cache().stats().uploads - before);
            usleep(200);
        }
        return most;
    }

    std::map<std::string, TextureLoad> loads;
};

TEST_F(PrefetchTest, APrefetchedPictureIsNotDecodedAgain) {
    // Translucent, so a second premultiplication would show.
    Image picture = quadrants(8, 4);
    for (int x = 0; x < 8; ++x) picture.setPixel(x, 0, {200, 100, 50, 128});
    writePNG("a.png", picture);
    writePNG("same-as-a.png", picture);
    writePNG("b.png", quadrants(4, 8));
    writePNG("c.png", quadrants(2, 2));
    prefetch({"a.png", "b.png", "missing.png"});
    uploadUntil(2);
    ASSERT_EQ(cache().stats().uploads, 2);

    RefPtr<Texture> a = cache().textureForFile("a.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->pixelSize(), Size(8, 4));
    EXPECT_EQ(a->source(), (root / "2x" / "a.png").string());
    EXPECT_EQ(loads["a.png"], TextureLoad::Prefetched);
    // It draws exactly as the same file loaded at once.
    auto ahead = Sprite::create("a.png");
    auto atOnce = Sprite::create("same-as-a.png");
    ASSERT_TRUE(ahead && atOnce);
    ahead->setPosition(2, 1);
    atOnce->setPosition(2, 1);
    const Image drawnAhead = drawInto({4, 2}, {ahead.get()});
    const Image drawnAtOnce = drawInto({4, 2}, {atOnce.get()});
    EXPECT_EQ(drawnAhead.pixels, drawnAtOnce.pixels);
    EXPECT_EQ(at(drawnAhead, 0.25f, 1.75f), (Color4B{100, 50, 25, 128}));
    EXPECT_EQ(at(drawnAhead, 3.75f, 0.25f), (Color4B{255, 255, 255, 255}));
    EXPECT_TRUE(cache().textureForFile("b.png"));
    EXPECT_EQ(loads["b.png"], TextureLoad::Prefetched);
    // Not in the set: decoded in the frame that asks.
    EXPECT_TRUE(cache().textureForFile("c.png"));
    EXPECT_EQ(loads["c.png"], TextureLoad::Synchronous);
    EXPECT_EQ(cache().stats().synchronousDecodes, 2);
    EXPECT_EQ(cache().stats().prefetchedUses, 2);
    // A missing name in the set is quiet until the game asks for it.
    EXPECT_TRUE(logLines.empty());
    EXPECT_FALSE(cache().textureForFile("missing.png"));
    EXPECT_EQ(logLinesContaining("missing.png"), 1u);
}

TEST_F(PrefetchTest, APictureAskedForBeforeItsUploadIsNeverDecodedTwice) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        names.push_back("p" + std::to_string(i) + ".png");
        writePNG(names.back(), quadrants(64 + i, 64));
    }
    prefetch(names);
    // Straight away, with no frame end between: each comes from the worker, is waited for, or
    // (still queued) is decoded here instead of by the worker.
    for (size_t i = 0; i < names.size(); ++i) {
        RefPtr<Texture> t = cache().textureForFile(names[i]);
        ASSERT_TRUE(t) << names[i];
        EXPECT_EQ(t->pixelSize(), Size(float(64 + i), 64));
    }
    const TextureCacheStats& s = cache().stats();
    EXPECT_EQ(s.prefetchedUses + s.waitedDecodes + s.synchronousDecodes, int(names.size()));
    // Nothing is left to upload: the frame end has no second copy to send.
    cache().uploadPrefetched();
    EXPECT_EQ(cache().stats().uploads, 0);
}

TEST_F(PrefetchTest, PrefetchedPicturesSurviveCleanUpUntilReplaced) {
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) writePNG(name, quadrants(4, 4));
    RefPtr<Texture> held = cache().textureForFile("d.png");
    prefetch({"a.png", "b.png"});
    uploadUntil(2);
    // The next screen's clean-up runs before it asks for its pictures.
    cache().removeUnused();
    ASSERT_TRUE(cache().cachedTexture("a.png"));
    ASSERT_TRUE(cache().cachedTexture("b.png"));

    // Used once and let go, it is still kept: the screen after may show it again (a face's
    // moods come and go on every examination).
    cache().textureForFile("a.png");
    cache().removeUnused();
    EXPECT_TRUE(cache().cachedTexture("a.png"));

    // A new set drops the old one's pictures nothing holds; one in both sets stays, and so does
    // a picture in use that was never in a set.
    prefetch({"b.png", "c.png"});
    EXPECT_FALSE(cache().cachedTexture("a.png"));
    EXPECT_TRUE(cache().cachedTexture("b.png"));
    uploadUntil(3);
    cache().removeUnused();
    EXPECT_TRUE(cache().cachedTexture("c.png"));
    EXPECT_TRUE(cache().cachedTexture("d.png"));
    RefPtr<Texture> c = cache().textureForFile("c.png");
    prefetch({});
    EXPECT_FALSE(cache().cachedTexture("b.png"));
    EXPECT_TRUE(cache().cachedTexture("c.png"));
    c.reset();
    held.reset();
    cache().removeUnused();
    EXPECT_EQ(cache().count(), 0u);
    EXPECT_EQ(cache().stats().synchronousDecodes, 1);
}

// What may follow a screen waits until the screen has the stage alone, is kept meanwhile, and
// is decoded once whether a screen asks for it first or the settle comes first.
TEST_F(PrefetchTest, LaterPicturesWaitForTheScreenToSettle) {
    for (const char* name : {"now.png", "later.png", "kept.png", "asked.png"}) writePNG(name, quadrants(4, 4));
    cache().textureForFile("kept.png");
    const int decodesBefore = cache().stats().synchronousDecodes;
    cache().prefetch(std::vector<std::string>{"now.png"}, std::vector<std::string>{"later.png", "kept.png", "asked.png"});
    uploadUntil(1);
    // Frame ends go by with nothing more to send until the settle.
    for (int i = 0; i < 20; ++i) {
        cache().uploadPrefetched();
        usleep(1000);
    }
    EXPECT_EQ(cache().stats().uploads, 1);
    EXPECT_EQ(cache().prefetchDecodesPending(), 0u);
    cache().removeUnused();
    EXPECT_TRUE(cache().cachedTexture("kept.png")) << "a later picture already loaded stays";
    // Asked for before the settle, it is decoded there and then, and only then.
    ASSERT_TRUE(cache().textureForFile("asked.png"));
    EXPECT_EQ(loads.at("asked.png"), TextureLoad::Synchronous);

    cache().settle();
    uploadUntil(2);
    ASSERT_TRUE(cache().cachedTexture("later.png"));
    ASSERT_TRUE(cache().textureForFile("later.png"));
    EXPECT_EQ(loads.at("later.png"), TextureLoad::Prefetched);
    EXPECT_EQ(cache().stats().synchronousDecodes, decodesBefore + 1);
    for (int i = 0; i < 20; ++i) cache().uploadPrefetched();
    EXPECT_EQ(cache().stats().uploads, 2);
}

// A screen asked for while its pictures are still on their way waits for them rather than decode
// them in the tap's frame: the cache tells which are on their way and sends them first.
TEST_F(PrefetchTest, PicturesOnTheirWayAreToldAndGoFirstWhenHurried) {
    // Noise, so that each decode takes a while.
    std::vector<std::string> queued;
    uint32_t seed = 1;
    for (int i = 0; i < 6; ++i) {
        Image noise = Image::blank(768, 768, {0, 0, 0, 255});
        for (int y = 0; y < 768; ++y) {
            for (int x = 0; x < 768; ++x) {
                seed = seed * 1664525u + 1013904223u;
                noise.setPixel(x, y, {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), 255});
            }
        }
        queued.push_back("queued" + std::to_string(i) + ".png");
        writePNG(queued.back(), noise);
    }
    for (const char* name : {"wanted.png", "later.png", "elsewhere.png"}) writePNG(name, quadrants(8, 8));
    const std::vector<std::string> wanted = {"wanted.png"}, later = {"later.png"};
    cache().prefetch(queued, std::vector<std::string>{"wanted.png", "later.png"});
    EXPECT_TRUE(cache().isLoading(wanted)) << "one of the set's later part is on its way too";
    EXPECT_FALSE(cache().isLoading(std::vector<std::string>{"elsewhere.png", "missing.png"}))
        << "never asked for ahead";

    cache().hurry(wanted);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (cache().isLoading(wanted) && std::chrono::steady_clock::now() < end) {
        cache().uploadPrefetched();
        usleep(200);
    }
    ASSERT_FALSE(cache().isLoading(wanted));
    const auto stillLoading = std::count_if(queued.begin(), queued.end(), [&](const std::string& name) {
        return cache().isLoading(std::vector<std::string>{name});
    });
    EXPECT_GE(stillLoading, 3)
        << "the hurried picture came in behind the decode under way, not behind the queue";
    EXPECT_TRUE(cache().isLoading(later)) << "the rest of the later part still waits for the settle";
    ASSERT_TRUE(cache().textureForFile("wanted.png"));
    EXPECT_EQ(loads.at("wanted.png"), TextureLoad::Prefetched);
    EXPECT_EQ(cache().stats().synchronousDecodes, 0);
}

// Deleting several large pages in one frame takes milliseconds: a new set lets the old one's
// files go one a frame end, and one asked for again before its turn comes back undecoded.
TEST_F(PrefetchTest, FilesLetGoGoOneAFrameAndComeBackIfAskedFor) {
    const std::vector<std::string> old = {"a.png", "b.png", "c.png"};
    for (const std::string& name : old) writePNG(name, quadrants(4, 4));
    prefetch(old);
    uploadUntil(3);
    const size_t live = Texture::liveCount();
    prefetch({});
    EXPECT_FALSE(cache().cachedTexture("a.png"));
    EXPECT_EQ(Texture::liveCount(), live);
    const int decodes = cache().stats().synchronousDecodes;
    RefPtr<Texture> back = cache().textureForFile("c.png");
    ASSERT_TRUE(back);
    EXPECT_EQ(cache().stats().synchronousDecodes, decodes);
    EXPECT_TRUE(cache().hasWorkPending());
    cache().uploadPrefetched();
    EXPECT_EQ(Texture::liveCount(), live - 1);
    cache().uploadPrefetched();
    EXPECT_EQ(Texture::liveCount(), live - 2);
    EXPECT_FALSE(cache().hasWorkPending());
    // Explicitly asked for, the clean-up is at once.
    back.reset();
    cache().removeUnused();
    EXPECT_EQ(Texture::liveCount(), live - 3);
}

TEST_F(PrefetchTest, ABrokenPrefetchedPictureIsReportedOnce) {
    writeFile("broken.png", "not a picture at all");
    writePNG("fine.png", quadrants(4, 4));
    prefetch({"broken.png", "fine.png"});
    uploadUntil(1);
    // Whether the failure was met at a frame end or on first use, it is one line.
    EXPECT_FALSE(cache().textureForFile("broken.png"));
    EXPECT_FALSE(cache().textureForFile("broken.png"));
    EXPECT_EQ(logLinesContaining("broken.png"), 1u);
    EXPECT_TRUE(cache().textureForFile("fine.png"));
}

TEST_F(PrefetchTest, UploadsStayWithinTheBudgetPerFrame) {
    // Full-screen pictures go up one a frame; small ones share a frame.
    const int side = 800;
    static_assert(side * side * 2 >= TextureCache::kUploadPixelsPerFrame);
    std::vector<std::string> big, small;
    for (int i = 0; i < 3; ++i) {
        big.push_back("big" + std::to_string(i) + ".png");
        writePNG(big.back(), Image::blank(side, side * 2, {10, 20, 30, 255}));
    }
    for (int i = 0; i < 8; ++i) {
        small.push_back("small" + std::to_string(i) + ".png");
        writePNG(small.back(), quadrants(8, 8));
    }
    prefetch(big);
    EXPECT_EQ(uploadUntil(3), 1);
    prefetch(small);
    // Time for every small decode to finish, so one frame end can take them all.
    usleep(300000);
    cache().uploadPrefetched();
    EXPECT_EQ(cache().stats().uploads, 11);
    EXPECT_GT(cache().stats().lastUploadMs, 0);
}

// A page too big for one frame's budget goes up in bands of rows; asked for half sent, it is
// finished there and then, whole, without a second decode.
TEST_F(PrefetchTest, ALargePictureGoesUpInBandsAndCanBeTakenHalfSent) {
    const int width = 256, height = 2048;
    static_assert(width * height > TextureCache::kUploadPixelsPerFrame);
    writePNG("tall.png", quadrants(width, height));
    writePNG("tall-at-once.png", quadrants(width, height));
    prefetch({"tall.png"});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (cache().prefetchDecodesPending() > 0 && std::chrono::steady_clock::now() < end) usleep(200);
    cache().uploadPrefetched();
    EXPECT_GT(cache().stats().lastUploadMs, 0);
    EXPECT_EQ(cache().stats().uploads, 0) << "one band is not the whole picture";
    EXPECT_FALSE(cache().cachedTexture("tall.png"));

    RefPtr<Texture> t = cache().textureForFile("tall.png");
    ASSERT_TRUE(t);
    EXPECT_EQ(loads["tall.png"], TextureLoad::Prefetched);
    EXPECT_EQ(cache().stats().synchronousDecodes, 0);
    EXPECT_EQ(cache().stats().uploads, 1);
    auto banded = Sprite::create("tall.png");
    auto whole = Sprite::create("tall-at-once.png");
    ASSERT_TRUE(banded && whole);
    for (Sprite* s : {banded.get(), whole.get()}) s->setAnchorPoint({0, 0});
    const Size points{float(width) / 2, float(height) / 2};
    EXPECT_EQ(drawInto(points, {banded.get()}).pixels, drawInto(points, {whole.get()}).pixels);
    // Nothing is left to send.
    cache().uploadPrefetched();
    EXPECT_EQ(cache().stats().uploads, 1);
}

}  // namespace
