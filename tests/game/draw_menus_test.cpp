// The drawing board's pens and stamps menus, each dropped down in its pop layer over a stand-in
// board that listens as the drawing scene does, played through real touches and the Back key on
// the virtual clock: the menu's copy of the settings, the slider changing only the copy, a kind
// switch telling at once, a colour or stamp tap telling and closing, the close button and Back,
// the titles in the device's language. Then on the board itself: the pen and stamp buttons
// following the menus at once, the brush made when a menu closes, and the scripted player
// finishing a menu someone else opened.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/label.h"
#include "engine/scene/layer_color.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/draw/DrawMenuParts.h"
#include "game/draw/DrawPensMenu.h"
#include "game/draw/DrawScene.h"
#include "game/draw/DrawSpriteSheets.h"
#include "game/draw/DrawStampsMenu.h"
#include "game/draw/ResourcesLoader.h"
#include "game/draw/ZTPopLayer.h"
#include "game/support/JWLanguages.h"
#include "game_fixture.h"

using namespace engine;
using namespace LiradoDraw;

namespace {

constexpr Size kStage{320, 480};
// The drop and its bounce, and the slide back up.
constexpr float kSettleSeconds = 0.5f;
using Data = DrawPensMenu::DataControl;


// Listens to a menu as the board does: keeps what the menu tells, and on a close hides the
// menu's pop layer (removed once hidden) and "makes the brush" from the menu's settings.
struct Board : Node {
    static RefPtr<Board> make() { return RefPtr<Board>(new Board()); }
    void penStyleChanged(Node* menu) {
        events.push_back("changed");
        changed = static_cast<DrawPensMenu*>(menu)->getDataControl();
    }
    void pensClosed(Node* menu) {
        events.push_back("closed");
        brush = static_cast<DrawPensMenu*>(menu)->getDataControl();
        hide(menu);
    }
    void stampChanged(DrawStampsMenu* menu) {
        events.push_back("changed");
        stamp = menu->getSelectedIndex();
    }
    void stampsClosed(DrawStampsMenu* menu) {
        events.push_back("closed");
        stampBrush = menu->getSelectedIndex();
        hide(menu);
    }
    static void hide(Node* menu) {
        if (auto* pop = dynamic_cast<ZTPopLayer*>(menu->parent())) pop->hide(true, true);
    }
    std::vector<std::string> events;
    Data changed, brush;
    int stamp = -1, stampBrush = -1;
};

class DrawMenusTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(DrawSpriteSheets::load());
        scene = Scene::create();
        director().replaceScene(scene);
        frames(1);
        board = Board::make();
        scene->addChild(board);
    }
    void TearDown() override {
        pop = nullptr;
        scene = nullptr;
        DrawSpriteSheets::unload();
        GameTest::TearDown();
    }

    // Drops `menu` down over the stand-in board, which hears of it closing with `closed`.
    template <class Menu>
    Menu* drop(RefPtr<Menu> menu, DrawSelector closed) {
        menu->setListener(board.get());
        menu->setCloseSelector(std::move(closed));
        pop = ZTDropDownPopLayer::create(kStage.width, kStage.height);
        pop->setSubNode(menu);
        pop->setAnchorPoint({0, 0});
        pop->setPosition(0, 0);
        scene->addChild(pop, 9999);
        pop->show(true);
        seconds(kSettleSeconds);
        return menu.get();
    }
    DrawPensMenu* openPens(const Data& data) {
        RefPtr<DrawPensMenu> menu = DrawPensMenu::create();
        menu->setPenStyleChangedSelector(&Board::penStyleChanged);
        menu->setDataControl(data);
        return drop(menu, &Board::pensClosed);
    }
    DrawStampsMenu* openStamps(int stamp) {
        RefPtr<DrawStampsMenu> menu = DrawStampsMenu::create();
        menu->setStampChangedSelector(&Board::stampChanged);
        menu->setSelectedIndex(stamp);
        return drop(menu, &Board::stampsClosed);
    }
    bool menuGone() const { return pop->parent() == nullptr; }

    // The finger on the slider's thumb, dragged along to `x` (stage points) and lifted.
    void dragThumb(const DrawPensMenu* menu, float x) {
        const Vec2 from = centreOf(menu->getPenWidthSlider()->thumbSprite());
        inject::fingerDown(0, from);
        frames(1);
        for (int i = 1; i <= 4; ++i) {
            inject::fingerMove(0, {from.x + (x - from.x) * float(i) / 4, from.y});
            frames(1);
        }
        inject::fingerUp(0, {x, from.y});
        frames(1);
    }
    static Vec2 trackEnd(const DrawPensMenu* menu, float fraction) {
        const ControlSlider* s = menu->getPenWidthSlider();
        return s->convertToWorldSpace({s->contentSize().width * fraction, s->contentSize().height / 2});
    }
    static ZTPlusControlButton* cell(const DrawCellsLayer* list, int index) {
        return list->getAllButtons().at(size_t(index)).get();
    }
    static std::string title(const DrawMenuLayer* menu) {
        return static_cast<const Label*>(menu->getTitleSticker()->getSprite())->string();
    }

    RefPtr<Scene> scene;
    RefPtr<Board> board;
    RefPtr<ZTDropDownPopLayer> pop;
};

// A title's text in the language the tests run in.
std::string text(const char* key) { return JWSupports::JWLanguages::curLanguages()->valueForString(key); }

const ResourcesLoader& tables() { return ZTSingleton<ResourcesLoader>::instance(); }

