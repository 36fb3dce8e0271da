// The window as the platform sees it: hints that must be in place once it is made.
#include <gtest/gtest.h>

#include <SDL.h>

#include "tests/engine/gl_fixture.h"

TEST(WindowTest, AClickOnAnUnfocusedWindowReachesTheGame) {
    ASSERT_TRUE(testgl::context().window) << "no window: is SDL_VIDEODRIVER=offscreen?";
    // Without it SDL may spend the first click on focusing the window.
    EXPECT_TRUE(SDL_GetHintBoolean(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, SDL_FALSE));
}

class WindowIconTest : public testgl::GlTest {};

TEST_F(WindowIconTest, TheIconKeepsItsColoursAndAMissingOneIsOneLine) {
    // Half-transparent red: SDL wants straight alpha, where the textures hold premultiplied.
    writePNG("icons/app-4.png", engine::Image::blank(4, 4, {255, 0, 0, 128}));
    SDL_Surface* icon = engine::loadWindowIcon("icons/app-4.png");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->w, 4);
    EXPECT_EQ(icon->h, 4);
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetRGBA(*static_cast<Uint32*>(icon->pixels), icon->format, &r, &g, &b, &a);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(a, 128);
    SDL_FreeSurface(icon);

    EXPECT_FALSE(engine::loadWindowIcon("icons/none.png"));
    EXPECT_EQ(logLinesContaining("\"icons/none.png\""), 1u);
}
