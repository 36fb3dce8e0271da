// The drawing canvas: the earlier drawing copied in, the overlay merged when the finger lifts,
// the stroke belonging to the finger that began it, a touch cancelled mid-stroke, and a move
// whose start the canvas never saw, a finger resting during a stroke, the app leaving mid-stroke,
// and undo and redo. Judged on the pixels read back.
#include <SDL.h>

#include <optional>
#include <vector>

#include "draw_fixture.h"
#include "engine/render/texture.h"
#include "game/draw/DrawHistory.h"

using namespace engine;
using namespace LiradoDraw;

namespace {

// Pixels that do not compress, the same for the same seed.
uint8_t nextNoise(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return uint8_t(seed >> 24);
}

void fillWithNoise(std::vector<uint8_t>& pixels, uint32_t& seed) {
    for (uint8_t& b : pixels) b = nextNoise(seed);
}

class DrawCanvasTest : public DrawCanvasFixture {
protected:
    static bool isEmpty(const Image& img) {
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) {
                if (img.pixel(x, y).a != 0) return false;
            }
        }
        return true;
    }
    static void pushWindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        SDL_PushEvent(&e);
    }

    static constexpr Color3B kMain{0, 120, 255};
};

}  // namespace

TEST_F(DrawCanvasTest, AnEarlierDrawingComesBackWhereItWas) {
    usePencil({196, 0, 0});
    stroke({{50, 60}, {50, 60}});
    stroke({{300, 400}, {310, 410}});
    // The snapshot as the drawing scene takes it when the child leaves: the screen's size, the
    // canvas centred in it.
    auto snapshot = RenderTexture::create(320, 480);
    snapshot->beginWithClear({0, 0, 0, 0});
    canvas->setPosition(160, 240);
    canvas->visit(*Renderer::current(), Affine::identity());
    snapshot->end();

    // Larger than the new canvas: drawn centred, the bands beyond its edges cut off.
    auto again = DrawPenCanvas::create(int(kWidth), int(kHeight));
    ASSERT_TRUE(again);
    again->setStartNode(snapshot.get());
    const Image img = drawn(again->getRenderTexture(), {kWidth, kHeight});
    EXPECT_TRUE(near(at(img, {50, 60}), {196, 0, 0, 255}));
    EXPECT_TRUE(near(at(img, {305, 405}), {196, 0, 0, 255}));
    EXPECT_TRUE(near(at(img, {50, 88.5f}), kClear, 0));
    EXPECT_EQ(snapshot->position(), Vec2(kWidth / 2, kHeight / 2)) << "the node is left where it was drawn";
    EXPECT_EQ(snapshot->parent(), nullptr);
}

TEST_F(DrawCanvasTest, LiftingTheFingerMergesTheOverlayIntoTheSamePicture) {
    useHighlighter(kMain);
    press({40, 200});
    drag({120, 230});
    drag({200, 180});
    drag({120, 160});
    const Image before = picture();
    ASSERT_FALSE(isEmpty(canvas->getAuxRenderTexture()->readPixels())) << "the white core is in the overlay";
    lift({120, 160});
    const Image after = picture();

    int worst = 0;
    for (int y = 0; y < before.height; ++y) {
        for (int x = 0; x < before.width; ++x) {
            const Color4B a = before.pixel(x, y), b = after.pixel(x, y);
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
        }
    }
    EXPECT_LE(worst, 1) << "largest change of a channel at the lift";
    EXPECT_TRUE(near(at(after, {80, 215}), {255, 255, 255, 255})) << "the core on the line";
    EXPECT_TRUE(isEmpty(canvas->getAuxRenderTexture()->readPixels()));
    EXPECT_FALSE(canvas->getAuxRenderTexture()->isVisible()) << "an idle canvas shows its picture alone";
    EXPECT_EQ(canvas->getLastPoint(), Vec2(0, 0));
}

TEST_F(DrawCanvasTest, ASecondFingerNeitherPaintsNorEndsTheStroke) {
    usePencil({0, 0, 0});
    press({60, 100});
    drag({80, 100});
    press({260, 300}, 1);
    drag({100, 100});
    drag({260, 330}, 1);
    lift({260, 330}, 1);
    EXPECT_TRUE(canvas->isStroking()) << "the first finger is still drawing";
    drag({120, 100});
    lift({120, 100});

    const Image img = picture();
    for (Vec2 p : {Vec2{70, 100}, Vec2{90, 100}, Vec2{110, 100}}) {
        EXPECT_TRUE(near(at(img, p), {0, 0, 0, 255})) << "the first finger's line at " << p.x;
    }
    for (Vec2 p : {Vec2{260, 300}, Vec2{260, 315}, Vec2{180, 200}, Vec2{190, 215}}) {
        EXPECT_TRUE(near(at(img, p), kClear, 0)) << "at " << p.x << ", " << p.y
                                                 << ": the second finger, or a line to it";
    }
}

