// The drawing board over the result picture: what it opens with, the tools and the brush they
// make, the menus' pop layer and Back, leaving with the drawing (mid-stroke too) and coming back
// to it, missing art, and nothing of the board left once it closes. Judged on the scene graph
// and, where the drawing is the point, on the pixels read back.
#include <SDL.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "draw_fixture.h"
#include "engine/render/texture.h"
#include "game/app/ScreenTable.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/draw/DrawPensMenu.h"
#include "game/draw/DrawScene.h"
#include "game/draw/DrawSpriteSheets.h"
#include "game/draw/DrawStampsMenu.h"
#include "game/draw/ResourcesLoader.h"
#include "game/draw/ZTPopLayer.h"
#include "game/screens/DisplayScene.h"

using namespace engine;
using namespace LiradoDraw;

namespace {

// Colour 3 of the drawing colours: the pencil's on entry.
constexpr Color3B kPencilRed{196, 0, 0};
constexpr Color4B kStampYellow{255, 222, 0, 255};
// The board centres the picture on its drawing area, below the top bar; the result centres it
// on the screen. A point drawn on the board is this much higher on the result.
constexpr float kLift = 57.f / 2;

template <class T>
T* findIn(Node* n) {
    if (!n) return nullptr;
    if (auto* hit = dynamic_cast<T*>(n)) return hit;
    for (const auto& c : n->children()) {
        if (T* hit = findIn<T>(c.get())) return hit;
    }
    return nullptr;
}

template <class T>
int countIn(const Node* n) {
    int count = dynamic_cast<const T*>(n) != nullptr;
    for (const auto& c : n->children()) count += countIn<T>(c.get());
    return count;
}

// A copy of the cooked resources, made of links, without the board's atlases and bar picture
// (the "ui" and "stamp" folders of DrawResources).
void mirrorWithoutBoardArt(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::directory_iterator(from)) {
        const std::string name = e.path().filename().string();
        const bool inBoardArt = from.filename() == "DrawResources";
        if (inBoardArt && (name == "ui" || name == "stamp")) continue;
        if (e.is_directory() && (inBoardArt || name == "DrawResources" || fs::exists(e.path() / "DrawResources"))) {
            mirrorWithoutBoardArt(e.path(), to / name);
            continue;
        }
        fs::create_symlink(e.path(), to / name);
    }
}

void pushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
}

class DrawSceneTest : public GameTest, protected DrawPixels {
protected:
    // The window the game runs in, in pixels at density 2.
    virtual std::pair<int, int> window() const { return {320, 480}; }
    void SetUp() override {
        startDirector(window().first, window().second);
        oldSink = setLogSink([this](LogLevel, std::string_view line) { logLines.emplace_back(line); });
        srand48(1);
        makeFace();
    }
    // The dressing screen's leftover: the face in a scene of its own.
    void makeFace() {
        exam = Scene::create();
        face = Node::create();
        auto head = Sprite::create("brn_nv_face.png");
        head->setAnchorPoint({0, 1});
        head->setPosition(0, 480);
        face->addChild(head);
        exam->addChild(face);
        GameSharedService* game = GameSharedService::getGameInstance();
        game->faceNode = face;
        game->patientId = 1;
    }
    void TearDown() override {
        face.reset();
        exam.reset();
        SpriteFrameCache::instance().removeAll();
        setLogSink(oldSink);
        GameTest::TearDown();
    }

    // Plain squares, each its own texture, under the names of the board's atlas frames, so what
    // is drawn does not hang on the art: white buttons and icons, yellow stamps.
    static void useStandInArt() {
        DrawSpriteSheets::load();
        const auto add = [](const std::string& name, float side, Color4B fill) {
            const int pixels = int(side * 2);
            RefPtr<Texture> t = Texture::createFromImage(Image::blank(pixels, pixels, fill), 2);
            SpriteFrameCache::instance().addFrame(name, SpriteFrame::create(t, Rect{{0, 0}, {side, side}}));
        };
        for (const char* button : {"draw_zfh1.png", "draw_zfh2.png", "draw_zjt1.png", "draw_zjtd.png", "draw_gbbtn.png"}) {
            add(button, 48, {90, 90, 90, 255});
        }
        for (const char* icon : {"draw_jtz.png", "draw_qbicd.png", "draw_qbic.png", "draw_ygbicd.png", "draw_ygbic.png",
                                 "draw_ygbicg.png", "draw_ssicd1.png", "draw_ssicd2.png", "draw_ssic.png", "draw_fbicd.png",
                                 "draw_fbic.png", "draw_sbic.png", "draw_xp.png"}) {
            add(icon, 24, {255, 255, 255, 255});
        }
        for (const char* arrow : {"draw_undo.png", "draw_redo.png"}) add(arrow, 24, {255, 255, 255, 255});
        for (const StampFile& s : ZTSingleton<ResourcesLoader>::instance().getStampFiles()) add(s.fileName, 30, kStampYellow);
    }

