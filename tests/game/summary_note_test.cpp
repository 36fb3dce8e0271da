// The summary note: the balloons, the rows and stamps per patient and step, and the tap that
// leads on (once, and not during the balloons).
#include <cstdlib>
#include <map>

#include "engine/ui/menu.h"
#include "game/screens/SummaryNotePopUp.h"
#include "game/support/JWKeyPadScence.h"
#include "game/support/JWPopLayer.h"
#include "game_fixture.h"

using namespace engine;

namespace {

// Gives the bare file name of a sprite's texture, or an empty string for null, for a node that
// isn't a sprite and for a sprite without a texture. If the path has no slash, rfind gives npos,
// and adding 1 wraps to 0, so the whole name is kept.
std::string pictureOf(const Node* n) {
    const auto* s = dynamic_cast<const Sprite*>(n);
    if (!s || !s->texture()) return {};
    const std::string& source = s->texture()->source();
    return source.substr(source.rfind('/') + 1);
}

// An examination screen under the note, counting the touches that reach it.
struct Screen : JWGameScene {
    static RefPtr<Screen> make() {
        RefPtr<Screen> s(new Screen());
        s->init();
        s->setTouchEnabled(true);
        return s;
    }
    // Counts calls, not fingers: several touches that begin together add one.
    void touchesBegan(const std::vector<Touch*>&) override { ++touches; }
    int touches = 0;
};

class NoteTest : public GameTest {
protected:
    // The scene source is static and may hold a lambda that refers to a finished test's local
    // variables, so it is cleared before the next test can reach it.
    void TearDown() override {
        SummaryNotePopUp::setSceneSource(nullptr);
        GameTest::TearDown();
    }
    // Patient and step are set before the note is shown because the note's rows and stamps depend
    // on them. The scene gets one frame to become the running one before the pop-up is added.
    void open(int patient, int step) {
        GameSharedService* game = GameSharedService::getGameInstance();
        game->patientId = patient;
        game->stepIndex = step;
        scene = Scene::create();
        screen = Screen::make();
        top = Layer::create();
        scene->addChild(screen);
        // The note's parent layer sits above the screen, so a touch reaches the screen's counter
        // only if the pop-up lets it through.
        scene->addChild(top, 3);
        director().replaceScene(scene);
        frames(1);
        screen->showSummaryNote(top.get(), 0);
        // The layer was empty, so its first child is the pop-up, and the pop-up's first child is
        // the note.
        pop = dynamic_cast<JWUI::JWPopLayer*>(top->children().front().get());
        ASSERT_TRUE(pop);
        note = dynamic_cast<SummaryNotePopUp*>(pop->children().front().get());
        ASSERT_TRUE(note);
    }
    // The page's own pictures at a z-order, by row (0 when on no row).
    std::map<int, std::string> byRow(int z) const {
        std::map<int, std::string> rows;
        const float h = note->contentSize().height;
        for (const auto& c : note->children()) {
            // The balloons share z-order 3 with the row numbers, so they are told apart by their
            // file name prefix.
            if (c->zOrder() != z || pictureOf(c.get()).rfind("qiqiu", 0) == 0) continue;
            for (int r = 1; r <= 9; ++r) {
                // The number picture of row 6 stands at 0.40 of the page height instead of at the
                // row's regular height. Without this exception row 6 would be missing from the
                // result at z-order 3.
                const float y = (r == 6 && z == 3 ? 0.40f : SummaryNotePopUp::rowHeight(r)) * h;
                // A picture that matches no row height is left out, and if two share a row the
                // later child wins.
                if (std::abs(c->position().y - y) < 0.01f) rows[r] = pictureOf(c.get());
            }
        }
        return rows;
    }

    RefPtr<Scene> scene;
    RefPtr<Screen> screen;
    RefPtr<Layer> top;
    // Neither pointer owns its node. Both are valid only while the pop-up is still in the tree
    // under the layer, so they must not be used once a tap has led on.
    JWUI::JWPopLayer* pop = nullptr;
    SummaryNotePopUp* note = nullptr;
};

}  // namespace

