// The platform bridge in a web browser: each call goes to the page's functions in
// platform/web/bridge.js (window.eyeclinicBridge), which use what a browser offers: a download or
// the Web Share API for pictures, a new tab for the link, the browser's own install prompt. What
// the grown-up is told or asked shows in the game (GrownUpMessages). Web only.
#pragma once

#ifdef __EMSCRIPTEN__

#include <filesystem>
#include <string>

#include "game/bridge/PlatformBridge.h"

class WebBridge : public PlatformBridge {
public:
    static constexpr const char* kMakerUrl = "https://www.moxel.com/";

    // Shows the browser's install prompt where it has one; otherwise tells the grown-up how this
    // kind of browser puts a page on the home screen.
    void addToScreen() override;
    // A new tab, never in place of the game; a blocked one is told.
    void openmoxelUrl() override;
    // The in-game question; leaving ends the game's loop (the page says goodbye).
    void showExitConfirmDlg() override;
    // Offered as "Eye Clinic <n>.png", n the picture's number: shared with the Web Share API
    // where the browser shares files, else downloaded. Offered counts as saved; the result comes
    // back at once. With an album folder set (self-play), copied there instead, offered nowhere.
    void saveToAlbumWithFile(const std::string& path) override;
    // The Web Share API with the picture; else the download and a sentence telling the grown-up
    // to attach it.
    void shareByEmailWithFile(const std::string& path) override;
    void showLoadingIndicator() override;
    void hideLoadingIndicator() override;
    // No ads and no analytics in a children's game.
    void loadChartBoost() override {}

    void setAlbumFolder(std::filesystem::path folder) { album_ = std::move(folder); }

    // The name a picture is offered under: "Eye Clinic <n>.png" for the album's "<n>.png",
    // "Eye Clinic.png" for the mailed one, "Eye Clinic <stem>.png" for anything else.
    static std::string offeredName(const std::filesystem::path& picture);

private:
    std::filesystem::path album_;
};

#endif  // __EMSCRIPTEN__
