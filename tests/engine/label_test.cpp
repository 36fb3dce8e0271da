// Text labels drawn headlessly: ink where the text is and in its colour, alignment and wrapping in
// a box, no needless re-render, Japanese, reloading, system fonts, and fonts that cannot be had.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/app/director.h"
#include "engine/app/file_utils.h"
#include "engine/core/log.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/scene/label.h"
#include "engine/scene/render_texture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// These tests build Labels and draw them into an off-screen RenderTexture, then reduce the pixels
// read back to the bounds of their ink, so checks are about where text landed and not about an
// exact picture. The fixture runs the Director at density 2 over a temporary resource folder
// holding one copied font and a fonts.tsv table. writeTable replaces that table and resets
// FontLibrary, so it must come before the Label::create meant to see it. The Director, resource
// root, font library and log sink are shared by the process, so TearDown puts them back.
const fs::path kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Where pixels have ink, in points with y up; empty when nothing was drawn.
struct Ink {
    // The bounds start inside out, so the first inked pixel sets all four through min and max.
    // Until then they mean nothing (height() would be about -2e9), so ask empty() first.
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    int pixels = 0;
    bool empty() const { return pixels == 0; }
    float midX() const { return (minX + maxX) / 2; }
    float midY() const { return (minY + maxY) / 2; }
    // Measured between the outermost inked rows' positions, not their outer edges: 20 rows at
    // density 2 give 9.5, and a single row gives 0.
    float height() const { return maxY - minY; }
};

Ink inkOf(const Image& img, int density) {
    Ink ink;
    for (int row = 0; row < img.height; ++row) {
        for (int col = 0; col < img.width; ++col) {
            // Pixels less than half opaque are antialiased fringe; counting them would widen the
            // bounds.
            if (img.pixel(col, row).a < 128) continue;
            // Row 0 is the top of the image, so y is flipped. In a picture 120 pixels high at
            // density 2, row 0 becomes 59.5 and row 119 becomes 0.
            const float x = float(col) / float(density), y = float(img.height - 1 - row) / float(density);
            ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
            ++ink.pixels;
        }
    }
    return ink;
}

class LabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kLatinFont)) << "fonts-dejavu-core is needed for the label tests";
        DirectorConfig config;
        config.window.width = 320;
        config.window.height = 480;
        config.density = 2;
        ASSERT_TRUE(director.start(config));
        // The process id and test name keep runs going on at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("eyeclinic-label-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root / "fonts");
        fs::copy_file(kLatinFont, root / "fonts" / "Latin.ttf", fs::copy_options::overwrite_existing);
        // Each row is a font name, a tab and a file. The "*" row serves names that have no row of
        // their own.
        writeTable("ChalkboardSE-Bold\tLatin.ttf\n*\tLatin.ttf\n");
        // Read before the next line replaces it, or TearDown would have nothing to go back to.
        oldRoot = FileUtils::instance().resourceRoot();
        FileUtils::instance().setResourceRoot(root);
        // writeTable has already reset the library, but the old root was still in force then. This
        // second reset makes the next lookup start from the new root.
        FontLibrary::instance().reset();
        // Installed last, so lines logged during set-up don't count against tests that expect an
        // empty log. The view is copied into a string because it need not outlive the call.
        oldSink = setLogSink([this](LogLevel, std::string_view line) { logLines.emplace_back(line); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it has to be gone before the fixture is destroyed.
        setLogSink(oldSink);
        FontLibrary::instance().reset();
        FileUtils::instance().setResourceRoot(oldRoot);
        director.shutdown();
        // With an error code, remove_all reports a failed clean-up here instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    void writeTable(const std::string& text) {
        // The unnamed stream closes at the end of this statement, so the whole table is on disk
        // before the reset.
        std::ofstream(root / "fonts" / "fonts.tsv", std::ios::binary) << text;
        FontLibrary::instance().reset();
    }

    // Draws the node into a transparent picture of `points` and reads it back.
    Image drawInto(Size points, Node& node) {
        auto rt = RenderTexture::create(points.width, points.height);
        // ASSERT_TRUE can't be used in a function that returns a value, so the failure is recorded
        // here and an empty Image goes back, in which inkOf finds no ink.
        EXPECT_TRUE(rt);
        if (!rt) return {};
        // Cleared to fully transparent, so whatever alpha is read back came from the node.
        rt->beginWithClear({0, 0, 0, 0});
        // The identity transform makes the node's parent space the picture itself: a node at (0,
        // 0) sits at the bottom left corner.
        node.visit(director.renderer(), Affine::identity());
        rt->end();
        return rt->readPixels();
    }

    Director& director = Director::instance();
    fs::path root;
    std::vector<std::string> logLines;

private:
    fs::path oldRoot;
    LogSink oldSink;
};