    // The result as the last notebook builds it, on the stage.
    DisplayScene* showResult() {
        director().replaceScene(DisplayScene::sceneFromGameState());
        frames(1);
        return result();
    }
    DisplayScene* result() const { return findIn<DisplayScene>(director().runningScene()); }
    DrawScene* board() const { return findIn<DrawScene>(director().runningScene()); }
    // The draw button on the result, pressed as a child would.
    DrawScene* openBoard() {
        const Node* draw = Autoplayer({}).find("ui_draw_button1.png");
        EXPECT_TRUE(draw);
        if (!draw) return nullptr;
        tap(Autoplayer::centreOf(draw));
        frames(1);
        return board();
    }
    void press(const Node* button) {
        ASSERT_TRUE(button);
        tap(Autoplayer::centreOf(button));
    }
    void pressBack() {
        inject::keyPress(SDLK_ESCAPE);
        frames(1);
    }
    // One finger through the points, a frame for each event; lifted at the last one.
    void stroke(std::initializer_list<Vec2> points, int finger = 0) {
        inject::fingerDown(finger, *points.begin());
        frames(1);
        for (auto p = points.begin() + 1; p != points.end(); ++p) {
            inject::fingerMove(finger, *p);
            frames(1);
        }
        inject::fingerUp(finger, *(points.end() - 1));
        frames(1);
    }
    // What the canvas holds now (its picture and the stroke in progress), at the board's points.
    static Image canvasPicture(DrawScene* b) {
        DrawPenCanvas* canvas = b->getDrawPenCanvas();
        const Vec2 was = canvas->position();
        canvas->setPosition(160, 240);
        const Image img = drawn(canvas, {320, 480});
        canvas->setPosition(was);
        return img;
    }
    static Vec2 onBoard(Vec2 p) { return {p.x, p.y + 28.5f}; }
    // The drawing the board handed back, read at the board's points.
    Image handedBack() const {
        auto* rt = dynamic_cast<RenderTexture*>(result()->coverNode());
        EXPECT_TRUE(rt) << "the result holds a snapshot of the drawing";
        return rt ? rt->readPixels() : Image::blank(640, 960);
    }
    static bool isRed(Color4B c) { return c.a > 200 && c.r > 150 && c.g < 60 && c.b < 60; }

    size_t logLinesContaining(const std::string& text) const {
        size_t n = 0;
        for (const auto& l : logLines) n += l.find(text) != std::string::npos;
        return n;
    }

    RefPtr<Scene> exam;
    RefPtr<Node> face;
    std::vector<std::string> logLines;

private:
    LogSink oldSink;
};

}  // namespace

TEST_F(DrawSceneTest, TheBoardOpensOverThePictureWithThePencilInColourThree) {
    useStandInArt();
    DisplayScene* shown = showResult();
    ASSERT_TRUE(shown);
    Node* photo = shown->photoNode();
    DrawScene* b = openBoard();
    ASSERT_TRUE(b);
    EXPECT_EQ(director().sceneStackDepth(), 2u) << "pushed over the result";

    // The result's picture, background and face together, under the drawing area.
    EXPECT_EQ(b->getBackgroundNode(), photo);
    EXPECT_EQ(photo->parent(), b);
    EXPECT_EQ(photo->zOrder(), 1);
    EXPECT_EQ(photo->position(), (Vec2{160, 211.5f}));
    EXPECT_EQ(shown->displayBackground()->parent(), photo);
    DrawPenCanvas* canvas = b->getDrawPenCanvas();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->contentSize(), (Size{320, 423}));
    EXPECT_EQ(canvas->position(), (Vec2{160, 211.5f}));
    EXPECT_EQ(canvas->zOrder(), 2);
    DrawTopBar* bar = b->getDrawTopBar();
    EXPECT_EQ(bar->position(), (Vec2{0, 423}));
    EXPECT_EQ(bar->contentSize(), (Size{320, 57}));
    EXPECT_EQ(bar->zOrder(), 3);

    // The pencil in colour 3 at its own size, and its button chosen, showing that colour.
    auto* pen = dynamic_cast<NormalPen*>(canvas->getBrush());
    ASSERT_TRUE(pen);
    EXPECT_EQ(pen->getColor(), kPencilRed);
    EXPECT_EQ(pen->getScale(), 1.0f);
    EXPECT_EQ(bar->getSelectedButtonType(), DrawTopBar::kPenButton);
    EXPECT_TRUE(bar->getPenButton()->isSelected());
    EXPECT_FALSE(bar->getStampButton()->isSelected());
    EXPECT_FALSE(bar->getEraserButton()->isSelected());
    const Node* penLook = bar->getPenButton()->currentBackground();
    ASSERT_EQ(penLook->childCount(), 2u) << "the pencil's colour layer and its outline";
    EXPECT_EQ(penLook->children().front()->color(), kPencilRed);
    EXPECT_EQ(penLook->children().front()->scaleX(), 1.0f) << "the chosen tool's icon at full size";
    // The stamp button shows the first stamp.
    const auto* stampIcon = dynamic_cast<const Sprite*>(bar->getStampButton()->currentBackground()->children().front().get());
    ASSERT_TRUE(stampIcon);
    EXPECT_TRUE(stampIcon->isFrameDisplayed(*SpriteFrameCache::instance().frame("stamp_1.png")));
    EXPECT_EQ(stampIcon->scaleX(), 0.5f);
    // The busy indicator went up while the board was built, and down again.
    const auto& calls = bridge->calls;
    const auto shownAt = std::find(calls.begin(), calls.end(), "showLoadingIndicator");
    ASSERT_NE(shownAt, calls.end());
    EXPECT_NE(std::find(shownAt, calls.end(), "hideLoadingIndicator"), calls.end());

    // A stroke paints red over the picture; elsewhere the picture shows.
    stroke({{100, 100}, {150, 100}, {200, 100}});
    const Image screen = drawn(b, {320, 480});
    EXPECT_TRUE(near(at(screen, {150, 100}), opaque(kPencilRed)));
    EXPECT_EQ(at(screen, {150, 300}).a, 255) << "the result's picture under the drawing";
    EXPECT_FALSE(isRed(at(screen, {150, 120})));
}