// Settings unlike the board's opening ones, with scales the slider cannot show exactly.
Data unusual() {
    Data d;
    d.penType = kChalk;
    d.normalPenColorIndex = 7;
    d.lightPenColorIndex = 12;
    d.doubleColorPenColorIndex = 21;
    d.chalkPenColorIndex = 18;
    d.normalPenScale = 0.7f;
    d.lightPenScale = 0.33f;
    d.doubleColorPenScale = 1.1f;
    d.chalkPenScale = 2.3f;
    d.randomColorPenScale = 1.9f;
    return d;
}

// The pens menu --------------------------------------------------------------------------

TEST_F(DrawMenusTest, ThePensMenuShowsACopyOfTheSettingsGiven) {
    const Data d = unusual();
    DrawPensMenu* menu = openPens(d);
    EXPECT_EQ(menu->getDataControl(), d) << "showing the settings changed the copy";

    DrawPenTypeSegmentedControl* kinds = menu->getPenTypeSegmentedControl();
    EXPECT_EQ(kinds->getSelectedIndex(), kChalk);
    for (int kind = 0; kind < kPenKindCount; ++kind) {
        EXPECT_EQ(kinds->buttonOfKind(kind)->isEnabled(), kind != kChalk) << "kind " << kind;
    }
    // Every kind's icon in its own colours, in both looks.
    const auto& used = tables().getUsedColors();
    const ColorPair& pair = tables().getDoubleColors()[21];
    struct Tinted {
        const char* what;
        Sprite* normal;
        Sprite* chosen;
        Color3B want;
    };
    const Tinted tinted[] = {
        {"pencil", kinds->getNormalPenColorSprN(), kinds->getNormalPenColorSprD(), used[7]},
        {"highlighter", kinds->getLightPenColorSprN(), kinds->getLightPenColorSprD(), used[12]},
        {"highlighter glow", kinds->getLightPenLightSprN(), kinds->getLightPenLightSprD(), used[12]},
        {"two-colour outline", kinds->getDoubleColorPenColor1SprN(), kinds->getDoubleColorPenColor1SprD(), pair.first},
        {"two-colour inside", kinds->getDoubleColorPenColor2SprN(), kinds->getDoubleColorPenColor2SprD(), pair.second},
        {"chalk", kinds->getChalkPenColorSprN(), kinds->getChalkPenColorSprD(), used[18]},
    };
    for (const Tinted& t : tinted) {
        SCOPED_TRACE(t.what);
        ASSERT_TRUE(t.normal && t.chosen);
        EXPECT_EQ(t.normal->color(), t.want);
        EXPECT_EQ(t.chosen->color(), t.want);
    }

    DrawPensListLayer* list = menu->getDrawPensListLayer();
    EXPECT_EQ(list->getPenType(), DrawPensListLayer::kChalkPen);
    ASSERT_EQ(list->getAllButtons().size(), 24u);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(cell(list, i)->isEnabled(), i != 18) << "cell " << i;
    EXPECT_FLOAT_EQ(menu->getPenWidthSlider()->value(), DrawPensMenu::valueForScale(kChalk, 2.3f));
    EXPECT_FLOAT_EQ(menu->getPenWidthIndicator()->scaleX(), 2.3f);
    EXPECT_EQ(title(menu), text("Chalk"));

    // The two-colour pen is titled as the menu opens on it.
    menu = openPens({.penType = kTwoColorPen});
    EXPECT_EQ(title(menu), text("Two-color pen"));
}