TEST_F(LabelTest, DrawsInItsColourWhereTheTextIs) {
    auto label = Label::create("Hello", "ChalkboardSE-Bold", 20);
    ASSERT_TRUE(label);
    label->setColor({255, 0, 0});
    label->setPosition(100, 30);
    const Image img = drawInto({200, 60}, *label);
    const Ink ink = inkOf(img, 2);
    ASSERT_FALSE(ink.empty());
    const Rect box = label->boundingBox();
    // Half a point is one pixel at density 2, which leaves room for edges that fall between
    // pixels.
    EXPECT_GE(ink.minX, box.minX() - 0.5f);
    EXPECT_LE(ink.maxX, box.maxX() + 0.5f);
    EXPECT_GE(ink.minY, box.minY() - 0.5f);
    EXPECT_LE(ink.maxY, box.maxY() + 0.5f);
    // A 20-point line of five letters: a real run of text, not a dot.
    EXPECT_GT(ink.maxX - ink.minX, 40);
    EXPECT_GT(ink.height(), 10);
    for (int row = 0; row < img.height; ++row) {
        for (int col = 0; col < img.width; ++col) {
            const Color4B p = img.pixel(col, row);
            // Checked on every pixel, including the faint edges inkOf skips, since a wrong blend
            // would show there first.
            ASSERT_EQ(p.g, 0) << col << "," << row;
            ASSERT_EQ(p.b, 0) << col << "," << row;
            // Colour is premultiplied by alpha, so red can reach the alpha value but not pass it.
            ASSERT_LE(p.r, p.a) << col << "," << row;
        }
    }
    // Rendered at the art density, so stems are solid rather than smeared.
    EXPECT_EQ(label->texture()->density(), 2);
    bool solid = false;
    // Starts at byte 3 and steps by 4 to visit only the alpha bytes. One fully opaque pixel is
    // enough.
    for (size_t i = 3; i < img.pixels.size(); i += 4) solid = solid || img.pixels[i] == 255;
    EXPECT_TRUE(solid);
}

TEST_F(LabelTest, AlignmentPlacesTheInkInsideTheBox) {
    struct Case {
        TextAlignment h;
        VerticalTextAlignment v;
        float minMidX, maxMidX, minMidY, maxMidY;
    };
    // A 200 x 100 box at the origin; "Hi" is about 20 points wide and 15 tall.
    const Case cases[] = {
        {TextAlignment::Left, VerticalTextAlignment::Top, 0, 30, 80, 100},
        {TextAlignment::Center, VerticalTextAlignment::Center, 90, 110, 40, 60},
        {TextAlignment::Right, VerticalTextAlignment::Bottom, 170, 200, 0, 20},
    };
    // The bounds are for the middle of the ink. Flush right, 20 points of text centre near x =
    // 190, within 170 to 200; at the top, 15 points centre near y = 92, within 80 to 100.
    for (const Case& c : cases) {
        auto label = Label::create("Hi", "ChalkboardSE-Bold", 16, {200, 100}, c.h, c.v);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->contentSize(), (Size{200, 100}));
        // Puts the box's lower left corner at the origin, so box and picture coordinates agree.
        label->setAnchorPoint({0, 0});
        const Ink ink = inkOf(drawInto({200, 100}, *label), 2);
        ASSERT_FALSE(ink.empty());
        EXPECT_GE(ink.midX(), c.minMidX) << int(c.h);
        EXPECT_LE(ink.midX(), c.maxMidX) << int(c.h);
        EXPECT_GE(ink.midY(), c.minMidY) << int(c.v);
        EXPECT_LE(ink.midY(), c.maxMidY) << int(c.v);
    }
}