TEST_F(DrawSceneTest, TheToolButtonsMakeTheBrushFromTheSettings) {
    useStandInArt();
    ASSERT_TRUE(showResult());
    enum Step { Eraser, PenMenu, StampMenu, CloseButton, Back };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int brushType;
        float scale;
        DrawTopBar::SelectedButtonType chosen;
    };
    const Case cases[] = {
        {"the eraser", {Eraser}, Brush::kEraser, 3.0f, DrawTopBar::kEraserButton},
        {"the pens menu after the eraser, closed with its button", {Eraser, PenMenu, CloseButton}, Brush::kNormalPen,
         1.0f, DrawTopBar::kPenButton},
        {"the pens menu after the eraser, closed with Back", {Eraser, PenMenu, Back}, Brush::kNormalPen, 1.0f,
         DrawTopBar::kPenButton},
        {"the stamps menu closed without a choice", {StampMenu, CloseButton}, Brush::kStamp, 1.0f,
         DrawTopBar::kStampButton},
        {"the eraser again after a stamp", {StampMenu, Back, Eraser, Eraser}, Brush::kEraser, 3.0f,
         DrawTopBar::kEraserButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useStandInArt();
        DrawScene* b = openBoard();
        ASSERT_TRUE(b);
        DrawTopBar* bar = b->getDrawTopBar();
        for (Step step : c.steps) {
            switch (step) {
                case Eraser: press(bar->getEraserButton()); break;
                case PenMenu:
                case StampMenu: {
                    press(step == PenMenu ? bar->getPenButton() : bar->getStampButton());
                    ASSERT_TRUE(b->getCurrentPopLayer()) << "the menu drops down";
                    EXPECT_EQ(b->getCurrentPopLayer()->parent(), b);
                    EXPECT_EQ(b->getCurrentPopLayer()->zOrder(), DrawScene::kPopLayerZOrder);
                    // The button is chosen at once; the brush follows when the menu closes.
                    EXPECT_TRUE((step == PenMenu ? bar->getPenButton() : bar->getStampButton())->isSelected());
                    seconds(0.5f);
                    break;
                }
                case CloseButton: press(Autoplayer({}).findFrame("draw_gbbtn.png")); break;
                case Back: pressBack(); break;
            }
            if (step == CloseButton || step == Back) {
                EXPECT_FALSE(b->getCurrentPopLayer());
                seconds(0.5f);
                EXPECT_EQ(countIn<ZTPopLayer>(b), 0) << "removed once hidden";
            }
        }
        Brush* brush = b->getDrawPenCanvas()->getBrush();
        EXPECT_EQ(brush->getBrushType(), c.brushType);
        EXPECT_EQ(brush->getScale(), c.scale);
        if (auto* pen = dynamic_cast<NormalPen*>(brush)) {
            EXPECT_EQ(pen->getColor(), kPencilRed);
        }
        if (auto* stamp = dynamic_cast<Stamp*>(brush)) {
            EXPECT_EQ(stamp->getFileName(), "stamp_1.png");
        }
        EXPECT_EQ(bar->getSelectedButtonType(), c.chosen);
        for (ControlButton* button : {bar->getPenButton(), bar->getStampButton(), bar->getEraserButton()}) {
            const bool isChosen = button == (c.chosen == DrawTopBar::kPenButton     ? bar->getPenButton()
                                             : c.chosen == DrawTopBar::kStampButton ? bar->getStampButton()
                                                                                    : bar->getEraserButton());
            EXPECT_EQ(button->isSelected(), isChosen);
        }
        pressBack();
        ASSERT_FALSE(board()) << "Back leaves once no menu is open";
    }
}

