// Particle systems on the headless director: emission rate and cap, life, gravity, radial
// emitters, duration and auto-removal, free and relative particles, one draw call, pictures from
// files and embedded data, and property lists that are broken in the ways files break.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/app/director.h"
#include "engine/app/file_utils.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/render_texture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

using Keys = std::map<std::string, std::string>;

// A still, long-lived emitter of small opaque white squares; tests change what they look at.
Keys baseKeys() {
    // Each value is a ready-made XML element, type tag included, so a test can swap in another
    // type or plain nonsense. 50 particles living 1 s make 50 births a second. Speed, gravity and
    // the variance are 0, so unless a test changes something each particle stays exactly where it
    // was born.
    return {
        {"maxParticles", "<integer>50</integer>"},      {"particleLifespan", "<real>1</real>"},
        {"particleLifespanVariance", "<real>0</real>"}, {"duration", "<real>-1</real>"},
        {"emitterType", "<integer>0</integer>"},        {"angle", "<real>90</real>"},
        {"speed", "<real>0</real>"},                    {"gravityx", "<real>0</real>"},
        {"gravityy", "<real>0</real>"},                 {"startParticleSize", "<real>4</real>"},
        {"finishParticleSize", "<real>-1</real>"},      {"startColorRed", "<real>1</real>"},
        {"startColorGreen", "<real>1</real>"},          {"startColorBlue", "<real>1</real>"},
        {"startColorAlpha", "<real>1</real>"},          {"finishColorRed", "<real>1</real>"},
        {"finishColorGreen", "<real>1</real>"},         {"finishColorBlue", "<real>1</real>"},
        {"finishColorAlpha", "<real>1</real>"},         {"blendFuncSource", "<integer>770</integer>"},
        {"blendFuncDestination", "<integer>771</integer>"}, {"textureFileName", "<string>dot.png</string>"},
    };
}

// The values go in as they are, without escaping, which is what lets a test plant a malformed one.
// Keys come out in the map's sorted order, so the same keys give the same text each time.
std::string plistText(const Keys& keys) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [k, v] : keys) s += "  <key>" + k + "</key>" + v + "\n";
    return s + "</dict>\n</plist>\n";
}

// Takes the base list by value and changes that copy. A key in both lists gets the new value and a
// new key is added, but nothing can be removed this way; a test that needs a key gone must erase
// it itself.
Keys with(Keys keys, const Keys& changes) {
    for (const auto& [k, v] : changes) keys[k] = v;
    return keys;
}

