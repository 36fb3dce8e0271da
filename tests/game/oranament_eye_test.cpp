// Dressing the patient, played through real touches: the two grids, lenses on both eyes, glasses
// dragged onto the face and back to the table, the way on, and what is handed to the result.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/input/touch_dispatcher.h"
#include "engine/render/texture.h"
#include "engine/scene/sprite.h"
#include "game/autoplay/Autoplayer.h"
#include "game/draw/DrawScene.h"
#include "game/exams/OranamentEyeScene.h"
#include "game/screens/DisplayScene.h"
#include "game/screens/SummaryNotePopUp.h"
#include "game/support/JWScrollView.h"
#include "game_fixture.h"

using namespace engine;

namespace {

// Positions carried through a drag and layer transforms, to within float rounding.
void expectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}



Node* byTag(Node* n, int tag) {
    if (n->tag() == tag) return n;
    for (const auto& c : n->children()) {
        if (Node* hit = byTag(c.get(), tag)) return hit;
    }
    return nullptr;
}

template <class T>
T* findIn(Node* n) {
    if (auto* hit = dynamic_cast<T*>(n)) return hit;
    for (const auto& c : n->children()) {
        if (T* hit = findIn<T>(c.get())) return hit;
    }
    return nullptr;
}

class DressTest : public GameTest {
protected:
    void TearDown() override {
        SummaryNotePopUp::setSceneSource(nullptr);
        GameTest::TearDown();
    }
    void start(int patient) {
        GameSharedService::getGameInstance()->resetForReplay();
        GameSharedService::getGameInstance()->patientId = patient;
        GameSharedService::getGameInstance()->stepIndex = 6;
        RefPtr<Scene> scene = OranamentEyeScene::scene();
        game = findIn<OranamentEyeScene>(scene.get());
        ASSERT_TRUE(game);
        if (director().runningScene())
            director().replaceScene(scene);
        else
            director().replaceScene(scene);
        frames(1);
    }
    // The grid on top of the running scene, if one is open.
    JWScrollView* grid() const {
        Scene* running = director().runningScene();
        if (!running || running->children().empty()) return nullptr;
        auto* pop = dynamic_cast<JWUI::JWPopLayer*>(running->children().back().get());
        return pop && !pop->children().empty() ? dynamic_cast<JWScrollView*>(pop->children().front().get()) : nullptr;
    }
    void openTool(MenuItem* tool) {
        tap(centreOf(tool));
        seconds(0.4f);
    }
    // Opens the tool's grid and taps cell n (it must be on the screen without scrolling).
    void choose(MenuItem* tool, int cellTagBase, int n) {
        openTool(tool);
        ASSERT_TRUE(grid());
        Node* cell = byTag(grid(), cellTagBase + n);
        ASSERT_TRUE(cell) << "cell " << n;
        tap(centreOf(cell));
        seconds(0.4f);
        ASSERT_FALSE(grid()) << "a chosen cell closes the grid";
    }
    void chooseLens(int n) { choose(game->lensToolItem(), OranamentEyeScene::kLensCellTagBase, n); }
    void chooseGlasses(int n) { choose(game->glassesToolItem(), OranamentEyeScene::kGlassesCellTagBase, n); }
    // Drags the glasses from their centre (their anchor) to `target` (stage points).
    void dragGlasses(Vec2 target) {
        const Vec2 from = centreOf(game->glassesSprite());
        inject::fingerDown(0, from);
        frames(1);
        for (int i = 1; i <= 8; ++i) {
            inject::fingerMove(0, from + (target - from) * (float(i) / 8));
            frames(1);
        }
        inject::fingerUp(0, target);
        frames(1);
    }
    Vec2 eyesMiddle() const { return (centreOf(game->face()->leftEye()) + centreOf(game->face()->rightEye())) * 0.5f; }
    bool nextShown() const { return game->nextItem()->isVisible(); }
    // Kept for a look where EYECLINIC_SHOTS says, else in the temporary folder.
    void shoot(const std::string& name) {
        const char* keep = std::getenv("EYECLINIC_SHOTS");
        const auto dir = std::filesystem::path(keep ? keep : ::testing::TempDir().c_str()) / "dressing";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(director().saveScreenshot((dir / (name + ".png")).string()));
    }