TEST_F(DrawMenusTest, TheSliderChangesOnlyTheCopysScaleOfTheChosenKind) {
    struct Case {
        int kind;
        float smallest, largest;  // brush scales at the ends
        float previewFactor;
    };
    const Case cases[] = {
        {kPencil, 0.5f, 2.5f, 1}, {kHighlighter, 0.25f, 1.25f, 2}, {kTwoColorPen, 0.25f, 1.25f, 2},
        {kChalk, 0.5f, 2.5f, 1},  {kColorPen, 0.5f, 2.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        board->events.clear();
        const Data given{.penType = c.kind};
        DrawPensMenu* menu = openPens(given);
        // Past either end of the track, the slider stops at its end.
        dragThumb(menu, trackEnd(menu, 0).x - 30);
        EXPECT_FLOAT_EQ(menu->getPenWidthSlider()->value(), 0);
        Data want = given;
        float* scales[] = {&want.normalPenScale, &want.lightPenScale, &want.doubleColorPenScale, &want.chalkPenScale,
                           &want.randomColorPenScale};
        *scales[c.kind] = c.smallest;
        EXPECT_EQ(menu->getDataControl(), want);
        EXPECT_FLOAT_EQ(menu->getPenWidthIndicator()->scaleX(), c.smallest * c.previewFactor);

        dragThumb(menu, trackEnd(menu, 1).x + 30);
        *scales[c.kind] = c.largest;
        EXPECT_EQ(menu->getDataControl(), want);
        EXPECT_FLOAT_EQ(menu->getPenWidthIndicator()->scaleX(), c.largest * c.previewFactor);
        // The board hears nothing of it until the menu closes.
        EXPECT_TRUE(board->events.empty());
        EXPECT_FALSE(menuGone());

        inject::keyPress(SDLK_ESCAPE);
        frames(1);
        EXPECT_EQ(board->events, std::vector<std::string>{"closed"});
        EXPECT_EQ(board->brush, want);
        seconds(kSettleSeconds);
        EXPECT_TRUE(menuGone());
    }
}

TEST_F(DrawMenusTest, AKindChoosesOnTouchDownTellsAtOnceAndKeepsEachKindsColourAndSize) {
    Data d = unusual();
    d.penType = kPencil;
    DrawPensMenu* menu = openPens(d);
    DrawPenTypeSegmentedControl* kinds = menu->getPenTypeSegmentedControl();
    DrawPensListLayer* list = menu->getDrawPensListLayer();

    // The finger only comes down: chosen and told already.
    const Vec2 chalk = centreOf(kinds->getChalkPenButton());
    inject::fingerDown(0, chalk);
    frames(1);
    EXPECT_EQ(board->events, std::vector<std::string>{"changed"});
    EXPECT_EQ(board->changed.penType, kChalk);
    inject::fingerUp(0, chalk);
    frames(1);
    // It stays chosen, in its chosen look, after the finger lifts.
    EXPECT_FALSE(kinds->getChalkPenButton()->isEnabled());
    EXPECT_EQ(kinds->getChalkPenButton()->currentBackground(),
              kinds->getChalkPenButton()->backgroundForState(ControlState::Disabled));
    EXPECT_TRUE(kinds->getNormalPenButton()->isEnabled());
    EXPECT_EQ(list->getPenType(), DrawPensListLayer::kChalkPen);
    EXPECT_FALSE(cell(list, 18)->isEnabled());
    EXPECT_FLOAT_EQ(menu->getPenWidthSlider()->value(), DrawPensMenu::valueForScale(kChalk, 2.3f));
    EXPECT_EQ(title(menu), text("Chalk"));

    // Back to the pencil: its own colour and slider place again.
    tap(centreOf(kinds->getNormalPenButton()));
    EXPECT_EQ(list->getPenType(), DrawPensListLayer::kNormalPen);
    EXPECT_FALSE(cell(list, 7)->isEnabled());
    EXPECT_FLOAT_EQ(menu->getPenWidthSlider()->value(), DrawPensMenu::valueForScale(kPencil, 0.7f));
    EXPECT_FLOAT_EQ(menu->getPenWidthIndicator()->scaleX(), 0.7f);
    d.penType = kPencil;
    EXPECT_EQ(menu->getDataControl(), d) << "switching kinds changed a kind's colour or size";

    // Switched to, the two-colour pen's title has a capital P.
    tap(centreOf(kinds->getDoubleColorPenButton()));
    EXPECT_EQ(title(menu), text("Two-color Pen"));
    EXPECT_FALSE(cell(list, 21)->isEnabled());
    EXPECT_FLOAT_EQ(menu->getPenWidthIndicator()->scaleX(), 2.2f);
    // The chosen kind's button takes no touches.
    board->events.clear();
    tap(centreOf(kinds->getDoubleColorPenButton()));
    EXPECT_TRUE(board->events.empty());
    EXPECT_FALSE(menuGone());
}

TEST_F(DrawMenusTest, AColourTapTellsThenClosesAndTheBrushTakesTheCopy) {
    struct Case {
        int kind;
        int colour;
    };
    const Case cases[] = {{kPencil, 0}, {kHighlighter, 23}, {kTwoColorPen, 5}, {kChalk, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        board->events.clear();
        DrawPensMenu* menu = openPens({.penType = c.kind});
        DrawPensListLayer* list = menu->getDrawPensListLayer();
        // A size first, which the board takes with the colour.
        dragThumb(menu, trackEnd(menu, 1).x);
        const Data sized = menu->getDataControl();

        // The current colour's cell is disabled: nothing happens.
        tap(centreOf(cell(list, list->getSelectedIndex())));
        EXPECT_TRUE(board->events.empty());
        EXPECT_FALSE(menuGone());

        tap(centreOf(cell(list, c.colour)));
        EXPECT_EQ(board->events, (std::vector<std::string>{"changed", "closed"}));
        Data want = sized;
        int* colours[] = {&want.normalPenColorIndex, &want.lightPenColorIndex, &want.doubleColorPenColorIndex,
                          &want.chalkPenColorIndex};
        *colours[c.kind] = c.colour;
        EXPECT_EQ(board->changed, want);
        EXPECT_EQ(board->brush, want);
        seconds(kSettleSeconds);
        EXPECT_TRUE(menuGone());
    }
    // The kind's icon took the colour.
    DrawPensMenu* menu = openPens({.penType = kPencil});
    tap(centreOf(cell(menu->getDrawPensListLayer(), 16)));
    EXPECT_EQ(menu->getPenTypeSegmentedControl()->getNormalPenColorSprN()->color(), tables().getUsedColors()[16]);
}

// The colour pen's one cell has no chosen look: a tap on it chooses it and closes the menu, as a
// tap on another colour does.
TEST_F(DrawMenusTest, TheColourPensOneCellChoosesAndClosesTheMenu) {
    DrawPensMenu* menu = openPens({});
    // Choosing the colour pen already reaches the board.
    tap(centreOf(menu->getPenTypeSegmentedControl()->getRandomColorPenButton()));
    EXPECT_EQ(board->events, std::vector<std::string>{"changed"});
    EXPECT_EQ(board->changed.penType, kColorPen);
    EXPECT_EQ(title(menu), text("Color Pen"));
    DrawPensListLayer* list = menu->getDrawPensListLayer();
    ASSERT_EQ(list->getAllButtons().size(), 1u);
    EXPECT_EQ(cell(list, 0)->tag(), DrawCellsLayer::kCellTag);
    EXPECT_EQ(list->getLayout(), std::vector<int>{1});
    EXPECT_EQ(cell(list, 0)->position(), Vec2(125, 105));
    tap(centreOf(cell(list, 0)));
    EXPECT_EQ(board->events, (std::vector<std::string>{"changed", "changed", "closed"}));
    EXPECT_EQ(board->brush.penType, kColorPen);
    seconds(kSettleSeconds);
    EXPECT_TRUE(menuGone());

    // Opened again on the colour pen, its cell works straight away.
    board->events.clear();
    menu = openPens({.penType = kColorPen});
    tap(centreOf(cell(menu->getDrawPensListLayer(), 0)));
    EXPECT_EQ(board->events, (std::vector<std::string>{"changed", "closed"}));
}

// A quick second tap while the menu slides away lands on whatever cell has slid under the
// finger by then: nothing in a hiding menu takes a touch, so the first choice stands.
TEST_F(DrawMenusTest, ASecondTapWhileTheMenuSlidesAwayChoosesNothing) {
    for (const int gapMs : {66, 116, 166}) {
        SCOPED_TRACE(std::to_string(gapMs) + " ms between the taps");
        const auto tapTwice = [&](Vec2 at) {
            tap(at);
            // A tap takes two frames; the rest of the gap passes before the second.
            frames(std::max(0, int(std::lround(gapMs * 60 / 1000.0)) - 2));
            tap(at);
            seconds(kSettleSeconds);
        };
        board->events.clear();
        DrawPensMenu* pens = openPens({});
        tapTwice(centreOf(cell(pens->getDrawPensListLayer(), 5)));
        EXPECT_EQ(board->events, (std::vector<std::string>{"changed", "closed"}));
        EXPECT_EQ(board->brush.normalPenColorIndex, 5);
        EXPECT_TRUE(menuGone());

        board->events.clear();
        DrawStampsMenu* stamps = openStamps(0);
        tapTwice(centreOf(cell(stamps->getDrawStampsListLayer(), 1)));
        EXPECT_EQ(board->events, (std::vector<std::string>{"changed", "closed"}));
        EXPECT_EQ(board->stampBrush, 1);
        EXPECT_TRUE(menuGone());
    }
}

// The close button's and the slider knob's pictures keep their sizes, but a finger hits them
// anywhere in a 44-point square round their centres.
TEST_F(DrawMenusTest, TheCloseButtonAndTheSliderKnobAreBigEnoughToHit) {
    DrawPensMenu* menu = openPens({});
    ControlButton* close = menu->closeButton();
    EXPECT_GE(close->contentSize().width, kMinTouchSide);
    EXPECT_GE(close->contentSize().height, kMinTouchSide);
    const Node* closePicture = Autoplayer({}).findFrame("draw_gbbtn.png");
    ASSERT_TRUE(closePicture);
    EXPECT_EQ(closePicture->contentSize(), frameSize("draw_gbbtn.png")) << "the picture as drawn";
    EXPECT_EQ(centreOf(closePicture), centreOf(close));
    Sprite* knob = menu->getPenWidthSlider()->thumbSprite();
    EXPECT_GE(knob->contentSize().width, kMinTouchSide);
    EXPECT_GE(knob->contentSize().height, kMinTouchSide);

    // 20 points above the knob's centre, dragged to the track's right end.
    const Vec2 above = centreOf(knob) + Vec2{0, 20};
    inject::fingerDown(0, above);
    frames(1);
    inject::fingerMove(0, {trackEnd(menu, 1).x + 10, above.y});
    frames(1);
    inject::fingerUp(0, {trackEnd(menu, 1).x + 10, above.y});
    frames(1);
    EXPECT_FLOAT_EQ(menu->getPenWidthSlider()->value(), 1);

    // 20 points right of and below the close button's centre.
    tap(centreOf(close) + Vec2{20, -20});
    EXPECT_EQ(board->events, std::vector<std::string>{"closed"});
}

// The size preview shows the chosen kind's colour, and follows a kind switch.
TEST_F(DrawMenusTest, TheSizePreviewShowsTheChosenColour) {
    const Data d = unusual();
    const auto& used = tables().getUsedColors();
    const struct {
        int kind;
        Color3B want;
    } cases[] = {
        {kPencil, used[size_t(d.normalPenColorIndex)]},
        {kHighlighter, used[size_t(d.lightPenColorIndex)]},
        {kTwoColorPen, tables().getDoubleColors()[size_t(d.doubleColorPenColorIndex)].first},
        {kChalk, used[size_t(d.chalkPenColorIndex)]},
    };
    DrawPensMenu* menu = openPens(d);
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        tap(centreOf(menu->getPenTypeSegmentedControl()->buttonOfKind(c.kind)));
        EXPECT_EQ(menu->getPenWidthIndicator()->color(), c.want);
    }
    // A colour chosen shows before the menu has gone.
    tap(centreOf(menu->getPenTypeSegmentedControl()->buttonOfKind(kPencil)));
    tap(centreOf(cell(menu->getDrawPensListLayer(), 16)));
    EXPECT_EQ(menu->getPenWidthIndicator()->color(), used[16]);
}

TEST_F(DrawMenusTest, TheCloseButtonAndBackCloseWithoutAChange) {
    for (const char* how : {"close button", "Back"}) {
        SCOPED_TRACE(how);
        board->events.clear();
        const Data d = unusual();
        DrawPensMenu* menu = openPens(d);
        if (std::string(how) == "Back") {
            inject::keyPress(SDLK_ESCAPE);
            frames(1);
        } else {
            tap(centreOf(menu->closeButton()));
        }
        EXPECT_EQ(board->events, std::vector<std::string>{"closed"});
        EXPECT_EQ(board->brush, d);
        seconds(kSettleSeconds);
        EXPECT_TRUE(menuGone());
    }
}

TEST_F(DrawMenusTest, AMenuWhoseBoardIsGoneTellsNobody) {
    DrawPensMenu* menu = openPens({});
    scene->removeChild(board.get());
    board = nullptr;
    tap(centreOf(menu->getPenTypeSegmentedControl()->getLightPenButton()));
    tap(centreOf(cell(menu->getDrawPensListLayer(), 2)));
    inject::keyPress(SDLK_ESCAPE);
    frames(1);
    // Nobody hides it: it stays, showing what was chosen.
    EXPECT_FALSE(menuGone());
    EXPECT_EQ(menu->getDataControl().lightPenColorIndex, 2);
}

TEST_F(DrawMenusTest, WithoutTheBoardsSheetsTheMenusStillOpenAndClose) {
    DrawSpriteSheets::unload();
    const LogSink previous = setLogSink([](LogLevel, std::string_view) {});
    DrawPensMenu* pens = openPens({});
    ASSERT_TRUE(pens);
    tap(centreOf(pens->getPenTypeSegmentedControl()->getChalkPenButton()));
    inject::keyPress(SDLK_ESCAPE);
    frames(1);
    EXPECT_EQ(board->events, (std::vector<std::string>{"changed", "closed"}));
    EXPECT_EQ(board->brush.penType, kChalk);
    seconds(kSettleSeconds);
    EXPECT_TRUE(menuGone());

    board->events.clear();
    ASSERT_TRUE(openStamps(3));
    inject::keyPress(SDLK_ESCAPE);
    frames(1);
    EXPECT_EQ(board->events, std::vector<std::string>{"closed"});
    setLogSink(previous);
}

// The stamps menu ------------------------------------------------------------------------

TEST_F(DrawMenusTest, TheStampsGridHoldsEveryStampInSixRowsOfFour) {
    DrawStampsMenu* menu = openStamps(5);
    DrawStampsListLayer* grid = menu->getDrawStampsListLayer();
    ASSERT_EQ(grid->getAllButtons().size(), 24u);
    EXPECT_EQ(grid->contentSize(), Size(260, 280));
    EXPECT_EQ(title(menu), text("Stamp"));
    const Rect panel{menu->panel()->convertToWorldSpace({0, 0}), menu->panel()->contentSize()};
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE("stamp " + std::to_string(i));
        const ZTPlusControlButton* c = cell(grid, i);
        const int row = i / 4, column = i % 4;
        EXPECT_EQ(c->tag(), DrawCellsLayer::kCellTag + i);
        EXPECT_NEAR(c->position().x, 65 * (column + 0.5f), 1e-3);
        EXPECT_NEAR(c->position().y, 280.f / 6 * (5.5f - float(row)), 1e-3);
        EXPECT_EQ(c->isEnabled(), i != 5);
        // Every stamp is shown whole on the panel, on the stage.
        const Rect box{c->convertToWorldSpace({0, 0}), c->contentSize()};
        EXPECT_TRUE(panel.contains(box.origin) && panel.contains({box.origin.x + box.size.width, box.origin.y + box.size.height}))
            << box.origin.x << "," << box.origin.y;
        // Its own picture, on both looks.
        const std::string stamp = tables().getStampFiles()[size_t(i)].fileName;
        for (ControlState look : {ControlState::Normal, ControlState::Disabled}) {
            const auto* picture = dynamic_cast<const Sprite*>(c->backgroundForState(look)->children().front().get());
            ASSERT_TRUE(picture);
            EXPECT_TRUE(picture->isFrameDisplayed(*SpriteFrameCache::instance().frame(stamp)));
        }
    }
}

