// The settings file: a header line, one "key<TAB>type<TAB>value" line per setting (type i, b, f or
// s; backslash escapes for tab, newline, carriage return, NUL and backslash) and a closing "end"
// line, so a file cut short anywhere is recognised as corrupt rather than read as fewer settings.
#include "engine/app/user_defaults.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"
#include "engine/core/number_text.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

using Value = UserDefaults::Value;
using Values = UserDefaults::Values;

// Keeps the settings as typed values in memory and stores them as a strictly checked text file.
// Construction loads the file: a missing one leaves the store empty, and one that is unreadable or
// fails parse() is set aside and nothing of it is used. Getters look up key and type together and
// fall back to the caller's default. Setters change only the memory and mark it dirty; flush()
// writes it out through serialize(), the counterpart of parse(). parseText() and textOf() give the
// same format without a file, also under another name and version.
constexpr UserDefaults::Format kDefaultsFormat{"eyeclinic-defaults", 1};
constexpr std::string_view kEnd = "end";
// Far above anything the game stores; a bigger file is not ours.
constexpr size_t kMaxFileSize = 1 << 20;

// The characters that would break a line apart, and the letter each is written as after a backslash.
constexpr std::pair<char, char> kEscapes[] = {
    {'\\', '\\'}, {'\t', 't'}, {'\n', 'n'}, {'\r', 'r'}, {'\0', '0'}};

// Once escaped, a text holds no raw tab or newline, so parse() can split lines and fields first
// and unescape the pieces afterwards.
void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto* e =
            std::find_if(std::begin(kEscapes), std::end(kEscapes), [c](auto p) { return p.first == c; });
        if (e == std::end(kEscapes)) {
            out += c;
        } else {
            out += '\\';
            out += e->second;
        }
    }
}

// Undoes appendEscaped() in one pass from the left, so an escaped backslash followed by an n gives
// a backslash and an n, not a newline. An unknown letter makes the whole text invalid.
std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end has no letter to go with it.
        if (++i == text.size()) return std::nullopt;
        const char letter = text[i];
        const auto* e = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                     [letter](auto p) { return p.second == letter; });
        if (e == std::end(kEscapes)) return std::nullopt;
        out += e->first;
    }
    return out;
}

template <class T>
std::optional<T> parseNumber(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const char* ptr = nullptr;
    if constexpr (std::is_floating_point_v<T>) {
        ptr = readFloat(text.data(), end, value);
    } else {
        const auto [stop, ec] = std::from_chars(text.data(), end, value);
        ptr = ec == std::errc() ? stop : nullptr;
    }
    // The number must fill the whole text: "12x" stops at the x and is refused, as is an int out
    // of range, which leaves ptr null. The empty test is needed for a view without data, whose
    // null end would equal that null ptr.
    if (ptr != end || text.empty()) return std::nullopt;
    return value;
}

// Holds either values or a fault: on a fault the values read so far are dropped.
struct ParseResult {
    Values values;
    std::string fault;  // empty when the file is good
};

// The type letter picks the alternative held in the Value, and find() later insists on that same
// type. Booleans are spelled out, so "1" is refused; an unknown type gives nullopt, which fails
// the whole file.
std::optional<Value> parseValue(std::string_view type, std::string_view text) {
    if (type == "i") {
        if (auto v = parseNumber<int>(text)) return *v;
    } else if (type == "f") {
        if (auto v = parseNumber<float>(text)) return *v;
    } else if (type == "b") {
        if (text == "true") return true;
        if (text == "false") return false;
    } else if (type == "s") {
        if (auto v = unescape(text)) return std::move(*v);
    }
    return std::nullopt;
}

// The first line: "<format name><TAB><version>". A fault, or empty when this game can read the file.
std::string headerFault(std::string_view line, UserDefaults::Format format) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos || line.substr(0, tab) != format.name) {
        return "not a " + std::string(format.name) + " file (bad header)";
    }
    const std::optional<int> version = parseNumber<int>(line.substr(tab + 1));
    if (!version || *version < 1) return "not a " + std::string(format.name) + " file (bad version)";
    // Versions from 1 up to the format's own pass and are read by the same rules; a higher one is
    // a fault like any other, so load() sets that file aside too.
    if (*version > format.version) {
        return "written by a newer game (version " + std::to_string(*version) + "; this one reads up to " +
               std::to_string(format.version) + ")";
    }
    return {};
}

