// The shell: window scaling and pinning, game state and routes, the pop-up layer, the screen
// bases and the utilities.
#include <SDL.h>

#include "engine/action/actions.h"
#include "engine/app/user_defaults.h"
#include "engine/audio/audio_engine.h"
#include "engine/render/image.h"
#include "engine/ui/menu.h"
#include "game/app/AppShell.h"
#include "game/app/ScreenTable.h"
#include "game/bridge/TRBridge.h"
#include "game/support/JWBgLayer.h"
#include "game/support/JWKeyPadScence.h"
#include "game/support/JWPopLayer.h"
#include "game/support/JWUtilities.h"
#include "game_fixture.h"

using namespace engine;

namespace {

void expectNear(Vec2 a, Vec2 b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 0.05) << what;
    EXPECT_NEAR(a.y, b.y, 0.05) << what;
}

// Takes every touch that reaches it.
struct Catcher : Layer {
    // Init comes first, then the touch mode, then enabling, so the layer is already set to take
    // touches one at a time when they are switched on.
    static RefPtr<Catcher> make() {
        RefPtr<Catcher> c(new Catcher());
        c->init();
        c->setTouchMode(TouchMode::OneByOne);
        c->setTouchEnabled(true);
        return c;
    }
    // Returning true claims the touch. The counter therefore shows whether something above let a
    // touch through, which is what the pop-up test reads from it.
    bool touchBegan(Touch*) override {
        ++touches;
        return true;
    }
    int touches = 0;
};

}  // namespace

TEST_F(GameTest, LayersScaleIntoAnyWindowShape) {
    // One row per window: its size in pixels, the same window in points, the two scales for a 320
    // x 480 layer, and the position each pin should give that layer.
    struct Case {
        int w, h;
        Size window;
        // Fit is the smaller of the two axis ratios and fill the larger. For 720 x 1280 they are
        // 320 / 320 = 1 and 568.9 / 480 = 1.185.
        float fit, fill;
        Vec2 leftBottom, rightBottom, leftTop, rightTop, middleTop, middleBottom;
    };
    // The pin positions are the space left over after scaling. At 600 x 800 the layer is 320 x
    // 0.889 = 284.4 points wide, which leaves 35.6 for the right pins and half of that, 17.8, for
    // the middle ones.
    const Case cases[] = {
        {640, 960, {320, 480}, 1, 1, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {720, 1280, {320, 568.9f}, 1, 1.185f, {0, 0}, {0, 0}, {0, 88.9f}, {0, 88.9f}, {0, 88.9f}, {0, 0}},
        {500, 1000, {320, 640}, 1, 1.333f, {0, 0}, {0, 0}, {0, 160}, {0, 160}, {0, 160}, {0, 0}},
        {600, 800, {320, 427}, 0.889f, 1, {0, 0}, {35.6f, 0}, {0, 0}, {35.6f, 0}, {17.8f, 0}, {17.8f, 0}},
        // A landscape window lays the screens out on a 3:4 stage, as a 3:4 window does.
        {1280, 720, {320, 427}, 0.889f, 1, {0, 0}, {35.6f, 0}, {0, 0}, {35.6f, 0}, {17.8f, 0}, {17.8f, 0}},
    };
    using Pin = void (*)(Node*, Size);
    // The order must match the expected array built in the loop below, because both are read with
    // the same index.
    const Pin pins[6] = {JWUtilities::scaleLayerToLeftbottom, JWUtilities::scaleLayerToRightbottom,
                         JWUtilities::scaleLayerToLeftTop,    JWUtilities::scaleLayerToRightTop,
                         JWUtilities::scaleLayerToMiddleTop,  JWUtilities::scaleLayerToMiddleBottom};
    for (const Case& c : cases) {
        // The window size is fixed when the director starts, so the running director is shut down
        // before the next shape is tried.
        director().shutdown();
        startDirector(c.w, c.h);
        const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h);
        // Half a point of tolerance is needed because the table holds 427 for a height that is
        // really 426.67.
        EXPECT_NEAR(JWUtilities::windowSize().height, c.window.height, 0.5) << name;
        EXPECT_NEAR(JWUtilities::calculateFitScaleTimes({320, 480}), c.fit, 0.001) << name;
        EXPECT_NEAR(JWUtilities::calculateFillScaleTimes({320, 480}), c.fill, 0.001) << name;
        // Content exactly as large as the window has a ratio of 1 on both axes, whatever the
        // window's shape.
        EXPECT_FLOAT_EQ(JWUtilities::calculateFitScaleTimes(JWUtilities::windowSize()), 1) << name;
        const Vec2 expected[6] = {c.leftBottom, c.rightBottom, c.leftTop, c.rightTop, c.middleTop, c.middleBottom};
        for (int i = 0; i < 6; ++i) {
            auto layer = Layer::create();
            // The layer is fresh and the design size is passed in by hand, so the scale and
            // position checked below come from the pin function alone.
            pins[i](layer.get(), {320, 480});
            EXPECT_NEAR(layer->scaleX(), c.fit, 0.001) << name;
            // With the anchor at the origin, the position is the layer's bottom-left corner, so
            // the expected values can be read directly as gaps from the window's left and bottom
            // edges.
            EXPECT_EQ(layer->anchorPoint(), (Vec2{0, 0}));
            expectNear(layer->position(), expected[i], name + " pin " + std::to_string(i));
        }
    }
    EXPECT_FALSE(JWUtilities::isIpad());
    EXPECT_FALSE(JWUtilities::shouldShowHighRetinaImages());
}