// The stamps menu's panel is decoded while the board opens, not ahead on the result, whose peak
// memory it would add to, and on a slow device the pens menu's may lag behind too. A tap on a
// menu's button before its panel has arrived chooses the button at once and opens the menu once
// the panel is in, and no frame waits for its decode.
TEST_F(DrawSceneTest, AMenuTappedAsTheBoardOpensWaitsForItsPanelWithoutADecodeInTheFrame) {
    ASSERT_TRUE(showResult());
    framesUntilBackgroundWorkIsDone();
    struct Case {
        const char* what;
        bool pens;
    };
    for (const Case& c : {Case{"the pens menu", true}, Case{"the stamps menu", false}}) {
        SCOPED_TRACE(c.what);
        DrawScene* b = openBoard();
        ASSERT_TRUE(b);
        std::vector<std::string> onTheGameThread;
        TextureCache::instance().setLoadObserver([&](std::string_view name, TextureLoad how) {
            if (how != TextureLoad::Prefetched) onTheGameThread.emplace_back(name);
        });
        DrawTopBar* bar = b->getDrawTopBar();
        ControlButton* button = c.pens ? bar->getPenButton() : bar->getStampButton();
        inject::fingerDown(0, Autoplayer::centreOf(button));
        frames(1);
        inject::fingerUp(0, Autoplayer::centreOf(button));
        frames(1);
        EXPECT_TRUE(button->isSelected()) << "chosen at once";
        for (int i = 0; i < 2000 && ScreenTable::isWaitingForPictures(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            frames(1);
        }
        ASSERT_TRUE(b->getCurrentPopLayer()) << "the menu drops down";
        EXPECT_TRUE(button->isSelected());
        EXPECT_TRUE(onTheGameThread.empty()) << "decoded in a frame: " << onTheGameThread.front();
        TextureCache::instance().setLoadObserver(nullptr);
        pressBack();
        seconds(0.5f);
        pressBack();
        ASSERT_FALSE(board());
        framesUntilBackgroundWorkIsDone();
    }
}

// A finger held on a tool button leaves its look as it was (normal, or selected for the chosen
// tool); only the back button shows a pressed look.
TEST_F(DrawSceneTest, AToolButtonShowsOnlyItsNormalAndSelectedLooks) {
    useStandInArt();
    ASSERT_TRUE(showResult());
    DrawScene* b = openBoard();
    ASSERT_TRUE(b);
    DrawTopBar* bar = b->getDrawTopBar();
    const struct {
        const char* what;
        ControlButton* button;
        ControlState lookWhileHeld;
    } cases[] = {
        {"the chosen pen", bar->getPenButton(), ControlState::Selected},
        {"the stamp, not chosen", bar->getStampButton(), ControlState::Normal},
        {"the eraser, not chosen", bar->getEraserButton(), ControlState::Normal},
        {"back", bar->getBackButton(), ControlState::Highlighted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec2 at = Autoplayer::centreOf(c.button);
        inject::fingerDown(0, at);
        frames(1);
        EXPECT_EQ(c.button->currentBackground(), c.button->backgroundForState(c.lookWhileHeld));
        // Lifted away from the button, so nothing fires.
        inject::fingerMove(0, {160, 200});
        frames(1);
        inject::fingerUp(0, {160, 200});
        frames(1);
        ASSERT_EQ(board(), b);
    }
    EXPECT_NE(bar->getBackButton()->backgroundForState(ControlState::Highlighted),
              bar->getBackButton()->backgroundForState(ControlState::Normal));
}

TEST_F(DrawSceneTest, BackWithAMenuOpenClosesTheMenuAndStaysOnTheBoard) {
    useStandInArt();
    ASSERT_TRUE(showResult());
    DrawScene* b = openBoard();
    ASSERT_TRUE(b);
    press(b->getDrawTopBar()->getPenButton());
    seconds(0.5f);
    // The menu is modal: a stroke across the drawing area paints nothing.
    stroke({{60, 100}, {160, 100}, {260, 100}});
    EXPECT_TRUE(near(at(canvasPicture(b), onBoard({160, 100})), kClear, 0));

    pressBack();
    EXPECT_EQ(board(), b) << "still on the board";
    EXPECT_EQ(director().sceneStackDepth(), 2u);
    EXPECT_FALSE(b->getCurrentPopLayer());
    seconds(0.5f);
    EXPECT_EQ(countIn<ZTPopLayer>(b), 0);
    // With the menu gone, Back leaves.
    pressBack();
    EXPECT_FALSE(board());
    EXPECT_TRUE(result());
}

TEST_F(DrawSceneTest, LeavingGivesThePictureBackWithTheDrawingOnTop) {
    useStandInArt();
    DisplayScene* shown = showResult();
    ASSERT_TRUE(shown);
    Node* photo = shown->photoNode();
    Node* home = shown->parent();
    DrawScene* b = openBoard();
    ASSERT_TRUE(b);
    stroke({{100, 100}, {150, 100}, {200, 100}});
    press(b->getDrawTopBar()->getBackButton());
    ASSERT_EQ(result(), shown) << "back on the result";
    EXPECT_EQ(director().sceneStackDepth(), 1u);

    EXPECT_EQ(photo->parent(), shown->pictureLayer());
    EXPECT_EQ(photo->position(), (Vec2{160, 240}));
    EXPECT_EQ(shown->displayBackground()->parent(), home);
    auto* doodle = dynamic_cast<RenderTexture*>(shown->coverNode());
    ASSERT_TRUE(doodle);
    EXPECT_EQ(doodle->parent(), shown->pictureLayer());
    EXPECT_EQ(doodle->zOrder(), 100);
    EXPECT_EQ(doodle->position(), (Vec2{160, 240}));
    EXPECT_EQ(doodle->contentSize(), (Size{320, 480}));

    // On the result the stroke lies where it was drawn on the picture; the picture shows under it.
    const Image picture = drawn(shown->pictureLayer(), {320, 480});
    EXPECT_TRUE(near(at(picture, onBoard({150, 100})), opaque(kPencilRed)));
    EXPECT_FALSE(isRed(at(picture, onBoard({150, 120}))));
    EXPECT_EQ(at(picture, onBoard({150, 300})).a, 255);
}

TEST_F(DrawSceneTest, ASecondVisitStartsFromTheDrawingAndTheEraserErasesIt) {
    useStandInArt();
    ASSERT_TRUE(showResult());
    ASSERT_TRUE(openBoard());
    stroke({{100, 100}, {150, 100}, {200, 100}});
    pressBack();

    useStandInArt();
    DrawScene* again = openBoard();
    ASSERT_TRUE(again);
    EXPECT_TRUE(near(at(canvasPicture(again), onBoard({150, 100})), opaque(kPencilRed))) << "the earlier drawing";
    press(again->getDrawTopBar()->getEraserButton());
    stroke({{140, 100}, {150, 100}, {160, 100}});
    const Image now = canvasPicture(again);
    EXPECT_TRUE(near(at(now, onBoard({150, 100})), kClear, 0)) << "erased down to nothing";
    EXPECT_TRUE(near(at(now, onBoard({110, 100})), opaque(kPencilRed))) << "beyond the eraser it stays";
    pressBack();

    const Image back = handedBack();
    EXPECT_TRUE(near(at(back, onBoard({150, 100})), kClear, 0));
    EXPECT_TRUE(near(at(back, onBoard({110, 100})), opaque(kPencilRed)));
}

// However the child leaves in the middle of a stroke, the drawing goes back as far as it was
// painted, the stroke's upper layer (the highlighter's white core) included.
TEST_F(DrawSceneTest, LeavingMidStrokeKeepsWhatWasPainted) {
    enum class Way { BackKeyFingerDown, BackButtonSecondFinger, BackgroundThenBack };
    const struct {
        const char* what;
        Way way;
    } cases[] = {
        {"Back with the finger still down", Way::BackKeyFingerDown},
        {"a second finger on the back button", Way::BackButtonSecondFinger},
        {"the app in the background mid-stroke, then Back", Way::BackgroundThenBack},
    };
    constexpr Color3B kBlue{0, 120, 255};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        useStandInArt();
        ASSERT_TRUE(showResult());
        DrawScene* b = openBoard();
        ASSERT_TRUE(b);
        auto light = LightPen::create();
        light->setMainColor(kBlue);
        light->setShadowColor(kBlue);
        light->setCenterColor(Color3B::white());
        light->setScale(0.5f);
        b->getDrawPenCanvas()->setBrush(light.get());
        inject::fingerDown(0, {100, 100});
        frames(1);
        for (float x : {130.f, 160.f, 200.f}) {
            inject::fingerMove(0, {x, 100});
            frames(1);
        }
        switch (c.way) {
            case Way::BackKeyFingerDown: pressBack(); break;
            case Way::BackButtonSecondFinger: {
                const Vec2 backAt = Autoplayer::centreOf(b->getDrawTopBar()->getBackButton());
                inject::fingerDown(1, backAt);
                frames(1);
                inject::fingerUp(1, backAt);
                frames(1);
                break;
            }
            case Way::BackgroundThenBack:
                pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
                frames(1);
                pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
                frames(1);
                pressBack();
                break;
        }
        ASSERT_FALSE(board());
        // The finger that was drawing comes up over the result: nothing more is painted.
        inject::fingerMove(0, {260, 100});
        frames(1);
        inject::fingerUp(0, {260, 100});
        frames(1);
        const Image back = handedBack();
        EXPECT_TRUE(near(at(back, onBoard({150, 100})), {255, 255, 255, 255}, 8)) << "the core of the stroke";
        EXPECT_GT(int(at(back, onBoard({150, 102.5f})).b), 200) << "its colour beside the core";
        EXPECT_TRUE(near(at(back, onBoard({240, 100})), kClear, 0)) << "nothing past where the finger was";
    }
}

TEST_F(DrawSceneTest, MissingArtIsLoggedAndTheBoardStillDrawsAndLeaves) {
    // The cooked resources without the board's atlases and bar picture.
    const std::filesystem::path res = FileUtils::instance().resourceRoot();
    const std::filesystem::path without = writable / "res-without-board-art";
    mirrorWithoutBoardArt(res, without);
    FileUtils::instance().setResourceRoot(without);
    ASSERT_TRUE(showResult());
    DrawScene* b = openBoard();
    ASSERT_TRUE(b) << "the board opens without its art";
    for (const char* name : {"common.plist", "draw.plist", "stamp.plist", "draw_xdt.png", "draw_zjt1.png", "draw_xp.png"}) {
        EXPECT_GE(logLinesContaining(name), 1u) << name;
    }

    // The pencil draws without any of the bar's art.
    stroke({{100, 100}, {150, 100}, {200, 100}});
    EXPECT_TRUE(near(at(canvasPicture(b), onBoard({150, 100})), opaque(kPencilRed)));
    // A stamp whose picture is missing: named once when the brush is made, and it paints nothing.
    press(b->getDrawTopBar()->getStampButton());
    ASSERT_TRUE(b->getCurrentPopLayer()) << "the plain button still opens the menu";
    seconds(0.5f);
    logLines.clear();
    pressBack();
    // Counted before the next menu is built ahead, which names its missing pictures again.
    EXPECT_EQ(logLinesContaining("stamp_1.png"), 1u);
    seconds(0.5f);
    EXPECT_EQ(b->getDrawPenCanvas()->getBrush()->getBrushType(), Brush::kStamp);
    stroke({{160, 250}, {160, 250}});
    EXPECT_TRUE(near(at(canvasPicture(b), onBoard({160, 250})), kClear, 0));

    pressBack();
    EXPECT_FALSE(board());
    EXPECT_TRUE(near(at(handedBack(), onBoard({150, 100})), opaque(kPencilRed)));
}

// A menu is a few hundred nodes: they are built in frames of their own ahead of the tap, which
// only shows the menu, with the board's current settings.
TEST_F(DrawSceneTest, MenusAreBuiltAheadAndTheTapOnlyShowsThem) {
    ASSERT_TRUE(showResult());
    DrawScene* b = openBoard();
    ASSERT_TRUE(b);
    // The menus' panels arrive in real time, while these frames do not take it.
    const std::string panels[] = {DrawPensMenu::panelPicture(), DrawStampsMenu::panelPicture()};
    for (int i = 0; i < 2000 && TextureCache::instance().isLoading(panels); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        frames(1);
    }
    for (int visit = 0; visit < 2; ++visit) {
        for (const Node* button : {static_cast<const Node*>(b->getDrawTopBar()->getPenButton()),
                                   static_cast<const Node*>(b->getDrawTopBar()->getStampButton())}) {
            SCOPED_TRACE(std::string(button == b->getDrawTopBar()->getPenButton() ? "pens" : "stamps") + " menu, visit " +
                         std::to_string(visit));
            seconds(0.5f);
            const int before = Node::liveCount();
            press(button);
            ASSERT_TRUE(b->getCurrentPopLayer());
            // The pop layer it drops down in and little else.
            EXPECT_LT(Node::liveCount() - before, 10);
            auto* pens = dynamic_cast<DrawPensMenu*>(b->getCurrentPopLayer()->getSubNode());
            if (pens) {
                EXPECT_EQ(pens->getPenTypeSegmentedControl()->getSelectedIndex(), b->getPenType());
                // A pen kind chosen in the menu is the one the next menu shows.
                press(pens->getPenTypeSegmentedControl()->getChalkPenButton());
            }
            pressBack();
            seconds(0.5f);
            EXPECT_FALSE(b->getCurrentPopLayer());
        }
    }
    EXPECT_EQ(b->getPenType(), 3) << "chalk was chosen";
}

TEST_F(DrawSceneTest, NothingOfTheBoardOutlivesIt) {
    useStandInArt();
    ASSERT_TRUE(showResult());
    // Each visit replaces the drawing on the picture with the new one, and the board leaves
    // nothing else behind. The counts are taken after a first visit like the others: by then the
    // result, which asks again for what it shows once the board has gone, holds its pictures.
    int nodes = 0;
    size_t textures = 0;
    for (int visit = 0; visit < 4; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit));
        useStandInArt();
        DrawScene* b = openBoard();
        ASSERT_TRUE(b);
        const WeakPtr<DrawScene> gone(b);
        const WeakPtr<DrawPenCanvas> canvasGone(b->getDrawPenCanvas());
        press(b->getDrawTopBar()->getStampButton());
        seconds(0.5f);
        pressBack();
        seconds(0.5f);
        stroke({{100, 150}, {200, 150}});
        press(b->getDrawTopBar()->getBackButton());
        frames(2);
        framesUntilBackgroundWorkIsDone();
        EXPECT_FALSE(gone.get());
        EXPECT_FALSE(canvasGone.get());
        EXPECT_FALSE(touchDispatcher().isRegistered(static_cast<StandardTouchHandler*>(canvasGone.get())));
        EXPECT_FALSE(SpriteFrameCache::instance().hasFrame("draw_zjt1.png")) << "the board's frames left the cache";
        EXPECT_FALSE(SpriteFrameCache::instance().hasFrame("stamp_1.png"));
        if (visit == 0) {
            nodes = Node::liveCount();
            textures = Texture::liveCount();
            continue;
        }
        EXPECT_EQ(Node::liveCount(), nodes);
        EXPECT_EQ(Texture::liveCount(), textures);
    }
}

