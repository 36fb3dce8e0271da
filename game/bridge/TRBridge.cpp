// The platform calls, routed to the current back end.
#include "game/bridge/TRBridge.h"

#include <string>

#include "engine/app/main_thread.h"
#include "game/bridge/PictureAlbum.h"
#include "game/bridge/PlatformBridge.h"

// Calls go to whichever back end is current when they are made, but album saves pass through
// PictureAlbum, which queues each path so that the platform's bare result can be matched to its
// picture.
void TRSpread::addToScreen() { PlatformBridge::current().addToScreen(); }
void TRSpread::openmoxelUrl() { PlatformBridge::current().openmoxelUrl(); }
void TRSpread::loadChartBoost() { PlatformBridge::current().loadChartBoost(); }
void TRSpread::showExitConfirmDlg() { PlatformBridge::current().showExitConfirmDlg(); }

void TRSharers::saveToAlbumWithFile(const std::string& path) { PictureAlbum::save(path); }
void TRSharers::shareByEmailWithFile(const std::string& path) { PlatformBridge::current().shareByEmailWithFile(path); }

namespace {
std::function<void()> pictureSaved;
}  // namespace

void TRSharers::setPictureSavedListener(std::function<void()> listener) {
    // One slot: a new listener replaces the one before.
    pictureSaved = std::move(listener);
}

int TRSharers::pictureNumber() { return PictureAlbum::nextNumber(); }

void TRSharers::pictureDidSave(int result) {
    PictureAlbum::didSave(result);
    // Runs after didSave, so a listener that asks for pictureNumber already gets the raised
    // counter. Kept pictures sent later come through here too, each success calling it again.
    if (result != 0 && pictureSaved) pictureSaved();
}

void TRSharers::pictureDidSaveFromAnyThread(int result) {
    // The result is captured by value because the lambda outlives this call.
    engine::runOnMainThread([result] { pictureDidSave(result); });
}

void TRLoadingIndicator::showLoadingIndicator() { PlatformBridge::current().showLoadingIndicator(); }
void TRLoadingIndicator::hideLoadingIndicator() { PlatformBridge::current().hideLoadingIndicator(); }
