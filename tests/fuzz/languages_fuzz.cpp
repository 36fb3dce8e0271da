// The language-file reader on any bytes: it stays inside them, keeps only what the entry rules
// allow, and keeps exactly what a plain byte-by-byte reading of those rules keeps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "game/support/JWLanguages.h"

using JWSupports::JWLanguages;
using Texts = std::map<std::string, std::string>;

namespace {

// The rules as a C reader would follow them, one byte at a time into a fixed entry buffer: the
// reference the table's own reader is held against.
Texts readByteByByte(const uint8_t* data, size_t size) {
    Texts texts;
    static char entry[JWLanguages::kMaxEntryLength];
    size_t pos = 0;
    while (pos < size) {
        while (pos < size && data[pos] != '"') ++pos;
        if (pos == size) break;
        ++pos;
        if (pos == size || data[pos] == ';') {
            ++pos;
            continue;
        }
        size_t length = 0;
        bool tooLong = false;
        for (; pos < size && data[pos] != ';'; ++pos) {
            if (length == sizeof entry) {
                tooLong = true;
            } else {
                entry[length++] = char(data[pos]);
            }
        }
        ++pos;
        if (tooLong || std::memchr(entry, '\0', length)) continue;
        std::string pieces[3], piece;
        int count = 0;
        for (size_t i = 0; i <= length && count < 3; ++i) {
            if (i < length && entry[i] != '"') {
                piece += entry[i];
            } else if (!piece.empty()) {
                pieces[count++] = std::move(piece);
                piece.clear();
            }
        }
        if (count == 3) texts[pieces[0]] = pieces[2];
    }
    return texts;
}

bool holdsQuoteSemicolonOrNul(const std::string& s) {
    return s.find_first_of(std::string_view("\";\0", 3)) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Over-long entries are logged; a million of those lines would only slow the run.
    engine::setLogSink([](engine::LogLevel, std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Texts texts;
    JWLanguages::parseTexts(std::string_view(reinterpret_cast<const char*>(data), size), texts, "fuzz.txt");
    for (const auto& [key, value] : texts) {
        if (key.empty() || value.empty() || holdsQuoteSemicolonOrNul(key) || holdsQuoteSemicolonOrNul(value)) {
            __builtin_trap();
        }
    }
    if (texts != readByteByByte(data, size)) __builtin_trap();
    return 0;
}