// The grown-ups' gate, asked for ahead by the result, holds no memory while the board covers the
// result, and is asked for again once the board has gone, so the mail button's gate opens as
// quickly as before.
TEST_F(DrawSceneTest, TheResultsGateGoesWhileTheBoardShowsAndComesBackAfter) {
    useStandInArt();
    const auto gateLoaded = [] {
        for (const Texture::LiveInfo& t : Texture::liveInfo()) {
            if (std::filesystem::path(t.source).filename() == "gate.png") return true;
        }
        return false;
    };
    director().replaceScene(ScreenTable::sceneFor(GameScreen::Display));
    frames(2);
    framesUntilBackgroundWorkIsDone();
    ASSERT_TRUE(result());
    ASSERT_TRUE(gateLoaded()) << "the result asks for its gate ahead";
    ASSERT_TRUE(openBoard());
    frames(2);
    framesUntilBackgroundWorkIsDone();
    EXPECT_FALSE(gateLoaded()) << "the gate stayed while the board showed";
    pressBack();
    frames(2);
    framesUntilBackgroundWorkIsDone();
    ASSERT_TRUE(result());
    EXPECT_TRUE(gateLoaded()) << "the result did not ask for its gate again";
}

// The scripted player's undo and redo on the board, each judged on the picture read back.
TEST_F(DrawSceneTest, TheScriptedPlayerUndoesAStepAndRedoesIt) {
    useStandInArt();
    ASSERT_TRUE(showResult());
    DrawScene* b = openBoard();
    ASSERT_TRUE(b);
    Autoplayer player({});
    testing::internal::CaptureStdout();
    EXPECT_FALSE(undoAStep(player)) << "nothing to undo yet";
    stroke({{100, 100}, {150, 100}, {200, 100}});
    press(b->getDrawTopBar()->getEraserButton());
    stroke({{150, 80}, {150, 100}, {150, 120}});
    const Vec2 middle = onBoard({150, 100}), beside = onBoard({110, 100});
    ASSERT_TRUE(near(at(canvasPicture(b), middle), kClear, 0));

    EXPECT_TRUE(undoAStep(player));
    Image now = canvasPicture(b);
    EXPECT_TRUE(near(at(now, middle), opaque(kPencilRed))) << "the erasing undone";
    EXPECT_TRUE(near(at(now, beside), opaque(kPencilRed)));
    EXPECT_TRUE(redoAStep(player));
    now = canvasPicture(b);
    EXPECT_TRUE(near(at(now, middle), kClear, 0)) << "and done again";
    EXPECT_TRUE(near(at(now, beside), opaque(kPencilRed)));
    EXPECT_FALSE(redoAStep(player)) << "nothing more to redo";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "undo\nredo\n");
}