TEST_F(DrawCanvasTest, ACancelledStrokeKeepsWhatWasPaintedAndEndsThere) {
    useHighlighter(kMain);
    press({100, 200});
    drag({200, 200});
    // The window loses the screen mid-stroke: the finger's touch is cancelled.
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    frames(1);
    EXPECT_FALSE(canvas->isStroking());
    EXPECT_TRUE(isEmpty(canvas->getAuxRenderTexture()->readPixels())) << "the core went into the picture";
    EXPECT_TRUE(near(at(picture(), {150, 200.25f}), {255, 255, 255, 255}));
    // The finger that was down comes up later: nothing more happens.
    lift({200, 200});

    // What is in the picture can be erased like anything else, and stays erased.
    auto eraser = Eraser::create();
    eraser->setScale(3);
    canvas->setBrush(eraser.get());
    stroke({{140, 200}, {160, 200}});
    const Image img = picture();
    EXPECT_TRUE(near(at(img, {150, 200.25f}), kClear, 0));
    EXPECT_TRUE(near(at(img, {110, 200.25f}), {255, 255, 255, 255})) << "the rest of the stroke";
}

TEST_F(DrawCanvasTest, AMoveWithoutAStartPaintsFromWhereTheTouchWas) {
    usePencil({0, 0, 0});
    // The finger came down before the canvas listened.
    touchDispatcher().remove(canvas.get());
    press({50, 100});
    touchDispatcher().addStandard(canvas.get(), 0, canvas.get());
    drag({90, 100});
    drag({90, 140});
    lift({90, 140});
    const Image img = picture();
    EXPECT_TRUE(near(at(img, {52, 100}), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(img, {70, 100}), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(img, {90, 120}), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(img, {45, 100}), kClear, 0));
}

// A palm rests on the board while a finger draws: when the finger lifts, the palm paints
// nothing, however it moves, until it too has lifted.
TEST_F(DrawCanvasTest, AFingerThatCameDownDuringAStrokeNeverPaints) {
    usePencil({0, 0, 0});
    press({60, 100});
    drag({100, 100});
    press({250, 300}, 1);
    lift({100, 100});
    drag({250, 340}, 1);
    drag({200, 340}, 1);
    EXPECT_FALSE(canvas->isStroking());
    lift({200, 340}, 1);
    const Image img = picture();
    EXPECT_TRUE(near(at(img, {80, 100}), {0, 0, 0, 255})) << "the finger's line";
    for (Vec2 p : {Vec2{250, 300}, Vec2{250, 320}, Vec2{225, 340}, Vec2{175, 200}}) {
        EXPECT_TRUE(near(at(img, p), kClear, 0)) << "at " << p.x << ", " << p.y << ": the resting finger";
    }
    // Lifted and put down again, that finger draws as any other.
    stroke({{250, 300}, {250, 340}}, 1);
    EXPECT_TRUE(near(at(picture(), {250, 320}), {0, 0, 0, 255}));
}

// The app goes to the background (the window minimised, or the phone's home key) mid-stroke:
// the stroke ends there, and when the app comes back that finger's moves paint nothing.
TEST_F(DrawCanvasTest, GoingToTheBackgroundEndsTheStrokeAsALift) {
    useHighlighter(kMain);
    press({100, 200});
    drag({150, 200});
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    frames(1);
    EXPECT_FALSE(canvas->isStroking());
    EXPECT_TRUE(isEmpty(canvas->getAuxRenderTexture()->readPixels())) << "the core went into the picture";
    EXPECT_EQ(canvas->history().undoCount(), 1u) << "the stroke is a step";
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    frames(1);
    drag({250, 300});
    lift({250, 300});
    const Image img = picture();
    EXPECT_TRUE(near(at(img, {125, 200.25f}), {255, 255, 255, 255})) << "the stroke up to where it was";
    EXPECT_TRUE(near(at(img, {200, 250}), kClear, 0)) << "no line on to where the finger went after";
    EXPECT_TRUE(near(at(img, {250, 300}), kClear, 0));
}