std::string base64(const std::vector<uint8_t>& in) {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // Three bytes make one 24-bit number, cut into four 6-bit letters; bytes past the end
        // count as 0 here and become '=' below. A lone byte 0xFF gives 0xFF0000, so the letters
        // are numbers 63 and 48, and the text is "/w==".
        const uint32_t n = uint32_t(in[i]) << 16 | (i + 1 < in.size() ? uint32_t(in[i + 1]) << 8 : 0) |
                           (i + 2 < in.size() ? in[i + 2] : 0);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += i + 1 < in.size() ? kAlphabet[n >> 6 & 63] : '=';
        out += i + 2 < in.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

std::vector<uint8_t> gzipped(const std::vector<uint8_t>& in) {
    z_stream z{};
    // 15 is zlib's largest window, and adding 16 asks for a gzip header and trailer instead of the
    // zlib ones.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, so it comes after deflateInit2. With that much
    // room a single deflate call with Z_FINISH can take the whole input, and no loop is needed.
    std::vector<uint8_t> out(deflateBound(&z, uLong(in.size())) + 32);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // The buffer was sized for the worst case; without this cut its unused zero bytes would be
    // encoded along with the stream.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Where pixels have ink, in stage points with y up.
struct Ink {
    // The limits start inside out, so the first pixel found replaces all four. With no ink they
    // keep these values, so check any() before trusting a limit.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    int pixels = 0;
    bool any() const { return pixels > 0; }
};

// Gives each test a running director with an empty scene, a resource folder of its own holding one
// white picture, and a record of the log lines. A test usually calls start() with a changed key
// list, moves time on with frames(), then looks at the particle count or at inkOfStage().
class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        DirectorConfig config;
        config.window.width = 320;
        config.window.height = 480;
        config.density = 2;
        ASSERT_TRUE(director.start(config));
        // The process id and the test name keep test processes that run at the same time out of
        // each other's folders.
        root = fs::temp_directory_path() / ("eyeclinic-particles-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root / "particles");
        ASSERT_TRUE(Image::blank(8, 8, {255, 255, 255, 255}).savePNG((root / "particles" / "dot.png").string(), true));
        // The resource root and the log sink belong to the whole process, so the old ones are kept
        // here for TearDown to put back.
        oldRoot = FileUtils::instance().resourceRoot();
        FileUtils::instance().setResourceRoot(root);
        // The sink holds a pointer to this fixture, so it must be replaced before the fixture goes
        // away. The text is copied into a string because a string_view owns nothing.
        oldSink = setLogSink([this](LogLevel, std::string_view line) { logLines.emplace_back(line); });
        scene = Scene::create();
        director.runWithScene(scene);
        frames(1);
    }
    void TearDown() override {
        director.shutdown();
        // The cache is shared by the whole process and would otherwise carry this test's textures
        // into the next one.
        TextureCache::instance().removeAll();
        setLogSink(oldSink);
        FileUtils::instance().setResourceRoot(oldRoot);
        std::error_code ec;
        // The form with an error code does not throw, so a folder that can't be deleted does not
        // fail the test.
        fs::remove_all(root, ec);
    }

    // The step is fixed and no real clock is read, so the timings below are exact counts: at the
    // default 0.05 s, 20 frames are one second.
    void frames(int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) director.step(dt);
    }
    void writeText(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before anything reads it. Binary mode keeps the bytes unchanged, which the
        // broken PNG below relies on.
        std::ofstream(root / name, std::ios::binary) << text;
    }
    // A system from a list written as particles/test.plist, on the stage at `at`, seeded.
    RefPtr<ParticleSystem> start(const Keys& keys, Vec2 at = {160, 240}) {
        // No frame runs in here, so the caller can still change the seed, the position type or
        // auto-removal before the first particle is born. Each call overwrites the same list file.
        writeText("particles/test.plist", plistText(keys));
        auto system = ParticleSystem::create("particles/test.plist");
        // A function that returns a value can't use ASSERT, so the failure is recorded here and
        // null returned; callers then stop with their own ASSERT_TRUE.
        EXPECT_TRUE(system);
        if (!system) return nullptr;
        system->setSeed(7);
        system->setPosition(at);
        scene->addChild(system);
        return system;
    }

    Ink inkOfStage() {
        auto rt = RenderTexture::create(320, 480);
        EXPECT_TRUE(rt);
        if (!rt) return {};
        // Clearing to full transparency means that alpha alone tells drawn pixels from empty ones.
        rt->beginWithClear({0, 0, 0, 0});
        scene->visit(director.renderer(), Affine::identity());
        rt->end();
        const Image img = rt->readPixels();
        Ink ink;
        for (int row = 0; row < img.height; ++row) {
            for (int col = 0; col < img.width; ++col) {
                // Pixels less than half opaque, such as faint edges, do not count as ink.
                if (img.pixel(col, row).a < 128) continue;
                // The density is 2, so two pixels make a point, and rows are flipped because row 0
                // is the top. These are the pixel's lower left corner: a 4-point square centred at
                // x = 60 fills columns 116 to 123 and gives 58 to 61.5, so the maximum falls half
                // a point short.
                const float x = float(col) / 2, y = float(img.height - 1 - row) / 2;
                ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
                ++ink.pixels;
            }
        }
        return ink;
    }

    Director& director = Director::instance();
    RefPtr<Scene> scene;
    fs::path root;
    std::vector<std::string> logLines;

private:
    fs::path oldRoot;
    LogSink oldSink;
};

TEST_F(ParticleSystemTest, CountRisesWithTheRateAndStopsAtTheMaximum) {
    // 50 particles living 2 s: 25 a second.
    auto system = start(with(baseKeys(), {{"particleLifespan", "<real>2</real>"}}));
    ASSERT_TRUE(system);
    // The rate is not in the list; it follows from the maximum divided by the lifespan, 50 / 2.
    EXPECT_FLOAT_EQ(system->emissionRate(), 25);
    frames(20);  // 1 s
    // The bounds leave room for a birth or two that rounding in the summed time steps pushes into
    // the next frame.
    EXPECT_GE(system->particleCount(), 23u);
    EXPECT_LE(system->particleCount(), 25u);
    frames(60);  // 4 s in: the oldest have died and been replaced
    EXPECT_LE(system->particleCount(), 50u);
    EXPECT_GE(system->particleCount(), 48u);
    // The streamed message is evaluated only when the check fails, and then there is a line, so
    // front() is never called on an empty list.
    EXPECT_TRUE(logLines.empty()) << logLines.front();
}

