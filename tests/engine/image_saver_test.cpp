// The picture saver's worker: each result told once, on the game thread, in order; a failed
// write (a full disk, a missing folder, nothing to write) is one line and keeps the earlier
// file; finishing writes and tells every save still in flight.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/main_thread.h"
#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/image_saver.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so comparing with known text also catches
// a missing file.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Noisy, so it compresses badly and takes the worker a while.
Image picture(int width, int height, uint32_t seed) {
    Image image = Image::blank(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Unsigned products wrap without harm, and the seed makes pictures of one size differ.
            // With x 1, y 0 and seed 0, h is 73856093 (0x0466F45D), so red is 93, green 244 and
            // blue 102.
            const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (seed * 83492791u);
            image.setPixel(x, y, {uint8_t(h), uint8_t(h >> 8), uint8_t(h >> 16), 255});
        }
    }
    return image;
}

// The sides are compared as well as the pixels, since 64 by 64 and 32 by 128 hold equally many.
bool samePixels(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// Looks only at the folder itself, not below it, and goes by the last extension, so "a.png.tmp"
// counts.
std::vector<fs::path> leftovers(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() == ".tmp") found.push_back(e.path());
    }
    return found;
}

class ImageSaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel test runs apart; tests within one process share the
        // folder, so it is emptied first.
        folder = fs::path(::testing::TempDir()) / ("eyeclinic-saver-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        previous = setLogSink([this](LogLevel level, std::string_view line) {
            if (level >= LogLevel::Warning) warnings.emplace_back(line);
        });
    }
    void TearDown() override {
        // Must come first: callbacks and the log sink both point into this fixture, and a test
        // that stopped at a failed assertion may still have saves running.
        ImageSaver::instance().finish();
        setLogSink(previous);
        fs::remove_all(folder);
    }

    // Frames on the game thread until every save is told, as the director's frames would.
    void runFramesUntilTold() {
        // The deadline turns a result that never arrives into a failure instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (ImageSaver::instance().pending() > 0 && std::chrono::steady_clock::now() < deadline) {
            drainMainThreadTasks();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A failed ASSERT leaves only this helper, so callers still have to check what was told.
        ASSERT_EQ(ImageSaver::instance().pending(), 0u) << "the saves were never told";
    }

    // Records each result and the thread it came on.
    ImageSaver::Done record(int id) {
        // Appends without a lock, which relies on results arriving on the test's own thread. The
        // callback holds this fixture, so it must run before the fixture goes.
        return [this, id](bool saved) {
            told.push_back({id, saved, std::this_thread::get_id()});
        };
    }

    struct Told {
        int id;
        bool saved;
        std::thread::id thread;
    };
    fs::path folder;
    std::vector<Told> told;
    std::vector<std::string> warnings;
    LogSink previous;
};

