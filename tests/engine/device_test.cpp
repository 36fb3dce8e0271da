// The device language from the locale variables (SDL's preferred locales without them), and the
// tablet switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/device.h"

using namespace engine;

namespace {

// Runs Device's language and tablet queries against a controlled process environment, so the shell
// that starts the tests can't sway the results. The fixture saves and unsets the variables listed
// here, a test sets the ones its case needs and asks Device, and teardown restores the environment
// and clears both overrides. The environment and the overrides outlive a single test, so a
// variable that a test sets has to be in this list or it leaks into later tests.
constexpr const char* kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "EYECLINIC_TABLET"};

// Clears the locale variables for each test and puts the process's own values back after it.
struct DeviceTest : ::testing::Test {
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // Copied into a string before unsetenv, which may invalidate the pointer from getenv.
            // An unset variable is kept as nullopt, apart from one set to an empty string.
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override {
        // A variable that was unset is unset again, not left as an empty string.
        for (const auto& [name, value] : saved) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
        Device::setLanguageOverride(std::nullopt);
        Device::setTabletOverride(std::nullopt);
    }
    // Unsets the whole list first, so a table row doesn't inherit variables from the row before
    // it.
    static void setOnly(const std::vector<std::pair<const char*, const char*>>& vars) {
        for (const char* name : kVariables) unsetenv(name);
        for (const auto& [name, value] : vars) setenv(name, value, 1);
    }

    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

}  // namespace

TEST_F(DeviceTest, LocaleNamesMapToTheGameLanguageCodes) {
    // The numbers pin the values of the Language enumerators, so reordering them fails here.
    // Letter case, the separator (- or _) and whatever follows the language make no difference: JA
    // and ja_JP.UTF-8 both give 1.
    const std::pair<const char*, int> cases[] = {
        {"en_GB.UTF-8", 0},
        {"zh_CN.UTF-8", 2},
        {"zh-Hans", 2},
        {"fr_FR", 3},
        {"it", 4},
        {"DE", 5},
        {"es@euro", 6},
        {"ru_RU.KOI8-R", 7},
        {"ko-KR", 8},
        {"ja_JP.UTF-8", 1},
        {"JA", 1},
        // Unknown languages count as English.
        {"pt_BR", 0},
        {"", 0},
        {"C", 0},
    };
    for (const auto& [locale, code] : cases) {
        EXPECT_EQ(int(Device::languageFromLocale(locale)), code) << locale;
    }
}

TEST_F(DeviceTest, LanguageComesFromTheLocaleVariablesInGettextsOrder) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> vars;
        Language expected;
    };
    // C counts differently by variable. In LANGUAGE it is passed over: ":C:es_ES" skips the empty
    // entry and C and gives Spanish. In LC_ALL it settles the matter: English, though LANG says
    // ja_JP.
    const Case cases[] = {
        {"LANG", {{"LANG", "fr_FR.UTF-8"}}, Language::French},
        {"LC_ALL over LANG", {{"LANG", "fr_FR.UTF-8"}, {"LC_ALL", "de_DE"}}, Language::German},
        {"LC_MESSAGES over LANG", {{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "it_IT"}}, Language::Italian},
        {"LC_ALL over LC_MESSAGES", {{"LC_MESSAGES", "it_IT"}, {"LC_ALL", "de_DE.UTF-8"}}, Language::German},
        {"LANGUAGE over the locale",
         {{"LANG", "fr_FR.UTF-8"}, {"LC_ALL", "de_DE"}, {"LANGUAGE", "ko"}},
         Language::Korean},
        {"first of a LANGUAGE list", {{"LANGUAGE", "ru:en"}}, Language::Russian},
        {"LANGUAGE entries naming no language passed over",
         {{"LANGUAGE", ":C:es_ES"}, {"LANG", "fr_FR"}},
         Language::Spanish},
        {"a LANGUAGE naming none leaves it to the locale", {{"LANGUAGE", "C"}, {"LANG", "fr_FR"}}, Language::French},
        {"LC_MESSAGES when LANG names no language",
         {{"LANG", "C.UTF-8"}, {"LC_MESSAGES", "it_IT"}},
         Language::Italian},
        {"Korean", {{"LANG", "ko_KR.UTF-8"}}, Language::Korean},
        {"Japanese", {{"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
        {"Japanese messages in an English locale", {{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}},
         Language::Japanese},
        {"the C locale over LANG is English", {{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
        {"nothing set", {}, Language::English},
        {"only the C locale", {{"LANG", "C"}, {"LC_ALL", "POSIX"}}, Language::English},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setOnly(c.vars);
        EXPECT_EQ(Device::language(), c.expected);
    }
}

TEST_F(DeviceTest, LanguageOverrideWinsUntilCleared) {
    // French differs from both the override and the English fallback, so the last check shows that
    // the variables are read again.
    setOnly({{"LANG", "fr_FR.UTF-8"}});
    Device::setLanguageOverride(Language::Spanish);
    EXPECT_EQ(Device::language(), Language::Spanish);
    Device::setLanguageOverride(std::nullopt);
    EXPECT_EQ(Device::language(), Language::French);
}

TEST_F(DeviceTest, TabletOnlyWhenAskedFor) {
    struct Case {
        const char* env;  // EYECLINIC_TABLET; nullptr for unset
        // nullopt leaves the answer to the variable; a value beats it both ways, so "1" with false
        // gives false, and unset with true gives true.
        std::optional<bool> override;
        bool expected;
    };
    const Case cases[] = {
        {nullptr, std::nullopt, false}, {"1", std::nullopt, true}, {"0", std::nullopt, false},
        {"yes", std::nullopt, false},   {"1", false, false},       {nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env ? c.env : "unset");
        c.env ? setenv("EYECLINIC_TABLET", c.env, 1) : unsetenv("EYECLINIC_TABLET");
        // Set on every row, nullopt included, so no override carries over from the row before.
        Device::setTabletOverride(c.override);
        EXPECT_EQ(Device::isTablet(), c.expected);
    }
}