TEST_F(ParticleSystemTest, TheSameSeedGivesTheSameParticles) {
    // Without a spread every particle would sit on the emitter and all seeds would draw the same
    // picture.
    const Keys spread = with(baseKeys(), {{"sourcePositionVariancex", "<real>100</real>"},
                                          {"sourcePositionVariancey", "<real>100</real>"}});
    auto draw = [&](uint32_t seed) {
        auto system = start(spread);
        // Replaces the seed that start() set, before any frame has used it.
        system->setSeed(seed);
        frames(10);
        const Ink ink = inkOfStage();
        // Taken off the stage so that the next drawing shows only its own particles.
        system->removeFromParent();
        return ink;
    };
    const Ink a = draw(1), b = draw(1), c = draw(2);
    ASSERT_TRUE(a.any());
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.minX, b.minX);
    EXPECT_EQ(a.maxY, b.maxY);
    // Two seeds may agree in one of these figures by chance, so a difference in any of them is
    // enough.
    EXPECT_TRUE(a.pixels != c.pixels || a.minX != c.minX || a.maxY != c.maxY);
}

TEST_F(ParticleSystemTest, ParticlesDieAfterTheirLife) {
    // Born over five frames of 0.05 s, each living exactly 0.5 s (ten frames).
    auto system = start(with(baseKeys(), {{"particleLifespan", "<real>0.5</real>"}}));
    ASSERT_TRUE(system);
    frames(5);
    // Stopping ends the births only; the living particles run out their time.
    system->stopSystem();
    EXPECT_FALSE(system->isActive());
    const size_t born = system->particleCount();
    EXPECT_GT(born, 0u);
    frames(5);
    EXPECT_EQ(system->particleCount(), born);  // none dies early
    // The frame of birth does not count towards the life: those born in frame 1 go in frame 11,
    // and those born in frame 5 go in frame 15, which the last four frames reach.
    frames(1);
    EXPECT_LT(system->particleCount(), born);  // the first-born die on time
    EXPECT_GT(system->particleCount(), 0u);
    frames(4);
    EXPECT_EQ(system->particleCount(), 0u);
    // Without auto-removal a finished system stays put, and can be started again.
    EXPECT_EQ(system->parent(), scene.get());
    system->resetSystem();
    frames(2);
    EXPECT_GT(system->particleCount(), 0u);
}

TEST_F(ParticleSystemTest, TheDurationStopsEmissionAndAutoRemovalTakesTheNodeAway) {
    for (const bool autoRemove : {false, true}) {
        // 100 a second for 0.3 s.
        auto system = start(with(baseKeys(), {{"maxParticles", "<integer>100</integer>"},
                                              {"duration", "<real>0.3</real>"}}));
        ASSERT_TRUE(system);
        system->setAutoRemoveOnFinish(autoRemove);
        frames(10);  // 0.5 s
        EXPECT_FALSE(system->isActive());
        // 100 a second for 0.3 s makes 30, and at 0.5 s none has reached its life of 1 s.
        EXPECT_NEAR(double(system->particleCount()), 30, 1);
        EXPECT_EQ(system->parent(), scene.get());
        frames(11);  // 1.05 s: the last born (at 0.3 s) are still alive
        EXPECT_GT(system->particleCount(), 0u);
        EXPECT_EQ(system->parent(), scene.get());
        frames(5);  // 1.3 s: all are gone
        EXPECT_EQ(system->particleCount(), 0u);
        // The local pointer keeps the system alive after it has left the scene, so its parent can
        // still be asked for.
        EXPECT_EQ(system->parent() == nullptr, autoRemove);
        if (!autoRemove) system->removeFromParent();
    }
}

TEST_F(ParticleSystemTest, GravityPullsTheParticles) {
    struct Case {
        const char* gx;
        const char* gy;
        float dx, dy;  // expected reach of the ink from the emitter after 1 s (the oldest: g/2)
    };
    // One case pulls down and one to the right. With 100 points per second squared the oldest
    // particle has moved 100 * 1 * 1 / 2 = 50 points after a second; the lifespan of 2 s keeps it
    // alive until then.
    const Case cases[] = {{"0", "-100", 0, -50}, {"100", "0", 50, 0}};
    for (const Case& c : cases) {
        auto system = start(with(baseKeys(), {{"particleLifespan", "<real>2</real>"},
                                              {"gravityx", std::string("<real>") + c.gx + "</real>"},
                                              {"gravityy", std::string("<real>") + c.gy + "</real>"}}),
                            {160, 240});
        ASSERT_TRUE(system);
        frames(20);
        const Ink ink = inkOfStage();
        ASSERT_TRUE(ink.any());
        // Symmetric Euler steps land within a few points of the exact g t^2 / 2.
        EXPECT_NEAR(ink.minY, std::min(240.f, 240 + c.dy), 6);
        EXPECT_NEAR(ink.maxX, std::max(160.f, 160 + c.dx), 6);
        // Nothing goes the other way.
        EXPECT_GE(ink.minX, 157);
        // A square on the emitter reaches 2 points to each side, so 158 and 242 are its own edges;
        // one more point is slack.
        EXPECT_LE(ink.maxY, 243);
        system->removeFromParent();
    }
}

