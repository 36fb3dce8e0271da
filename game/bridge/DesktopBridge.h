// The platform bridge on a Linux desktop: each call handed to the desktop service that does it
// (the album folder, the launcher, the dialogs, the mail composer and browser started as child
// processes through xdg-utils). Desktop only.
#pragma once

#ifndef __EMSCRIPTEN__

#include <string>

#include "game/bridge/DesktopAlbum.h"
#include "game/bridge/DesktopDialogs.h"
#include "game/bridge/DesktopLauncher.h"
#include "game/bridge/PlatformBridge.h"

class DesktopBridge : public PlatformBridge {
public:
    static constexpr const char* kAlbumFolderName = DesktopAlbum::kAlbumFolderName;
    static constexpr const char* kMakerUrl = "https://www.moxel.com/";

    // The ways out (launcher, link, mail) are asked for only once the game's grown-up gate has
    // been passed. When the program meant to open fails, the grown-up is told what to do by hand.
    void addToScreen() override;
    void openmoxelUrl() override;
    void showExitConfirmDlg() override;
    void saveToAlbumWithFile(const std::string& path) override;
    void shareByEmailWithFile(const std::string& path) override;
    void showLoadingIndicator() override { dialogs_.showBusyCursor(); }
    void hideLoadingIndicator() override { dialogs_.hideBusyCursor(); }
    // No ads and no analytics in a children's game.
    void loadChartBoost() override {}

    DesktopAlbum& album() { return album_; }
    DesktopLauncher& launcher() { return launcher_; }
    // The helper programs, replaceable so tests can record what they are asked.
    void setMailProgram(std::string program) { mailProgram_ = std::move(program); }
    void setBrowserProgram(std::string program) { browserProgram_ = std::move(program); }

private:
    DesktopAlbum album_;
    DesktopLauncher launcher_;
    DesktopDialogs dialogs_;
    std::string mailProgram_ = "xdg-email";
    std::string browserProgram_ = "xdg-open";
};

#endif  // __EMSCRIPTEN__