TEST_F(LabelTest, WrappingInANarrowBoxMakesMoreLines) {
    const std::string text = "one two three four five six";
    // A height of 0 leaves the box open: only the width is fixed, and the height follows the
    // number of lines.
    auto wide = Label::create(text, "ChalkboardSE-Bold", 14, {400, 0});
    auto narrow = Label::create(text, "ChalkboardSE-Bold", 14, {80, 0});
    // A word longer than the box breaks inside it rather than spilling out.
    auto longWord = Label::create("abcdefghijklmnopqrstuvwxyz", "ChalkboardSE-Bold", 14, {60, 0});
    ASSERT_TRUE(wide && narrow && longWord);
    EXPECT_EQ(wide->lineCount(), 1);
    EXPECT_GE(narrow->lineCount(), 3);
    EXPECT_GE(longWord->lineCount(), 2);
    EXPECT_FLOAT_EQ(narrow->contentSize().width, 80);
    // Three lines or more should be about three times as high as one; 2.5 leaves room for rounding
    // and line spacing.
    EXPECT_GT(narrow->contentSize().height, 2.5f * wide->contentSize().height);
    for (Label* l : {wide.get(), narrow.get(), longWord.get()}) l->setAnchorPoint({0, 0});
    const Ink wideInk = inkOf(drawInto({400, 100}, *wide), 2);
    const Ink narrowInk = inkOf(drawInto({400, 100}, *narrow), 2);
    const Ink longInk = inkOf(drawInto({400, 100}, *longWord), 2);
    EXPECT_GT(narrowInk.height(), 2.5f * wideInk.height());
    EXPECT_LE(narrowInk.maxX, 80.5f);
    EXPECT_LE(longInk.maxX, 60.5f);
    // Newlines start lines of their own.
    auto lines = Label::create("a\nb\nc", "ChalkboardSE-Bold", 14);
    // No box is given here, so the newlines alone break the text.
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->lineCount(), 3);
}

TEST_F(LabelTest, SetStringRendersOnlyWhenTheTextChanges) {
    auto label = Label::create("Pencil", "ChalkboardSE-Bold", 22);
    ASSERT_TRUE(label);
    // The texture's address serves as the mark of a rendering: the same pointer means nothing was
    // drawn anew.
    const Texture* first = label->texture();
    const Size size = label->contentSize();
    label->setString("Pencil");
    EXPECT_EQ(label->texture(), first);
    label->setString("Stamp and more");
    EXPECT_NE(label->texture(), first);
    EXPECT_GT(label->contentSize().width, size.width);
    EXPECT_EQ(label->string(), "Stamp and more");
    // Nothing to show: no texture, nothing drawn, no log line.
    label->setString("");
    EXPECT_EQ(label->texture(), nullptr);
    // Visiting a label without a texture has to work and leave the picture blank.
    EXPECT_TRUE(inkOf(drawInto({100, 50}, *label), 2).empty());
    EXPECT_TRUE(logLines.empty());
}

TEST_F(LabelTest, JapaneseRendersWithAFontThatHasTheGlyphs) {
    const fs::path candidates[] = {
        "/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf",
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    };
    fs::path found;
    for (const fs::path& p : candidates) {
        if (fs::exists(p)) {
            found = p;
            break;
        }
    }
    // A machine without such a font skips the test instead of failing it.
    if (found.empty()) GTEST_SKIP() << "no font with Japanese glyphs installed";
    // The copy is called .ttf even when the font found is a .ttc collection.
    fs::copy_file(found, root / "fonts" / "Japanese.ttf", fs::copy_options::overwrite_existing);
    // There is no "*" row, so the label gets its font only if this very name is found.
    writeTable("MotoyaLMaru\tJapanese.ttf\n");
    // Five full-width characters: about five ems wide (bytes read as Latin-1 would make fifteen).
    auto label = Label::create("こんにちは", "MotoyaLMaru", 20);
    ASSERT_TRUE(label);
    EXPECT_NEAR(label->contentSize().width, 100, 12);
    label->setAnchorPoint({0, 0});
    const Ink ink = inkOf(drawInto({120, 40}, *label), 2);
    // Counted in image pixels, four to the square point at density 2.
    EXPECT_GT(ink.pixels, 200);
    EXPECT_GT(ink.maxX - ink.minX, 80);
    // Japanese has no spaces, yet wraps in a narrow box.
    auto wrapped = Label::create("こんにちは、せかい", "MotoyaLMaru", 20, {60, 0});
    ASSERT_TRUE(wrapped);
    // A 60-point box holds three 20-point characters, so these nine need at least three lines.
    EXPECT_GE(wrapped->lineCount(), 3);
    EXPECT_TRUE(logLines.empty());
}

