// The platform as self-play sees it: pictures go to the album of the platform it is given (the
// program gives it one of self-play's own), but nothing opens outside the game (no mail
// composer, browser, launcher or leave question), so an unattended run in a window neither
// starts programs on the desk nor waits on a question nobody answers.
#pragma once

#include <memory>

#include "game/bridge/PlatformBridge.h"

class SelfPlayBridge : public PlatformBridge {
public:
    explicit SelfPlayBridge(std::unique_ptr<PlatformBridge> platform) : platform_(std::move(platform)) {}

    void addToScreen() override;
    void openmoxelUrl() override;
    void showExitConfirmDlg() override;
    void saveToAlbumWithFile(const std::string& path) override { platform_->saveToAlbumWithFile(path); }
    void shareByEmailWithFile(const std::string& path) override;
    void showLoadingIndicator() override { platform_->showLoadingIndicator(); }
    void hideLoadingIndicator() override { platform_->hideLoadingIndicator(); }
    void loadChartBoost() override { platform_->loadChartBoost(); }

private:
    std::unique_ptr<PlatformBridge> platform_;
};
