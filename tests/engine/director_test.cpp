// The director headless: frame order, scene changes and transitions, real input events through
// SDL's queue, the accelerometer emulation, background and foreground.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/action/actions.h"
#include "engine/app/desktop_input.h"
#include "engine/app/director.h"
#include "engine/app/event_injector.h"
#include "engine/app/transition.h"
#include "engine/render/image.h"
#include "engine/scene/layer_color.h"

using namespace engine;

namespace {

std::vector<std::string> gLog;

// A scene that records its stage life and counts its timer.
class Probe : public Scene {
public:
    static RefPtr<Probe> make(std::string name) {
        RefPtr<Probe> p(new Probe());
        p->init();
        p->name_ = std::move(name);
        return p;
    }
    void onEnter() override {
        gLog.push_back("enter " + name_);
        Scene::onEnter();
        schedule(&Probe::tick, 0);
    }
    void onEnterTransitionDidFinish() override {
        gLog.push_back("ready " + name_);
        Scene::onEnterTransitionDidFinish();
    }
    void onExit() override {
        gLog.push_back("exit " + name_);
        Scene::onExit();
    }
    void tick(float) { ++ticks; }
    int ticks = 0;

private:
    std::string name_;
};

// A layer that logs what reaches it.
class InputLayer : public Layer {
public:
    static RefPtr<InputLayer> make() {
        RefPtr<InputLayer> l(new InputLayer());
        l->init();
        return l;
    }
    bool touchBegan(Touch* t) override {
        began.push_back(t->location());
        return true;
    }
    void touchEnded(Touch* t) override { ended.push_back(t->location()); }
    void keyBackClicked() override { ++backs; }
    void didAccelerate(const Acceleration& a) override { readings.push_back(a); }
    std::vector<Vec2> began, ended;
    std::vector<Acceleration> readings;
    int backs = 0;
};

struct DirectorTest : ::testing::Test {
    void SetUp() override {
        gLog.clear();
        DirectorConfig config;
        config.window.width = 320;
        config.window.height = 480;
        config.density = 2;
        ASSERT_TRUE(director.start(config));
    }
    void TearDown() override { director.shutdown(); }
    void frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) director.step(dt);
    }
    Director& director = Director::instance();
};

}  // namespace

TEST_F(DirectorTest, StageIs320PointsWideWithTheWindowsAspect) {
    EXPECT_EQ(director.winSize(), (Size{320, 480}));
    const Vec2 p{100, 400};
    const Vec2 back = director.convertToGL(director.convertToUI(p));
    EXPECT_NEAR(back.x, p.x, 1e-3);
    EXPECT_NEAR(back.y, p.y, 1e-3);
    EXPECT_NEAR(director.convertToGL({0, 0}).y, 480, 1e-3);  // window top is the stage's top
}

TEST_F(DirectorTest, ReplacingEndsTheOldSceneAfterTheFramesActions) {
    auto a = Probe::make("a");
    auto b = Probe::make("b");
    director.runWithScene(a);
    frames(1);
    // Started between frames, it counts from the last one: due two frames on.
    a->runAction(Sequence::create({DelayTime::create(0.2f), CallFunc::create([&] { director.replaceScene(b); })}));
    frames(1);
    EXPECT_EQ(director.runningScene(), a.get());
    frames(1);
    // The switch happens in the frame the call-back ran.
    EXPECT_EQ(director.runningScene(), b.get());
    EXPECT_EQ(gLog, (std::vector<std::string>{"enter a", "ready a", "exit a", "enter b", "ready b"}));
    const int ticks = a->ticks;
    frames(3);
    EXPECT_EQ(a->ticks, ticks);  // cleaned up
}

TEST_F(DirectorTest, PushKeepsTheSceneBelowAndPopResumesIt) {
    auto a = Probe::make("a");
    auto b = Probe::make("b");
    director.runWithScene(a);
    frames(1);
    director.pushScene(b);
    frames(1);
    EXPECT_EQ(director.sceneStackDepth(), 2u);
    const int ticks = a->ticks;
    frames(2);
    EXPECT_EQ(a->ticks, ticks);  // off the stage, waiting
    director.popScene();
    frames(2);
    EXPECT_EQ(director.runningScene(), a.get());
    EXPECT_GT(a->ticks, ticks);  // its timer survived the push
}

