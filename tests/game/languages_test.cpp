// The language table: the file format as the reader takes it, over-long entries, the lookup's
// fallback to its very key, and the shipped files chosen by the device language, with every menu
// title translated and drawable in its title font.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <algorithm>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/device.h"
#include "engine/app/file_utils.h"
#include "engine/core/log.h"
#include "engine/render/font.h"
#include "game/bridge/GrownUpMessages.h"
#include "game/support/JWLanguages.h"

using namespace engine;
using JWSupports::JWLanguages;
using Texts = std::map<std::string, std::string>;

namespace {

// The titles the pens and stamps menus look up.
constexpr const char* kMenuKeys[] = {"Pencil", "Highlighter", "Two-color pen", "Two-color Pen",
                                     "Chalk",  "Color Pen",   "Stamp"};
// The locale test saves and clears all four before it sets LANG. LANGUAGE, LC_ALL and LC_MESSAGES
// outrank LANG for messages, so one exported by the shell could otherwise decide the language.
constexpr const char* kLocaleVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Captures the log, and leaves the shared table as the device's own language loads it.
struct LanguagesTest : ::testing::Test {
    void SetUp() override {
        // setLogSink hands back the sink it replaces, kept here for TearDown. The line arrives as
        // a view, so it is copied into a string that can be read after the call.
        previousSink = setLogSink([this](LogLevel, std::string_view line) { logLines.emplace_back(line); });
    }
    // The order matters: the override goes first, so that the reload follows the device's
    // language, and the sink goes last, so that anything the reload logs stays out of the normal
    // log. The lambda holds `this`, so it must be unhooked before the fixture dies.
    void TearDown() override {
        Device::setLanguageOverride(std::nullopt);
        JWLanguages::curLanguages()->resetCurrentLanguage();
        setLogSink(std::move(previousSink));
    }
    // Every call reloads the one shared table, so a reference from an earlier call shows the new
    // language afterwards. Finish checking one language before loading the next.
    static JWLanguages& loadFor(Language language) {
        Device::setLanguageOverride(language);
        JWLanguages& table = *JWLanguages::curLanguages();
        table.resetCurrentLanguage();
        return table;
    }
    // Reads into a fresh map, leaving the shared table alone. The name "test.txt" is what the log
    // checks below look for.
    Texts parse(std::string_view text) {
        Texts texts;
        JWLanguages::parseTexts(text, texts, "test.txt");
        return texts;
    }

