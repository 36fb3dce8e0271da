// The desktop's dialogs without a display: nothing is asked, and the game stays.
#include <gtest/gtest.h>

#include "engine/app/director.h"
#include "game/bridge/DesktopBridge.h"
#include "tests/game/bridge_test_support.h"

namespace {

TEST(DesktopDialogs, WithoutADisplayLeavingIsNotConfirmedAndTheGameStays) {
    LogCapture log;
    DesktopBridge bridge;
    bridge.showExitConfirmDlg();
    bridge.showLoadingIndicator();
    bridge.hideLoadingIndicator();
    EXPECT_FALSE(engine::Director::instance().quitRequested());
    EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