    OranamentEyeScene* game = nullptr;
};

}  // namespace

TEST_F(DressTest, BuildsTheFaceTableAndTools) {
    start(1);
    EXPECT_EQ(game->faceLayer()->zOrder(), 1);
    EXPECT_EQ(game->playLayer()->zOrder(), 2);
    EXPECT_EQ(game->menuLayer()->zOrder(), 3);
    EXPECT_EQ(game->noteLayer()->zOrder(), 3);
    EXPECT_EQ(game->face()->faceRoot()->parent(), game->faceLayer());
    EXPECT_EQ(game->tableSprite()->parent(), game->playLayer());
    EXPECT_EQ(game->tableSprite()->zOrder(), 3);
    EXPECT_FLOAT_EQ(game->tableSprite()->contentSize().width * game->tableSprite()->scaleX(), 320);
    EXPECT_EQ(game->lensToolItem()->tag(), 5000);
    EXPECT_EQ(game->lensToolItem()->position(), (Vec2{0.12f * 320, 0.8f * 480}));
    EXPECT_EQ(game->glassesToolItem()->tag(), 5001);
    EXPECT_EQ(game->glassesToolItem()->position(), (Vec2{0.12f * 320, 0.65f * 480}));
    EXPECT_EQ(game->nextItem()->position(), (Vec2{0.84f * 320, 0.8f * 480}));
    EXPECT_FALSE(nextShown());
    EXPECT_EQ(game->selectedTool(), OranamentEyeScene::kNoTool);
    EXPECT_FALSE(game->glassesSprite());
    // The hidden next button does not answer a tap.
    tap(centreOf(game->nextItem()));
    EXPECT_FALSE(findIn<SummaryNotePopUp>(director().runningScene()));
}

TEST_F(DressTest, EachToolOpensItsGridOverTheScreen) {
    struct Case {
        bool lenses;
        int rows, cellTagBase;
        const char* picture;  // of cell 1
    };
    const Case cases[] = {{true, 5, 10000, "meitong1.png"}, {false, 10, 20000, "sl_g_1.png"}};
    start(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        openTool(c.lenses ? game->lensToolItem() : game->glassesToolItem());
        EXPECT_EQ(game->selectedTool(), c.lenses ? 1 : 2);
        JWScrollView* view = grid();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->cellCount(), 20);
        EXPECT_EQ(view->rowCount(), c.rows);
        Node* cell = byTag(view, c.cellTagBase + 1);
        ASSERT_TRUE(cell);
        ASSERT_FALSE(cell->children().empty());
        bool pictured = false;
        for (const auto& child : cell->children()) pictured |= shows(dynamic_cast<Sprite*>(child.get()), c.picture);
        EXPECT_TRUE(pictured);
        // Beside the close button, in the dimmed area: the grid stays, nothing is chosen.
        tap({20, 440});
        seconds(0.4f);
        EXPECT_EQ(grid(), view);
        ASSERT_FALSE(view->closeMenu()->children().empty());
        tap(centreOf(view->closeMenu()->children().front().get()));
        seconds(0.4f);
        EXPECT_FALSE(grid());
        EXPECT_FALSE(nextShown()) << "closing without a choice changes nothing";
    }
}