    std::vector<std::string> logLines;
    LogSink previousSink;
};

// The code points of a UTF-8 text; nullopt when it is not UTF-8.
std::optional<std::vector<uint32_t>> codePoints(std::string_view text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Number of continuation bytes the lead byte announces. A byte from 0x80 to 0xBF cannot
        // start a character and gives -1.
        const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        // The character needs `extra` + 1 bytes: with a lead announcing 2 and only 2 bytes left, 2
        // <= 2 rejects the text before the loop below reads past its end.
        if (extra < 0 || text.size() - i <= size_t(extra)) return std::nullopt;
        // The shift leaves just the payload bits of the lead. For え (E3 81 88) `extra` is 2 and
        // the mask 0x0F, giving 3; the next bytes add 6 bits each: 0xC1, then 0x3048.
        uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + size_t(k)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (next & 0x3F);
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

}  // namespace

TEST_F(LanguagesTest, EntriesAreReadAsTheFileFormatSays) {
    struct Case {
        const char* what;
        const char* file;
        Texts expected;
    };
    // Left out without complaint are entries with an empty key, an empty value or no separator.
    // The last case is not valid UTF-8 and must still come through byte for byte.
    const Case cases[] = {
        {"a translated entry with a separator", "\"Pencil\" = \"えんぴつ\";", {{"Pencil", "えんぴつ"}}},
        {"nothing between the key and the value", "\"Pencil\"\"えんぴつ\";", {}},
        {"any separator that is not empty", "\"Pencil\"=>\"X\";\"Chalk\"x\"Y\";", {{"Pencil", "X"}, {"Chalk", "Y"}}},
        {"an empty value", "\"Stamp\" = \"\";", {}},
        {"an empty key", "\"\" = \"Stamp\";", {}},
        {"a later entry wins", "\"Chalk\" = \"A\";\n\"Chalk\" = \"B\";\n", {{"Chalk", "B"}}},
        {"a later empty value leaves the earlier one", "\"Stamp\" = \"S\";\"Stamp\" = \"\";", {{"Stamp", "S"}}},
        {"comments and line breaks between entries",
         "/* menu titles */\r\n\"A\" = \"1\";\r\n// more\n\"B\" = \"2\";\r\n",
         {{"A", "1"}, {"B", "2"}}},
        {"what follows the value is ignored", "\"A\" = \"1\" \"2\" = \"3\";", {{"A", "1"}}},
        {"an entry opening on a semicolon", "\";\"A\" = \"1\";", {{"A", "1"}}},
        {"the last entry without its semicolon", "\"A\" = \"1\"", {{"A", "1"}}},
        {"a value cut short by the end of the file", "\"A\" = \"1", {{"A", "1"}}},
        {"a quote as the last byte", "\"A\" = \"1\";\"", {{"A", "1"}}},
        {"a semicolon inside a key ends the entry", "\"A;B\" = \"1\";\"C\" = \"2\";", {{"C", "2"}}},
        {"no quote at all", "a comment ; and nothing else", {}},
        {"bytes kept as they are", "\"K\xFF\" = \"\x01\xFE\";", {{"K\xFF", "\x01\xFE"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse(c.file), c.expected);
    }
    // The loop does not clear the log, so this one check covers all the cases: even a malformed
    // entry is skipped silently.
    EXPECT_TRUE(logLines.empty());
}

TEST_F(LanguagesTest, AnOverLongEntryIsLeftOutAndTheNextOneRead) {
    struct Case {
        size_t entryLength;  // from the key's opening quote (excluded) to the semicolon (excluded)
        bool kept;
        bool closed;  // with its semicolon, and a normal entry after it
    };
    // The pair at the limit and one above it pins the boundary; the unclosed case runs to the end
    // of the file, and the last one is far beyond any buffer of about the limit's size.
    const Case cases[] = {
        {JWLanguages::kMaxEntryLength, true, true},
        {JWLanguages::kMaxEntryLength + 1, false, true},
        {JWLanguages::kMaxEntryLength + 1, false, false},
        {size_t(1) << 20, false, true},
    };
    const std::string head = "Long\" = \"";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entryLength);
        logLines.clear();
        // Takes off the 9 bytes of `head` and the closing quote, so that the whole entry has the
        // wanted length: for 1048576 the value has 1048566 bytes.
        const std::string value(c.entryLength - head.size() - 1, 'x');
        std::string file = "\"" + head + value + "\"";
        if (c.closed) file += ";\n\"Chalk\" = \"C\";";
        const Texts texts = parse(file);
        EXPECT_EQ(texts.count("Long"), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(texts.at("Long"), value);
        }
        if (c.closed) {
            EXPECT_EQ(texts.count("Chalk"), 1u);
        }
        // An assertion rather than an expectation, because logLines[0] is read next.
        ASSERT_EQ(logLines.size(), c.kept ? 0u : 1u);
        if (!c.kept) {
            EXPECT_NE(logLines[0].find("test.txt"), std::string::npos) << logLines[0];
            // The limit is spelled out here while the lengths above come from kMaxEntryLength, so
            // changing the constant means changing this text too.
            EXPECT_NE(logLines[0].find("longer than 10239"), std::string::npos) << logLines[0];
        }
    }
}

// A NUL byte in a key or a value (a value of NULs gave an empty title, drawn into a texture of no
// size) leaves that entry out with a line naming the file; the entries around it are read.
TEST_F(LanguagesTest, AnEntryWithANulByteIsLeftOutAndTheNextOneRead) {
    using namespace std::string_literals;
    // The files are std::string with the `s` suffix because a plain C string would end at its
    // first NUL. Do not put an octal digit right after \0 in these literals: it would become part
    // of the escape.
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"a value of NULs only", "\"A\" = \"1\";\"Stamp\" = \"\0\0\0\";\"B\" = \"2\";"s},
        {"a NUL inside a value", "\"A\" = \"1\";\"Stamp\" = \"St\0mp\";\"B\" = \"2\";"s},
        {"a NUL in the key", "\"A\" = \"1\";\"Sta\0mp\" = \"S\";\"B\" = \"2\";"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logLines.clear();
        // The parentheses round Texts{...} keep the macro from splitting its argument at the
        // commas.
        EXPECT_EQ(parse(c.file), (Texts{{"A", "1"}, {"B", "2"}}));
        ASSERT_EQ(logLines.size(), 1u);
        // The first entry, "A" = "1"; with its semicolon, takes 10 bytes (3 + 3 + 3 + 1), so the
        // bad entry's opening quote is at byte 10, counted from 0.
        EXPECT_NE(logLines[0].find("test.txt: the entry at byte 10 holds a NUL byte"), std::string::npos) << logLines[0];
    }
    // Between entries it is a byte like any other there.
    logLines.clear();
    EXPECT_EQ(parse("\"A\" = \"1\";\0\n\"B\" = \"2\";"s), (Texts{{"A", "1"}, {"B", "2"}}));
    EXPECT_TRUE(logLines.empty());
}

