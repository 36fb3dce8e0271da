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
    {"en", Language::English}, {"zh", Language::Chinese}, {"fr", Language::French},
    {"it", Language::Italian}, {"de", Language::German},  {"es", Language::Spanish},
    {"ru", Language::Russian}, {"ko", Language::Korean},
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

std::optional<Language> fromEnvironment() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string_view text(value);
        // LANGUAGE is a colon-separated list in order of preference.
        text = text.substr(0, text.find(':'));
        if (text.empty()) continue;
        return Device::languageFromLocale(text);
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
    if (auto sdl = fromSdl()) return *sdl;
    if (auto env = fromEnvironment()) return *env;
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