// Undo and redo on the canvas, judged on the pixels: every kind of step, as far back as the
// picture the canvas started with, and a new stroke after undo dropping what could be redone.
class DrawUndoTest : public DrawCanvasTest {
protected:
    static constexpr Color3B kRed{196, 0, 0};
    static constexpr Color4B kStartBlue{0, 0, 255, 255};

    // A blue square in the middle as the earlier drawing.
    void startWithBlueSquare() {
        RefPtr<Sprite> square = Sprite::createWithTexture(Texture::createFromImage(Image::blank(80, 80, kStartBlue), 2));
        canvas->setStartNode(square.get());
    }
    Vec2 middle() const { return {kWidth / 2, kHeight / 2}; }
};

// A new canvas makes its overlay and the history's copy of the starting picture in the frames
// after it is made. A stroke begun before that is done (the highlighter, which needs the
// overlay) undoes to the same starting picture, and redoes to the same stroke, as one begun
// after, pixel for pixel.
TEST_F(DrawUndoTest, AStrokeBeforeTheCanvasIsSetUpUndoesAndRedoesAsOneAfter) {
    // An earlier drawing of noise, every row of it different.
    Image noise = Image::blank(400, 600);
    uint32_t seed = 7;
    fillWithNoise(noise.pixels, seed);
    RefPtr<Sprite> earlier = Sprite::createWithTexture(Texture::createFromImage(noise, 2));
    const struct {
        const char* what;
        int framesBefore;
        bool overlayMade, copyTaken;
    } cases[] = {
        {"a stroke in the frame the canvas is made", 0, false, false},
        {"the overlay made, the copy partly taken", 2, true, false},
        {"the canvas set up", 10, true, true},
    };
    std::optional<Image> startWant, strokeWant;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        touchDispatcher().remove(canvas.get());
        canvas->removeFromParent(true);
        canvas = DrawPenCanvas::create(int(kWidth), int(kHeight));
        ASSERT_TRUE(canvas);
        canvas->setPosition(kWidth / 2, kHeight / 2);
        scene->addChild(canvas, 2);
        touchDispatcher().addStandard(canvas.get(), 0, canvas.get());
        canvas->setStartNode(earlier.get());
        frames(c.framesBefore);
        EXPECT_EQ(canvas->getAuxRenderTexture() != nullptr, c.overlayMade);
        EXPECT_EQ(!canvas->history().capturing(), c.copyTaken);
        const Image start = picture();

        useHighlighter(kMain);
        stroke({{40, 100}, {160, 300}, {280, 120}});
        const Image drawnStroke = picture();
        EXPECT_FALSE(drawnStroke.pixels == start.pixels);
        ASSERT_TRUE(canvas->undo());
        EXPECT_TRUE(picture().pixels == start.pixels) << "undone to the starting picture";
        ASSERT_TRUE(canvas->redo());
        EXPECT_TRUE(picture().pixels == drawnStroke.pixels) << "redone";

        if (!startWant) startWant = start, strokeWant = drawnStroke;
        EXPECT_TRUE(start.pixels == startWant->pixels) << "the same starting picture as the first case";
        EXPECT_TRUE(drawnStroke.pixels == strokeWant->pixels) << "the same stroke as the first case";
    }
}

TEST_F(DrawUndoTest, EachStrokeStampAndEraserStrokeIsOneStepBackToTheStartingPicture) {
    startWithBlueSquare();
    EXPECT_FALSE(canvas->canUndo());
    EXPECT_FALSE(canvas->undo()) << "nothing before the starting picture";
    const Image start = picture();

    usePencil(kRed);
    stroke({{40, 60}, {80, 60}, {120, 60}});
    auto stamp = Stamp::create();
    stamp->setFileName("DrawResources/brush/pen_brush_1.png");
    canvas->setBrush(stamp.get());
    stroke({{250, 350}, {260, 360}});
    auto eraser = Eraser::create();
    eraser->setScale(3);
    canvas->setBrush(eraser.get());
    stroke({{middle().x - 10, middle().y}, {middle().x + 10, middle().y}});
    EXPECT_EQ(canvas->history().undoCount(), 3u);
    const Image drawn = picture();
    EXPECT_TRUE(near(at(drawn, {80, 60}), opaque(kRed)));
    EXPECT_EQ(at(drawn, {250, 350}).a, 255) << "the stamp";
    EXPECT_TRUE(near(at(drawn, middle()), kClear, 0)) << "erased";

    struct Check {
        const char* after;
        Vec2 at;
        Color4B want;
    };
    const Check undone[] = {
        {"undoing the eraser", middle(), kStartBlue},
        {"undoing the stamp", {250, 350}, kClear},
        {"undoing the pencil", {80, 60}, kClear},
    };
    for (const Check& c : undone) {
        SCOPED_TRACE(c.after);
        ASSERT_TRUE(canvas->undo());
        EXPECT_TRUE(near(at(picture(), c.at), c.want, 0));
    }
    EXPECT_FALSE(canvas->undo()) << "back at the starting picture";
    EXPECT_EQ(picture().pixels, start.pixels);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(canvas->redo());
    EXPECT_FALSE(canvas->redo());
    EXPECT_EQ(picture().pixels, drawn.pixels) << "redone to the last pixel";
}