TEST_F(LanguagesTest, AKeyWithoutATextComesBackAsTheVeryPointer) {
    JWLanguages& table = *JWLanguages::curLanguages();
    // Fills the shared table by hand, with no file read; TearDown's reload throws these entries
    // away.
    table.texts = {{"Pencil", "えんぴつ"}, {"Stamp", ""}};
    const char* unknown = "Eraser";
    // EXPECT_EQ on two char pointers compares addresses, which is the point here: the caller gets
    // its own pointer back, not a copy. EXPECT_STREQ below compares the characters.
    EXPECT_EQ(table.valueForString(unknown), unknown);
    const char* empty = "Stamp";
    EXPECT_EQ(table.valueForString(empty), empty);
    // A key built at run time, equal to a stored one, finds its text.
    const std::string pencil = "Pencil";
    EXPECT_STREQ(table.valueForString(pencil.c_str()), "えんぴつ");
    EXPECT_EQ(table.valueForString(nullptr), nullptr);
}

TEST_F(LanguagesTest, TheDeviceLanguagePicksTheFileAndTheTitleFont) {
    struct Case {
        Language language;
        const char* pencil;
        const char* titleFont;
    };
    // Only Japanese has texts and a title font of its own here; French, Chinese and Korean are
    // expected to get the same as English.
    const Case cases[] = {
        {Language::Japanese, "えんぴつ", "MotoyaLMaru"},  {Language::English, "Pencil", "ChalkboardSE-Bold"},
        {Language::French, "Pencil", "ChalkboardSE-Bold"}, {Language::Chinese, "Pencil", "ChalkboardSE-Bold"},
        {Language::Korean, "Pencil", "ChalkboardSE-Bold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        const JWLanguages& table = loadFor(c.language);
        EXPECT_EQ(table.currentLanguage, int(c.language));
        EXPECT_STREQ(table.valueForString("Pencil"), c.pencil);
        // In English the text equals the key, so the lookup above would also pass on an empty
        // table through its fallback. This shows that the file was really read.
        EXPECT_EQ(table.texts.count("Pencil"), 1u);
        EXPECT_STREQ(table.titleFontName(), c.titleFont);
    }
    EXPECT_TRUE(logLines.empty());
}

TEST_F(LanguagesTest, AJapaneseLocaleShowsTheJapaneseTexts) {
    // The optional tells an unset variable from one set to an empty string, so each is put back as
    // it was. The value is copied because getenv's pointer may not survive the changes below.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const char* name : kLocaleVariables) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        unsetenv(name);
    }
    setenv("LANG", "ja_JP.UTF-8", 1);
    Device::setLanguageOverride(std::nullopt);
    JWLanguages& table = *JWLanguages::curLanguages();
    table.resetCurrentLanguage();
    // Restored before the first check, so a failing one cannot leave the process, and the tests
    // after it, with a changed locale.
    for (const auto& [name, value] : saved) value ? setenv(name, value->c_str(), 1) : unsetenv(name);

    EXPECT_EQ(table.currentLanguage, JWLanguages::kJapanese);
    EXPECT_STREQ(table.valueForString("Stamp"), "スタンプ");
}

TEST_F(LanguagesTest, EveryMenuTitleIsInBothFilesAndJapaneseIsTranslated) {
    for (const Language language : {Language::English, Language::Japanese}) {
        const JWLanguages& table = loadFor(language);
        for (const char* key : kMenuKeys) {
            SCOPED_TRACE(std::string(JWLanguages::fileForLanguage(int(language))) + ": " + key);
            // Keys are case-sensitive, so "Two-color pen" and "Two-color Pen" each need an entry.
            // Stopping here also keeps at() below from throwing.
            ASSERT_EQ(table.texts.count(key), 1u);
            const std::string& text = table.texts.at(key);
            if (language == Language::English) {
                EXPECT_EQ(text, key);
                continue;
            }
            // Kana and kanji only: no English word left untranslated.
            const auto points = codePoints(text);
            ASSERT_TRUE(points);
            // Kana and kanji lie above U+3000, while Latin letters and the plain space lie below
            // it, so a single one of those fails the title.
            for (const uint32_t cp : *points) EXPECT_GE(cp, 0x3000u) << text;
        }
    }
}

