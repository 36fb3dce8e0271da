// The director headless: frame order, scene changes and transitions, real input events through
// SDL's queue, the accelerometer emulation, background and foreground.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/action/actions.h"
#include "engine/app/desktop_input.h"
#include "engine/app/director.h"
#include "engine/app/file_utils.h"
#include "engine/app/event_injector.h"
#include "engine/app/transition.h"
#include "engine/render/gl.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/layer_color.h"
#include "engine/scene/render_texture.h"
#include "engine/scene/sprite.h"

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
    // Starts the director again with a window of this many pixels; density 0 lets it choose.
    void restart(int width, int height, int density = 2) {
        director.shutdown();
        DirectorConfig config;
        config.window.width = width;
        config.window.height = height;
        config.density = density;
        ASSERT_TRUE(director.start(config));
    }
    // A running scene whose layer takes every touch, one by one.
    RefPtr<InputLayer> runTouchScene() {
        auto scene = Probe::make("s");
        auto layer = InputLayer::make();
        layer->setTouchMode(Layer::TouchMode::OneByOne);
        layer->setTouchEnabled(true);
        scene->addChild(layer);
        director.runWithScene(scene);
        frames(1);
        return layer;
    }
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

// A click at a point of the window, in its own coordinates (origin top-left).
void clickAt(Vec2 window) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = int(window.x);
    e.button.y = int(window.y);
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

