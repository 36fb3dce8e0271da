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
    static constexpr const char* kLauncherFileName = "eyeclinic.desktop";
    // The launcher an installed game brings, named by the app's id.
    static constexpr const char* kInstalledLauncherFileName = "com.moxel.EyeClinic.desktop";

    // Where the launcher goes: the one set here, else $XDG_DATA_HOME/applications, else
    // ~/.local/share/applications; empty without any home.
    void setApplicationsFolder(std::filesystem::path folder) { applications_ = std::move(folder); }
    std::filesystem::path applicationsFolder() const;
    // An installed launcher for this game, in the applications folder above or one of
    // $XDG_DATA_DIRS (default /usr/local/share, /usr/share); empty when there is none. While there
    // is one, the game writes no launcher of its own.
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
    // Writes the launcher unless the game already has one.
    Result add() const;

    // The launcher file's text for `exe`.
    static std::string launcherText(const std::filesystem::path& exe);
    // One argument of a launcher's Exec line, quoted and escaped so it reaches the program as is.
    static std::string execArgument(std::string_view arg);

private:
    std::filesystem::path applications_;
    std::filesystem::path executable_;
};

#endif  // __EMSCRIPTEN__