TEST_F(LanguagesTest, JapaneseTitlesHaveEveryGlyphInTheirTitleFont) {
    // SDL_ttf may already be running from an earlier test; TTF_Init returns 0 on success.
    ASSERT_TRUE(TTF_WasInit() || TTF_Init() == 0) << TTF_GetError();
    const JWLanguages& table = loadFor(Language::Japanese);
    const auto missingGlyphs = [&](const char* fontName) {
        const std::string file = FontLibrary::instance().fileFor(fontName);
        EXPECT_FALSE(file.empty()) << fontName;
        TTF_Font* font = TTF_OpenFont(FileUtils::instance().fullPath(file).c_str(), 22);
        // An expectation, because ASSERT_TRUE returns without a value and would not compile in a
        // lambda that returns a string.
        EXPECT_TRUE(font) << file;
        std::string missing;
        for (const char* key : kMenuKeys) {
            const std::string text = table.valueForString(key);
            for (const uint32_t cp : codePoints(text).value_or(std::vector<uint32_t>{})) {
                // Adds the title once per character the font lacks. Without a font every character
                // counts as missing, so a failed open cannot pass for a complete font.
                if (!font || !TTF_GlyphIsProvided32(font, cp)) missing += text + " ";
            }
        }
        if (font) TTF_CloseFont(font);
        return missing;
    };
    EXPECT_EQ(missingGlyphs(table.titleFontName()), "");
    // The Latin title font would draw empty boxes: the reason for the font of its own.
    EXPECT_NE(missingGlyphs("ChalkboardSE-Bold"), "");
}

// The messages for grown-ups were English only, some as system boxes. Every one is in both
// files; the Japanese is ordinary written Japanese (kanji among the kana, not kana alone) with
// the same "{name}" fields to fill in, and its title font draws every character.
TEST_F(LanguagesTest, EveryMessageForGrownUpsIsInJapaneseWithKanji) {
    const char* const keys[] = {
        GrownUpMessages::kLeaveQuestion,  GrownUpMessages::kLeave,         GrownUpMessages::kStay,
        GrownUpMessages::kLauncherAdded,  GrownUpMessages::kLauncherThere, GrownUpMessages::kLauncherNoHome,
        GrownUpMessages::kLauncherFailed, GrownUpMessages::kMailByHand,    GrownUpMessages::kPageByHand,
        GrownUpMessages::kSaveFailed,     GrownUpMessages::kMailDownloaded, GrownUpMessages::kHomeScreenHowTo,
        "For grown-ups: type the answer.",
    };
    const auto fields = [](const std::string& text) {
        std::vector<std::string> found;
        // Collects each field with its braces, in order: "a {x} b {y}" gives "{x}" and "{y}".
        for (size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1))
            found.push_back(text.substr(at, text.find('}', at) - at + 1));
        return found;
    };
    ASSERT_TRUE(TTF_WasInit() || TTF_Init() == 0) << TTF_GetError();
    // Checked in full before the Japanese load below, which replaces the contents of this same
    // table.
    const JWLanguages& english = loadFor(Language::English);
    for (const char* key : keys) EXPECT_EQ(english.texts.count(key), 1u) << key;
    const JWLanguages& japanese = loadFor(Language::Japanese);
    TTF_Font* font = TTF_OpenFont(FileUtils::instance().fullPath(FontLibrary::instance().fileFor(japanese.titleFontName())).c_str(), 22);
    ASSERT_TRUE(font);
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        ASSERT_EQ(japanese.texts.count(key), 1u);
        const std::string& text = japanese.texts.at(key);
        const auto points = codePoints(text);
        ASSERT_TRUE(points);
        // This range is the block of common kanji: 開 (U+958B) is in it, え (U+3048) is not.
        const bool kanji = std::any_of(points->begin(), points->end(), [](uint32_t cp) { return cp >= 0x4E00 && cp <= 0x9FFF; });
        EXPECT_TRUE(kanji) << text;
        // The key is itself the English text, so it supplies the expected fields. The vectors are
        // compared in order, so a translation that swaps two fields fails.
        EXPECT_EQ(fields(text), fields(key)) << text;
        for (const uint32_t cp : *points) EXPECT_TRUE(TTF_GlyphIsProvided32(font, cp)) << text << ": U+" << std::hex << cp;
    }
    TTF_CloseFont(font);
    // Filled in where the game knows the value.
    EXPECT_EQ(GrownUpMessages::text(GrownUpMessages::kPageByHand, {{"page", "https://example.org/"}}),
              "ページを開けませんでした。ブラウザで https://example.org/ を開いてください。");
}
