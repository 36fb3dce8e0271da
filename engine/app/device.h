// What the game asks about the device: the user's language (in the codes its localized texts are
// keyed by) and whether it is a tablet.
#pragma once

#include <optional>
#include <string_view>

namespace engine {

// The codes the game's texts use; every language not listed counts as English.
enum class Language : int {
    English = 0,
    Japanese = 1,
    Chinese = 2,
    French = 3,
    Italian = 4,
    German = 5,
    Spanish = 6,
    Russian = 7,
    Korean = 8,
};

class Device {
public:
    // The language the user reads messages in, as gettext finds it: the first entry of LANGUAGE
    // that names one, else the first set of LC_ALL, LC_MESSAGES, LANG ("C" and "POSIX" there
    // mean English); with none of them set, SDL's preferred locales (other platforms).
    static Language language();
    // Pins language() (tests, a settings screen); nullopt goes back to the system's.
    static void setLanguageOverride(std::optional<Language> language);
    // The language of a locale name such as "fr_FR.UTF-8", "zh-Hans" or "de".
    static Language languageFromLocale(std::string_view locale);

    // False on the desktop unless EYECLINIC_TABLET=1 is set in the environment (to try the
    // tablet layout) or an override says otherwise.
    static bool isTablet();
    static void setTabletOverride(std::optional<bool> tablet);
};

}  // namespace engine
