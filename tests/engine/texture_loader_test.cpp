// The background decoder: every request decoded once, a picture needed now is waited for rather
// than decoded again, bad files come back as errors (the worker never logs), and stopping with
// work queued neither hangs nor leaks.
#include "engine/render/texture_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"

using namespace engine;

namespace {

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("eyeclinic-loader-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        oldSink = setLogSink([this](LogLevel, std::string_view line) { logLines.emplace_back(line); });
    }
    void TearDown() override {
        setLogSink(oldSink);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A w x h picture, every pixel (200, 100, 50) at alpha 128, written as a straight-alpha PNG.
    std::string writePicture(const std::string& name, int w, int h) {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(Image::blank(w, h, {200, 100, 50, 128}).savePNG(path, true));
        return path;
    }
    // Pictures that take the worker a while: noise does not compress.
    std::string writeSlowPicture(const std::string& name, int side) {
        Image img = Image::blank(side, side);
        uint32_t x = 12345;
        for (auto& byte : img.pixels) {
            x = x * 1664525u + 1013904223u;
            byte = uint8_t(x >> 24);
        }
        const std::string path = (dir / name).string();
        EXPECT_TRUE(img.savePNG(path, true));
        return path;
    }
    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path dir;
    std::vector<std::string> logLines;
    LogSink oldSink;
};

TEST_F(LoaderTest, ManyRequestsAreEachDecodedOncePremultiplied) {
    std::vector<std::string> paths;
    for (int i = 1; i <= 24; ++i) paths.push_back(writePicture("p" + std::to_string(i) + ".png", i, 2 * i));
    TextureLoader loader;
    // Asking twice while queued, running or finished does not queue a second decode.
    for (const auto& p : paths) loader.request(p);
    for (const auto& p : paths) loader.request(p);

    size_t byCaller = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        std::optional<TextureLoader::Result> r = loader.wait(paths[i]);
        ASSERT_TRUE(r) << paths[i];
        ASSERT_TRUE(r->image) << r->error;
        EXPECT_EQ(r->path, paths[i]);
        EXPECT_EQ(r->image->width, int(i + 1));
        EXPECT_EQ(r->image->height, int(2 * (i + 1)));
        EXPECT_TRUE(r->image->premultiplied);
        EXPECT_EQ(r->image->pixel(0, 0), (Color4B{100, 50, 25, 128}));
        byCaller += !r->byWorker;
        // Handed over once.
        EXPECT_FALSE(loader.take(paths[i]));
        EXPECT_FALSE(loader.isPending(paths[i]));
    }
    EXPECT_EQ(loader.workerDecodes() + byCaller, paths.size());
    EXPECT_TRUE(logLines.empty());
}

TEST_F(LoaderTest, APictureNeededNowIsWaitedForNotDecodedAgain) {
    const std::string slow = writeSlowPicture("slow.png", 1200);
    const std::string quick = writePicture("quick.png", 4, 4);
    TextureLoader loader;
    loader.request(slow);
    loader.request(quick);
    // Most likely the worker is on the slow one by now; whichever way, each is decoded once.
    usleep(2000);
    std::optional<TextureLoader::Result> q = loader.wait(quick);
    std::optional<TextureLoader::Result> s = loader.wait(slow);
    ASSERT_TRUE(q && q->image && s && s->image);
    EXPECT_EQ(s->image->width, 1200);
    EXPECT_EQ(loader.workerDecodes() + !q->byWorker + !s->byWorker, 2u);

    // A finished decode is taken without waiting; one never asked for is not waited on.
    loader.request(quick);
    while (loader.isPending(quick) && !loader.take(quick)) usleep(100);
    EXPECT_FALSE(loader.wait(writePicture("never.png", 2, 2)));
}

TEST_F(LoaderTest, BadFilesComeBackAsOneErrorNamingTheFile) {
    const std::string good = writePicture("good.png", 8, 8);
    std::string png;
    {
        std::ifstream in(good, std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::create_directories(dir / "folder.png");
    struct Case {
        std::string name;
        std::string content;  // empty: no file at all
        const char* fault;
    };
    const Case cases[] = {
        {"missing.png", "", "cannot open"},
        {"text.png", "this is not a picture", "not a readable PNG"},
        {"cut.png", png.substr(0, png.size() / 2), "PNG"},
        // Reading a folder must not throw, on the worker least of all.
        {"folder.png", "", "not a file"},
        {".", "", "not a file"},
        // Cut at the NUL, the name would be good.png's.
        {"good.png" + std::string(1, '\0') + "x", "", "NUL"},
    };
    TextureLoader loader;
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        paths.push_back(c.content.empty() ? (dir / c.name).string() : writeFile(c.name, c.content));
        loader.request(paths.back());
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        std::optional<TextureLoader::Result> r = loader.wait(paths[i]);
        ASSERT_TRUE(r) << cases[i].name;
        EXPECT_FALSE(r->image) << cases[i].name;
        EXPECT_NE(r->error.find(paths[i].substr(0, paths[i].find('\0'))), std::string::npos) << r->error;
        EXPECT_NE(r->error.find(cases[i].fault), std::string::npos) << r->error;
    }
    // The worker reports through its results only: the log is the caller's.
    EXPECT_TRUE(logLines.empty());

    // The main thread's reader (a lost context reloads through it) says the same in one line.
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        logLines.clear();
        EXPECT_FALSE(Image::loadPNG(paths[i]));
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find(cases[i].fault), std::string::npos) << logLines[0];
    }
}

