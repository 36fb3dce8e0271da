// The desktop bridge: each platform call handed to its desktop service.
#include "game/bridge/DesktopBridge.h"

#ifndef __EMSCRIPTEN__

#include <filesystem>
#include <functional>
#include <vector>

#include "engine/app/director.h"
#include "engine/app/file_utils.h"
#include "engine/core/log.h"
#include "game/bridge/ChildProcesses.h"
#include "game/bridge/GrownUpMessages.h"
#include "game/bridge/TRBridge.h"

namespace fs = std::filesystem;

namespace {

// Starts a program a grown-up asked for (the game's gate is behind them). When none starts, or it
// gives up, they are told what to do by hand (`byHand` makes the words, when needed).
void startOrTell(const std::vector<std::string>& argv, std::function<std::string()> byHand) {
    std::string error;
    const bool started = ChildProcesses::spawn(argv, [argv, byHand](int code) {
        if (code == 0) return;
        engine::logWarning("%s gave up (exit status %d)", argv[0].c_str(), code);
        GrownUpMessages::tell(byHand());
    }, &error);
    if (started) return;
    engine::logWarning("%s", error.c_str());
    GrownUpMessages::tell(byHand());
}

// A path as a grown-up reads it: the home folder as "~".
std::string shownPath(const fs::path& path) {
    const fs::path home = engine::homeFolder();
    const fs::path inHome = home.empty() ? fs::path() : path.lexically_relative(home);
    if (inHome.empty() || *inHome.begin() == "..") return path.string();
    return (fs::path("~") / inHome).string();
}

}  // namespace

void DesktopBridge::saveToAlbumWithFile(const std::string& path) {
    const fs::path saved = album_.copyToAlbum(path);
    if (!saved.empty()) engine::logInfo("picture saved to %s", saved.c_str());
    TRSharers::pictureDidSave(saved.empty() ? 0 : 1);
}

void DesktopBridge::shareByEmailWithFile(const std::string& path) {
    // The album by value: the words may be wanted after this bridge is gone.
    startOrTell({mailProgram_, "--attach", path}, [album = album_, path] {
        // The game's data folder is hidden; the album is where a grown-up finds pictures.
        const fs::path copy = album.copyToAlbum(path, kMailCopyName);
        return GrownUpMessages::text(GrownUpMessages::kMailByHand, {{"file", shownPath(copy.empty() ? fs::path(path) : copy)}});
    });
}

void DesktopBridge::openmoxelUrl() {
    startOrTell({browserProgram_, kMakerUrl}, [] { return GrownUpMessages::text(GrownUpMessages::kPageByHand, {{"page", kMakerUrl}}); });
}

void DesktopBridge::addToScreen() {
    const DesktopLauncher::Result added = launcher_.add();
    static constexpr struct {
        DesktopLauncher::Outcome outcome;
        const char* text;
    } kSaid[] = {
        {DesktopLauncher::Outcome::Added, GrownUpMessages::kLauncherAdded},
        {DesktopLauncher::Outcome::AlreadyInstalled, GrownUpMessages::kLauncherThere},
        {DesktopLauncher::Outcome::NoHome, GrownUpMessages::kLauncherNoHome},
        {DesktopLauncher::Outcome::Failed, GrownUpMessages::kLauncherFailed},
    };
    if (!added.where.empty()) engine::logInfo("launcher: %s", added.where.c_str());
    for (const auto& said : kSaid) {
        if (said.outcome == added.outcome) GrownUpMessages::tell(GrownUpMessages::text(said.text));
    }
}

void DesktopBridge::showExitConfirmDlg() {
    GrownUpMessages::askToLeave([] { engine::Director::instance().requestQuit(); });
}

#endif  // __EMSCRIPTEN__