TEST_F(ParticleSystemTest, ARadialEmitterCirclesAtItsRadius) {
    // Equal radii keep each particle 60 points from the emitter, and a variance of 180 degrees
    // either way spreads them round the full circle. The ink should then span 160 - 60 to 160 + 60
    // across and 240 - 60 to 240 + 60 upwards; the tolerance covers the squares' half width and
    // gaps between random angles.
    auto system = start(with(baseKeys(), {{"emitterType", "<integer>1</integer>"},
                                          {"maxRadius", "<real>60</real>"},
                                          {"minRadius", "<real>60</real>"},
                                          {"angleVariance", "<real>180</real>"},
                                          {"rotatePerSecond", "<real>90</real>"}}));
    ASSERT_TRUE(system);
    frames(20);
    const Ink ink = inkOfStage();
    ASSERT_TRUE(ink.any());
    EXPECT_NEAR(ink.minX, 100, 4);
    EXPECT_NEAR(ink.maxX, 220, 4);
    EXPECT_NEAR(ink.minY, 180, 4);
    EXPECT_NEAR(ink.maxY, 300, 4);
}

TEST_F(ParticleSystemTest, FreeParticlesStayBehindAMovedEmitterRelativeOnesFollowIt) {
    using PT = ParticleSystem::PositionType;
    for (const PT type : {PT::Free, PT::Relative}) {
        // Five seconds outlast the 12 frames, so no particle dies and the old ones still show
        // where they were born.
        auto system = start(with(baseKeys(), {{"particleLifespan", "<real>5</real>"}}), {60, 240});
        ASSERT_TRUE(system);
        system->setPositionType(type);
        frames(10);
        system->setPosition(260, 240);
        // At 50 / 5 = 10 births a second one frame brings half a particle, so it takes two to get
        // one at the new place. That one sets the right edge for both types; only the left edge
        // tells them apart.
        frames(2);
        const Ink ink = inkOfStage();
        ASSERT_TRUE(ink.any());
        EXPECT_NEAR(ink.maxX, 262, 2) << int(type);
        if (type == PT::Free) {
            EXPECT_NEAR(ink.minX, 58, 2);  // left where they were born
        } else {
            EXPECT_NEAR(ink.minX, 258, 2);  // all came along
        }
        system->removeFromParent();
    }
}

TEST_F(ParticleSystemTest, AllParticlesAreOneDrawCall) {
    auto system = start(with(baseKeys(), {{"sourcePositionVariancex", "<real>100</real>"},
                                          {"speed", "<real>30</real>"},
                                          {"angleVariance", "<real>180</real>"},
                                          {"rotationEnd", "<real>360</real>"}}));
    ASSERT_TRUE(system);
    frames(30);
    // Guards the checks below, which would prove little with a handful of particles. After 1.5 s
    // the system should be near its maximum of 50.
    ASSERT_GT(system->particleCount(), 40u);
    EXPECT_EQ(director.renderer().drawCallsForWholeFrame(), 1);
    // One quad a particle, and the system is the only thing on the stage, so the frame's figures
    // are its own.
    EXPECT_EQ(size_t(director.renderer().quadsLastFrame()), system->particleCount());
}

TEST_F(ParticleSystemTest, BlendPairsFromTheFile) {
    struct Case {
        int src, dst;
        BlendFunc expected;
    };
    // The destination factor alone decides the result: GL_ONE gives additive,
    // GL_ONE_MINUS_SRC_ALPHA gives premultiplied, whichever of the two source factors the file
    // names.
    const Case cases[] = {
        {GL_SRC_ALPHA, GL_ONE, BlendFunc::additive()},
        {GL_ONE, GL_ONE, BlendFunc::additive()},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, BlendFunc::premultiplied()},
        {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, BlendFunc::premultiplied()},
    };
    for (const Case& c : cases) {
        auto system = start(with(baseKeys(), {{"blendFuncSource", "<integer>" + std::to_string(c.src) + "</integer>"},
                                              {"blendFuncDestination",
                                               "<integer>" + std::to_string(c.dst) + "</integer>"}}));
        ASSERT_TRUE(system);
        EXPECT_EQ(system->blendFunc(), c.expected) << c.src << " " << c.dst;
        system->removeFromParent();
    }
}