namespace {

void appendChunk(std::string& png, const char* type, const std::string& data) {
    const uint32_t length = uint32_t(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) png += char(length >> shift);
    const std::string body = type + data;
    png += body;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8) png += char(crc >> shift);
}

// A PNG of a few dozen bytes whose header says width x height (8-bit RGBA) and whose data is one
// row's filter byte: all a decoder sizing its buffer from the header needs to see.
std::string pngClaiming(uint32_t width, uint32_t height) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    for (const uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) header += char(v >> shift);
    }
    header += std::string("\x08\x06\x00\x00\x00", 5);
    appendChunk(png, "IHDR", header);
    const Bytef row[1] = {0};
    Bytef packed[32];
    uLongf packedSize = sizeof packed;
    compress(packed, &packedSize, row, sizeof row);
    appendChunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed), packedSize));
    appendChunk(png, "IEND", "");
    return png;
}

}  // namespace

TEST_F(LoaderTest, PicturesTooLargeAreRefusedBeforeTheirPixelsAreMade) {
    auto pngFile = [this](const std::string& name, int w, int h) {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(Image::blank(w, h, {1, 2, 3, 255}).savePNG(path, true));
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    const Case cases[] = {
        // 4 GB of pixels, had it been believed.
        {"claims-32768.png", pngClaiming(32768, 32768), false},
        {"wide.png", pngFile("wide.png", 8193, 1), false},
        {"tall.png", pngFile("tall.png", 1, 8193), false},
        {"widest.png", pngFile("widest.png", 8192, 1), true},
    };
    ASSERT_LT(cases[0].bytes.size(), 80u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeFile(c.name, c.bytes);
        // The worker's decode, then the main thread's.
        const TextureLoader::Result r = TextureLoader::decodeFile(path);
        logLines.clear();
        const std::optional<Image> loaded = Image::loadPNG(path);
        EXPECT_EQ(bool(r.image), c.loads);
        EXPECT_EQ(bool(loaded), c.loads);
        if (c.loads) {
            EXPECT_TRUE(logLines.empty());
            continue;
        }
        EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("8192"), std::string::npos) << r.error;
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_EQ(logLines[0], r.error);
    }
}

TEST_F(LoaderTest, DroppedAndStoppedWorkIsForgotten) {
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) paths.push_back(writeSlowPicture("s" + std::to_string(i) + ".png", 600));
    const std::string kept = writePicture("kept.png", 3, 3);

    TextureLoader loader;
    for (const auto& p : paths) loader.request(p);
    loader.request(kept);
    loader.retainOnly([&](const std::string& p) { return p == kept; });
    for (const auto& p : paths) EXPECT_FALSE(loader.wait(p)) << p;
    std::optional<TextureLoader::Result> k = loader.wait(kept);
    ASSERT_TRUE(k && k->image);

    // Stopping with work queued returns after at most the decode under way; nothing is left.
    for (const auto& p : paths) loader.request(p);
    loader.stop();
    EXPECT_LE(loader.workerDecodes(), 1u + 1u + 1u);
    for (const auto& p : paths) EXPECT_FALSE(loader.isPending(p)) << p;
    // The worker comes back for the next request.
    loader.request(kept);
    k = loader.wait(kept);
    ASSERT_TRUE(k && k->image);

    // Destroyed with work queued: joins, leaks nothing (the sanitized build checks).
    auto doomed = std::make_unique<TextureLoader>();
    for (const auto& p : paths) doomed->request(p);
    doomed.reset();
}

// Without a worker (the browser) nothing is decoded until the game thread gives it a slice: at
// least one file a slice, oldest first, each once; a picture needed now is decoded at once.
TEST_F(LoaderTest, WithoutAWorkerTheQueueIsDecodedInSlices) {
    TextureLoader loader(false);
    const std::vector<std::string> paths = {writePicture("a.png", 8, 8), writePicture("b.png", 8, 8),
                                            writePicture("c.png", 8, 8), writeFile("bad.png", "not a png")};
    for (const auto& p : paths) loader.request(p);
    loader.request(paths[0]);
    EXPECT_FALSE(loader.takeAny()) << "decoded without being given the time";
    EXPECT_EQ(loader.pendingCount(), paths.size());

    loader.decodeQueued(std::chrono::steady_clock::duration::zero());
    std::optional<TextureLoader::Result> first = loader.takeAny();
    ASSERT_TRUE(first && first->image);
    EXPECT_EQ(first->path, paths[0]);
    EXPECT_FALSE(loader.takeAny()) << "a slice of no time decodes one file";

    // Needed now: decoded here, not waited for.
    std::optional<TextureLoader::Result> c = loader.wait(paths[2]);
    ASSERT_TRUE(c && c->image);
    EXPECT_FALSE(c->byWorker);

    loader.decodeQueued(std::chrono::hours(1));
    EXPECT_EQ(loader.pendingCount(), 0u);
    std::optional<TextureLoader::Result> b = loader.take(paths[1]);
    std::optional<TextureLoader::Result> bad = loader.take(paths[3]);
    ASSERT_TRUE(b && bad);
    EXPECT_TRUE(b->image);
    EXPECT_FALSE(bad->image);
    EXPECT_NE(bad->error.find("bad.png"), std::string::npos) << bad->error;
    EXPECT_TRUE(logLines.empty()) << "the loader logs nothing itself";
    EXPECT_EQ(loader.workerDecodes(), 3u);
}

}  // namespace