TEST_F(DressTest, ALensRecoloursBothEyesAndRecordsTheStep) {
    struct Case {
        int patient, step;
    };
    const Case cases[] = {{1, 7}, {2, 7}, {3, 9}, {4, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE("patient " + std::to_string(c.patient));
        start(c.patient);
        const Size eyeball = game->face()->leftEyeball()->contentSize();
        const Vec2 at = game->face()->leftEyeball()->position();
        for (int n : {7, 18}) {
            chooseLens(n);
            const std::string lens = "meitong" + std::to_string(n) + ".png";
            EXPECT_TRUE(shows(game->face()->leftEyeball(), lens));
            EXPECT_TRUE(shows(game->face()->rightEyeball(), lens));
        }
        EXPECT_EQ(game->face()->leftEyeball()->contentSize(), eyeball) << "only the texture changes";
        EXPECT_EQ(game->face()->leftEyeball()->position(), at);
        EXPECT_TRUE(nextShown());
        EXPECT_EQ(GameSharedService::getGameInstance()->stepIndex, c.step);
    }
}

TEST_F(DressTest, GlassesGoOnTheFaceOnlyAboveTheLine) {
    start(3);
    chooseGlasses(2);
    VLTouchableSprite* glasses = game->glassesSprite();
    ASSERT_TRUE(glasses);
    EXPECT_TRUE(shows(glasses, "g_2.png"));
    EXPECT_EQ(glasses->parent(), game->playLayer());
    EXPECT_EQ(glasses->zOrder(), 23);
    EXPECT_EQ(glasses->position(), (Vec2{160, 0.11f * 480}));
    EXPECT_FLOAT_EQ(glasses->scaleX(), 0.6f);
    EXPECT_FALSE(nextShown()) << "glasses on the table are not worn yet";
    shoot("glasses-on-table");
    EXPECT_EQ(GameSharedService::getGameInstance()->stepIndex, 6);

    // Just under the line: back on the table, small.
    dragGlasses({160, 0.31f * 480 - 1});
    EXPECT_EQ(glasses->position(), OranamentEyeScene::glassesHome());
    EXPECT_FLOAT_EQ(glasses->scaleX(), 0.6f);
    EXPECT_FALSE(nextShown());

    // Held up, the glasses are full size while they move.
    const Vec2 from = centreOf(glasses);
    inject::fingerDown(0, from);
    frames(1);
    EXPECT_FLOAT_EQ(glasses->scaleX(), 1);
    inject::fingerMove(0, eyesMiddle());
    frames(1);
    inject::fingerUp(0, eyesMiddle());
    frames(1);
    expectNear(glasses->position(), eyesMiddle());
    EXPECT_FLOAT_EQ(glasses->scaleX(), 1);
    EXPECT_TRUE(nextShown());
    EXPECT_EQ(GameSharedService::getGameInstance()->stepIndex, 9);

    // Taken off again: back to the table, but the way on stays.
    dragGlasses({160, 100});
    EXPECT_EQ(glasses->position(), OranamentEyeScene::glassesHome());
    EXPECT_FLOAT_EQ(glasses->scaleX(), 0.6f);
    EXPECT_TRUE(nextShown());

    // A second pair, after being worn, is the same sprite back on the table with the new picture.
    dragGlasses(eyesMiddle());
    chooseGlasses(3);
    EXPECT_EQ(game->glassesSprite(), glasses);
    EXPECT_TRUE(shows(glasses, "g_3.png"));
    EXPECT_EQ(glasses->position(), OranamentEyeScene::glassesHome());
    EXPECT_FLOAT_EQ(glasses->scaleX(), 0.6f);
    int pairs = 0;
    for (const auto& child : game->playLayer()->children()) pairs += dynamic_cast<VLTouchableSprite*>(child.get()) != nullptr;
    EXPECT_EQ(pairs, 1);
}

TEST_F(DressTest, NextHandsTheFaceAndGlassesToTheResult) {
    enum Glasses { kNone, kOnTable, kWorn };
    struct Case {
        const char* name;
        Glasses glasses;
        bool shownOnResult;
    };
    const Case cases[] = {
        {"no glasses", kNone, false},
        {"glasses left on the table", kOnTable, false},
        {"glasses worn", kWorn, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(1);
        chooseLens(4);
        if (c.glasses != kNone) chooseGlasses(1);
        if (c.glasses == kWorn) {
            dragGlasses(eyesMiddle());
            shoot("dressed");
        }
        VLTouchableSprite* glasses = game->glassesSprite();
        Node* face = game->face()->faceRoot();
        // Read now: the scene goes once the result is shown.
        const Vec2 worn = eyesMiddle();

        tap(centreOf(game->nextItem()));
        GameSharedService* state = GameSharedService::getGameInstance();
        EXPECT_EQ(state->faceNode.get(), face);
        EXPECT_EQ(state->glassesNode.get(), glasses);
        EXPECT_EQ(state->stepIndex, 7);
        // What a game gone on with at the result dresses the face with again.
        EXPECT_EQ(state->dressing.lens, 4);
        EXPECT_EQ(state->dressing.glasses, c.glasses == kNone ? 0 : 1);
        EXPECT_EQ(state->dressing.glassesWorn, c.shownOnResult);
        if (glasses) {
            EXPECT_EQ(state->dressing.glassesAt, glasses->position());
        }
        SummaryNotePopUp* note = findIn<SummaryNotePopUp>(game->noteLayer());
        ASSERT_TRUE(note) << "the note opens over the screen";
        if (glasses) {
            EXPECT_FALSE(glasses->isTouchEnabled());
            EXPECT_FALSE(touchDispatcher().isRegistered(static_cast<TargetedTouchHandler*>(glasses)));
        }

        // The note leads on to the result, which takes the face and only worn glasses.
        seconds(1.5f);
        ASSERT_TRUE(note->exitItem());
        tap({160, 240});
        seconds(0.4f);
        auto* result = findIn<DisplayScene>(director().runningScene());
        ASSERT_TRUE(result);
        EXPECT_EQ(face->parent(), result->photoNode());
        if (glasses) {
            EXPECT_EQ(glasses->parent() == result->photoNode(), c.shownOnResult);
        }
        if (c.shownOnResult) {
            // Still where the child put them, which the result's picture frame keeps in place.
            expectNear(glasses->convertToWorldSpace(glasses->anchorPointInPoints()), worn);
            // And the player can no longer drag them around.
            const Vec2 before = glasses->position();
            tap(centreOf(glasses));
            inject::fingerDown(0, centreOf(glasses));
            frames(1);
            inject::fingerMove(0, centreOf(glasses) + Vec2{0, -80});
            frames(1);
            inject::fingerUp(0, centreOf(glasses));
            frames(1);
            EXPECT_EQ(glasses->position(), before);
        }
    }
}

// The worn glasses share pages five to a page, and the result's letters are on its own page, so
// that the result and the board over it keep no more pages than they show.
TEST_F(DressTest, TheResultAndTheBoardKeepOnlyThePagesTheyShow) {
    const auto live = [](const char* page) {
        for (const Texture::LiveInfo& t : Texture::liveInfo()) {
            if (std::filesystem::path(t.source).filename() == page) return true;
        }
        return false;
    };
    start(2);
    chooseGlasses(7);
    dragGlasses(eyesMiddle());
    tap(centreOf(game->nextItem()));
    seconds(1.5f);
    tap({160, 240});
    seconds(0.4f);
    framesUntilBackgroundWorkIsDone();
    ASSERT_TRUE(findIn<DisplayScene>(director().runningScene()));
    EXPECT_TRUE(live("glasses_2.png")) << "the worn pair's page";
    for (const char* other : {"glasses_1.png", "glasses_3.png", "glasses_4.png"}) {
        EXPECT_FALSE(live(other)) << other << " stayed with the result";
    }

    const Node* draw = Autoplayer({}).find("ui_draw_button1.png");
    ASSERT_TRUE(draw);
    tap(Autoplayer::centreOf(draw));
    frames(2);
    framesUntilBackgroundWorkIsDone();
    ASSERT_TRUE(findIn<LiradoDraw::DrawScene>(director().runningScene()));
    EXPECT_FALSE(live("title.png")) << "the title's page stayed under the board";
    EXPECT_TRUE(live("glasses_2.png")) << "the board shows the pair under its canvas";
}