TEST_F(DrawUndoTest, ThirtyStepsGoBackAndANewStrokeAfterUndoDropsTheRedo) {
    constexpr int kSteps = 35;
    usePencil(kRed);
    std::vector<Image> after;
    const Image blank = picture();
    for (int i = 0; i < kSteps; ++i) {
        const float y = 10 + float(i) * 11;
        stroke({{20, y}, {300, y}});
        after.push_back(picture());
    }
    ASSERT_EQ(canvas->history().undoCount(), size_t(kSteps));
    for (int i = kSteps - 1; i > 0; --i) {
        ASSERT_TRUE(canvas->undo());
        ASSERT_EQ(picture().pixels, after[size_t(i - 1)].pixels) << "after undoing step " << i;
    }
    ASSERT_TRUE(canvas->undo());
    EXPECT_EQ(picture().pixels, blank.pixels);
    ASSERT_TRUE(canvas->redo());
    ASSERT_TRUE(canvas->redo());
    EXPECT_EQ(picture().pixels, after[1].pixels);

    // A new stroke: what was undone cannot come back.
    usePencil({0, 0, 0});
    stroke({{160, 20}, {160, 400}});
    EXPECT_FALSE(canvas->canRedo());
    EXPECT_FALSE(canvas->redo());
    EXPECT_TRUE(near(at(picture(), {160, 200}), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(picture(), {100, 10 + 11 * 5}), kClear, 0)) << "step 5 stays undone";
    ASSERT_TRUE(canvas->undo());
    EXPECT_EQ(picture().pixels, after[1].pixels);
}

// Undo with the finger still down takes back the stroke being drawn; that finger paints no more.
TEST_F(DrawUndoTest, UndoMidStrokeTakesBackTheStrokeInProgress) {
    useHighlighter(kMain);
    press({60, 100});
    drag({200, 100});
    ASSERT_TRUE(canvas->undo());
    EXPECT_FALSE(canvas->isStroking());
    drag({260, 200});
    lift({260, 200});
    EXPECT_TRUE(isEmpty(picture())) << "neither the stroke nor the finger's later moves";
    EXPECT_TRUE(canvas->redo());
    EXPECT_TRUE(near(at(picture(), {130, 100.25f}), {255, 255, 255, 255}));
}

// Steps that cannot be packed small (noise over the whole picture) push the oldest out: the
// history never holds more than its budget, and the steps it keeps still undo exactly.
TEST_F(DrawUndoTest, TheHistoryKeepsWithinItsBudgetDroppingTheOldestSteps) {
    RefPtr<RenderTexture> rt = RenderTexture::create(kWidth, kHeight);
    ASSERT_TRUE(rt);
    DrawHistory history;
    history.resetBlank(*rt);
    const PixelRect all = rt->pixelBounds();
    std::vector<uint8_t> noise(all.bytes());
    std::vector<std::vector<uint8_t>> states;
    uint32_t seed = 12345;
    for (int step = 0; step < 24; ++step) {
        fillWithNoise(noise, seed);
        rt->writePixels(all, noise.data());
        history.addStep(*rt, all);
        states.push_back(noise);
        ASSERT_LE(history.bytes(), DrawHistory::kBudgetBytes) << "after step " << step;
    }
    const size_t kept = history.undoCount();
    EXPECT_LT(kept, 24u) << "the oldest went";
    EXPECT_GE(kept, 5u);
    std::vector<uint8_t> now;
    for (size_t i = 1; i < kept; ++i) {
        ASSERT_TRUE(history.undo(*rt));
        rt->readPixels(all, now);
        ASSERT_EQ(now, states[states.size() - 1 - i]) << "undo " << i;
    }
}