TEST_F(LabelTest, ReloadAfterALostContextDrawsTheSameText) {
    auto label = Label::create("Again", "ChalkboardSE-Bold", 18);
    ASSERT_TRUE(label);
    label->setAnchorPoint({0, 0});
    const Image before = drawInto({80, 30}, *label);
    // Only the texture is rebuilt; the label is left alone and must go on using it.
    ASSERT_TRUE(label->texture()->reload());
    const Image after = drawInto({80, 30}, *label);
    // Two blank pictures would also be equal, so this has to hold for the next check to mean
    // anything.
    EXPECT_FALSE(inkOf(after, 2).empty());
    EXPECT_EQ(before.pixels, after.pixels);
}

// An installed game keeps no copy of a font the system has: its table names the system's file.
TEST_F(LabelTest, ATableNamingAFileOutsideTheResourcesUsesThatFile) {
    // With the copy gone, only the absolute path in the table can supply the glyphs.
    fs::remove(root / "fonts" / "Latin.ttf");
    writeTable("*\t" + kLatinFont.string() + "\n");
    auto label = Label::create("System", "ChalkboardSE-Bold", 18);
    ASSERT_TRUE(label);
    label->setAnchorPoint({0, 0});
    EXPECT_FALSE(inkOf(drawInto({100, 30}, *label), 2).empty());
}

TEST_F(LabelTest, AFontThatCannotBeHadGivesNullAndOneLine) {
    std::string font;
    {
        std::ifstream in(kLatinFont, std::ios::binary);
        font.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    struct Case {
        const char* what;
        std::string table;
        std::string fileBytes;  // written as fonts/Bad.ttf
        std::string logged;     // the log line names this
    };
    // Apart from the first row, the "*" entry catches NoSuchFont and leads to a file that can't be
    // used. "Cut short" keeps the first 2048 bytes of a real font, so it starts like one and then
    // ends too early.
    const Case cases[] = {
        {"unknown name, no default", "Other\tLatin.ttf\n", "", "NoSuchFont"},
        {"not a font", "*\tBad.ttf\n", "this is not a font at all", "Bad.ttf"},
        {"empty file", "*\tBad.ttf\n", "", "Bad.ttf"},
        {"cut short", "*\tBad.ttf\n", font.substr(0, 2048), "Bad.ttf"},
        {"missing file", "*\tGone.ttf\n", "", "Gone.ttf"},
        {"missing system file", "*\t/nonexistent/Gone.ttf\n", "", "/nonexistent/Gone.ttf"},
    };
    for (const Case& c : cases) {
        // Opening the stream truncates the file, so no bytes stay from the case before. Cases that
        // don't name Bad.ttf get it too, empty and unused.
        std::ofstream(root / "fonts" / "Bad.ttf", std::ios::binary) << c.fileBytes;
        writeTable(c.table);
        logLines.clear();
        EXPECT_FALSE(Label::create("Hello", "NoSuchFont", 20)) << c.what;
        // Fatal, because the next line reads logLines[0]. Exactly one line: a silent failure is as
        // wrong as a repeated message.
        ASSERT_EQ(logLines.size(), 1u) << c.what;
        EXPECT_NE(logLines[0].find(c.logged), std::string::npos) << c.what << ": " << logLines[0];
    }
}

}  // namespace
