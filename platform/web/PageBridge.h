// The bridge's browser back end until game/bridge has its own: every call goes to the page's glue
// (platform/web/eyeclinic-web.js, `eyeclinicWeb.*`, described in platform/web/README.md). The
// game has passed its grown-up gate before any of these is called.
#pragma once

#include <emscripten.h>

#include <filesystem>
#include <string>

#include "engine/app/director.h"
#include "game/bridge/PlatformBridge.h"
#include "game/bridge/TRBridge.h"

class PageBridge : public PlatformBridge {
public:
    void addToScreen() override { EM_ASM(eyeclinicWeb.addToHomeScreen()); }
    void openmoxelUrl() override { EM_ASM(eyeclinicWeb.openLink()); }
    void showExitConfirmDlg() override {
        if (EM_ASM_INT(return eyeclinicWeb.askToLeave() ? 1 : 0)) engine::Director::instance().requestQuit();
    }
    // Offered as a download named by the album counter (or shared where the browser can).
    void saveToAlbumWithFile(const std::string& path) override {
        const std::string name = "Eye Clinic " + std::to_string(TRSharers::pictureNumber() + 1) + ".png";
        const int offered = EM_ASM_INT(return eyeclinicWeb.saveToAlbum(UTF8ToString($0), UTF8ToString($1)) ? 1 : 0,
                                       path.c_str(), name.c_str());
        TRSharers::pictureDidSave(offered);
    }
    void shareByEmailWithFile(const std::string& path) override {
        const std::string name = std::filesystem::path(path).filename().string();
        EM_ASM(eyeclinicWeb.sharePicture(UTF8ToString($0), UTF8ToString($1)), path.c_str(), name.c_str());
    }
    void showLoadingIndicator() override {}
    void hideLoadingIndicator() override {}
    void loadChartBoost() override {}
};
