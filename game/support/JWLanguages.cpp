// The language table: which file a language reads, and the reader of its "key" = "value"; entries.
#include "game/support/JWLanguages.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/app/device.h"
#include "engine/app/file_utils.h"
#include "engine/core/log.h"

namespace JWSupports {

namespace {

struct LanguageFile {
    const char* file;
    const char* titleFont;
};
constexpr LanguageFile kJapaneseFile{"jp.txt", "MotoyaLMaru"};
constexpr LanguageFile kEnglishFile{"en.txt", "ChalkboardSE-Bold"};

const LanguageFile& languageFile(int language) {
    return language == JWLanguages::kJapanese ? kJapaneseFile : kEnglishFile;
}

// Cuts an entry's text at its quotes, empty pieces skipped: key, separator, value. How many of
// the three it found.
int cutPieces(std::string_view entry, std::string_view (&pieces)[3]) {
    int count = 0;
    size_t at = 0;
    while (count < 3 && at < entry.size()) {
        const size_t quote = std::min(entry.find('"', at), entry.size());
        if (quote > at) pieces[count++] = entry.substr(at, quote - at);
        at = quote + 1;
    }
    return count;
}

}  // namespace

JWLanguages* JWLanguages::curLanguages() {
    static JWLanguages table;
    static const bool loaded = (table.initCurLanguage(), true);
    (void)loaded;
    return &table;
}

const char* JWLanguages::valueForString(const char* key) const {
    if (!key) return key;
    const auto it = texts.find(key);
    return it == texts.end() || it->second.empty() ? key : it->second.c_str();
}

void JWLanguages::initCurLanguage() {
    currentLanguage = int(engine::Device::language());
    const char* file = fileForLanguage(currentLanguage);
    // A file that cannot be read has been reported by the reader; the keys are shown instead.
    const std::optional<std::vector<uint8_t>> bytes = engine::FileUtils::instance().readBytes(file);
    if (!bytes) return;
    if (bytes->empty()) {
        engine::logWarning("%s: empty; the English texts are shown", file);
        return;
    }
    parseTexts(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), texts, file);
}

void JWLanguages::resetCurrentLanguage() {
    texts.clear();
    initCurLanguage();
}

const char* JWLanguages::fileForLanguage(int language) {
    return languageFile(language).file;
}

const char* JWLanguages::titleFontName() const {
    return languageFile(currentLanguage).titleFont;
}

void JWLanguages::parseTexts(std::string_view data, std::map<std::string, std::string>& texts, const char* file) {
    size_t pos = 0;
    while (pos < data.size()) {
        // Whatever lies before the next quote (comments, line breaks) is not part of an entry.
        const size_t opening = data.find('"', pos);
        if (opening == std::string_view::npos) break;
        pos = opening + 1;
        if (pos == data.size() || data[pos] == ';') {
            ++pos;
            continue;
        }
        const size_t end = std::min(data.find(';', pos), data.size());
        const std::string_view entry = data.substr(pos, end - pos);
        pos = end + 1;
        if (entry.size() > kMaxEntryLength) {
            engine::logWarning("%s: the entry at byte %zu is longer than %zu bytes; left out", file, opening,
                               kMaxEntryLength);
            continue;
        }
        // A NUL would end the text wherever it is drawn (a value of NULs shows as nothing at all).
        if (entry.find('\0') != std::string_view::npos) {
            engine::logWarning("%s: the entry at byte %zu holds a NUL byte; left out", file, opening);
            continue;
        }
        std::string_view pieces[3];
        if (cutPieces(entry, pieces) < 3) continue;
        texts.insert_or_assign(std::string(pieces[0]), std::string(pieces[2]));
    }
}

}  // namespace JWSupports