TEST_F(ImageSaverTest, EachResultIsToldOnceOnTheGameThreadInTheOrderAsked) {
    // The first picture has 76800 pixels and the second 4096, so telling results by speed of
    // completion could swap them.
    const Image first = picture(320, 240, 1), second = picture(64, 64, 2), third = picture(320, 240, 3);
    ImageSaver& saver = ImageSaver::instance();
    saver.save(first, folder / "a.png", false, record(0));
    saver.save(second, folder / "b.png", true, record(1));
    // The same file again: the later save wins, as it was asked later.
    saver.save(third, folder / "a.png", false, record(2));
    // Holds even if the worker has already finished, because nothing has drained the main thread's
    // tasks yet.
    EXPECT_TRUE(told.empty()) << "told before a frame";
    runFramesUntilTold();
    // Extra frames give a result told twice the chance to show up in the count below.
    for (int i = 0; i < 10; ++i) drainMainThreadTasks();

    ASSERT_EQ(told.size(), 3u);
    for (size_t i = 0; i < told.size(); ++i) {
        EXPECT_EQ(told[i].id, int(i));
        EXPECT_TRUE(told[i].saved);
        EXPECT_EQ(told[i].thread, std::this_thread::get_id()) << "told on another thread";
    }
    const auto a = Image::loadPNG((folder / "a.png").string()), b = Image::loadPNG((folder / "b.png").string());
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(samePixels(*a, third));
    EXPECT_TRUE(samePixels(*b, second));
    EXPECT_TRUE(leftovers(folder).empty());
    // The streamed message is evaluated only on failure, so front() is never called on an empty
    // list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(ImageSaverTest, AFailedSaveIsOneLineNamingTheFileAndKeepsTheEarlierOne) {
    struct Case {
        const char* fault;
        fs::path file;
        Image image;
        std::function<void()> arrange, restore;
    };
    rlimit fileSize{};
    getrlimit(RLIMIT_FSIZE, &fileSize);
    const Case cases[] = {
        // The kernel refuses to grow a file past the limit just as it does on a full disk.
        {"the disk is full", folder / "full.png", picture(320, 240, 4),
         [&] {
             // Growing a file past the limit raises SIGXFSZ, which by default ends the process;
             // ignored, the write fails with an error instead.
             signal(SIGXFSZ, SIG_IGN);
             rlimit small = fileSize;
             // Only the soft limit drops, so it can be raised again without privileges. The noisy
             // picture has 230400 bytes of colour before compression, far more than 4096.
             small.rlim_cur = 4096;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &fileSize); }},
        {"the folder is not there", folder / "gone" / "x.png", picture(8, 8, 5), [] {}, [] {}},
        {"there is nothing to write", folder / "empty.png", Image{}, [] {}, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        told.clear();
        warnings.clear();
        const std::string earlier = "an earlier picture";
        if (fs::exists(c.file.parent_path())) std::ofstream(c.file, std::ios::binary) << earlier;

        c.arrange();
        ImageSaver::instance().save(c.image, c.file, false, record(0));
        // Waits for the worker while the fault is still in place; restoring sooner could let the
        // write succeed. The limit is then put back before any ASSERT can leave the test.
        ImageSaver::instance().finish();
        c.restore();

        ASSERT_EQ(told.size(), 1u);
        EXPECT_FALSE(told[0].saved);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.file.string()), std::string::npos) << warnings[0];
        // In the missing folder case no earlier file could be made, so there is none to compare.
        if (fs::exists(c.file.parent_path())) {
            EXPECT_EQ(readAll(c.file), earlier) << "the earlier file was touched";
        }
        EXPECT_TRUE(leftovers(folder).empty()) << leftovers(folder).front();
    }
}

TEST_F(ImageSaverTest, FinishingWritesAndTellsEverySaveStillInFlight) {
    ImageSaver& saver = ImageSaver::instance();
    std::vector<Image> images;
    for (int i = 0; i < 4; ++i) {
        // Each picture has 614400 noisy pixels, which keeps the worker busy while the rest are
        // queued. The copies stay here for comparison with the files.
        images.push_back(picture(640, 960, uint32_t(10 + i)));
        saver.save(images.back(), folder / (std::to_string(i) + ".png"), false, record(i));
    }
    EXPECT_GT(saver.pending(), 0u);
    saver.finish();
    EXPECT_EQ(saver.pending(), 0u);
    // Checked with no frame drained since the saves, so finish itself has to deliver the results.
    ASSERT_EQ(told.size(), images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        EXPECT_TRUE(told[i].saved);
        const auto back = Image::loadPNG((folder / (std::to_string(i) + ".png")).string());
        ASSERT_TRUE(back);
        EXPECT_TRUE(samePixels(*back, images[i])) << i;
    }
    // The frames that follow find nothing more to tell.
    drainMainThreadTasks();
    EXPECT_EQ(told.size(), images.size());
}

