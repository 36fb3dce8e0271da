// The background decoder: every request decoded once, a picture needed now is waited for rather
// than decoded again, bad files come back as errors (the worker never logs), and stopping with
// work queued neither hangs nor leaks.
#include "engine/render/texture_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
