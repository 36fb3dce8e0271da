// The window as the platform sees it: hints that must be in place once it is made.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "engine/app/director.h"
#include "engine/app/event_injector.h"
#include "engine/scene/layer.h"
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

// In a real X window with no window manager (an X server alone, as ctest runs this under
// xvfb-run), fullscreen is refused: the window keeps its 640 x 960 pixels while SDL takes the
// screen's size for it. The stage is laid out for the window it really has, on the way there and
// back, and a finger lands where the stage shows it.
TEST(RealWindowTest, FullscreenRefusedLeavesTheStageLaidOutForTheRealWindow) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || std::string(driver) != "x11") GTEST_SKIP() << "needs an X display (ctest runs it under xvfb-run)";
    engine::Director& director = engine::Director::instance();
    engine::DirectorConfig config;
    config.window.width = 640;
    config.window.height = 960;
    config.density = 2;
    ASSERT_TRUE(director.start(config));
    struct Taps : engine::Layer {
        bool touchBegan(engine::Touch* t) override {
            at = t->location();
            return true;
        }
        engine::Vec2 at{-1, -1};
    };
    auto scene = engine::Scene::create();
    engine::RefPtr<Taps> taps(new Taps());
    taps->init();
    taps->setTouchMode(engine::Layer::TouchMode::OneByOne);
    taps->setTouchEnabled(true);
    scene->addChild(taps);
    director.runWithScene(scene);
    director.step(1.f / 60);
    const engine::Size window{640, 960};
    for (const bool fullscreen : {true, false}) {
        SCOPED_TRACE(fullscreen ? "fullscreen asked for" : "back");
        engine::inject::keyPress(SDLK_F11);
        for (int i = 0; i < 3; ++i) director.step(1.f / 60);
        int w = 0, h = 0;
        SDL_GetWindowSize(director.window()->sdl(), &w, &h);
        if (fullscreen && engine::Size{float(w), float(h)} == window) {
            director.shutdown();
            GTEST_SKIP() << "fullscreen was granted or not asked for: nothing refused here";
        }
        EXPECT_EQ(director.window()->pixelSize(), window);
        EXPECT_EQ(director.winSizeInPixels(), window);
        EXPECT_EQ(director.viewport(), (engine::Rect{{0, 0}, window}));
        // The stage's top-left corner, pressed where the window shows it.
        engine::inject::mouseDown({10, 470});
        director.step(1.f / 60);
        engine::inject::mouseUp({10, 470});
        director.step(1.f / 60);
        EXPECT_NEAR(taps->at.x, 10, 1);
        EXPECT_NEAR(taps->at.y, 470, 1);
    }
    director.shutdown();
}
