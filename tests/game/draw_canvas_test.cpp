// The drawing canvas: the earlier drawing copied in, the overlay merged when the finger lifts,
// the stroke belonging to the finger that began it, a touch cancelled mid-stroke, and a move
// whose start the canvas never saw. Judged on the pixels read back.
#include <SDL.h>

#include "draw_fixture.h"

using namespace engine;
using namespace LiradoDraw;

namespace {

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
