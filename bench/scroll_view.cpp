// Touch dispatch with 200 controls on the stage, and a 2 000-cell scroll view being dragged,
// headless: microseconds per touch event, and per frame for update and draw.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "command_line.h"
#include "engine/app/director.h"
#include "engine/app/event_injector.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/render/texture.h"
#include "engine/scene/sprite.h"
#include "engine/ui/control_button.h"
#include "engine/ui/menu.h"
#include "engine/ui/scroll_view.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

double microsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // An even count gives the upper of the two middle values, and an empty list gives 0 instead of
    // an out-of-range read.
    return v.empty() ? 0 : v[v.size() / 2];
}

// 200 buttons in a 10 x 20 grid of 30 x 22 points; one touch that lands on none (every handler
// is asked) and one on the button asked last (claimed after 199 refusals, then moved and lifted).
void benchDispatch(Scene* scene) {
    auto layer = Layer::create();
    scene->addChild(layer);
    std::vector<ControlButton*> buttons;
    for (int i = 0; i < 200; ++i) {
        auto b = ControlButton::create(Scale9Sprite::create());
        b->setPreferredSize({30, 22});
        // A pitch of 32 x 24 points leaves 2 points between neighbours, with positions running
        // from (16, 12) to (304, 468).
        b->setPosition(16 + 32 * float(i % 10), 12 + 24 * float(i / 10));
        b->addHandler(ControlEvents::all(), [](Node*, ControlEvent) {});
        // Raw pointers are enough here: the layer holds the buttons for as long as the list is
        // used.
        buttons.push_back(b.get());
        layer->addChild(b);
    }
    Director::instance().step(1.f / 60);

    // With positions as centres, the last button ends at (319, 479), so this point lies half a
    // point beyond its corner.
    RefPtr<Touch> miss = Touch::create(1, {0, 0}, {319.5f, 479.5f});
    // Later registrations are asked first: the first button is asked last.
    const Vec2 lastAsked = buttons.front()->position();
    RefPtr<Touch> hit = Touch::create(2, {0, 0}, lastAsked);
    std::vector<Touch*> missSet{miss.get()}, hitSet{hit.get()};
    TouchDispatcher& d = touchDispatcher();

    constexpr int kRounds = 20000;
    auto start = Clock::now();
    // Began can be repeated without an Ended because no handler claims this touch.
    for (int i = 0; i < kRounds; ++i) d.dispatch(TouchDispatcher::Phase::Began, missSet);
    const double missUs = microsSince(start) / kRounds;

    start = Clock::now();
    int events = 0;
    // 2000 presses of 10 events each make 20 000 events, as many as the loop above sends.
    for (int i = 0; i < kRounds / 10; ++i) {
        d.dispatch(TouchDispatcher::Phase::Began, hitSet);
        for (int m = 0; m < 8; ++m) {
            // The finger alternates between 0 and 1 point to the right, staying well inside the
            // 30-point button. The last move leaves it at 1, where the next round's Began lands,
            // still on the button.
            hit->moveTo({0, 0}, lastAsked + Vec2{float(m % 2), 0});
            d.dispatch(TouchDispatcher::Phase::Moved, hitSet);
        }
        d.dispatch(TouchDispatcher::Phase::Ended, hitSet);
        events += 10;
    }
    const double pressUs = microsSince(start) / events;
    std::printf("dispatch, 200 targeted handlers (control buttons):\n");
    std::printf("  began that no handler claims (all 200 asked): %.2f us/event\n", missUs);
    std::printf("  press on the last-asked button (began, 8 moves, ended): %.2f us/event\n", pressUs);
    // Takes the buttons off the stage so that they add nothing to the scroll measurements that
    // follow.
    layer->removeFromParent();
}