// A step's change is packed after the step ends, on a worker or a slice a frame. Steps ended
// faster than they are packed, undone while some are raw, some half packed and some packed,
// show the same pixels as the pictures they were taken from, forwards and back; packing what
// was dropped meanwhile (a redo cut off, the oldest over the budget) is given up.
class DrawHistoryPackingTest : public DrawUndoTest, public ::testing::WithParamInterface<DrawHistory::Packing> {
protected:
    // Step `i`: noise over a band of rows or a patch (which packs slowly and raw is all there
    // is), or one colour over the whole picture (which packs small).
    static std::vector<uint8_t> stepPixels(int i, PixelRect all, std::vector<uint8_t> pixels, uint32_t& seed) {
        const int x0 = i % 3 == 1 ? all.width / 4 : 0, x1 = i % 3 == 1 ? all.width / 2 : all.width;
        const int y0 = (i * 37) % (all.height / 2), y1 = i % 3 == 2 ? all.height : y0 + all.height / 3;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                for (int c = 0; c < 4; ++c) {
                    const uint8_t noise = nextNoise(seed);
                    pixels[(size_t(y) * size_t(all.width) + size_t(x)) * 4 + size_t(c)] =
                        i % 3 == 2 ? uint8_t(40 * i + c) : noise;
                }
            }
        }
        return pixels;
    }
    static PixelRect stepRect(int i, PixelRect all) {
        const int x0 = i % 3 == 1 ? all.width / 4 : 0, x1 = i % 3 == 1 ? all.width / 2 : all.width;
        const int y0 = (i * 37) % (all.height / 2), y1 = i % 3 == 2 ? all.height : y0 + all.height / 3;
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

TEST_P(DrawHistoryPackingTest, StepsEndedFasterThanTheyPackUndoAndRedoToTheSamePixels) {
    RefPtr<RenderTexture> rt = RenderTexture::create(kWidth, kHeight);
    ASSERT_TRUE(rt);
    const PixelRect all = rt->pixelBounds();
    DrawHistory history(GetParam());
    history.resetBlank(*rt);
    std::vector<std::vector<uint8_t>> states{std::vector<uint8_t>(all.bytes(), 0)};
    uint32_t seed = 7;
    constexpr int kSteps = 12;
    for (int i = 0; i < kSteps; ++i) {
        states.push_back(stepPixels(i, all, states.back(), seed));
        rt->writePixels(all, states.back().data());
        history.addStep(*rt, stepRect(i, all));
        // Far less packing than the steps need: a chunk or so between steps.
        history.pack(std::chrono::nanoseconds(0));
        ASSERT_LE(history.bytes(), DrawHistory::kBudgetBytes);
    }
    ASSERT_EQ(history.undoCount(), size_t(kSteps));
    if (GetParam() == DrawHistory::Packing::Slices) {
        EXPECT_TRUE(history.packing()) << "steps still raw";
    }

    std::vector<uint8_t> now;
    auto undoAllAndBack = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int i = kSteps - 1; i >= 0; --i) {
            ASSERT_TRUE(history.undo(*rt));
            history.pack(std::chrono::nanoseconds(0));
            rt->readPixels(all, now);
            ASSERT_EQ(now, states[size_t(i)]) << "after undoing step " << i;
        }
        EXPECT_FALSE(history.canUndo());
        for (int i = 1; i <= kSteps; ++i) {
            ASSERT_TRUE(history.redo(*rt));
            history.pack(std::chrono::nanoseconds(0));
            rt->readPixels(all, now);
            ASSERT_EQ(now, states[size_t(i)]) << "after redoing step " << i;
        }
    };
    undoAllAndBack("while packing");
    const size_t raw = history.bytes();
    history.finishPacking();
    EXPECT_FALSE(history.packing());
    if (GetParam() == DrawHistory::Packing::Slices) {
        EXPECT_LT(history.bytes(), raw) << "packed, they take less room";
    }
    undoAllAndBack("all packed");

    // A new step after three undos drops them while they may still be packing.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(history.undo(*rt));
    rt->writePixels(all, states[1].data());
    history.addStep(*rt, all);
    EXPECT_FALSE(history.canRedo());
    history.finishPacking();
    ASSERT_TRUE(history.undo(*rt));
    rt->readPixels(all, now);
    EXPECT_EQ(now, states[size_t(kSteps - 3)]);
    EXPECT_EQ(logLinesContaining("drawing board"), 0u);
}