TEST_F(GameTest, BackgroundCoversTheWindow) {
    director().shutdown();
    // A 9:16 window is taller than the 2:3 design, so a background that was merely fitted to the
    // width would leave a strip uncovered.
    startDirector(720, 1280);
    auto bg = JWBgLayer::layerWithFile("pt.png");
    ASSERT_TRUE(bg);
    const Rect box = bg->backgroundSprite()->boundingBox();
    // The four checks ask only that the picture reaches past each edge. It may overhang by any
    // amount, and 0.01 allows for float rounding.
    EXPECT_LE(box.minX(), 0.01);
    EXPECT_LE(box.minY(), 0.01);
    EXPECT_GE(box.maxX(), 319.99);
    EXPECT_GE(box.maxY(), JWUtilities::windowSize().height - 0.01);
    // A picture that can't be loaded gives a null pointer instead of an empty layer, so callers
    // can test the result.
    EXPECT_FALSE(JWBgLayer::layerWithFile("no-such-picture.png"));
}

// In a landscape window every background also fills the window beside the stage: no black bars.
TEST_F(GameTest, BesideTheStageEachBackgroundFillsTheWindow) {
    director().shutdown();
    startDirector(1280, 720);
    const std::string shot = (writable / "window.png").string();
    for (const char* picture : {"pt.png", "select.png", "bg1.png"}) {
        SCOPED_TRACE(picture);
        auto scene = Scene::create();
        scene->addChild(JWBgLayer::layerWithFile(picture), 0);
        // After the restart no scene may be running yet, in which case the scene has to be started
        // instead of replaced. Later pictures take the first branch.
        if (director().runningScene()) director().replaceScene(scene);
        else director().runWithScene(scene);
        frames(1);
        // The window framing is needed here because the areas under test lie outside the stage.
        ASSERT_TRUE(director().saveScreenshot(shot, Director::Framing::Window));
        const auto image = Image::loadPNG(shot);
        ASSERT_TRUE(image);
        // 758.5 points wide at density 2; the stage from 438.5 to 1078.5 pixels.
        ASSERT_EQ(image->width, 1517);
        int black = 0;
        // Only every fourth pixel in both directions is sampled, so the count below is in samples,
        // not pixels.
        for (int y = 0; y < image->height; y += 4) {
            for (int x = 0; x < image->width; x += 4) {
                // Skips the stage itself, with its half-pixel edges widened to whole columns, and
                // leaves only the two side areas.
                if (x >= 438 && x <= 1079) continue;
                const Color4B c = image->pixel(x, y);
                if (c.r < 16 && c.g < 16 && c.b < 16) ++black;
            }
        }
        // The left side alone has 110 sampled columns, x = 0 to 436, so a black bar would pass the
        // limit within a single sampled row. Thin dark outlines stay below it.
        EXPECT_LT(black, 50) << "a background's outlines are dark, but no bar is";
    }
}

