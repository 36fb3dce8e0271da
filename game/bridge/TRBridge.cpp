// The platform calls, routed to the current back end.
#include "game/bridge/TRBridge.h"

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

void TRSharers::pictureDidSave(int result) {
    if (result == 0) return;
    auto& defaults = engine::UserDefaults::instance();
    defaults.setIntegerForKey("CAKE_PICTURE", defaults.integerForKey("CAKE_PICTURE", 0) + 1);
    if (!defaults.flush()) engine::logError("the picture counter could not be written; it stays raised until the next save");
}

void TRSharers::pictureDidSaveFromAnyThread(int result) {
    engine::runOnMainThread([result] { pictureDidSave(result); });
}

void TRLoadingIndicator::showLoadingIndicator() { PlatformBridge::current().showLoadingIndicator(); }
void TRLoadingIndicator::hideLoadingIndicator() { PlatformBridge::current().hideLoadingIndicator(); }
