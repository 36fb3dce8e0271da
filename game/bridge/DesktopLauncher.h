// The applications-menu launcher the desktop game can add for itself: where it goes, whether an
// installed game already brings one, and its Desktop Entry text with the program's path quoted
// so it arrives as it is. Desktop only.
#pragma once

#ifndef __EMSCRIPTEN__

#include <filesystem>
#include <string>
#include <string_view>

class DesktopLauncher {
public:
    // The app's id: the packaged launcher's name, and the window's class, so the desktop ties the
    // running window to its launcher.
    static constexpr const char* kAppId = "com.moxel.EyeClinic";
    // The launcher, the game's own and an installed game's alike, named by the app's id.
    static constexpr const char* kLauncherFileName = "com.moxel.EyeClinic.desktop";
    static constexpr const char* kInstalledLauncherFileName = kLauncherFileName;
    // The name an older game wrote its launcher under; replaced by the new one.
    static constexpr const char* kOldLauncherFileName = "eyeclinic.desktop";
    // Marks a launcher the game wrote itself, which it may write again (the program moved).
    static constexpr const char* kWrittenByTheGame = "X-EyeClinic-WrittenByTheGame=true";
    // The icon the launcher shows, from the game's resources.
    static constexpr const char* kIconResource = "icons/eyeclinic-256.png";

    // The window's class (X11's WM_CLASS, Wayland's app id) becomes the app's id, unless the
    // environment already names one. Before SDL's video starts.
    static void useAppIdAsWindowClass();

    // Where the launcher goes: the one set here, else $XDG_DATA_HOME/applications, else
    // ~/.local/share/applications; empty without any home.
    void setApplicationsFolder(std::filesystem::path folder) { applications_ = std::move(folder); }
    std::filesystem::path applicationsFolder() const;
    // An installed launcher for this game, in the applications folder above (unless the game
    // wrote it) or one of $XDG_DATA_DIRS (default /usr/local/share, /usr/share); empty when there
    // is none. While there is one, the game writes no launcher of its own.
    std::filesystem::path installedLauncher() const;
    // The program the launcher starts; the running one unless set.
    void setExecutable(std::filesystem::path exe) { executable_ = std::move(exe); }
    std::filesystem::path executable() const;

    enum class Outcome {
        Added,             // written to `where`
        AlreadyInstalled,  // an installed launcher is at `where`; none written
        NoHome,            // no folder to keep one in
        Failed,            // logged
    };
    struct Result {
        Outcome outcome;
        std::filesystem::path where;
    };
    // Writes the launcher unless an installed game brings one; one the game wrote before is
    // written again (the program may have moved), and an older game's goes.
    Result add() const;

    // The launcher file's text for `exe` and its icon (the installed icon's name when empty): the
    // packaged launcher's names and summary, in English and Japanese.
    static std::string launcherText(const std::filesystem::path& exe, const std::filesystem::path& icon = {});
    // One argument of a launcher's Exec line, quoted and escaped so it reaches the program as is.
    static std::string execArgument(std::string_view arg);

private:
    std::filesystem::path applications_;
    std::filesystem::path executable_;
};

#endif  // __EMSCRIPTEN__