TEST_F(DrawSceneTest, TheScriptedPlayerDrawsWithEveryPenAStampAndTheEraserAndGoesBack) {
    registerDrawSceneMove();
    ASSERT_TRUE(showResult());
    ASSERT_TRUE(openBoard());
    Autoplayer player({});
    ASSERT_EQ(player.screenShowing(), "DrawScene");
    testing::internal::CaptureStdout();
    EXPECT_EQ(player.finishScreen(), Autoplayer::Outcome::Next);
    const std::string out = testing::internal::GetCapturedStdout();
    std::string menus;
    for (int kind = 0; kind < 5; ++kind) menus += "reached DrawPensMenu\n";
    EXPECT_EQ(out, menus + "reached DrawStampsMenu\nundo\nredo\n") << "each menu reported as it opens, then undo and redo";
    ASSERT_FALSE(board());
    ASSERT_TRUE(result());
    // A stroke of each pen kind, one above the other from a tenth of the way up the drawing area,
    // erased in their middle; the chosen stamp above them.
    const Image back = handedBack();
    const auto painted = [&back](float fromX, float y) {
        for (float x = fromX; x < fromX + 60; x += 1) {
            if (at(back, onBoard({x, y})).a > 100) return true;
        }
        return false;
    };
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE("pen kind " + std::to_string(kind));
        const float y = (0.1f + 0.07f * float(kind)) * 423;
        EXPECT_TRUE(painted(50, y)) << "left of the eraser";
        EXPECT_TRUE(painted(200, y)) << "right of the eraser";
        EXPECT_TRUE(near(at(back, onBoard({160, y})), kClear, 0)) << "erased";
    }
    EXPECT_EQ(at(back, onBoard({160, 0.6f * 423})).a, 255) << "the stamp";
}

