// Whole games drawn as a person sees them: frames are drawn only where the picture changed (or
// partly from a kept picture of what lies still under a sliding menu or a fading veil, and not
// where an opaque picture covers what is under it), and every screen (the drawing board and its
// menus included) then shows exactly what drawing each frame whole, every quad of it, would show.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "engine/render/renderer.h"

using namespace engine;

class PartialRedrawTest : public E2ETest, public testing::WithParamInterface<WindowShape> {};

TEST_P(PartialRedrawTest, EveryScreenShowsWhatAWholeRedrawWould) {
    launch(1, GetParam().width, GetParam().height);
    director().setDrawingEnabled(true);
    Renderer& renderer = director().renderer();
    std::set<std::string> compared;
    std::string lastCompared;
    int drawn = 0, skipped = 0, partial = 0, mismatches = 0, fromStill = 0, comparedFromStill = 0;
    const int64_t screenPixels = int64_t(director().winSizeInPixels().width * director().winSizeInPixels().height);
    Autoplayer* player = nullptr;
    AutoplayOptions options;
    options.patient = 1;
    options.maxSeconds = 300;
    options.afterFrame = [&] {
        const FrameStats& stats = director().lastFrameStats();
        if (!stats.drawn) {
            ++skipped;
            return;
        }
        ++drawn;
        if (stats.redrawnPixels < screenPixels) ++partial;
        const bool stillUsed = renderer.quadsFromStillPartLastFrame() > 0;
        // Every screen's first drawn frames, and every few frames after (a whole game of
        // read-backs would take minutes on the software rasteriser).
        const std::string screen = player->screenShowing();
        if (screen == lastCompared && drawn % 25 != 0 && !(stillUsed && fromStill++ % 5 == 0)) return;
        lastCompared = screen;
        if (stillUsed) ++comparedFromStill;
        const std::vector<uint8_t> shown = renderer.readScreen();
        // Every quad drawn, also where one over it covers it with opaque texels.
        renderer.setPartialRedraw(false);
        renderer.redrawLastFrame();
        renderer.setPartialRedraw(true);
        if (renderer.readScreen() != shown && mismatches++ < 5) {
            // On stderr: the player's output is captured.
            std::fprintf(stderr, "on %s, frame %llu: the frame drawn in part differs from it drawn whole\n",
                         screen.empty() ? "(between screens)" : screen.c_str(),
                         (unsigned long long)director().frameCount());
            ADD_FAILURE() << "on " << (screen.empty() ? "(between screens)" : screen) << ", frame "
                          << director().frameCount() << ": the frame drawn in part differs from it drawn whole";
        }
        if (!screen.empty()) compared.insert(screen);
    };
    Autoplayer autoplayer(options);
    player = &autoplayer;
    testing::internal::CaptureStdout();
    const bool played = autoplayer.play();
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(played) << printed;
    EXPECT_EQ(mismatches, 0);
    for (const char* screen : {"PN_GameStart", "PN_SelectBaby", "CleanEyeScene", "InstrumentCheckScene",
                               "SummaryNotePopUp", "DisplayScene", "DrawScene", "DrawPensMenu", "DrawStampsMenu"}) {
        EXPECT_TRUE(compared.count(screen)) << screen << " was never compared";
    }
    // Most frames change only part of the picture, and some change nothing.
    EXPECT_GT(partial, drawn / 2);
    EXPECT_GT(skipped, 0);
    // In portrait the board's menus cover most of the window: their frames are drawn whole and
    // take what lies still under them from its picture (in landscape they are drawn in part).
    if (GetParam().height > GetParam().width) {
        EXPECT_GT(comparedFromStill, 0) << "no frame drawn from the still part's picture was compared";
    }
    std::printf("%d frames drawn (%d in part, %d from the still part), %d not drawn, %zu screens compared\n",
                drawn, partial, fromStill, skipped, compared.size());
}

const WindowShape kShapes[] = {{640, 960}, {1280, 720}};
INSTANTIATE_TEST_SUITE_P(Shapes, PartialRedrawTest, testing::ValuesIn(kShapes), windowShapeName);