TEST_F(DirectorTest, FadeCoversThenUncoversAndHandsOver) {
    auto a = Probe::make("a");
    auto b = Probe::make("b");
    director.runWithScene(a);
    frames(1);
    auto fade = TransitionFade::create(1, b);
    director.replaceScene(fade);
    frames(1);  // switch to the transition
    EXPECT_FALSE(director.isInputEnabled());
    EXPECT_EQ(gLog.back(), "enter b");
    frames(4);  // 0.4 s
    EXPECT_NEAR(fade->cover(), 204, 2);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    frames(2);  // 0.6 s: the incoming scene shows through
    EXPECT_NEAR(fade->cover(), 204, 2);
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(a->isRunning());
    frames(4);  // 1.0 s
    EXPECT_EQ(director.runningScene(), b.get());
    EXPECT_TRUE(director.isInputEnabled());
    EXPECT_FALSE(a->isRunning());
    EXPECT_EQ(gLog, (std::vector<std::string>{"enter a", "ready a", "enter b", "exit a", "ready b"}));
}

TEST_F(DirectorTest, SlideInFromTheRight) {
    auto a = Probe::make("a");
    auto b = Probe::make("b");
    director.runWithScene(a);
    frames(1);
    director.replaceScene(TransitionSlideInR::create(0.5f, b));
    frames(1);
    EXPECT_FLOAT_EQ(b->position().x, 320);
    frames(2);
    EXPECT_NEAR(b->position().x, 320 - 0.2f / 0.5f * 320, 1e-2);
    EXPECT_EQ(a->position().x, 0);
    frames(3);
    EXPECT_EQ(director.runningScene(), b.get());
    EXPECT_EQ(b->position().x, 0);
}

TEST_F(DirectorTest, ALongFrameIsClamped) {
    auto a = Probe::make("a");
    director.runWithScene(a);
    frames(1);
    auto n = Node::create();
    a->addChild(n);
    n->runAction(MoveTo::create(1, {100, 0}));
    frames(1);
    EXPECT_NEAR(n->position().x, 10, 1e-3);
    director.step(5);  // a stall
    EXPECT_NEAR(n->position().x, 20, 1e-3);
}

TEST_F(DirectorTest, FingerAndMouseEventsArriveAsTouchesAtStagePoints) {
    auto scene = Probe::make("s");
    auto layer = InputLayer::make();
    layer->setTouchMode(Layer::TouchMode::OneByOne);
    layer->setTouchEnabled(true);
    scene->addChild(layer);
    director.runWithScene(scene);
    frames(1);
    inject::fingerDown(0, {40, 300});
    inject::fingerUp(0, {50, 310});
    inject::mouseDown({200, 100});
    inject::mouseUp({200, 100});
    frames(1);
    ASSERT_EQ(layer->began.size(), 2u);
    EXPECT_NEAR(layer->began[0].x, 40, 0.01);
    EXPECT_NEAR(layer->began[0].y, 300, 0.01);
    EXPECT_NEAR(layer->ended[0].x, 50, 0.01);
    EXPECT_NEAR(layer->began[1].x, 200, 1);  // mouse coordinates are whole window pixels
    EXPECT_NEAR(layer->began[1].y, 100, 1);

    // Leaving the stage unregisters the layer.
    layer->removeFromParent();
    inject::fingerDown(0, {40, 300});
    inject::fingerUp(0, {40, 300});
    frames(1);
    EXPECT_EQ(layer->began.size(), 2u);
}

TEST_F(DirectorTest, BackKeyAndTiltFromTheArrowKeys) {
    auto scene = Probe::make("s");
    auto layer = InputLayer::make();
    layer->setKeypadEnabled(true);
    layer->setAccelerometerEnabled(true);
    scene->addChild(layer);
    director.runWithScene(scene);
    DesktopInput::instance().setSensorDisabled(true);
    frames(1);
    inject::keyPress(SDLK_ESCAPE);
    inject::keyDown(SDLK_LEFT);
    layer->readings.clear();
    frames(60, 1.f / 60);
    EXPECT_EQ(layer->backs, 1);
    ASSERT_GE(layer->readings.size(), 55u);
    EXPECT_DOUBLE_EQ(layer->readings.back().x, -DesktopInput::kKeyTilt);
    inject::keyUp(SDLK_LEFT);
    frames(1, 1.f / 60);
    EXPECT_DOUBLE_EQ(layer->readings.back().x, 0);
    // 60 readings a second even at 30 frames a second.
    layer->readings.clear();
    frames(30, 1.f / 30);
    EXPECT_NEAR(double(layer->readings.size()), 60, 1);
}

