// Self-play's platform: the ways out of the game are only logged.
#include "game/autoplay/SelfPlayBridge.h"

#include "engine/core/log.h"

// Answers the calls that would leave the game with one log line each and returns at once, passing
// nothing to the wrapped platform, so play carries on without waiting for anyone.
void SelfPlayBridge::addToScreen() {
    engine::logInfo("self-play: a launcher would be added now; none is written");
}

void SelfPlayBridge::openmoxelUrl() {
    engine::logInfo("self-play: the maker's page would open now; no browser is started");
}

void SelfPlayBridge::showExitConfirmDlg() {
    engine::logInfo("self-play: leaving would be confirmed now; the game stays");
}

void SelfPlayBridge::shareByEmailWithFile(const std::string& path) {
    engine::logInfo("self-play: %s would be mailed now; no mail program is started", path.c_str());
}