// Undo and redo by touch, mouse and keys: a button with nothing to do looks dimmed and does
// nothing; the keys wait while a menu is open; leaving keeps the picture as it is then.
TEST_F(DrawSceneTest, UndoAndRedoWorkByTouchMouseAndKeys) {
    useStandInArt();
    ASSERT_TRUE(showResult());
    DrawScene* b = openBoard();
    ASSERT_TRUE(b);
    DrawTopBar* bar = b->getDrawTopBar();
    ControlButton* undo = bar->getUndoButton();
    ControlButton* redo = bar->getRedoButton();
    ASSERT_TRUE(undo && redo);
    for (ControlButton* button : {undo, redo}) {
        EXPECT_GE(button->contentSize().width, 44);
        EXPECT_GE(button->contentSize().height, 44);
        EXPECT_GE(button->position().x, bar->getEraserButton()->position().x + 48) << "right of the tools";
        EXPECT_LE(button->position().x + button->contentSize().width, 320);
    }
    // Dimmed while there is nothing to do.
    const auto dimmed = [](const ControlButton* button) {
        return !button->isEnabled() && button->currentBackground() == button->backgroundForState(ControlState::Disabled) &&
               button->currentBackground()->children().front()->opacity() < 128;
    };
    EXPECT_TRUE(dimmed(undo));
    EXPECT_TRUE(dimmed(redo));
    press(undo);
    EXPECT_EQ(board(), b);

    const Vec2 mark{150, 100};
    const auto red = [&] { return isRed(at(canvasPicture(b), onBoard(mark))); };
    stroke({{100, 100}, {150, 100}, {200, 100}});
    ASSERT_TRUE(red());
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->currentBackground(), undo->backgroundForState(ControlState::Normal));
    EXPECT_TRUE(dimmed(redo));

    enum class How { Touch, Mouse, CtrlZ, CtrlShiftZ, CtrlY };
    const auto act = [&](How how, ControlButton* button) {
        switch (how) {
            case How::Touch: press(button); break;
            case How::Mouse:
                inject::mouseDown(Autoplayer::centreOf(button));
                frames(1);
                inject::mouseUp(Autoplayer::centreOf(button));
                frames(1);
                break;
            case How::CtrlZ: inject::keyPress(SDLK_z, KMOD_LCTRL); break;
            case How::CtrlShiftZ: inject::keyPress(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT); break;
            case How::CtrlY: inject::keyPress(SDLK_y, KMOD_RCTRL); break;
        }
        frames(1);
    };
    const struct {
        const char* what;
        How how;
        ControlButton* button;
        bool redAfter;
    } steps[] = {
        {"the undo button", How::Touch, undo, false}, {"the redo button", How::Touch, redo, true},
        {"undo by mouse", How::Mouse, undo, false},   {"Ctrl+Shift+Z", How::CtrlShiftZ, nullptr, true},
        {"Ctrl+Z", How::CtrlZ, nullptr, false},       {"Ctrl+Y", How::CtrlY, nullptr, true},
    };
    // Drawn as a person sees it, only where the picture changed: the screen must follow.
    director().setDrawingEnabled(true);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        act(step.how, step.button);
        EXPECT_EQ(red(), step.redAfter);
        const std::vector<uint8_t> shown = director().renderer().readScreen();
        director().renderer().redrawLastFrame();
        EXPECT_TRUE(director().renderer().readScreen() == shown) << "the screen shows the picture as it is";
        EXPECT_EQ(undo->isEnabled(), step.redAfter);
        EXPECT_EQ(redo->isEnabled(), !step.redAfter);
    }
    // Z alone is no undo.
    inject::keyPress(SDLK_z);
    frames(1);
    EXPECT_TRUE(red());

    // With a menu open the keys do nothing on the board below it.
    press(bar->getStampButton());
    seconds(0.5f);
    inject::keyPress(SDLK_z, KMOD_LCTRL);
    frames(1);
    EXPECT_TRUE(red());
    pressBack();
    seconds(0.5f);

    // Undone, and left: the picture goes back as it stands.
    act(How::CtrlZ, nullptr);
    pressBack();
    ASSERT_FALSE(board());
    EXPECT_FALSE(isRed(at(handedBack(), onBoard(mark))));
}

