// The platform bridge on a Linux desktop: each call handed to the desktop service that does it
// (the album folder, the launcher, the busy cursor, the mail composer and browser started as
// child processes through xdg-utils); what the grown-up is told or asked shows in the game
// (GrownUpMessages). Desktop only.
#pragma once

#ifndef __EMSCRIPTEN__

#include <filesystem>
#include <string>

#include "game/bridge/DesktopAlbum.h"
#include "game/bridge/DesktopBusyCursor.h"
#include "game/bridge/DesktopLauncher.h"
#include "game/bridge/PlatformBridge.h"

class DesktopBridge : public PlatformBridge {
public:
    static constexpr const char* kAlbumFolderName = DesktopAlbum::kAlbumFolderName;
    static constexpr const char* kMakerUrl = "https://www.moxel.com/";
    // The name the mailed picture's album copy goes by when no mail program takes it.
    static constexpr const char* kMailCopyName = "mail";

    // The ways out (launcher, link, mail) are asked for only once the game's grown-up gate has
    // been passed. When the program meant to open fails, the grown-up is told what to do by hand;
    // for the mail, a copy of the picture goes into the album, where they can find it.
    void addToScreen() override;
    void openmoxelUrl() override;
    void showExitConfirmDlg() override;
    void saveToAlbumWithFile(const std::string& path) override;
    void shareByEmailWithFile(const std::string& path) override;
    void showLoadingIndicator() override { busyCursor_.show(); }
    void hideLoadingIndicator() override { busyCursor_.hide(); }
    // No ads and no analytics in a children's game.
    void loadChartBoost() override {}

    DesktopAlbum& album() { return album_; }
    // Where pictures go instead of the player's album (self-play's own, --album).
    void setAlbumFolder(std::filesystem::path folder) { album_.setAlbumFolder(std::move(folder)); }
    DesktopLauncher& launcher() { return launcher_; }
    // The helper programs, replaceable so tests can record what they are asked.
    void setMailProgram(std::string program) { mailProgram_ = std::move(program); }
    void setBrowserProgram(std::string program) { browserProgram_ = std::move(program); }

private:
    DesktopAlbum album_;
    DesktopLauncher launcher_;
    DesktopBusyCursor busyCursor_;
    std::string mailProgram_ = "xdg-email";
    std::string browserProgram_ = "xdg-open";
};

#endif  // __EMSCRIPTEN__