TEST_F(DrawMenusTest, TappingAnotherStampTellsThenClosesTheCurrentOneDoesNothing) {
    DrawStampsMenu* menu = openStamps(0);
    DrawStampsListLayer* grid = menu->getDrawStampsListLayer();
    tap(centreOf(cell(grid, 0)));
    EXPECT_TRUE(board->events.empty());
    EXPECT_FALSE(menuGone());

    // The last stamp, in the bottom right corner.
    tap(centreOf(cell(grid, 23)));
    EXPECT_EQ(board->events, (std::vector<std::string>{"changed", "closed"}));
    EXPECT_EQ(board->stamp, 23);
    EXPECT_EQ(board->stampBrush, 23);
    EXPECT_FALSE(cell(grid, 23)->isEnabled());
    EXPECT_TRUE(cell(grid, 0)->isEnabled());
    seconds(kSettleSeconds);
    EXPECT_TRUE(menuGone());

    for (const char* how : {"close button", "Back"}) {
        SCOPED_TRACE(how);
        board->events.clear();
        menu = openStamps(9);
        if (std::string(how) == "Back") {
            inject::keyPress(SDLK_ESCAPE);
            frames(1);
        } else {
            tap(centreOf(menu->closeButton()));
        }
        EXPECT_EQ(board->events, std::vector<std::string>{"closed"});
        EXPECT_EQ(board->stampBrush, 9);
        seconds(kSettleSeconds);
        EXPECT_TRUE(menuGone());
    }
}