ParseResult parse(std::string_view text, UserDefaults::Format format) {
    ParseResult result;
    // Clears what was read before the bad line, so a caller cannot end up with half the settings.
    const auto faultAt = [&](size_t line, const char* what) {
        result.values.clear();
        result.fault = "line " + std::to_string(line) + ": " + what;
        return result;
    };
    size_t lineNo = 0;
    bool ended = false;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        ++lineNo;
        // The closing line needs its newline as well: a file that stops right after "end" counts
        // as cut short.
        if (newline == std::string_view::npos) return faultAt(lineNo, "cut short (no line end)");
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline + 1);
        if (ended) return faultAt(lineNo, "text after the end line");
        if (lineNo == 1) {
            if (std::string fault = headerFault(line, format); !fault.empty())
                return faultAt(lineNo, fault.c_str());
            continue;
        }
        // A setting whose key is "end" is not mistaken for this line, since its own line goes on
        // with a tab and a type.
        if (line == kEnd) {
            ended = true;
            continue;
        }
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        // Exactly two tabs are allowed; a third cannot belong to a value, where it would have been
        // escaped.
        if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos) {
            return faultAt(lineNo, "expected key, type and value separated by tabs");
        }
        const auto key = unescape(line.substr(0, tab1));
        if (!key) return faultAt(lineNo, "bad escape in the key");
        // For "volume<TAB>f<TAB>0.5" the tabs are at 6 and 8: the key is the first 6 characters,
        // the type the single one at 7, and the value starts at 9.
        auto value = parseValue(line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1));
        if (!value) return faultAt(lineNo, "bad type or value");
        // If a key occurs twice, the later line wins.
        result.values.insert_or_assign(*key, std::move(*value));
    }
    // A file of zero bytes skips the loop altogether, while one with only a header gets to the
    // next check.
    if (lineNo == 0) return faultAt(1, "empty file");
    if (!ended) return faultAt(lineNo, "cut short (no end line)");
    return result;
}

// Writes what parse() accepts: a true boolean "sound" gives the header, "sound<TAB>b<TAB>true" and
// the end line. A new type in Value needs a branch here and one in parseValue().
std::string serialize(const Values& values, UserDefaults::Format format) {
    std::string out(format.name);
    out.append("\t").append(std::to_string(format.version)).append("\n");
    char number[32];
    for (const auto& [key, value] : values) {
        appendEscaped(out, key);
        if (const int* i = std::get_if<int>(&value)) {
            // The buffer has room for the longest int, "-2147483648" with 11 characters, so the
            // error code is not looked at.
            const auto r = std::to_chars(number, number + sizeof number, *i);
            out.append("\ti\t").append(number, r.ptr);
        } else if (const float* f = std::get_if<float>(&value)) {
            // Shortest form that reads back to the same float.
            out.append("\tf\t").append(number, writeFloat(number, number + sizeof number, *f));
        } else if (const bool* b = std::get_if<bool>(&value)) {
            out.append("\tb\t").append(*b ? "true" : "false");
        } else {
            // The last branch takes for granted that what is left is a string; std::get would
            // throw on another type.
            out.append("\ts\t");
            appendEscaped(out, std::get<std::string>(value));
        }
        out += '\n';
    }
    out.append(kEnd).append("\n");
    return out;
}

}  // namespace

std::optional<Values> UserDefaults::parseText(std::string_view text, std::string& fault) {
    return parseText(text, kDefaultsFormat, fault);
}

std::string UserDefaults::textOf(const Values& values) {
    return textOf(values, kDefaultsFormat);
}