TEST_F(NoteTest, FifteenBalloonsFlyForOneSecondAfterAPause) {
    // A fixed seed makes the numbers drawn from the C library's 48-bit generator the same in every
    // run.
    srand48(7);
    open(1, 1);
    EXPECT_EQ(pop->zOrder(), 1000);
    EXPECT_FALSE(pop->getIsSelfDismiss());
    EXPECT_EQ(note->position(), (Vec2{160, 240}));
    // The page is invisible while the balloons fly, and its opacity serves below as the sign that
    // it has opened.
    EXPECT_EQ(note->opacity(), 0);
    ASSERT_EQ(note->balloons().size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
        Sprite* b = note->balloons()[i];
        const Vec2 start = note->balloonStarts()[i], end = note->balloonEnds()[i];
        EXPECT_EQ(b->parent(), note);
        EXPECT_EQ(b->zOrder(), 3);
        EXPECT_EQ(b->position(), start);
        EXPECT_GE(b->scaleX(), 0.81f);
        EXPECT_LE(b->scaleX(), 1.0f);
        EXPECT_EQ(pictureOf(b).rfind("qiqiu", 0), 0u);
        // Below the page's bottom to above its top, on the 640 x 960 frame at half scale.
        EXPECT_LE(start.y, -100);
        // The spread is 149.5 points, or 299 halves, which puts the lowest start at -100 - 149.5 =
        // -249.5. The highest end follows in the same way from 530 + 149.5 = 679.5.
        EXPECT_GE(start.y, -249.5f);
        EXPECT_GE(start.x, 30);
        EXPECT_LE(start.x, 269.5f);
        EXPECT_GE(end.y, 530);
        EXPECT_LE(end.y, 679.5f);
        EXPECT_GE(end.x, 50);
        EXPECT_LE(end.x, 279.5f);
    }
    // Still for 0.3 s, then 1.0 s of flight; the page opens when the last one arrives.
    seconds(0.28f);
    // Checked at 0.28 s, just inside the pause. The next check, at 0.38 s, must find the balloon
    // moving.
    EXPECT_EQ(note->balloons()[0]->position(), note->balloonStarts()[0]);
    seconds(0.1f);
    EXPECT_NE(note->balloons()[0]->position(), note->balloonStarts()[0]);
    // This brings the time to 1.26 s, shortly before the flight ends at 0.3 + 1.0 = 1.3 s. The
    // next 0.06 s passes that point.
    seconds(0.88f);
    EXPECT_EQ(note->opacity(), 0);
    // The exit item doesn't exist until the page opens, so code that uses it must first check for
    // null.
    EXPECT_FALSE(note->exitItem());
    seconds(0.06f);
    EXPECT_EQ(note->opacity(), 255);
    ASSERT_TRUE(note->exitItem());
    // The item is there to take the tap but is itself invisible.
    EXPECT_EQ(note->exitItem()->opacity(), 0);
    for (size_t i = 0; i < 15; ++i) EXPECT_EQ(note->balloons()[i]->position(), note->balloonEnds()[i]);
    // Fresh balloons on every note.
    const std::vector<Vec2> first = note->balloonStarts();
    screen->showSummaryNote(top.get(), 0);
    // The first note is still under the layer, so the new pop-up has to be taken from the back of
    // the child list.
    auto* second = dynamic_cast<SummaryNotePopUp*>(top->children().back()->children().front().get());
    ASSERT_TRUE(second);
    frames(1);
    // The generator isn't seeded again, so the second note draws on from where the first stopped
    // and gets other starting points.
    EXPECT_NE(second->balloonStarts(), first);
}

