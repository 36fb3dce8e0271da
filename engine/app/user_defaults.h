// Small typed settings (integers, booleans, floats, strings by key), kept in one text file in the
// writable folder and saved atomically, so a crash or a full disk never loses the last good save.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class UserDefaults {
public:
    static constexpr const char* kFileName = "UserDefaults.txt";

    // The shared store, <writable folder>/UserDefaults.txt, loaded on first use.
    static UserDefaults& instance();
    // A store backed by the given file, loaded now. A missing file is an empty store; a corrupt or
    // unreadable one is moved aside to "<file>.corrupt-<time>" with one log line.
    explicit UserDefaults(std::filesystem::path file);

    // A key that is absent, or was stored as another type, gives the fallback.
    int integerForKey(std::string_view key, int fallback = 0) const;
    bool boolForKey(std::string_view key, bool fallback = false) const;
    float floatForKey(std::string_view key, float fallback = 0) const;
    std::string stringForKey(std::string_view key, std::string_view fallback = {}) const;
    bool hasKey(std::string_view key) const;

    // Changes stay in memory until flush().
    void setIntegerForKey(std::string_view key, int value);
    void setBoolForKey(std::string_view key, bool value);
    void setFloatForKey(std::string_view key, float value);
    void setStringForKey(std::string_view key, std::string_view value);
    void removeKey(std::string_view key);

    // Saves the values if anything changed since the last good save. False, with one log line,
    // when the file cannot be written: the previous file stays as it was and the values stay in
    // memory, so a later flush can still save them.
    bool flush();

    const std::filesystem::path& file() const { return file_; }

    using Value = std::variant<int, bool, float, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;
    // The file's text read and written without the file (the format's own checks): nullopt, with
    // the fault in `fault`, when the text is not a whole settings file.
    static std::optional<Values> parseText(std::string_view text, std::string& fault);
    static std::string textOf(const Values& values);
    // The same lines under another first line, "<name><TAB><version>", for other small files
    // of values. Reading refuses another name, and a version above `version` (a newer game's).
    struct Format {
        std::string_view name;
        int version;
    };
    static std::optional<Values> parseText(std::string_view text, Format format, std::string& fault);
    static std::string textOf(const Values& values, Format format);

private:
    void load();
    void set(std::string_view key, Value value);
    template <class T>
    const T* find(std::string_view key) const;

    std::filesystem::path file_;
    Values values_;
    bool dirty_ = false;
};

}  // namespace engine
