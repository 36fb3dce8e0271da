// The platform's services as a Linux desktop offers them: SDL dialogs, the Pictures folder, the
// desktop's mail composer and browser (xdg-utils), an applications-menu launcher, a busy cursor.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/bridge/PlatformBridge.h"

struct SDL_Cursor;
struct SDL_Window;

// Programs started with an argument list (never through a shell) and reaped from the game thread
// at the start of each frame, so neither a slow program nor a finished one (a zombie) holds the
// game up. Game thread only, like every bridge call.
class ChildProcesses {
public:
    // Told the exit code on the game thread; -1 when the program died from a signal.
    using ExitHandler = std::function<void(int exitCode)>;

    // Starts argv[0], looked up on PATH, with exactly these arguments and no standard input.
    // False with the reason in `error` when it cannot start (a missing program, say).
    static bool spawn(const std::vector<std::string>& argv, ExitHandler onExit = {}, std::string* error = nullptr);
    // Collects the children that have finished and calls their handlers; re-arms itself for the
    // next frame while any is still running.
    static void reap();
    static size_t running();

    // Runs a quick query program to its end and returns its standard output; empty when it cannot
    // start, fails, or takes longer than `timeoutMs` (then it is killed).
    static std::string readOutput(const std::vector<std::string>& argv, int timeoutMs = 2000);
};

class DesktopBridge : public PlatformBridge {
public:
    static constexpr const char* kAlbumFolderName = "Eye Clinic";
    static constexpr const char* kLauncherFileName = "eyeclinic.desktop";
    // The launcher an installed game brings, named by the app's id.
    static constexpr const char* kInstalledLauncherFileName = "com.moxel.EyeClinic.desktop";
    static constexpr const char* kMakerUrl = "https://www.moxel.com/";

    DesktopBridge() = default;
    ~DesktopBridge() override;

    // The ways out (launcher, link, mail) are asked for only once the game's grown-up gate has
    // been passed. When the program meant to open fails, the grown-up is told what to do by hand.
    void addToScreen() override;
    void openmoxelUrl() override;
    void showExitConfirmDlg() override;
    void saveToAlbumWithFile(const std::string& path) override;
    void shareByEmailWithFile(const std::string& path) override;
    void showLoadingIndicator() override;
    void hideLoadingIndicator() override;
    // No ads and no analytics in a children's game.
    void loadChartBoost() override {}

    // The folder holding the album folder: the one set here, else $EYECLINIC_PICTURES_DIR, else
    // the desktop's Pictures folder (xdg-user-dir, $XDG_PICTURES_DIR, ~/Pictures; without any
    // home, Pictures in the game's private data folder). Empty when there is none.
    void setPicturesFolder(std::filesystem::path folder) { pictures_ = std::move(folder); }
    std::filesystem::path picturesFolder() const;
    // Where pictures go: the one set here (self-play's own, --album), else <Pictures>/Eye Clinic.
    void setAlbumFolder(std::filesystem::path folder) { album_ = std::move(folder); }
    std::filesystem::path albumFolder() const;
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
    // The helper programs, replaceable so tests can record what they are asked.
    void setMailProgram(std::string program) { mailProgram_ = std::move(program); }
    void setBrowserProgram(std::string program) { browserProgram_ = std::move(program); }

    // Copies the PNG at `source` into the album folder as "<stem>.png", or "<stem>-1.png"
    // and so on when that name is taken; nothing is ever overwritten. The new file, or empty with
    // one log line naming the file and the fault.
    // Before its first copy the bridge sweeps the album folder (removeStaleCopies).
    std::filesystem::path copyToAlbum(const std::filesystem::path& source) const;
    // Removes the hidden copies a save cut short (the game killed mid-copy) left in `folder`:
    // only the names copyToAlbum writes, from a process that is gone, last written before this
    // process started. Pictures and other files are never touched. The number removed.
    static int removeStaleCopies(const std::filesystem::path& folder);
    // The launcher file's text for `exe`.
    static std::string launcherText(const std::filesystem::path& exe);
    // One argument of a launcher's Exec line, quoted and escaped so it reaches the program as is.
    static std::string execArgument(std::string_view arg);

    // Whether dialogs and cursors can show: SDL's video runs on a real display.
    static bool hasDisplay();
    // The game window, to keep dialogs above it; null without one.
    static SDL_Window* dialogParent();
    // A message for the player: a dialog on a display, and always one log line.
    static void tell(const std::string& title, const std::string& message);

private:
    std::filesystem::path pictures_;
    std::filesystem::path album_;
    std::filesystem::path applications_;
    std::filesystem::path executable_;
    std::string mailProgram_ = "xdg-email";
    std::string browserProgram_ = "xdg-open";
    SDL_Cursor* busyCursor_ = nullptr;
    mutable bool albumSwept_ = false;
};
