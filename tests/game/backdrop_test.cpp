// The room beyond a letterboxed stage: on a landscape window beside the stage, and on a window
// grown taller after the start above and below it, each screen's wall and floor run on in plain
// bands (no poster, window, plant or sun repeated there, no seam where the stage ends).
#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/render/image.h"
#include "game/exams/CheckMyopiaScene.h"
#include "game/screens/PN_GameStart.h"
#include "game/screens/PN_SelectBaby.h"
#include "game_fixture.h"

using namespace engine;

namespace {

bool near(Color4B a, Color4B b) {
    constexpr int kTolerance = 4;
    return std::abs(a.r - b.r) <= kTolerance && std::abs(a.g - b.g) <= kTolerance &&
           std::abs(a.b - b.b) <= kTolerance;
}

std::string describe(Color4B c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// The window's picture and where the stage lies on it, in its pixels (rows from the top).
struct WindowShot {
    std::optional<Image> image;
    int stageLeft = 0, stageRight = 0, stageTop = 0, stageBottom = 0;

    // Where along the row (or column) from `from` to `to` (not included) the picture first
    // differs from `expected`, or -1.
    int firstDifference(int fixed, int from, int to, bool alongRow, Color4B expected) const {
        for (int i = from; i < to; i += 5) {
            if (!near(alongRow ? image->pixel(i, fixed) : image->pixel(fixed, i), expected)) return i;
        }
        return -1;
    }
};

struct Screen {
    const char* name;
    std::function<RefPtr<Scene>()> build;
    bool sidesAlike;  // a room whose bands are the same at both sides
};

const Screen kScreens[] = {
    {"title", [] { return PN_GameStart::scene(); }, false},
    {"selection", [] { return PN_SelectBaby::scene(); }, true},
    {"examination room", [] { return CheckMyopiaScene::scene(); }, true},
};

class BackdropTest : public GameTest {
protected:
    WindowShot show(const Screen& screen) {
        director().replaceScene(screen.build());
        seconds(1.5f);  // the title's and the selection's banners drop in
        WindowShot shot;
        const std::string path = (writable / (std::string(screen.name) + ".png")).string();
        if (!director().saveScreenshot(path, Director::Framing::Window)) return shot;
        shot.image = Image::loadPNG(path);
        // The stage is centred, its points at the picture's density 2.
        const Size stage = director().winSize();
        const Rect vp = director().viewport();
        const float toShot = 2 * stage.width / vp.size.width;
        shot.stageLeft = int(vp.origin.x * toShot);
        shot.stageRight = shot.stageLeft + int(2 * stage.width);
        shot.stageTop = int(vp.origin.y * toShot);
        shot.stageBottom = shot.stageTop + int(2 * stage.height);
        return shot;
    }
};

}  // namespace

TEST_F(BackdropTest, BesideALandscapeStageTheWallAndFloorRunOnWithoutObjects) {
    director().shutdown();
    startDirector(1280, 720);
    GameSharedService::getGameInstance()->patientId = 1;
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        const WindowShot shot = show(screen);
        ASSERT_TRUE(shot.image);
        ASSERT_GT(shot.stageLeft, 100);
        ASSERT_LT(shot.stageRight, shot.image->width - 100);
        int faults = 0;
        for (int y = 0; y < shot.image->height && faults < 5; y += 3) {
            // Each row beside the stage is one colour out to the window's edge, on both sides.
            const Color4B left = shot.image->pixel(shot.stageLeft - 3, y);
            const Color4B right = shot.image->pixel(shot.stageRight + 2, y);
            if (const int x = shot.firstDifference(y, 0, shot.stageLeft - 3, true, left); x >= 0) {
                ADD_FAILURE() << "row " << y << ": " << describe(shot.image->pixel(x, y)) << " at x " << x << ", "
                              << describe(left) << " next to the stage";
                ++faults;
            }
            if (const int x = shot.firstDifference(y, shot.stageRight + 2, shot.image->width, true, right); x >= 0) {
                ADD_FAILURE() << "row " << y << ": " << describe(shot.image->pixel(x, y)) << " at x " << x << ", "
                              << describe(right) << " next to the stage";
                ++faults;
            }
            // The same wall and floor on both sides: nothing of the room's furniture runs on.
            if (screen.sidesAlike && !near(left, right)) {
                ADD_FAILURE() << "row " << y << ": " << describe(left) << " on the left, " << describe(right)
                              << " on the right";
                ++faults;
            }
        }
    }
}

TEST_F(BackdropTest, AboveAndBelowAStageInATallerWindowTheWallAndFloorRunOn) {
    GameSharedService::getGameInstance()->patientId = 3;
    // The stage keeps the 2:3 shape it started with; the window grows to 1:2.
    SDL_SetWindowSize(director().window()->sdl(), 640, 1280);
    frames(1);
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        const WindowShot shot = show(screen);
        ASSERT_TRUE(shot.image);
        ASSERT_GT(shot.stageTop, 50);
        ASSERT_LT(shot.stageBottom, shot.image->height - 50);
        const Color4B wall = shot.image->pixel(0, shot.stageTop - 3), floor = shot.image->pixel(0, shot.stageBottom + 2);
        int faults = 0;
        for (int x = 0; x < shot.image->width && faults < 5; x += 3) {
            // Above the stage one colour up to the window's edge and all along: the wall (or the
            // sky) with no poster or window on it; below it the floor (or the meadow).
            if (const int y = shot.firstDifference(x, 0, shot.stageTop - 2, false, wall); y >= 0) {
                ADD_FAILURE() << "column " << x << ": " << describe(shot.image->pixel(x, y)) << " at y " << y
                              << " above the stage, " << describe(wall) << " at its left";
                ++faults;
            }
            if (const int y = shot.firstDifference(x, shot.stageBottom + 2, shot.image->height, false, floor); y >= 0) {
                ADD_FAILURE() << "column " << x << ": " << describe(shot.image->pixel(x, y)) << " at y " << y
                              << " below the stage, " << describe(floor) << " at its left";
                ++faults;
            }
        }
    }
}