TEST_F(GameTest, SequencesAndReplay) {
    // Follow the routes from each patient's first examination to the result.
    struct Case {
        int patient;
        std::vector<GameScreen> screens;
    };
    using S = GameScreen;
    const Case cases[] = {
        {1, {S::CleanEye, S::CheckMyopia, S::InstrumentCheck, S::NumberCheck, S::MachineCheck, S::Optometry, S::OranamentEye, S::Display}},
        {2, {S::EyeDrops, S::CheckMyopia, S::InstrumentCheck, S::FruitCheck, S::MachineCheck, S::Optometry, S::OranamentEye, S::Display}},
        {3, {S::CleanEye, S::EyeDrops, S::CheckMyopia, S::InstrumentCheck, S::NumberCheck, S::FruitCheck, S::MachineCheck, S::Optometry, S::OranamentEye, S::Display}},
        {4, {S::CleanEye, S::EyeDrops, S::CheckMyopia, S::InstrumentCheck, S::NumberCheck, S::FruitCheck, S::MachineCheck, S::Optometry, S::OranamentEye, S::Display}},
    };
    // The step each examination records, per patient group (1, 2, 3-4).
    auto stepOf = [](S screen, int patient) {
        // Patients 1 and 2 skip two of the examinations, so their steps end at 7 where those of
        // patients 3 and 4 end at 9.
        const bool early = patient == 1 || patient == 2;
        switch (screen) {
            case S::CleanEye: return 1;
            // Eye drops come first for patient 2 but follow the eye cleaning for patients 3 and 4.
            // Patient 1 has no eye drops, so the route never asks for that pair.
            case S::EyeDrops: return patient == 2 ? 1 : 2;
            case S::CheckMyopia: return early ? 2 : 3;
            case S::InstrumentCheck: return early ? 3 : 4;
            case S::NumberCheck: return patient == 1 ? 4 : 5;
            case S::FruitCheck: return patient == 2 ? 4 : 6;
            case S::MachineCheck: return early ? 5 : 7;
            case S::Optometry: return early ? 6 : 8;
            // Within the routes above this is reached for OranamentEye, the last step before the
            // display screen.
            default: return early ? 7 : 9;
        }
    };
    for (const Case& c : cases) {
        // The walk starts from the service's own first examination, so a wrong entry point fails
        // the comparison as well as a wrong link.
        std::vector<S> seen{GameSharedService::firstExamination(c.patient)};
        // The longest route has ten screens. The cap of 12 ends the loop if a route never reaches
        // the display, and the comparison then fails instead of the test hanging.
        while (seen.back() != S::Display && seen.size() < 12) {
            seen.push_back(GameSharedService::nextScreen(stepOf(seen.back(), c.patient), c.patient));
        }
        EXPECT_EQ(seen, c.screens) << "patient " << c.patient;
        // Asked from the examination alone, the sequence is the same.
        for (size_t i = 0; i + 1 < c.screens.size(); ++i) {
            EXPECT_EQ(GameSharedService::screenAfter(c.screens[i], c.patient), c.screens[i + 1])
                << "patient " << c.patient << " after " << ScreenTable::nameOf(c.screens[i]);
        }
    }
    // Nothing follows the display, and patient 1's route has no eye drops, so both questions have
    // no answer and give None.
    EXPECT_EQ(GameSharedService::screenAfter(S::Display, 1), S::None);
    EXPECT_EQ(GameSharedService::screenAfter(S::EyeDrops, 1), S::None);
    // Steps outside a patient's range give None: 8 is past patient 1's last step, 7, while 0 and
    // 10 lie on either side of patient 3's range of 1 to 9.
    EXPECT_EQ(GameSharedService::nextScreen(8, 1), S::None);
    EXPECT_EQ(GameSharedService::nextScreen(0, 3), S::None);
    EXPECT_EQ(GameSharedService::nextScreen(10, 3), S::None);
    // A patient number outside 1 to 4 still yields a usable prefix instead of null.
    EXPECT_STREQ(GameSharedService::patientPrefix(7), "br_boy");

    GameSharedService* game = GameSharedService::getGameInstance();
    // The fields are set away from the values expected after the reset, so a field the reset
    // forgets will show up below.
    game->patientId = 3;
    game->stepIndex = 9;
    game->musicOn = false;
    game->myopiaCheckResult = 2;
    game->faceNode = Node::create();
    Node* face = game->faceNode.get();
    // This second reference keeps the node alive after the shared state drops its own, so the
    // count can still be read at the end. It goes from 2 to 1.
    const RefPtr<Node> watcher(face);
    game->resetForReplay();
    EXPECT_EQ(game->patientId, 0);
    // The step restarts at 1, not 0, because nextScreen has no answer for step 0.
    EXPECT_EQ(game->stepIndex, 1);
    EXPECT_TRUE(game->musicOn);
    EXPECT_EQ(game->myopiaCheckResult, GameSharedService::kNotPlayed);
    EXPECT_FALSE(game->faceNode);
    EXPECT_EQ(watcher->refCount(), 1);  // the shared state let go of it
}

