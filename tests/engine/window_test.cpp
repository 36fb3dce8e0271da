// The window as the platform sees it: hints that must be in place once it is made.
#include <gtest/gtest.h>

#include <SDL.h>

#include "tests/engine/gl_fixture.h"

TEST(WindowTest, AClickOnAnUnfocusedWindowReachesTheGame) {
    ASSERT_TRUE(testgl::context().window) << "no window: is SDL_VIDEODRIVER=offscreen?";
    // Without it SDL may spend the first click on focusing the window.
    EXPECT_TRUE(SDL_GetHintBoolean(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, SDL_FALSE));
}