// Phones and portrait windows get a stage of their own shape; a landscape window (or a squarer
// one than 3:4) gets a 3:4 stage at full height, centred, never a strip; the art's density
// follows the stage's pixels, not the window's width.
TEST_F(DirectorTest, StageShapeViewportAndTouchesForEachWindowShape) {
    struct Case {
        int width, height;
        Size stage;
        Rect viewport;  // pixels
        int density;
    };
    const Case cases[] = {
        {640, 960, {320, 480}, {{0, 0}, {640, 960}}, 2},
        {720, 1280, {320, 568.89f}, {{0, 0}, {720, 1280}}, 3},
        {768, 1024, {320, 426.67f}, {{0, 0}, {768, 1024}}, 3},
        {1280, 720, {320, 426.67f}, {{370, 0}, {540, 720}}, 2},
        {1920, 1080, {320, 426.67f}, {{555, 0}, {810, 1080}}, 3},
        {1024, 768, {320, 426.67f}, {{224, 0}, {576, 768}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        restart(c.width, c.height, 0);
        EXPECT_FLOAT_EQ(director.winSize().width, c.stage.width);
        EXPECT_NEAR(director.winSize().height, c.stage.height, 0.01);
        EXPECT_EQ(director.viewport(), c.viewport);
        EXPECT_EQ(director.density(), c.density);

        const RefPtr<InputLayer> layer = runTouchScene();
        // Window points: the stage's centre, its left and right edges half-way up, the top of the
        // window above the centre, and the window's left edge (beside the stage when it is
        // letterboxed: a point left of the stage).
        const Rect vp = c.viewport;
        const float h = director.winSize().height, toPoints = 320 / vp.size.width;
        const struct {
            Vec2 window, stage;
        } clicks[] = {
            {{vp.midX(), vp.midY()}, {160, h / 2}},
            {{vp.minX(), vp.midY()}, {0, h / 2}},
            {{vp.maxX(), vp.midY()}, {320, h / 2}},
            {{vp.midX(), 0}, {160, h}},
            {{0, vp.midY()}, {-vp.minX() * toPoints, h / 2}},
        };
        for (const auto& click : clicks) clickAt(click.window);
        frames(1);
        ASSERT_EQ(layer->began.size(), std::size(clicks));
        for (size_t i = 0; i < std::size(clicks); ++i) {
            EXPECT_NEAR(layer->began[i].x, clicks[i].stage.x, 0.01) << "click " << i;
            EXPECT_NEAR(layer->began[i].y, clicks[i].stage.y, 0.01) << "click " << i;
        }
        // And back: a stage point is where the window shows it.
        const Vec2 corner = director.convertToUI({320, 0});
        EXPECT_NEAR(corner.x, vp.maxX(), 0.01);
        EXPECT_NEAR(corner.y, vp.maxY(), 0.01);
    }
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

// Pictures only a screen that has gone drew must not stay in memory beside the next screen's;
// a picture asked for ahead stays, and one pushed under another keeps its own.
TEST_F(DirectorTest, AScreenThatHasGoneLetsGoOfThePicturesOnlyItDrew) {
    auto& files = FileUtils::instance();
    const std::filesystem::path oldRoot = files.resourceRoot();
    const int oldDensity = files.density();
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("eyeclinic-director-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "2x");
    for (const char* name : {"old.png", "ahead.png", "under.png"}) {
        ASSERT_TRUE(Image::blank(4, 4).savePNG((root / "2x" / name).string(), true));
    }
    files.setResourceRoot(root);
    files.setDensity(2);
    TextureCache& cache = TextureCache::instance();
    struct Step {
        const char* how;
        bool fade;
    };
    for (const Step step : {Step{"at once", false}, Step{"through a fade", true}}) {
        SCOPED_TRACE(step.how);
        cache.removeAll();
        auto a = Probe::make("a");
        a->addChild(Sprite::create("old.png"));
        director.replaceScene(a);
        frames(1);
        const std::vector<std::string> ahead = {"ahead.png"};
        cache.prefetch(ahead);
        ASSERT_TRUE(cache.textureForFile("ahead.png"));
        auto b = Probe::make("b");
        if (step.fade) director.replaceScene(TransitionFade::create(0.2f, b));
        else director.replaceScene(b);
        a.reset();
        frames(step.fade ? 1 : 0);
        EXPECT_TRUE(cache.cachedTexture("old.png")) << "still on the stage during the fade";
        frames(4);
        ASSERT_EQ(director.runningScene(), b.get());
        EXPECT_FALSE(cache.cachedTexture("old.png"));
        EXPECT_TRUE(cache.cachedTexture("ahead.png"));
    }
    // A screen pushed over another leaves the one under it whole.
    auto under = Probe::make("under");
    under->addChild(Sprite::create("under.png"));
    director.replaceScene(under);
    frames(1);
    director.pushScene(Probe::make("over"));
    frames(1);
    director.popScene();
    frames(1);
    EXPECT_TRUE(cache.cachedTexture("under.png"));

    director.replaceScene(Probe::make("end"));
    frames(1);
    cache.removeAll();
    files.setResourceRoot(oldRoot);
    files.setDensity(oldDensity);
    std::filesystem::remove_all(root);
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
    const RefPtr<InputLayer> layer = runTouchScene();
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

// A program that returns from main, or calls exit, with the director still started: the scene,
// its textures and its handlers go at exit, after the engine's other process-wide objects may
// have gone. Run in a process of its own, which must end as it asked to.
TEST_F(DirectorTest, ExitingWithoutAShutdownEndsTheProgramCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto scene = Probe::make("s");
            auto layer = InputLayer::make();
            layer->setTouchEnabled(true);
            layer->setKeypadEnabled(true);
            layer->setAccelerometerEnabled(true);
            scene->addChild(layer);
            auto canvas = RenderTexture::create(64, 64);
            scene->addChild(canvas);
            scene->addChild(Sprite::createWithTexture(canvas->texture()));
            scene->runAction(RepeatForever::create(RotateBy::create(1, 90)));
            director.runWithScene(scene);
            frames(2);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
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

// A landscape window around a 3:4 stage: beside the stage the backdrop's edge runs on (its left
// half's colour to the window's left edge, its right half's to the right edge, its top band
// sideways along the top), and nothing inside the backdrop shows twice, not the poster on it, nor
// a node placed off the stage; the stage's own picture is the stage alone. A fade covers the whole
// window; a window grown taller shows the backdrop's top band above the stage and its bottom band
// below.
TEST_F(DirectorTest, BesideALetterboxedStageTheBackdropsEdgeRunsOn) {
    restart(1280, 720);
    const Size stage = director.winSize();
    const Color4B blue{0, 0, 255, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255}, black{0, 0, 0, 255},
        white{255, 255, 255, 255}, cyan{0, 255, 255, 255};
    auto scene = Probe::make("s");
    auto backdrop = Node::create();
    backdrop->setWindowBackdrop(true);
    backdrop->addChild(LayerColor::create({0, 0, 255, 255}, 160, stage.height));
    auto right = LayerColor::create({255, 0, 0, 255}, 160, stage.height);
    right->setPosition(160, 0);
    backdrop->addChild(right);
    auto top = LayerColor::create({255, 255, 255, 255}, stage.width, 6);
    top->setPosition(0, stage.height - 6);
    backdrop->addChild(top);
    backdrop->addChild(LayerColor::create({0, 255, 255, 255}, stage.width, 6));
    auto poster = LayerColor::create({0, 255, 0, 255}, 40, 40);
    poster->setPosition(40, 200);
    backdrop->addChild(poster);
    scene->addChild(backdrop);
    auto middle = LayerColor::create({0, 255, 0, 255}, 100, 100);
    middle->setPosition(110, 160);
    scene->addChild(middle);
    auto offStage = LayerColor::create({255, 255, 0, 255}, 50, 50);
    offStage->setPosition(330, 200);
    scene->addChild(offStage);
    director.runWithScene(scene);
    frames(1);

    const std::string path = ::testing::TempDir() + "director_window.png";
    const auto shot = [&](Director::Framing framing) {
        EXPECT_TRUE(director.saveScreenshot(path, framing));
        return Image::loadPNG(path);
    };
    // The window is 1280 / 1.6875 = 758.5 points wide, the stage from 219.3 to 539.3; the poster
    // is at 259.3..299.3 (pixels 519..599), rows 426.7 - 240..200 from the top (373..453).
    auto window = shot(Director::Framing::Window);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width, 1517);
    EXPECT_EQ(window->height, 853);
    const int row = 420;
    EXPECT_EQ(window->pixel(560, row), green) << "the poster on the stage";
    EXPECT_EQ(window->pixel(430, row), blue) << "next to the stage's left edge";
    EXPECT_EQ(window->pixel(358, row), blue) << "where a mirrored poster would be";
    EXPECT_EQ(window->pixel(10, row), blue) << "at the window's left edge";
    EXPECT_EQ(window->pixel(1090, row), red) << "next to the stage's right edge";
    EXPECT_EQ(window->pixel(1507, row), red) << "at the window's right edge";
    EXPECT_EQ(window->pixel(1150, 403), red) << "where the node beside the stage would be";
    EXPECT_EQ(window->pixel(10, 4), white) << "the top band, run on to the left";
    EXPECT_EQ(window->pixel(1507, 848), cyan) << "the bottom band, run on to the right";
    EXPECT_EQ(window->pixel(758, 426), green) << "the stage's centre";
    EXPECT_EQ(window->pixel(445, row), blue) << "the stage's own left edge";

    // The frame itself, read back from the window (rows from the bottom): the same.
    const auto framePixel = [](int x, int y) {
        Color4B c;
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &c);
        return c;
    };
    frames(1);
    EXPECT_EQ(framePixel(5, 360), blue);
    EXPECT_EQ(framePixel(200, 360), blue);
    EXPECT_EQ(framePixel(375, 360), blue);
    EXPECT_EQ(framePixel(640, 360), green);
    EXPECT_EQ(framePixel(915, 360), red);
    EXPECT_EQ(framePixel(1275, 360), red);

    auto stageOnly = shot(Director::Framing::Stage);
    ASSERT_TRUE(stageOnly);
    EXPECT_EQ(stageOnly->width, 640);
    EXPECT_EQ(stageOnly->height, 853);
    EXPECT_EQ(stageOnly->pixel(320, 426), green);
    EXPECT_EQ(stageOnly->pixel(630, row), red);

    // Half-way through a fade the colour covers the window, sides included.
    director.replaceScene(TransitionFade::create(1, Probe::make("t")));
    frames(6);
    window = shot(Director::Framing::Window);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->pixel(10, row), black);
    EXPECT_EQ(window->pixel(1507, row), black);
    frames(6);
    director.replaceScene(scene);
    frames(1);

    // Grown taller than the stage after the start: the stage keeps its shape, full width, with
    // the backdrop's top band running on above it and its bottom band below.
    SDL_SetWindowSize(director.window()->sdl(), 1280, 2000);
    frames(1);
    EXPECT_EQ(director.viewport(), (Rect{{0, 146}, {1280, 1707}}));
    window = shot(Director::Framing::Window);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width, 640);
    EXPECT_EQ(window->height, 1000);
    EXPECT_EQ(window->pixel(10, 10), white) << "above the stage";
    EXPECT_EQ(window->pixel(120, 60), white) << "above the stage, over the poster";
    EXPECT_EQ(window->pixel(630, 990), cyan) << "below the stage";
    EXPECT_EQ(window->pixel(320, 500), green);
}

// F11 goes fullscreen and comes back; the stage keeps the shape it started with, letterboxed in
// whatever the window becomes (the offscreen driver keeps the screen's size on the way back).
TEST_F(DirectorTest, F11SwitchesFullscreenAndTheStageKeepsItsShape) {
    director.runWithScene(Probe::make("s"));
    frames(1);
    ASSERT_FALSE(director.window()->isFullscreen());
    for (const bool fullscreen : {true, false}) {
        SCOPED_TRACE(fullscreen ? "fullscreen" : "back");
        inject::keyPress(SDLK_F11);
        frames(2);
        EXPECT_EQ(director.window()->isFullscreen(), fullscreen);
        EXPECT_EQ(director.winSize(), (Size{320, 480}));
        EXPECT_EQ(director.winSizeInPixels(), director.window()->pixelSize());
        const Rect vp = director.viewport();
        EXPECT_EQ(vp.size.height, director.winSizeInPixels().height);
        EXPECT_NEAR(vp.size.width / vp.size.height, 320.f / 480, 0.01);
    }
}

// Sliding in, the incoming scene lands on whole pixels in every frame, as crisp as at rest,
// while its node follows the slide as the action moves it.
TEST_F(DirectorTest, TheSlidingSceneIsDrawnOnWholePixels) {
    Image checks = Image::blank(8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) checks.setPixel(x, y, (x + y) % 2 ? Color4B{255, 255, 255, 255} : Color4B{0, 0, 0, 255});
    }
    RefPtr<Texture> texture = Texture::createFromImage(checks, 1, [checks] { return std::optional<Image>(checks); });
    ASSERT_TRUE(texture);
    auto a = Probe::make("a");
    auto b = Probe::make("b");
    RefPtr<Sprite> sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(100, 100);
    b->addChild(sprite);
    director.runWithScene(a);
    frames(1);
    director.replaceScene(TransitionSlideInR::create(0.5f, b));
    int between = 0, greyFrames = 0;
    for (int frame = 0; frame < 30 && director.runningScene() != b.get(); ++frame) {
        director.step(1.f / 60);
        const float x = b->position().x;
        if (x != std::round(x)) ++between;
        const std::vector<uint8_t> screen = director.renderer().readScreen();
        const bool grey = std::any_of(screen.begin(), screen.end(), [](uint8_t v) { return v > 10 && v < 245; });
        greyFrames += grey;
    }
    EXPECT_GT(between, 5) << "the slide passes between whole points";
    EXPECT_EQ(greyFrames, 0) << "frames where the checks were blended between pixels";
}