TEST_F(GameTest, PopLayerBlocksTheScreenBelow) {
    auto scene = Scene::create();
    auto below = Catcher::make();
    scene->addChild(below);
    director().replaceScene(scene);
    frames(1);

    // Self-dismiss off: every touch is swallowed and it stays.
    auto pop = JWUI::JWPopLayer::create();
    pop->setIsSelfDismiss(false);
    // The high z-order puts the pop-up above the catcher, so it is offered touches first.
    scene->addChild(pop, 1000);
    frames(1);
    tap({100, 100});
    tap({200, 300});
    EXPECT_EQ(below->touches, 0);
    // With self-dismiss off, two touches have neither reached the catcher nor closed the pop-up.
    EXPECT_TRUE(pop->isRunning());

    // Hidden (or a hidden ancestor): touches pass through.
    pop->setVisible(false);
    tap({100, 100});
    EXPECT_EQ(below->touches, 1);
    pop->setVisible(true);

    // A menu inside the pop-up still gets its taps.
    int taps = 0;
    auto item = MenuItem::create([&](Node*) { ++taps; });
    item->setContentSize({60, 60});
    item->setPosition(160, 240);
    // The menu is a child of the pop-up that swallows touches, so this tap only counts if the menu
    // is served before its parent.
    pop->addChild(Menu::create({item}));
    frames(1);
    tap({160, 240});
    EXPECT_EQ(taps, 1);

    // Self-dismiss on: the first touch closes it, and it takes its background sprite along.
    pop->setIsSelfDismiss(true);
    auto shade = Sprite::create("pt.png");
    ASSERT_TRUE(shade);
    // The shade hangs under the catcher, not under the pop-up. Removing the pop-up alone would
    // leave it in place, so its missing parent below proves that the pop-up took it away.
    below->addChild(shade);
    pop->setBackgroundSprite(shade);
    tap({20, 20});
    EXPECT_FALSE(pop->parent());
    EXPECT_FALSE(shade->parent());
    // The closing touch is itself swallowed. The count is still 1, from the time when the pop-up
    // was hidden.
    EXPECT_EQ(below->touches, 1);
    tap({20, 20});
    EXPECT_EQ(below->touches, 2);
}

TEST_F(GameTest, PopLayerTellsItsOwnerOnEnterAndExit) {
    auto scene = Scene::create();
    director().replaceScene(scene);
    frames(1);
    std::vector<std::string> told;
    auto pop = JWUI::JWPopLayer::create();
    // The callback is handed the pop-up itself, and any other node would be recorded as a question
    // mark.
    pop->setOnEnterSelector([&](Node* n) { told.push_back(n == pop.get() ? "enter" : "?"); });
    pop->setOnExitSelector([&](Node*) { told.push_back("exit"); });
    scene->addChild(pop);
    pop->closeView(nullptr);
    // No frame runs between adding and closing, so both callbacks must fire directly from those
    // calls, once each and in this order.
    EXPECT_EQ(told, (std::vector<std::string>{"enter", "exit"}));
}

TEST_F(GameTest, BackOnAGameScreenAsksToLeave) {
    auto scene = Scene::create();
    RefPtr<JWGameScene> screen(new JWGameScene());
    ASSERT_TRUE(screen->init());
    scene->addChild(screen);
    director().replaceScene(scene);
    frames(1);
    // The key press is injected as input and is handled in the next frame, hence the frame that
    // follows.
    inject::keyPress(SDLK_ESCAPE);
    frames(1);
    // Comparing the whole list also proves that the platform was asked once and that no other
    // bridge call was made.
    EXPECT_EQ(bridge->calls, (std::vector<std::string>{"showExitConfirmDlg"}));
    EXPECT_EQ(director().runningScene(), scene.get());
}

TEST_F(GameTest, ChangingZOrderStopsActionsAndKeepsTheNode) {
    auto parent = Node::create();
    auto scene = Scene::create();
    scene->addChild(parent);
    director().replaceScene(scene);
    // The frame makes the scene the running one, so the child added next joins a live tree.
    frames(1);
    auto child = Node::create();
    parent->addChild(child, 1, 42);
    child->runAction(MoveBy::create(1, {10, 0}));
    // The action is started before the call so that its loss can be seen. Parent and tag must
    // survive, so callers need to restart only the actions.
    JWUtilities::changZOrderForNode(child.get(), 5);
    EXPECT_EQ(child->parent(), parent.get());
    EXPECT_EQ(child->zOrder(), 5);
    EXPECT_EQ(child->tag(), 42);
    EXPECT_EQ(child->runningActionCount(), 0u);
    auto orphan = Node::create();
    orphan->runAction(MoveBy::create(1, {10, 0}));
    JWUtilities::changZOrderForNode(orphan.get(), 5);
    // A node without a parent is left alone: its z-order stays 0 and its action keeps running.
    EXPECT_EQ(orphan->zOrder(), 0);
    EXPECT_EQ(orphan->runningActionCount(), 1u);
}