std::optional<Values> UserDefaults::parseText(std::string_view text, Format format, std::string& fault) {
    ParseResult parsed = parse(text, format);
    fault = std::move(parsed.fault);
    // The fault decides, not the number of values: a header and an end line alone are a good file
    // with no settings.
    if (!fault.empty()) return std::nullopt;
    return std::move(parsed.values);
}

std::string UserDefaults::textOf(const Values& values, Format format) {
    return serialize(values, format);
}

UserDefaults& UserDefaults::instance() {
    // The path is fixed and the file loaded on the first call, so FileUtils::setWritableFolder()
    // has an effect here only if called before that.
    static UserDefaults defaults(FileUtils::instance().writableFolder() / kFileName);
    return defaults;
}

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)) {
    load();
}

void UserDefaults::load() {
    values_.clear();
    dirty_ = false;
    // A leftover <file>.tmp from a save that was cut off is never read: the rename did not happen,
    // so the file itself still holds the last good save.
    std::string unused;
    const auto bytes = readWholeFile(file_, kMaxFileSize, unused);
    if (!bytes) {
        // No file yet is the normal first start: nothing to report and nothing to set aside. errno
        // still holds the reason left by readWholeFile(), so no other call may come in between.
        if (errno == ENOENT) return;
        // Copied before setFileAside() runs, whose own system calls may change errno and the text
        // behind strerror().
        const std::string fault = std::strerror(errno);
        logWarning("settings file %s cannot be read (%s); %s; using defaults", file_.c_str(), fault.c_str(),
                   setFileAside(file_).c_str());
        return;
    }
    ParseResult parsed =
        parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), kDefaultsFormat);
    if (!parsed.fault.empty()) {
        // Once the bad file has been renamed, the next flush() writes a new one instead of
        // replacing it, and the damaged settings can still be looked at.
        logWarning("settings file %s is corrupt (%s); %s; using defaults", file_.c_str(),
                   parsed.fault.c_str(), setFileAside(file_).c_str());
        return;
    }
    values_ = std::move(parsed.values);
}

// Null both for a missing key and for a value of another type: a setting stored as int 1 is not
// found as a float. The pointer leads into values_, so the getters copy from it at once.
template <class T>
const T* UserDefaults::find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : std::get_if<T>(&it->second);
}

int UserDefaults::integerForKey(std::string_view key, int fallback) const {
    const int* v = find<int>(key);
    return v ? *v : fallback;
}

bool UserDefaults::boolForKey(std::string_view key, bool fallback) const {
    const bool* v = find<bool>(key);
    return v ? *v : fallback;
}

float UserDefaults::floatForKey(std::string_view key, float fallback) const {
    const float* v = find<float>(key);
    return v ? *v : fallback;
}

std::string UserDefaults::stringForKey(std::string_view key, std::string_view fallback) const {
    const std::string* v = find<std::string>(key);
    return v ? *v : std::string(fallback);
}

// Ignores the type, so it can be true for a key whose typed getter still returns the fallback.
bool UserDefaults::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void UserDefaults::set(std::string_view key, Value value) {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        // Setting the same value again does not cause a write. The comparison includes the type,
        // so float 1 over int 1 counts as a change.
        if (it->second == value) return;
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    dirty_ = true;
}

void UserDefaults::setIntegerForKey(std::string_view key, int value) {
    set(key, value);
}
void UserDefaults::setBoolForKey(std::string_view key, bool value) {
    set(key, value);
}
void UserDefaults::setFloatForKey(std::string_view key, float value) {
    set(key, value);
}
void UserDefaults::setStringForKey(std::string_view key, std::string_view value) {
    set(key, std::string(value));
}

// Removing a key that is not there leaves the store unmarked, so flush() has nothing to write.
void UserDefaults::removeKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

// True also when there was nothing to save. The mark is cleared only after a successful write, so
// after a failure the next call tries again with the values of that moment.
bool UserDefaults::flush() {
    if (!dirty_) return true;
    if (!writeFileAtomically(file_, serialize(values_, kDefaultsFormat))) return false;
    dirty_ = false;
    return true;
}

}  // namespace engine