// Without threads (the browser) the game thread encodes in slices: a slice of no time still moves
// a band of rows on, nothing is written or told before the last band, the file is the same as
// the worker's, and a failed write keeps the earlier file.
TEST_F(ImageSaverTest, WithoutAWorkerSavesAreEncodedInSlicesOnTheGameThread) {
    ImageSaver saver(false);
    const Image big = picture(320, ImageSaver::kRowsPerBand * 6, 7), straight = picture(40, 40, 8);
    Image premultiplied = picture(40, 40, 9);
    for (size_t i = 3; i < premultiplied.pixels.size(); i += 4) premultiplied.pixels[i] = 128;
    premultiplied.premultiply();
    saver.save(big, folder / "big.png", false, record(0));
    saver.save(premultiplied, folder / "alpha.png", true, record(1));

    int slices = 0;
    while (!fs::exists(folder / "big.png")) {
        ASSERT_LT(slices, 100) << "the encode never finished";
        EXPECT_TRUE(told.empty());
        EXPECT_EQ(saver.pending(), 2u);
        saver.encodeSlice(std::chrono::steady_clock::duration::zero());
        ++slices;
    }
    EXPECT_GE(slices, 6) << "a slice of no time encodes one band of rows, not the picture";
    EXPECT_TRUE(told.empty()) << "told before a frame";
    drainMainThreadTasks();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].saved);
    EXPECT_EQ(told[0].thread, std::this_thread::get_id());
    saver.finish();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[1].saved);
    const auto bigBack = Image::loadPNG((folder / "big.png").string());
    ASSERT_TRUE(bigBack);
    EXPECT_TRUE(samePixels(*bigBack, big));
    // The same bytes as the whole-picture encode the worker makes.
    std::string fault;
    const std::vector<uint8_t> whole = premultiplied.encodePNG(true, fault);
    EXPECT_EQ(readAll(folder / "alpha.png"), std::string(whole.begin(), whole.end()));

    // A failed write: one line, the earlier file kept, told not saved.
    const std::string earlier = readAll(folder / "big.png");
    fs::create_directories(folder / "blocked.png.tmp");
    saver.save(straight, folder / "blocked.png", false, record(2));
    saver.save(straight, folder / "missing" / "x.png", false, record(3));
    saver.finish();
    ASSERT_EQ(told.size(), 4u);
    EXPECT_FALSE(told[2].saved);
    EXPECT_FALSE(told[3].saved);
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_EQ(readAll(folder / "big.png"), earlier);
    fs::remove(folder / "blocked.png.tmp");
}

}  // namespace

TEST_F(ImageSaverTest, FilesWrittenAndRemovedKeepTheirOrderWithThePictures) {
    // With the worker and without it (the browser): a picture, then the same file removed, then
    // a file of bytes written, removed and written again; a file removed that is not there.
    for (const bool worker : {true, false}) {
        SCOPED_TRACE(worker ? "worker" : "no worker");
        told.clear();
        ImageSaver saver(worker);
        saver.save(picture(320, 240, 4), folder / "p.png", false, record(0));
        saver.remove(folder / "p.png", record(1));
        saver.write("first", folder / "t.txt", record(2));
        saver.remove(folder / "t.txt", record(3));
        saver.write("second", folder / "t.txt", record(4));
        saver.remove(folder / "never.txt", record(5));
        saver.finish();
        ASSERT_EQ(told.size(), 6u);
        for (size_t i = 0; i < told.size(); ++i) {
            EXPECT_EQ(told[i].id, int(i));
            EXPECT_TRUE(told[i].saved) << "job " << i;
        }
        EXPECT_FALSE(fs::exists(folder / "p.png"));
        EXPECT_EQ(readAll(folder / "t.txt"), "second");
        EXPECT_TRUE(leftovers(folder).empty());
    }
    // A write that cannot be done: one line naming the file, told not saved.
    ImageSaver saver(true);
    told.clear();
    saver.write("x", folder / "missing" / "t.txt", record(6));
    saver.finish();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0].saved);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("missing/t.txt"), std::string::npos) << warnings[0];
}