// Noise over the whole picture, faster than it packs: the raw steps count against the budget,
// which holds at every step, and the steps kept undo exactly.
TEST_P(DrawHistoryPackingTest, RawStepsWaitingToBePackedCountAgainstTheBudget) {
    RefPtr<RenderTexture> rt = RenderTexture::create(kWidth, kHeight);
    ASSERT_TRUE(rt);
    const PixelRect all = rt->pixelBounds();
    DrawHistory history(GetParam());
    history.resetBlank(*rt);
    std::vector<std::vector<uint8_t>> states;
    std::vector<uint8_t> noise(all.bytes());
    uint32_t seed = 99;
    for (int step = 0; step < 40; ++step) {
        fillWithNoise(noise, seed);
        rt->writePixels(all, noise.data());
        history.addStep(*rt, all);
        states.push_back(noise);
        ASSERT_LE(history.bytes(), DrawHistory::kBudgetBytes) << "after step " << step;
    }
    EXPECT_LT(history.undoCount(), 40u) << "the oldest went";
    history.finishPacking();
    std::vector<uint8_t> now;
    for (size_t i = 1; i < history.undoCount(); ++i) {
        ASSERT_TRUE(history.undo(*rt));
        rt->readPixels(all, now);
        ASSERT_EQ(now, states[states.size() - 1 - i]) << "undo " << i;
    }
}

// The board left with steps still packing: the history goes with it at once, without waiting
// on the worker and without a late result landing anywhere; the picture is as drawn.
TEST_P(DrawHistoryPackingTest, AHistoryGoneWhilePackingLeavesThePictureAsDrawn) {
    RefPtr<RenderTexture> rt = RenderTexture::create(kWidth, kHeight);
    ASSERT_TRUE(rt);
    const PixelRect all = rt->pixelBounds();
    std::vector<uint8_t> last;
    {
        DrawHistory history(GetParam());
        history.resetBlank(*rt);
        uint32_t seed = 3;
        std::vector<uint8_t> pixels(all.bytes(), 0);
        for (int i = 0; i < 8; ++i) {
            pixels = stepPixels(i, all, pixels, seed);
            rt->writePixels(all, pixels.data());
            history.addStep(*rt, stepRect(i, all));
        }
        last = pixels;
        ASSERT_TRUE(history.undo(*rt));
        ASSERT_TRUE(history.redo(*rt));
    }
    frames(3);
    std::vector<uint8_t> now;
    rt->readPixels(all, now);
    EXPECT_EQ(now, last);
    EXPECT_EQ(logLinesContaining("drawing board"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Packing, DrawHistoryPackingTest,
                         ::testing::Values(DrawHistory::Packing::Worker, DrawHistory::Packing::Slices),
                         [](const auto& info) {
                             return info.param == DrawHistory::Packing::Worker ? std::string("Worker")
                                                                               : std::string("Slices");
                         });

// On the board itself: quick whole-canvas strokes, a frame each, undone at once all the way back
// while the last are still being packed; then the board left mid-packing.
TEST_F(DrawUndoTest, QuickStrokesUndoneAtOnceAndTheBoardLeftWhilePacking) {
    auto pen = NormalPen::create();
    pen->setScale(2.5f);
    std::vector<Image> after{picture()};
    constexpr Color3B colours[] = {{196, 0, 0}, {0, 120, 255}, {19, 185, 1}, {255, 180, 0}};
    for (int i = 0; i < 8; ++i) {
        pen->setColor(colours[i % 4]);
        canvas->setBrush(pen.get());
        const float y = 20 + float(i) * 45;
        stroke({{10, y}, {310, y + 30}, {10, y + 60}, {310, 400 - y}});
        after.push_back(picture());
        canvas->setBrush(NormalPen::create().get());
    }
    for (int i = 7; i >= 0; --i) {
        ASSERT_TRUE(canvas->undo());
        ASSERT_EQ(picture().pixels, after[size_t(i)].pixels) << "after undoing stroke " << i;
    }
    for (int i = 1; i <= 8; ++i) ASSERT_TRUE(canvas->redo());
    EXPECT_EQ(picture().pixels, after.back().pixels);

    // One more, and away at once, as the back button does.
    stroke({{10, 10}, {310, 410}});
    RefPtr<RenderTexture> texture{canvas->getRenderTexture()};
    const Image drawn = texture->readPixels();
    touchDispatcher().remove(canvas.get());
    canvas->removeFromParent(true);
    canvas.reset();
    frames(3);
    EXPECT_EQ(drawn.pixels, texture->readPixels().pixels) << "what was drawn stays";
    EXPECT_EQ(logLinesContaining("drawing board"), 0u);
}