// A board whose menus cannot be made.
class BoardWithoutMenus : public DrawScene {
public:
    static RefPtr<BoardWithoutMenus> make() {
        RefPtr<BoardWithoutMenus> b(new BoardWithoutMenus());
        return b->initWithDelegate(nullptr) ? b : nullptr;
    }

protected:
    RefPtr<DrawPensMenu> makePensMenu() override { return nullptr; }
    RefPtr<DrawStampsMenu> makeStampsMenu() override { return nullptr; }
};

// The pen or stamp button without its menu still chooses its tool: the brush follows.
TEST_F(DrawSceneTest, AButtonWhoseMenuCannotBeMadeStillChoosesItsTool) {
    useStandInArt();
    RefPtr<BoardWithoutMenus> b = BoardWithoutMenus::make();
    ASSERT_TRUE(b);
    RefPtr<Scene> s = Scene::create();
    s->addChild(b);
    director().replaceScene(s);
    frames(1);
    DrawTopBar* bar = b->getDrawTopBar();
    press(bar->getEraserButton());
    ASSERT_EQ(b->getDrawPenCanvas()->getBrush()->getBrushType(), Brush::kEraser);
    const struct {
        ControlButton* button;
        int brush;
    } cases[] = {{bar->getStampButton(), Brush::kStamp}, {bar->getPenButton(), Brush::kNormalPen}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.brush);
        press(c.button);
        EXPECT_FALSE(b->getCurrentPopLayer());
        EXPECT_TRUE(c.button->isSelected());
        EXPECT_EQ(b->getDrawPenCanvas()->getBrush()->getBrushType(), c.brush);
    }
    EXPECT_GE(logLinesContaining("menu could not be made"), 2u);
}

// At every window shape the tests use, the board shows the room wherever the picture does not
// reach (no black band), and a stroke anywhere on the drawing area, its bottom edge included,
// is on the result's screen and in the picture it saves.
class DrawSceneShapeTest : public DrawSceneTest, public testing::WithParamInterface<std::pair<int, int>> {
protected:
    std::pair<int, int> window() const override { return GetParam(); }
};

TEST_P(DrawSceneShapeTest, TheBoardShowsTheRoomAndEveryStrokeReachesTheResult) {
    useStandInArt();
    ASSERT_TRUE(showResult());
    DrawScene* b = openBoard();
    ASSERT_TRUE(b);
    const Size stage = director().winSize();
    const float area = stage.height - DrawScene::topBarHeight();

    // The board as drawn: nothing black or empty anywhere under the top bar.
    const Image shown = drawn(director().runningScene(), stage);
    for (float y : {0.5f, area * 0.25f, area * 0.5f, area - 1}) {
        for (float x : {2.f, 160.f, 318.f}) {
            const Color4B c = at(shown, {x, y});
            EXPECT_TRUE(c.a == 255 && c.r + c.g + c.b > 30)
                << "at " << x << ", " << y << ": " << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a);
        }
    }
    // Beside a letterboxed stage (a landscape window) the window shows the board's edge running on.
    const float windowAspect = float(GetParam().first) / float(GetParam().second);
    if (windowAspect > stage.width / stage.height + 0.01f) {
        const std::string path = (writable / "window.png").string();
        ASSERT_TRUE(director().saveScreenshot(path, Director::Framing::Window));
        const std::optional<Image> whole = Image::loadPNG(path);
        ASSERT_TRUE(whole);
        for (float y : {0.25f, 0.5f, 0.75f}) {
            const Color4B c = whole->pixel(2, int(float(whole->height) * y));
            EXPECT_GT(c.r + c.g + c.b, 30) << "left of the stage, " << y << " of the way down";
        }
    }
    // Strokes along the drawing area's bottom and top edges.
    const float low = 3, high = area - 3;
    stroke({{60, low}, {160, low}, {260, low}});
    stroke({{60, high}, {160, high}, {260, high}});
    const Vec2 picture = b->getPictureCentre();
    pressBack();
    ASSERT_FALSE(board());
    DisplayScene* r = result();
    ASSERT_TRUE(r);
    // The board's points lie where they were on the picture, wherever the result shows it.
    const Image saved = drawn(director().runningScene(), stage);
    for (float y : {low, high}) {
        const Vec2 onResult = r->pictureLayer()->convertToWorldSpace(r->photoNode()->position() + Vec2{160, y} - picture);
        EXPECT_GE(onResult.y, 0) << "on the screen";
        EXPECT_LE(onResult.y, stage.height);
        EXPECT_TRUE(isRed(at(saved, onResult))) << "the stroke at " << y << " on the result, at " << onResult.y;
    }
}

// The window shapes of the end-to-end tests, and 1:2.
INSTANTIATE_TEST_SUITE_P(Shapes, DrawSceneShapeTest,
                         testing::Values(std::pair{640, 960}, std::pair{640, 853}, std::pair{768, 1024},
                                         std::pair{720, 1280}, std::pair{640, 1280}, std::pair{1280, 720},
                                         std::pair{1080, 2340}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });
