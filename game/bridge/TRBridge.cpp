// The platform calls, routed to the current back end.
#include "game/bridge/TRBridge.h"

#include <filesystem>
#include <string>

#include "engine/app/file_utils.h"
#include "engine/app/main_thread.h"
#include "engine/app/user_defaults.h"
#include "engine/core/log.h"
#include "game/bridge/PlatformBridge.h"

void TRSpread::addToScreen() { PlatformBridge::current().addToScreen(); }
void TRSpread::openmoxelUrl() { PlatformBridge::current().openmoxelUrl(); }
void TRSpread::loadChartBoost() { PlatformBridge::current().loadChartBoost(); }
void TRSpread::showExitConfirmDlg() { PlatformBridge::current().showExitConfirmDlg(); }

void TRSharers::saveToAlbumWithFile(const std::string& path) { PlatformBridge::current().saveToAlbumWithFile(path); }
void TRSharers::shareByEmailWithFile(const std::string& path) { PlatformBridge::current().shareByEmailWithFile(path); }

namespace {
constexpr const char* kCounterKey = "CAKE_PICTURE";
std::function<void()> pictureSaved;
}  // namespace

void TRSharers::setPictureSavedListener(std::function<void()> listener) {
    pictureSaved = std::move(listener);
}

int TRSharers::pictureNumber() {
    const int stored = engine::UserDefaults::instance().integerForKey(kCounterKey, 0);
    if (stored >= 0 && stored <= kMaxPictureNumber) return stored;
    const std::filesystem::path folder = engine::FileUtils::instance().writableFolder();
    int n = 0;
    std::error_code ec;
    while (n < kMaxPictureNumber && std::filesystem::exists(folder / (std::to_string(n) + ".png"), ec)) ++n;
    engine::logWarning("settings: the picture counter \"%s\" holds %d, outside 0..%d; pictures go on from %d, the first free name",
                       kCounterKey, stored, kMaxPictureNumber, n);
    // Kept, so the fault is told once; written out with the next successful save.
    engine::UserDefaults::instance().setIntegerForKey(kCounterKey, n);
    return n;
}

void TRSharers::pictureDidSave(int result) {
    if (result == 0) return;
    auto& defaults = engine::UserDefaults::instance();
    // At most kMaxPictureNumber + 1, which the next read takes for out of range: no overflow.
    defaults.setIntegerForKey(kCounterKey, pictureNumber() + 1);
    if (!defaults.flush()) engine::logError("the picture counter could not be written; it stays raised until the next save");
    if (pictureSaved) pictureSaved();
}

void TRSharers::pictureDidSaveFromAnyThread(int result) {
    engine::runOnMainThread([result] { pictureDidSave(result); });
}

void TRLoadingIndicator::showLoadingIndicator() { PlatformBridge::current().showLoadingIndicator(); }
void TRLoadingIndicator::hideLoadingIndicator() { PlatformBridge::current().hideLoadingIndicator(); }