TEST_F(ParticleSystemTest, AnEmbeddedPictureIsUsedWhenNoFileIsNamed) {
    const fs::path png = root / "embedded.png";
    // 12 x 6 differs from the 8 x 8 dot.png, so the size alone shows which picture was used.
    ASSERT_TRUE(Image::blank(12, 6, {255, 0, 0, 255}).savePNG(png.string(), true));
    std::ifstream in(png, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const bool compressed : {true, false}) {
        Keys keys = baseKeys();
        // While the list names a file, that file could supply the picture, so the key has to go.
        keys.erase("textureFileName");
        keys["textureImageData"] = "<string>" + base64(compressed ? gzipped(bytes) : bytes) + "</string>";
        auto system = start(keys);
        ASSERT_TRUE(system);
        EXPECT_EQ(system->texture()->pixelSize(), (Size{12, 6})) << compressed;
        // The list names no picture file, so a reload has to get the pixels back from the embedded
        // picture.
        ASSERT_TRUE(system->texture()->reload());
        EXPECT_EQ(system->texture()->pixelSize(), (Size{12, 6}));
        system->removeFromParent();
    }
    EXPECT_TRUE(logLines.empty()) << logLines.front();
}

TEST_F(ParticleSystemTest, BrokenListsGiveDefaultsOrNullWithOneLine) {
    const std::string good = plistText(baseKeys());
    struct Case {
        const char* what;
        std::string text;  // written as particles/test.plist; empty: the file is not written
        bool made;
        const char* logged;  // the log line mentions this
    };
    // Only a file that is missing or is no property list gives null; a damaged list still makes a
    // system. Several faults at once still log one line: the list with only a speed lacks nearly
    // everything, and the last case has both a missing picture file and bad embedded data, yet
    // only the data is named.
    const Case cases[] = {
        {"missing file", "", false, "test.plist"},
        {"not XML", "this is not xml at all", false, "test.plist"},
        {"XML but not a plist", "<html><body/></html>", false, "test.plist"},
        {"cut short", good.substr(0, good.size() / 2), true, "broken XML"},
        {"no dict", "<plist version=\"1.0\"><array/></plist>", true, "no <dict>"},
        {"missing keys", plistText({{"speed", "<real>10</real>"}}), true, "maxParticles"},
        {"not a number", plistText(with(baseKeys(), {{"speed", "<real>fast</real>"}})), true, "speed"},
        {"absurd count", plistText(with(baseKeys(), {{"maxParticles", "<integer>999999999</integer>"}})), true,
         "maxParticles"},
        {"bad blend factor", plistText(with(baseKeys(), {{"blendFuncSource", "<integer>12345</integer>"}})), true,
         "blendFuncSource"},
        {"picture missing", plistText(with(baseKeys(), {{"textureFileName", "<string>gone.png</string>"}})), true,
         "gone.png"},
        {"picture broken", plistText(with(baseKeys(), {{"textureFileName", "<string>broken.png</string>"}})), true,
         "broken.png"},
        {"embedded data broken",
         plistText(with(baseKeys(), {{"textureFileName", "<string>gone.png</string>"},
                                     {"textureImageData", "<string>H4sIAAAAbroken!!</string>"}})),
         true, "textureImageData"},
    };
    // The real eight-byte PNG signature followed by junk: the file looks like a PNG at its start
    // but cannot be decoded.
    writeText("particles/broken.png", "\x89PNG\r\n\x1a\n not really");
    for (const Case& c : cases) {
        std::error_code ec;
        // Removed each time, so that a case with empty text does not find the list of the case
        // before it.
        fs::remove(root / "particles" / "test.plist", ec);
        if (!c.text.empty()) writeText("particles/test.plist", c.text);
        logLines.clear();
        auto system = ParticleSystem::create("particles/test.plist");
        EXPECT_EQ(bool(system), c.made) << c.what;
        // Has to be ASSERT: the next check reads logLines[0], which does not exist if nothing was
        // logged.
        ASSERT_EQ(logLines.size(), 1u) << c.what << (logLines.empty() ? "" : ": " + logLines[0]);
        EXPECT_NE(logLines[0].find(c.logged), std::string::npos) << c.what << ": " << logLines[0];
        if (!system) continue;
        // Whatever was wrong, it runs and draws.
        EXPECT_TRUE(system->texture());
        scene->addChild(system);
        frames(5);
        // The ink itself does not matter here; the call only makes the system draw with whatever
        // it fell back on.
        inkOfStage();
        system->removeFromParent();
    }
}

}  // namespace
