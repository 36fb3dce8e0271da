// The desktop bridge: each platform call handed to its desktop service.
#include "game/bridge/DesktopBridge.h"

#ifndef __EMSCRIPTEN__

#include <filesystem>
#include <vector>

#include "engine/app/director.h"
#include "engine/core/log.h"
#include "game/bridge/ChildProcesses.h"
#include "game/bridge/TRBridge.h"

namespace fs = std::filesystem;

namespace {

// Starts a program a grown-up asked for (the game's gate is behind them). When none starts, or it
// gives up, they are told what to do by hand.
void startOrTell(const std::vector<std::string>& argv, const std::string& kind, const std::string& byHand) {
    std::string error;
    const bool started = ChildProcesses::spawn(argv, [kind, byHand](int code) {
        if (code != 0) DesktopDialogs::tell("Eye Clinic", "No " + kind + " opened. " + byHand);
    }, &error);
    if (!started) DesktopDialogs::tell("Eye Clinic", "No " + kind + " found (" + error + "). " + byHand);
}

}  // namespace

void DesktopBridge::saveToAlbumWithFile(const std::string& path) {
    const fs::path saved = album_.copyToAlbum(path);
    if (!saved.empty()) engine::logInfo("picture saved to %s", saved.c_str());
    TRSharers::pictureDidSave(saved.empty() ? 0 : 1);
}

void DesktopBridge::shareByEmailWithFile(const std::string& path) {
    startOrTell({mailProgram_, "--attach", path}, "mail program",
                "The picture to send is " + path + "; attach it to an e-mail by hand.");
}

void DesktopBridge::openmoxelUrl() {
    startOrTell({browserProgram_, kMakerUrl}, "web browser",
                std::string("The page is ") + kMakerUrl + "; open it in a browser by hand.");
}

void DesktopBridge::addToScreen() {
    const DesktopLauncher::Result added = launcher_.add();
    switch (added.outcome) {
        case DesktopLauncher::Outcome::Added: DesktopDialogs::tell("Eye Clinic", "Eye Clinic is now in your applications menu."); break;
        case DesktopLauncher::Outcome::AlreadyInstalled:
            DesktopDialogs::tell("Eye Clinic", "Eye Clinic is already in your applications menu (" + added.where.string() + ").");
            break;
        case DesktopLauncher::Outcome::NoHome:
            DesktopDialogs::tell("Eye Clinic", "There is no home folder to keep a launcher in; none was added.");
            break;
        case DesktopLauncher::Outcome::Failed: break;
    }
}

void DesktopBridge::showExitConfirmDlg() {
    if (DesktopDialogs::confirmLeave()) engine::Director::instance().requestQuit();
}

#endif  // __EMSCRIPTEN__
