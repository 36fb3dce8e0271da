// Device queries on SDL and the POSIX locale variables.
#include "engine/app/device.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine {

namespace {

std::optional<Language> gLanguageOverride;
std::optional<bool> gTabletOverride;

struct LanguageName {
    std::string_view code;  // ISO 639-1
    Language language;
};
constexpr LanguageName kLanguages[] = {
    {"en", Language::English}, {"ja", Language::Japanese}, {"zh", Language::Chinese},
    {"fr", Language::French},  {"it", Language::Italian},  {"de", Language::German},
    {"es", Language::Spanish}, {"ru", Language::Russian},  {"ko", Language::Korean},
};

// "C" and "POSIX" name no language; they are what a system without a locale reports.
bool namesNoLanguage(std::string_view locale) {
    const std::string_view base = locale.substr(0, locale.find_first_of(".@"));
    return base.empty() || base == "C" || base == "POSIX";
}

std::optional<Language> fromSdl() {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales) return std::nullopt;
    std::optional<Language> found;
    for (const SDL_Locale* l = locales; l->language; ++l) {
        if (namesNoLanguage(l->language)) continue;
        found = Device::languageFromLocale(l->language);
        break;
    }
    SDL_free(locales);
    return found;
}

// LANGUAGE is gettext's list of languages, best first, separated by colons.
std::optional<Language> fromLanguageList() {
    const char* value = std::getenv("LANGUAGE");
    std::string_view list = value ? value : "";
    while (!list.empty()) {
        const size_t colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        if (!namesNoLanguage(entry)) return Device::languageFromLocale(entry);
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

// The locale messages are shown in, in POSIX's order: LC_ALL over LC_MESSAGES over LANG. The C
// locale is untranslated, that is English.
std::optional<Language> fromLocaleVariables() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return Device::languageFromLocale(value);
    }
    return std::nullopt;
}

}  // namespace

Language Device::languageFromLocale(std::string_view locale) {
    const std::string_view code = locale.substr(0, locale.find_first_of("_-.@"));
    std::string lower(code);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const LanguageName& entry : kLanguages) {
        if (entry.code == lower) return entry.language;
    }
    return Language::English;
}

Language Device::language() {
    if (gLanguageOverride) return *gLanguageOverride;
    if (auto listed = fromLanguageList()) return *listed;
    if (auto locale = fromLocaleVariables()) return *locale;
    // Where no variable is set, as on Android, the system's preferred locales.
    if (auto sdl = fromSdl()) return *sdl;
    return Language::English;
}

void Device::setLanguageOverride(std::optional<Language> language) {
    gLanguageOverride = language;
}

bool Device::isTablet() {
    if (gTabletOverride) return *gTabletOverride;
    const char* env = std::getenv("EYECLINIC_TABLET");
    return env && std::strcmp(env, "1") == 0;
}

void Device::setTabletOverride(std::optional<bool> tablet) {
    gTabletOverride = tablet;
}

}  // namespace engine