// 2 000 cells, four to a row, each a menu item with a picture, as the game's pickers build
// them; the finger drags the grid up and down one frame at a time.
void benchScroll(Scene* scene, bool measureGpu) {
    Director& director = Director::instance();
    // One texture is shared by every cell. Its 160 pixels at density 2 cover 80 points, the size
    // of a cell.
    RefPtr<Texture> cellPicture = Texture::createFromImage(Image::blank(160, 160, {200, 120, 40, 255}), 2);
    constexpr int kCells = 2000, kPerRow = 4;
    constexpr float kCell = 80;
    const int rows = kCells / kPerRow;
    auto container = Layer::create();
    container->setContentSize({320, rows * kCell});
    std::vector<RefPtr<MenuItem>> items;
    for (int i = 0; i < kCells; ++i) {
        auto item = MenuItemSprite::create(Sprite::createWithTexture(cellPicture));
        item->setAnchorPoint({0.5f, 1});
        // The anchor is the middle of the top edge, so y is the top of the cell and rows fill
        // downwards from the top. Cell 0 goes to (40, 40000), and cell 1999, in row 499, to (280,
        // 80), with its bottom edge at 0.
        item->setPosition(float(i % kPerRow) * kCell + kCell / 2, float(rows - i / kPerRow) * kCell);
        items.push_back(item);
    }
    auto menu = Menu::createWithArray(items);
    menu->setPosition(0, 0);
    container->addChild(menu);
    auto view = ScrollView::create(director.winSize(), container);
    view->setDirection(ScrollDirection::Vertical);
    view->setTouchPriority(-129);
    view->setSwallowsTouches(false);
    scene->addChild(view);
    // Lines up the top of the content with the top of the view: for a view 480 points high and 500
    // rows of 80, the offset is 480 - 40000 = -39520.
    view->setContentOffset({0, director.winSize().height - rows * kCell});
    // Set before the untimed step, which draws the new grid once so that its first frame stays out
    // of the figures.
    director.setMeasureGpu(measureGpu);
    director.step(1.f / 60);

    constexpr int kFrames = 600;
    std::vector<double> update, draw, whole;
    Vec2 finger{160, 240};
    inject::fingerDown(0, finger);
    // The press gets a step of its own, so the timed frames contain only moves.
    director.step(1.f / 60);
    for (int f = 0; f < kFrames; ++f) {
        // Sixty frames one way and sixty back: y runs from 240 to 420 and returns, five round
        // trips in 600 frames, so the finger never drifts off the screen.
        finger.y += (f / 60) % 2 == 0 ? 3.f : -3.f;
        inject::fingerMove(0, finger);
        // The move is queued before the clock starts; the time covers the whole step that handles
        // it.
        const auto start = Clock::now();
        director.step(1.f / 60);
        whole.push_back(microsSince(start));
        // The director reports milliseconds, while the printed figures are microseconds.
        update.push_back(director.lastFrameStats().updateMs * 1000);
        draw.push_back(director.lastFrameStats().drawMs * 1000);
    }
    inject::fingerUp(0, finger);
    director.step(1.f / 60);
    std::printf("scroll view, %d cells dragged for %d frames (%s), median per frame:\n", kCells, kFrames,
                measureGpu ? "draw waits for the rasteriser" : "draw = CPU submission only");
    std::printf("  update (timers, actions): %.1f us   draw: %.1f us   whole step incl. input: %.1f us\n",
                median(update), median(draw), median(whole));
    // These counts belong to the latest step, the one after the finger lifted, and are not
    // medians.
    std::printf("  %d draw calls, %d quads, dragging %s\n", director.lastFrameStats().drawCalls,
                director.lastFrameStats().quads, view->isTouchMoved() ? "moved the grid" : "DID NOT MOVE");
    director.setMeasureGpu(false);
    view->removeFromParent();
}

}  // namespace

int main(int argc, char** argv) {
    bench::CommandLine(argc, argv, "usage: bench_scroll_view   (no options)\n").finish();
    // The last argument 0 leaves a driver already chosen in the environment in place.
    SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    DirectorConfig config;
    config.window.width = 320;
    config.window.height = 480;
    config.density = 2;
    Director& director = Director::instance();
    if (!director.start(config)) return 1;
    RefPtr<Scene> scene = Scene::create();
    director.runWithScene(scene);
    director.step(1.f / 60);

    benchDispatch(scene.get());
    // Each run builds and removes its own grid; the first times submission alone, the second also
    // the wait for the rasteriser.
    benchScroll(scene.get(), false);
    benchScroll(scene.get(), true);

    // Gives up this reference before shutdown; left to the end of main, it would be released only
    // after the director had closed.
    scene.reset();
    director.shutdown();
    return 0;
}