TEST_F(DirectorTest, AHeldArrowKeyTiltsGentlyFirstAndSteeperTheLongerItIsHeld) {
    auto scene = Probe::make("s");
    auto layer = InputLayer::make();
    layer->setAccelerometerEnabled(true);
    scene->addChild(layer);
    director.runWithScene(scene);
    DesktopInput::instance().setSensorDisabled(true);
    frames(1, 1.f / 60);
    const double start = DesktopInput::kKeyTiltStart, full = DesktopInput::kKeyTilt;

    // A tap: one reading, about a tenth of a g.
    inject::keyDown(SDLK_UP);
    layer->readings.clear();
    frames(1, 1.f / 60);
    ASSERT_EQ(layer->readings.size(), 1u);
    EXPECT_NEAR(layer->readings[0].y, start, 0.005);
    inject::keyUp(SDLK_UP);
    frames(1, 1.f / 60);
    EXPECT_DOUBLE_EQ(layer->readings.back().y, 0);

    // A hold grows steadily, unmoved by the key's own repeats, to the full tilt.
    inject::keyDown(SDLK_UP);
    layer->readings.clear();
    for (int f = 0; f < 60; ++f) {
        if (f % 10 == 5) {
            SDL_Event repeat{};
            repeat.type = SDL_KEYDOWN;
            repeat.key.keysym.sym = SDLK_UP;
            repeat.key.state = SDL_PRESSED;
            repeat.key.repeat = 1;
            SDL_PushEvent(&repeat);
        }
        frames(1, 1.f / 60);
    }
    ASSERT_GE(layer->readings.size(), 59u);
    for (size_t i = 1; i < layer->readings.size(); ++i)
        ASSERT_GE(layer->readings[i].y, layer->readings[i - 1].y) << "reading " << i;
    // Still gentle after a fifth of a second, full after the ramp.
    EXPECT_LT(layer->readings[11].y, start + 0.1 * (full - start));
    EXPECT_DOUBLE_EQ(layer->readings.back().y, full);

    // Let go and pressed again, it starts gently again.
    inject::keyUp(SDLK_UP);
    frames(1, 1.f / 60);
    inject::keyDown(SDLK_UP);
    layer->readings.clear();
    frames(1, 1.f / 60);
    EXPECT_NEAR(layer->readings.back().y, start, 0.005);
    inject::keyUp(SDLK_UP);
    frames(1, 1.f / 60);
}

TEST_F(DirectorTest, MinimisingGoesToTheBackgroundAndRestoringComesBack) {
    std::vector<AppEvent> events;
    director.runWithScene(Probe::make("s"));
    frames(1);  // the window's own start-up events
    director.setAppEventListener([&](AppEvent e) { events.push_back(e); });
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    SDL_PushEvent(&e);
    SDL_PushEvent(&e);  // twice: told once
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    SDL_PushEvent(&e);
    frames(1);
    EXPECT_EQ(events, (std::vector<AppEvent>{AppEvent::Background, AppEvent::Foreground}));
    director.setAppEventListener({});
}

TEST_F(DirectorTest, ScreenshotShowsTheRunningScene) {
    auto scene = Probe::make("s");
    auto red = LayerColor::create({255, 0, 0, 255});
    auto blue = LayerColor::create({0, 0, 255, 255}, 160, 480);  // the left half
    scene->addChild(red);
    scene->addChild(blue);
    director.runWithScene(scene);
    frames(1);
    const std::string path = ::testing::TempDir() + "director_shot.png";
    ASSERT_TRUE(director.saveScreenshot(path));
    auto image = Image::loadPNG(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 960);
    EXPECT_EQ(image->pixel(10, 10), (Color4B{0, 0, 255, 255}));   // row 0 is the top
    EXPECT_EQ(image->pixel(630, 950), (Color4B{255, 0, 0, 255}));
}

TEST_F(DirectorTest, ARestoredContextDrawsTheSameSceneAgain) {
    auto scene = Probe::make("s");
    scene->addChild(LayerColor::create({0, 200, 0, 255}));
    director.runWithScene(scene);
    frames(1);
    ASSERT_TRUE(director.restoreContext());
    frames(1);
    EXPECT_EQ(director.runningScene(), scene.get());
    const std::string path = ::testing::TempDir() + "director_restored.png";
    ASSERT_TRUE(director.saveScreenshot(path));
    auto image = Image::loadPNG(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(320, 480), (Color4B{0, 200, 0, 255}));
}