// The device's locale set as a user sets it, for one test; the table is loaded for it, and
// loaded again for the test run's own locale afterwards.
class Locale {
public:
    explicit Locale(const char* lang) {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        setenv("LANG", lang, 1);
        JWSupports::JWLanguages::curLanguages()->resetCurrentLanguage();
    }
    ~Locale() {
        for (const auto& [name, value] : saved_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
        JWSupports::JWLanguages::curLanguages()->resetCurrentLanguage();
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Pictures of both menus open over a plain board, for review: in English, and with a Japanese
// locale, whose titles are the Japanese texts in the Japanese title font.
TEST_F(DrawMenusTest, TheMenusTitlesFollowTheDevicesLanguageOnScreen) {
    scene->addChild(LayerColor::create({250, 250, 240, 255}, kStage.width, kStage.height), -1);
    auto dir = std::filesystem::path(::testing::TempDir()) / "eyeclinic-shots";
    if (const char* keep = std::getenv("EYECLINIC_SHOTS")) dir = std::filesystem::path(keep) / "menus";
    std::filesystem::create_directories(dir);
    struct Case {
        const char* lang;
        const char* suffix;
        const char* font;
        // Each kind's title when switched to, then the stamps menu's.
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"en_US.UTF-8", "en", "ChalkboardSE-Bold", {"Pencil", "Highlighter", "Two-color Pen", "Chalk", "Color Pen", "Stamp"}},
        {"ja_JP.UTF-8", "ja", "MotoyaLMaru",
         {"えんぴつ", "けいこうペン", "にしょくペン", "チョーク", "にじいろペン", "スタンプ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        const Locale locale(c.lang);
        DrawPensMenu* pens = openPens({.penType = kColorPen});
        DrawPenTypeSegmentedControl* kinds = pens->getPenTypeSegmentedControl();
        for (int kind = 0; kind < kPenKindCount; ++kind) {
            tap(centreOf(kinds->buttonOfKind(kind)));
            EXPECT_EQ(title(pens), c.titles[size_t(kind)]) << "kind " << kind;
            const auto* label = static_cast<const Label*>(pens->getTitleSticker()->getSprite());
            EXPECT_EQ(label->fontName(), c.font);
            // Drawn: as tall as the font, wider than one glyph.
            EXPECT_GT(label->contentSize().height, 20);
            EXPECT_GT(label->contentSize().width, 40);
        }
        tap(centreOf(kinds->getDoubleColorPenButton()));
        EXPECT_TRUE(director().saveScreenshot((dir / ("menu_pens_" + std::string(c.suffix) + ".png")).string()));
        inject::keyPress(SDLK_ESCAPE);
        frames(1);
        seconds(kSettleSeconds);
        ASSERT_TRUE(menuGone());

        DrawStampsMenu* stamps = openStamps(4);
        EXPECT_EQ(title(stamps), c.titles.back());
        EXPECT_TRUE(director().saveScreenshot((dir / ("menu_stamps_" + std::string(c.suffix) + ".png")).string()));
        inject::keyPress(SDLK_ESCAPE);
        frames(1);
        seconds(kSettleSeconds);
        ASSERT_TRUE(menuGone());
    }
}

// The board draws its menus' titles ahead, a piece a frame; a menu switched to a kind then
// takes the one drawn ahead instead of drawing it in the tap, and it looks the same.
TEST_F(DrawMenusTest, ATitleDrawnAheadLooksTheSameAsOneDrawnInTheTap) {
    const auto pixels = [](ZTSticker* title) {
        const Size size = title->contentSize();
        auto rt = RenderTexture::create(size.width, size.height);
        const Vec2 was = title->position();
        const float scale = title->scale();
        title->setPosition(size.width / 2, size.height / 2);
        title->setScale(1);
        rt->beginWithClear({0, 0, 0, 0});
        title->visit(*Renderer::current(), Affine::identity());
        rt->end();
        title->setPosition(was);
        title->setScale(scale);
        return rt->readPixels();
    };
    const auto switchEveryKind = [&](std::vector<Image>& shown) {
        DrawPensMenu* pens = openPens({.penType = kColorPen});
        for (int kind = 0; kind < kPenKindCount; ++kind) {
            tap(centreOf(pens->getPenTypeSegmentedControl()->buttonOfKind(kind)));
            shown.push_back(pixels(pens->getTitleSticker()));
        }
        inject::keyPress(SDLK_ESCAPE);
        frames(1);
        seconds(kSettleSeconds);
        ASSERT_TRUE(menuGone());
    };
    DrawMenuTitle::forgetPrepared();
    std::vector<Image> drawnInTheTap, drawnAhead;
    switchEveryKind(drawnInTheTap);

    int pieces = 0;
    for (int kind = 0; kind < kPenKindCount; ++kind) {
        while (DrawMenuTitle::prepare(DrawPensMenu::switchedTitle(kind))) {
            ++pieces;
            frames(1);
        }
    }
    EXPECT_EQ(pieces, 3 * kPenKindCount) << "three pieces a title";
    switchEveryKind(drawnAhead);
    ASSERT_EQ(drawnAhead.size(), drawnInTheTap.size());
    for (size_t kind = 0; kind < drawnAhead.size(); ++kind) {
        EXPECT_TRUE(drawnAhead[kind].pixels == drawnInTheTap[kind].pixels) << "kind " << kind;
    }
    DrawMenuTitle::forgetPrepared();
}

// Every title, in both languages, lies between the stars beside it.
TEST_F(DrawMenusTest, EveryTitleFitsBetweenTheStarsInBothLanguages) {
    const auto worldBox = [](const Node* n) {
        const Vec2 a = n->convertToWorldSpace({0, 0});
        const Vec2 b = n->convertToWorldSpace({n->contentSize().width, n->contentSize().height});
        return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    };
    const auto clear = [&](const DrawMenuLayer* menu, const std::string& what) {
        const Rect t = worldBox(menu->getTitleSticker());
        for (const char* star : {"ui_xx1.png", "ui_xx3.png"}) {
            const Node* s = Autoplayer({}).findFrame(star);
            ASSERT_TRUE(s);
            const Rect r = worldBox(s);
            const bool apart = t.origin.x + t.size.width <= r.origin.x || r.origin.x + r.size.width <= t.origin.x;
            EXPECT_TRUE(apart) << what << ": the title spans x " << t.origin.x << ".." << t.origin.x + t.size.width
                               << ", the star " << star << " " << r.origin.x << ".." << r.origin.x + r.size.width;
        }
    };
    for (const char* lang : {"en_US.UTF-8", "ja_JP.UTF-8"}) {
        SCOPED_TRACE(lang);
        const Locale locale(lang);
        for (int kind = 0; kind < kPenKindCount; ++kind) {
            DrawPensMenu* pens = openPens({.penType = kind});
            clear(pens, title(pens) + " (opened)");
            const int other = (kind + 1) % kPenKindCount;
            tap(centreOf(pens->getPenTypeSegmentedControl()->buttonOfKind(other)));
            tap(centreOf(pens->getPenTypeSegmentedControl()->buttonOfKind(kind)));
            clear(pens, title(pens) + " (switched to)");
            inject::keyPress(SDLK_ESCAPE);
            frames(1);
            seconds(kSettleSeconds);
        }
        DrawStampsMenu* stamps = openStamps(0);
        clear(stamps, title(stamps));
        inject::keyPress(SDLK_ESCAPE);
        frames(1);
        seconds(kSettleSeconds);
    }
}

// On the board ---------------------------------------------------------------------------

// The board itself, without a picture, with a menu dropped down from its top bar.
class DrawBoardMenusTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        RefPtr<Scene> s = DrawScene::scene(nullptr);
        ASSERT_TRUE(s);
        director().replaceScene(s);
        frames(1);
        board = dynamic_cast<DrawScene*>(s->children().front().get());
        ASSERT_TRUE(board);
        bar = board->getDrawTopBar();
    }
    template <class Menu>
    Menu* open(ControlButton* button) {
        tap(centreOf(button));
        seconds(kSettleSeconds);
        ZTDropDownPopLayer* pop = board->getCurrentPopLayer();
        return pop ? dynamic_cast<Menu*>(pop->getSubNode()) : nullptr;
    }
    Brush* brush() const { return board->getDrawPenCanvas()->getBrush(); }
    // The pen button's icon layers as shown now, bottom first.
    std::vector<const Sprite*> penIcon() const {
        std::vector<const Sprite*> layers;
        for (const auto& c : bar->getPenButton()->currentBackground()->children()) {
            layers.push_back(dynamic_cast<const Sprite*>(c.get()));
        }
        return layers;
    }
    static bool shows(const Sprite* s, const char* frame) {
        return s && s->isFrameDisplayed(*SpriteFrameCache::instance().frame(frame));
    }

    DrawScene* board = nullptr;
    DrawTopBar* bar = nullptr;
};

TEST_F(DrawBoardMenusTest, ThePenButtonFollowsTheMenuAtOnceAndTheBrushWhenItCloses) {
    auto* menu = open<DrawPensMenu>(bar->getPenButton());
    ASSERT_TRUE(menu) << "the pen button drops down the pens menu";
    EXPECT_EQ(menu->getDataControl(), Data{}) << "the board's opening settings";

    // A kind: the pen button shows the highlighter in its colour (6) at once; still the pencil draws.
    tap(centreOf(menu->getPenTypeSegmentedControl()->getLightPenButton()));
    std::vector<const Sprite*> icon = penIcon();
    ASSERT_EQ(icon.size(), 3u);
    EXPECT_TRUE(shows(icon[0], "draw_ygbicd.png"));
    EXPECT_EQ(icon[0]->color(), tables().getUsedColors()[6]);
    EXPECT_EQ(board->getPenType(), kHighlighter);
    EXPECT_EQ(brush()->getBrushType(), Brush::kNormalPen);

    // A size, which only the menu knows of until it closes.
    const ControlSlider* slider = menu->getPenWidthSlider();
    const Vec2 thumb = centreOf(slider->thumbSprite());
    inject::fingerDown(0, thumb);
    frames(1);
    inject::fingerMove(0, {thumb.x + 200, thumb.y});
    frames(1);
    inject::fingerUp(0, {thumb.x + 200, thumb.y});
    frames(1);
    EXPECT_EQ(board->getPenSettings().lightPenScale, 0.5f);

    // A colour: the button takes it, the menu closes, and the brush is that highlighter.
    tap(centreOf(menu->getDrawPensListLayer()->getAllButtons()[10].get()));
    icon = penIcon();
    EXPECT_EQ(icon[0]->color(), tables().getUsedColors()[10]);
    EXPECT_EQ(icon[2]->color(), tables().getUsedColors()[10]);
    EXPECT_FALSE(board->getCurrentPopLayer());
    auto* light = dynamic_cast<LightPen*>(brush());
    ASSERT_TRUE(light);
    EXPECT_EQ(light->getMainColor(), tables().getUsedColors()[10]);
    EXPECT_EQ(light->getCenterColor(), Color3B::white());
    EXPECT_EQ(light->getScale(), 1.25f);
    seconds(kSettleSeconds);

    // Opened again, the menu starts from what was chosen.
    menu = open<DrawPensMenu>(bar->getPenButton());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->getDataControl(), board->getPenSettings());
    EXPECT_EQ(menu->getDataControl().lightPenColorIndex, 10);
    EXPECT_FALSE(menu->getDrawPensListLayer()->getAllButtons()[10]->isEnabled());
}

TEST_F(DrawBoardMenusTest, EveryPenKindBecomesTheBrushInItsColourAndSize) {
    const auto& used = tables().getUsedColors();
    const auto& pairs = tables().getDoubleColors();
    for (int kind = 0; kind < kPenKindCount; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        auto* menu = open<DrawPensMenu>(bar->getPenButton());
        ASSERT_TRUE(menu);
        tap(centreOf(menu->getPenTypeSegmentedControl()->buttonOfKind(kind)));
        // The slider's left end, then colour 20 (the colour pen has none: it closes with Back).
        const ControlSlider* slider = menu->getPenWidthSlider();
        const Vec2 thumb = centreOf(slider->thumbSprite());
        inject::fingerDown(0, thumb);
        frames(1);
        inject::fingerMove(0, {thumb.x - 200, thumb.y});
        frames(1);
        inject::fingerUp(0, {thumb.x - 200, thumb.y});
        frames(1);
        if (kind == kColorPen) {
            inject::keyPress(SDLK_ESCAPE);
            frames(1);
        } else {
            tap(centreOf(menu->getDrawPensListLayer()->getAllButtons()[20].get()));
        }
        ASSERT_FALSE(board->getCurrentPopLayer());
        seconds(kSettleSeconds);
        Brush* b = brush();
        ASSERT_EQ(b->getBrushType(), kind);
        EXPECT_EQ(b->getScale(), kind == kHighlighter || kind == kTwoColorPen ? 0.25f : 0.5f);
        if (auto* p = dynamic_cast<NormalPen*>(b)) {
            EXPECT_EQ(p->getColor(), used[20]);
        }
        if (auto* p = dynamic_cast<LightPen*>(b)) {
            EXPECT_EQ(p->getShadowColor(), used[20]);
        }
        if (auto* p = dynamic_cast<ChalkPen*>(b)) {
            EXPECT_EQ(p->getColor(), used[20]);
        }
        if (auto* p = dynamic_cast<DoubleColorPen*>(b)) {
            EXPECT_EQ(p->getOutsideColor(), pairs[20].first);
            EXPECT_EQ(p->getInsideColor(), pairs[20].second);
        }
    }
}

TEST_F(DrawBoardMenusTest, AStampTapShowsItOnTheStampButtonAndMakesItTheBrush) {
    auto* menu = open<DrawStampsMenu>(bar->getStampButton());
    ASSERT_TRUE(menu) << "the stamp button drops down the stamps menu";
    EXPECT_EQ(menu->getSelectedIndex(), 0);
    EXPECT_TRUE(bar->getStampButton()->isSelected());
    tap(centreOf(menu->getDrawStampsListLayer()->getAllButtons()[7].get()));
    EXPECT_EQ(board->getStampIndex(), 7);
    const auto* shown = dynamic_cast<const Sprite*>(bar->getStampButton()->currentBackground()->children().front().get());
    EXPECT_TRUE(shows(shown, "stamp_8.png"));
    EXPECT_FALSE(board->getCurrentPopLayer());
    auto* stamp = dynamic_cast<Stamp*>(brush());
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->getFileName(), "stamp_8.png");
    seconds(kSettleSeconds);

