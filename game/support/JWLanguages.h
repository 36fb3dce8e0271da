// The texts the program shows, in the device's language: a key -> text table loaded once from
// "jp.txt" or "en.txt" and looked up by the English text, which is also what a missing entry
// gives back.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace JWSupports {

class JWLanguages {
public:
    // The language code of Japanese, the one language with a file of its own.
    static constexpr int kJapanese = 1;
    // The longest entry text (from the key's opening quote to the semicolon) a file may hold.
    static constexpr size_t kMaxEntryLength = 10239;

    virtual ~JWLanguages() = default;

    // The table, created and loaded on the first call.
    static JWLanguages* curLanguages();

    // The text stored for `key`, else `key` itself (the very pointer). A text stays valid until
    // the table is reloaded.
    const char* valueForString(const char* key) const;
    // Reads the device language and loads its file into `texts`.
    void initCurLanguage();
    // Empties the table and loads it again (the language may have changed).
    void resetCurrentLanguage();

    // The file loaded for a language code.
    static const char* fileForLanguage(int language);
    // The font the titles are drawn in: the Latin title font has no kana or kanji, so the
    // Japanese texts get a Japanese font.
    const char* titleFontName() const;

    // Adds the entries of a language file's bytes to `texts` (a later entry replaces an earlier
    // one). An entry longer than kMaxEntryLength is left out with one log line naming `file`.
    static void parseTexts(std::string_view data, std::map<std::string, std::string>& texts, const char* file);

    // The language code the device reported when the table was loaded.
    int currentLanguage = 0;
    std::map<std::string, std::string> texts;

private:
    JWLanguages() = default;
};

}  // namespace JWSupports