TEST_F(GameTest, ScreenshotIsAWindowSizedPngWithoutAlpha) {
    auto scene = Scene::create();
    auto bg = JWBgLayer::layerWithFile("bg1.png");
    ASSERT_TRUE(bg);
    scene->addChild(bg);
    director().replaceScene(scene);
    frames(1);
    // The picture is built from the nodes passed in the list, and a relative name ends up in the
    // writable folder.
    ASSERT_TRUE(JWUtilities::saveScreenToFile("screen.png", {bg.get()}));
    const auto image = Image::loadPNG((writable / "screen.png").string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 640);  // 320 x 480 points at density 2
    EXPECT_EQ(image->height, 960);
    EXPECT_EQ(image->pixel(320, 480).a, 255);
    // A saved picture's file starts with the PNG colour type 2 (RGB, no alpha) in its header.
    FILE* f = std::fopen((writable / "screen.png").c_str(), "rb");
    ASSERT_TRUE(f);
    // A PNG starts with an 8-byte signature, then 4 bytes of length and 4 of chunk type. The
    // header data follows with width and height at bytes 16 to 23, bit depth at 24 and colour type
    // at 25, so 26 bytes are enough.
    unsigned char header[26];
    ASSERT_EQ(std::fread(header, 1, sizeof header, f), sizeof header);
    std::fclose(f);
    EXPECT_EQ(header[25], 2);
}

TEST_F(GameTest, AlbumPicturesAreNamedByTheCounterWhichRisesOnlyOnSuccess) {
    UserDefaults& defaults = UserDefaults::instance();
    defaults.setIntegerForKey("CAKE_PICTURE", 4);
    // The album file takes its name from the counter's current value, and saving doesn't raise the
    // counter. That waits for the platform's answer.
    JWUtilities::save(nullptr);
    EXPECT_EQ(bridge->calls.back(), "saveToAlbumWithFile " + (writable / "4.png").string());
    // A result of 0 reports failure, so the number stays free for the next attempt.
    TRSharers::pictureDidSave(0);
    EXPECT_EQ(defaults.integerForKey("CAKE_PICTURE"), 4);
    // The platform may answer from another thread: it counts on the game thread's next frame.
    TRSharers::pictureDidSaveFromAnyThread(1);
    // Still 4 directly after the call, because the answer is only queued until a frame runs on the
    // game thread.
    EXPECT_EQ(defaults.integerForKey("CAKE_PICTURE"), 4);
    frames(1);
    EXPECT_EQ(defaults.integerForKey("CAKE_PICTURE"), 5);
    JWUtilities::save(nullptr);
    EXPECT_EQ(bridge->calls.back(), "saveToAlbumWithFile " + (writable / "5.png").string());
    JWUtilities::mail(nullptr);
    // Mail sends the fixed screen.png and doesn't depend on the counter.
    EXPECT_EQ(bridge->calls.back(), "shareByEmailWithFile " + (writable / "screen.png").string());
}

TEST_F(GameTest, LaunchStartsTheMusicAndTheBackgroundPausesIt) {
    AppShell app;
    ASSERT_EQ(app.start({}), 0);
    frames(2);
    AudioEngine& audio = AudioEngine::instance();
    if (audio.isSilent()) GTEST_SKIP() << "no audio device, not even SDL's dummy one";
    EXPECT_TRUE(audio.isMusicPlaying());
    // Minimizing is simulated by pushing SDL's own window event, so the test takes the same path
    // as a real window.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    SDL_PushEvent(&e);
    frames(1);
    EXPECT_FALSE(audio.isMusicPlaying());
    EXPECT_FALSE(director().isAnimating());
    // With the director stopped, three more calls for frames must not move its own frame counter.
    const uint64_t framesBefore = director().frameCount();
    frames(3);
    EXPECT_EQ(director().frameCount(), framesBefore);  // nothing drawn or run in the background
    // The same event is reused with only its sub-type changed, and one frame is enough to bring
    // back both music and animation.
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    SDL_PushEvent(&e);
    frames(1);
    EXPECT_TRUE(audio.isMusicPlaying());
    EXPECT_TRUE(director().isAnimating());
    // The audio engine is a shared instance that outlives this test, so the music is stopped here
    // instead of playing on into the next one.
    audio.stopMusic();
}