    menu = open<DrawStampsMenu>(bar->getStampButton());
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->getDrawStampsListLayer()->getAllButtons()[7]->isEnabled());
}

// Batches join quads of one texture with nothing of another between them, so a grid whose cells
// and pictures come from different sheets costs a draw call or more per row. The whole frame with
// either menu down stays within the budget the frame-budget benchmark holds every screen to.
TEST_F(DrawBoardMenusTest, EachMenuDrawsTheWholeBoardInAtMostTwentyDrawCalls) {
    constexpr int kDrawCallBudget = 20;
    director().setDrawingEnabled(true);
    struct Case {
        const char* menu;
        ControlButton* button;
    };
    for (const Case& c : {Case{"pens", bar->getPenButton()}, Case{"stamps", bar->getStampButton()}}) {
        SCOPED_TRACE(c.menu);
        tap(centreOf(c.button));
        seconds(kSettleSeconds);
        ASSERT_TRUE(board->getCurrentPopLayer());
        ASSERT_GT(director().renderer().quadsLastFrame(), 0) << "the menu was drawn";
        EXPECT_LE(director().renderer().drawCallsForWholeFrame(), kDrawCallBudget);
        inject::keyPress(SDLK_ESCAPE);
        frames(1);
        seconds(kSettleSeconds);
        ASSERT_FALSE(board->getCurrentPopLayer());
    }
}