TEST_F(NoteTest, StampsEveryRowUpToTheStepWithItsGrade) {
    struct Case {
        // The three results are grades: 3 stamps great, 2 good and 1 normal. A result of -10 is
        // used where the row for that check isn't reached or isn't part of the patient's list.
        int patient, step, myopia, number, fruit;
        std::map<int, std::string> labels;  // only checked when given
        std::map<int, std::string> stamps;
    };
    // Graded rows differ by patient: 2 and 4 for patients 1 and 2, and 3, 5 and 6 for the others.
    // Patient 3 at step 5 with myopia 2 and number 1 gets good in row 3, normal in row 5 and done
    // in rows 1, 2 and 4.
    const Case cases[] = {
        {1,
         1,
         -10,
         -10,
         -10,
         {{1, "1.png"}, {2, "3.png"}, {3, "4.png"}, {4, "5.png"}, {5, "7.png"}, {6, "8.png"}, {7, "9.png"}},
         {{1, "done.png"}}},
        {1, 2, 3, -10, -10, {}, {{1, "done.png"}, {2, "great.png"}}},
        {1, 2, 2, -10, -10, {}, {{1, "done.png"}, {2, "good.png"}}},
        {1, 2, 1, -10, -10, {}, {{1, "done.png"}, {2, "normal.png"}}},
        {1, 4, 1, 2, -10, {}, {{1, "done.png"}, {2, "normal.png"}, {3, "done.png"}, {4, "good.png"}}},
        {2,
         4,
         3,
         -10,
         1,
         {{1, "2.png"}, {2, "3.png"}, {3, "4.png"}, {4, "6.png"}, {5, "7.png"}, {6, "8.png"}, {7, "9.png"}},
         {{1, "done.png"}, {2, "great.png"}, {3, "done.png"}, {4, "normal.png"}}},
        {3,
         5,
         2,
         1,
         -10,
         {{1, "1.png"},
          {2, "2.png"},
          {3, "3.png"},
          {4, "4.png"},
          {5, "5.png"},
          {6, "6.png"},
          {7, "7.png"},
          {8, "8.png"},
          {9, "9.png"}},
         {{1, "done.png"}, {2, "done.png"}, {3, "good.png"}, {4, "done.png"}, {5, "normal.png"}}},
        {4,
         6,
         1,
         3,
         2,
         {},
         {{1, "done.png"},
          {2, "done.png"},
          {3, "normal.png"},
          {4, "done.png"},
          {5, "great.png"},
          {6, "good.png"}}},
        {3, 0, 3, 3, 3, {}, {}},
        // Beyond the last row the stamps stop at row 9.
        {3,
         14,
         3,
         3,
         3,
         {},
         {{1, "done.png"},
          {2, "done.png"},
          {3, "great.png"},
          {4, "done.png"},
          {5, "great.png"},
          {6, "great.png"},
          {7, "done.png"},
          {8, "done.png"},
          {9, "done.png"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("patient " + std::to_string(c.patient) + " step " + std::to_string(c.step));
        GameSharedService* game = GameSharedService::getGameInstance();
        // The results are set before the note opens because its stamps are chosen from them.
        game->myopiaCheckResult = c.myopia;
        game->numberCheckResult = c.number;
        game->fruitCheckResult = c.fruit;
        open(c.patient, c.step);
        // The page opens at about 1.3 s, so 1.4 s is just past it.
        seconds(1.4f);
        ASSERT_EQ(note->opacity(), 255);
        // The whole map is compared, so a stamp too many fails just as a missing one does.
        EXPECT_EQ(byRow(8), c.stamps);
        if (!c.labels.empty()) {
            EXPECT_EQ(byRow(0), c.labels);
        }
        const std::map<int, std::string> numbers = byRow(3);
        const int rows = c.patient <= 2 ? 7 : 9;
        EXPECT_EQ(numbers.size(), size_t(rows));
        // The map is sorted by row, so its last entry is the highest row: 07.png for seven rows,
        // 09.png for nine.
        EXPECT_EQ(numbers.rbegin()->second, "0" + std::to_string(rows) + ".png");
        const float w = note->contentSize().width;
        for (const auto& child : note->children()) {
            // Stamps and labels each stand in one column, at 0.8 and 0.54 of the page width.
            // Children at other z-orders aren't checked.
            if (child->zOrder() == 8) {
                EXPECT_FLOAT_EQ(child->position().x, 0.8f * w);
            } else if (child->zOrder() == 0) {
                EXPECT_FLOAT_EQ(child->position().x, 0.54f * w);
            }
        }
        // A restart clears the scene and the old pop-up, so the next case begins from an empty
        // tree.
        director().shutdown();
        startDirector(320, 480);
    }
}

TEST_F(NoteTest, TapsDuringTheBalloonsDoNothingAndADoubleTapLeadsOnOnce) {
    int built = 0;
    // Replaces the builder of the next scene with one that counts its calls and checks which
    // screen is asked for. After step 1, patient 1 goes on to CheckMyopia.
    SummaryNotePopUp::setSceneSource([&](GameScreen screen) {
        EXPECT_EQ(screen, GameScreen::CheckMyopia);
        ++built;
        return Scene::create();
    });
    open(1, 1);
    for (float t = 0; t < 1.2f; t += 0.3f) {
        // One tap lands on the page and one near the window's corner, so the pop-up is tested both
        // over the note and beside it.
        tap({160, 240});
        tap({10, 10});
        seconds(0.2f);
    }
    EXPECT_EQ(screen->touches, 0) << "the pop-up swallows every touch";
    EXPECT_EQ(built, 0);
    seconds(0.3f);
    ASSERT_TRUE(note->exitItem());
    Scene* before = director().runningScene();
    // Two quick taps on the page.
    tap({160, 240});
    // The second tap comes while the first is already leading on, and it must not build another
    // scene.
    tap({160, 240});
    seconds(0.5f);
    EXPECT_EQ(built, 1);
    EXPECT_NE(director().runningScene(), before);
    EXPECT_EQ(top->childCount(), 0u) << "the note went with its pop-up";
    tap({160, 240});
    EXPECT_EQ(built, 1);
}

// When no screen follows, a tap must leave the player on a note that still works and not on an
// empty scene.
TEST_F(NoteTest, WithoutTheNextScreenTheNoteStays) {
    // Patient 1's sequence has no step 8: nothing comes after it.
    open(1, 8);
    seconds(1.5f);
    Scene* before = director().runningScene();
    tap({160, 240});
    seconds(0.5f);
    EXPECT_EQ(director().runningScene(), before);
    ASSERT_EQ(top->childCount(), 1u);
    // The item has to be enabled again, or left enabled, after a tap that led nowhere, so that it
    // can be pressed once more.
    EXPECT_TRUE(note->exitItem()->isEnabled());
    // Back still asks the platform, and the note stays.
    inject::keyPress(SDLK_ESCAPE);
    frames(1);
    EXPECT_EQ(bridge->calls, std::vector<std::string>{"showExitConfirmDlg"});
    EXPECT_EQ(top->childCount(), 1u);
}