// A menu someone else opened is a screen the player knows: in the pens menu it takes the next
// pen kind with a width and a colour, in the stamps menu another stamp; either way it closes it.
TEST_F(DrawBoardMenusTest, TheScriptedPlayerFinishesAMenuSomeoneElseOpened) {
    registerDrawPensMenuMove();
    registerDrawStampsMenuMove();
    registerDrawSceneMove();
    Autoplayer player({});
    struct Case {
        int kindBefore, kindAfter;
    };
    for (const Case c : {Case{kPencil, kHighlighter}, Case{kChalk, kColorPen}, Case{kColorPen, kColorPen}}) {
        SCOPED_TRACE("kind " + std::to_string(c.kindBefore));
        auto* menu = open<DrawPensMenu>(bar->getPenButton());
        ASSERT_TRUE(menu);
        tap(centreOf(menu->getPenTypeSegmentedControl()->buttonOfKind(c.kindBefore)));
        ASSERT_EQ(player.screenShowing(), "DrawPensMenu");
        EXPECT_EQ(player.finishScreen(), Autoplayer::Outcome::Next);
        EXPECT_FALSE(board->getCurrentPopLayer());
        EXPECT_EQ(player.screenShowing(), "DrawScene");
        EXPECT_EQ(brush()->getBrushType(), c.kindAfter);
    }
    auto* stamps = open<DrawStampsMenu>(bar->getStampButton());
    ASSERT_TRUE(stamps);
    ASSERT_EQ(player.screenShowing(), "DrawStampsMenu");
    EXPECT_EQ(player.finishScreen(), Autoplayer::Outcome::Next);
    EXPECT_FALSE(board->getCurrentPopLayer());
    EXPECT_NE(board->getStampIndex(), 0);
    EXPECT_EQ(brush()->getBrushType(), Brush::kStamp);
}

}  // namespace
