// The director's frame loop, scene switching and window handling.
#include "engine/app/director.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/action/action_manager.h"
#include "engine/app/desktop_input.h"
#include "engine/app/file_utils.h"
#include "engine/app/frame_pacer.h"
#include "engine/app/main_thread.h"
#include "engine/app/transition.h"
#include "engine/core/log.h"
#include "engine/render/gl.h"
#include "engine/render/image_saver.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/render_texture.h"
#include "engine/time/scheduler.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Art is cooked at 1x, 2x and 3x: take the smallest that is at least as sharp as the screen.
int densityFor(float pixelsPerPoint) {
    if (pixelsPerPoint <= 1.05f) return 1;
    if (pixelsPerPoint <= 2.05f) return 2;
    return 3;
}

// Sheet pages and their decodes (megabytes each) come and go with the screens. glibc raises its
// mmap threshold to the largest block freed, so after the first page is let go later ones come
// from the heap, and their space stays with the process once freed: several games in a row held
// 17 MB more that way. A fixed threshold hands every such block back when it is freed.
void keepLargeBlocksReturnable() {
#if defined(__GLIBC__)
    static const bool once = (mallopt(M_MMAP_THRESHOLD, 256 * 1024), true);
    (void)once;
#endif
}

}  // namespace

Director& Director::instance() {
    // Never destroyed: a program may end without shutdown(), and what a started director holds
    // (scenes, their textures and handlers) must not be torn down at exit after the registries
    // it would reach have gone. The system takes the window and the memory back.
    static Director* const d = new Director();
    return *d;
}

Renderer& Director::renderer() const {
    assert(renderer_ && "Director::renderer: start the director first");
    return *renderer_;
}

bool Director::start(const DirectorConfig& config) {
    assert(!window_ && "Director::start: already started");
    keepLargeBlocksReturnable();
    window_ = Window::open(config.window);
    if (!window_) return false;
    renderer_ = Renderer::create();
    if (!renderer_) {
        window_.reset();
        return false;
    }
    enableMainThreadWakeUps();
    redrawPending_ = true;
    designWidth_ = config.designWidth;
    fixedDensity_ = config.density > 0;
    density_ = fixedDensity_ ? std::clamp(config.density, 1, 3) : 0;
    // The stage's shape is set once, from the window as opened; later resizes letterbox it. A
    // landscape window gets a portrait stage: no screen is laid out for a strip.
    const Size size = window_->size();
    const float height = designWidth_ * size.height / std::max(1.f, size.width);
    stage_ = Size{designWidth_, std::max(height, designWidth_ / config.widestAspect)};
    setStageSize(stage_);
    layoutStage();
    if (!fixedDensity_) density_ = densityFor(viewport().size.width / stage_.width);
    FileUtils::instance().setDensity(density_);
    quit_ = false;
    animating_ = true;
    paused_ = false;
    inputEnabled_ = true;
    logInfo("director: stage %.0fx%.0f points, window %.0fx%.0f pixels%s, art %dx%s", stage_.width, stage_.height,
            pixels_.width, pixels_.height, window_->isFullscreen() ? " (fullscreen)" : "", density_,
            window_->isHeadless() ? ", headless" : "");
    return true;
}

void Director::shutdown() {
    // Work handed over for the next frame runs now (a picture waiting to be read back, say), and
    // a picture being saved is finished and its result told while the game can still act on it.
    drainMainThreadTasks();
    ImageSaver::instance().finish();
    if (running_) {
        running_->onExitTransitionDidStart();
        running_->onExit();
        running_->cleanup();
    }
    running_.reset();
    next_.reset();
    for (auto& s : stack_) s->cleanup();
    stack_.clear();
    actionManager().clear();
    scheduler().clear();
    renderer_.reset();
    window_.reset();
    // The listeners belong to the application that started this run.
    appListener_ = nullptr;
    eventHook_ = nullptr;
    drawing_ = true;
    time_ = 0;
    frames_ = 0;
}

void Director::layoutStage() { pixels_ = window_ ? window_->pixelSize() : stage_; }

void Director::toggleFullscreen() {
    if (!window_) return;
    window_->toggleFullscreen();
    layoutStage();
    redrawPending_ = true;
}

Rect Director::viewport() const {
    // The largest rectangle of the stage's shape that fits the window, centred.
    const float scale = std::min(pixels_.width / stage_.width, pixels_.height / stage_.height);
    const Size size{std::round(stage_.width * scale), std::round(stage_.height * scale)};
    return Rect{{std::floor((pixels_.width - size.width) / 2), std::floor((pixels_.height - size.height) / 2)}, size};
}

Rect Director::windowInStage() const {
    const Rect vp = viewport();
    const float toPoints = stage_.width / std::max(1.f, vp.size.width);
    return Rect{{-vp.origin.x * toPoints, -vp.origin.y * toPoints}, {pixels_.width * toPoints, pixels_.height * toPoints}};
}

Vec2 Director::convertToGL(Vec2 windowPoint) const {
    const Size screen = window_ ? window_->size() : pixels_;
    const float toPixels = screen.width > 0 ? pixels_.width / screen.width : 1;
    const Rect vp = viewport();
    const Vec2 px{windowPoint.x * toPixels - vp.origin.x, windowPoint.y * toPixels - vp.origin.y};
    const float toPoints = stage_.width / vp.size.width;
    return {px.x * toPoints, stage_.height - px.y * toPoints};
}

Vec2 Director::convertToUI(Vec2 stagePoint) const {
    const Size screen = window_ ? window_->size() : pixels_;
    const float toScreen = pixels_.width > 0 ? screen.width / pixels_.width : 1;
    const Rect vp = viewport();
    const float toPixels = vp.size.width / stage_.width;
    return {(stagePoint.x * toPixels + vp.origin.x) * toScreen,
            ((stage_.height - stagePoint.y) * toPixels + vp.origin.y) * toScreen};
}

// Scenes ---------------------------------------------------------------------------------------

void Director::runWithScene(RefPtr<Scene> scene) {
    assert(scene && "Director::runWithScene: the scene is null (did its factory fail?)");
    assert(!running_ && "Director::runWithScene: a scene already runs; use replaceScene");
    pushScene(std::move(scene));
}

void Director::replaceScene(RefPtr<Scene> scene) {
    assert(scene && "Director::replaceScene: the scene is null (did its factory fail?)");
    if (stack_.empty()) {
        pushScene(std::move(scene));
        return;
    }
    cleanupOutgoing_ = true;
    stack_.back() = scene;
    next_ = std::move(scene);
}

void Director::pushScene(RefPtr<Scene> scene) {
    assert(scene && "Director::pushScene: the scene is null (did its factory fail?)");
    cleanupOutgoing_ = false;
    stack_.push_back(scene);
    next_ = std::move(scene);
}

void Director::popScene() {
    if (stack_.size() <= 1) {
        logWarning("director: popScene with no scene below the running one; ignored");
        return;
    }
    stack_.pop_back();
    cleanupOutgoing_ = true;
    next_ = stack_.back();
}

void Director::switchScene() {
    RefPtr<Scene> outgoing = std::move(running_);
    running_ = std::move(next_);
    auto* transitionIn = dynamic_cast<TransitionScene*>(running_.get());
    auto* transitionOut = dynamic_cast<TransitionScene*>(outgoing.get());

    if (transitionIn) {
        // The transition shows the outgoing scene and ends it when it is done.
        transitionIn->setOutgoing(outgoing, cleanupOutgoing_);
    } else if (outgoing) {
        outgoing->onExitTransitionDidStart();
        outgoing->onExit();
        if (cleanupOutgoing_) outgoing->cleanup();
    }
    // A scene a transition handed over is already on the stage.
    const bool entered = transitionOut && transitionOut->incoming() == running_.get();
    if (!entered) {
        running_->onEnter();
        if (!transitionIn) running_->onEnterTransitionDidFinish();
    }
    // A screen that has left for good lets go of the pages only it drew, now rather than at
    // the next screen's start, so two screens' pictures never pile up in memory; the pictures
    // asked for ahead stay.
    if (outgoing && cleanupOutgoing_ && !transitionIn) {
        outgoing.reset();
        TextureCache::instance().letGoOfUnused();
    }
    // What may come after this screen loads now that it has the stage alone.
    if (!transitionIn) TextureCache::instance().settle();
    // Input turned off for the screen that was there (one that waited to leave) is not this
    // one's to inherit.
    if (!transitionIn) setInputEnabled(true);
}

void Director::setInputEnabled(bool on) {
    if (inputEnabled_ == on) return;
    inputEnabled_ = on;
    // A touch that began before the input went off never gets its end: cancel it now.
    if (!on) DesktopInput::instance().cancelAll();
}

// Frames ---------------------------------------------------------------------------------------

void Director::enterBackground() {
    background_ = true;
    // A finger held while the app goes away never gets its end: a stroke or drag it began ends
    // here, as a lift would, and its moves after coming back belong to nobody.
    DesktopInput::instance().cancelAll();
    if (appListener_) appListener_(AppEvent::Background);
}

void Director::handleEvent(const SDL_Event& e) {
    // Only wakes the loop for work handed over from another thread.
    if (isMainThreadWakeUp(e)) return;
    auto tell = [this](AppEvent ev) {
        if (appListener_) appListener_(ev);
    };
    switch (e.type) {
        case SDL_QUIT:
            if (appListener_) tell(AppEvent::Quit);
            else requestQuit();
            return;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            if (!background_) enterBackground();
            return;
        case SDL_APP_DIDENTERFOREGROUND:
            if (background_) {
                background_ = false;
                tell(AppEvent::Foreground);
            }
            return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (window_) window_->updateSize();
                    layoutStage();
                    redrawPending_ = true;
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    if (renderer_) renderer_->invalidate();
                    redrawPending_ = true;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    if (!background_) enterBackground();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    if (background_) {
                        background_ = false;
                        tell(AppEvent::Foreground);
                    }
                    break;
                default: break;
            }
            break;
        default: break;
    }
    if (!inputEnabled_) return;
    // Once a handler has asked for another scene, the rest of the frame's touches and keys would
    // act on a screen that is already leaving: fingers still down are cancelled and new ones and
    // key presses ignored, while the keys and buttons held are still tracked.
    const bool leaving = next_ && running_;
    if (leaving) DesktopInput::instance().cancelAll();
    DesktopInput::instance().handle(e, leaving ? DesktopInput::Delivery::TrackOnly : DesktopInput::Delivery::Dispatch);
    if (eventHook_) eventHook_(e);
}

void Director::step(float dt) { stepFrame(dt, kMaxFrameDelta); }

void Director::stepFrame(float dt, float maxDelta) {
    dt = std::clamp(dt, 0.f, std::max(kMaxFrameDelta, maxDelta));
    scheduler().beginFrame();
    actionManager().beginFrame();
    const auto inputStart = Clock::now();
    drainMainThreadTasks();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);
    if (!animating_) return;
    DesktopInput::instance().update(dt);
    stats_.inputMs = msSince(inputStart);

    time_ += dt;
    steadyTime_ += dt;
    ++frames_;
    const auto updateStart = Clock::now();
    if (!paused_) {
        scheduler().update(dt);
        actionManager().update(dt);
    }
    if (next_) switchScene();
    stats_.updateMs = msSince(updateStart);
    stats_.drawn = false;
    stats_.redrawnPixels = 0;
    if (drawing_) draw();
    // Pictures decoded ahead for the next screens go to GL after the swap, a few a frame, so the
    // frame that builds that screen finds them ready.
    if (renderer_) TextureCache::instance().uploadPrefetched();
    // Where the saver has no worker thread (the browser) its encoding runs here, a slice a frame.
    ImageSaver::instance().encodeSlice(kSaveSlice);
}

void Director::draw() {
    if (!renderer_) return;
    const auto drawStart = Clock::now();
    const Rect vp = viewport();
    if (vp.size == pixels_) {
        renderer_->beginFrame(pixels_, vp, stage_);
        if (running_) running_->visit(*renderer_, Affine::identity());
    } else {
        // Letterboxed: the whole window is drawn, the backdrop beside the stage.
        const Rect window = windowInStage();
        renderer_->beginFrame(pixels_, Rect{{0, 0}, pixels_}, window.size);
        drawWindow(window);
    }
    const bool drawn = renderer_->endFrame();
    redrawPending_ = false;
    if (drawn && measureGpu_) glFinish();
    stats_.drawMs = msSince(drawStart);
    stats_.drawCalls = drawn ? renderer_->drawCallsLastFrame() : 0;
    stats_.quads = renderer_->quadsLastFrame();
    stats_.drawn = drawn;
    stats_.redrawnPixels = renderer_->redrawnPixelsLastFrame();
    if (!drawn) return;
    const DamageRegion& shown = renderer_->shownLastFrame();
    if (renderer_->screenKeepsItsPicture() && shown.area() < int64_t(pixels_.width * pixels_.height)) {
        window_->swapBoxes(shown.boxes());
    } else {
        window_->swap();
    }
    renderer_->checkScreenKept();
}

bool Director::needsFrame() const {
    if (quit_ || redrawPending_ || next_ || hasMainThreadTasks()) return true;
    if (!animating_) return false;
    if (renderer_ && TextureCache::instance().hasWorkPending()) return true;
    if (ImageSaver::instance().hasSlicesToEncode()) return true;
    if (DesktopInput::instance().needsFrames()) return true;
    if (paused_) return false;
    return actionManager().hasRunning() || scheduler().secondsToNextTimer() <= 0;
}

double Director::nextDeadline() const {
    if (needsFrame()) return 0;
    if (!animating_ || paused_) return std::numeric_limits<double>::infinity();
    return scheduler().secondsToNextTimer();
}

void Director::waitForEvent(double seconds) const {
    // Long waits wake now and then anyway: a clock that jumps cannot hold the loop for long.
    constexpr double kLongestWait = 1.0;
    const int ms = int(std::ceil(std::min(seconds, kLongestWait) * 1000));
    if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
}

#ifdef __EMSCRIPTEN__
// The browser calls this once per animation frame; it must return, never wait.
void Director::browserFrame(void* self) {
    auto& director = *static_cast<Director*>(self);
    const double now = emscripten_get_now();
    const double last = director.lastBrowserFrame_ > 0 ? director.lastBrowserFrame_ : now;
    const double waited = (now - last) / 1000;
    // Nothing to show, no event and no timer due: the animation frame passes without a step, so
    // an idle page costs no more than the browser's own tick.
    if (director.frames_ > 0 && !director.needsFrame() && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) &&
        waited < director.nextDeadline()) {
        return;
    }
    director.lastBrowserFrame_ = now;
    // The time waited for a timer is play time, as in the desktop loop.
    director.stepFrame(float(waited), float(std::min(waited, 1.0)) + director.interval_);
    if (director.frames_ == 1) EM_ASM({ if (Module.onFirstFrame) Module.onFirstFrame(); });
    if (director.quit_) {
        emscripten_cancel_main_loop();
        director.shutdown();
        // The page decides what leaving means (going back in its history).
        EM_ASM({ if (Module.onGameQuit) Module.onGameQuit(); });
    }
}

int Director::run() {
    // Frames follow the browser's animation frames (0 fps: requestAnimationFrame); main() returns
    // to the browser at once and the loop lives on without a stack of its own.
    emscripten_set_main_loop_arg(&Director::browserFrame, this, 0, true);
    return 0;
}
#else
int Director::run() {
    // Frames are paced here, never by the swap alone: without vsync it returns at once.
    FramePacer pacer;
    auto last = pacer.frameStart();
    float allowed = kMaxFrameDelta;
    while (!quit_) {
        const auto start = pacer.frameStart();
        const float dt = std::chrono::duration<float>(start - last).count();
        last = start;
        stepFrame(dt, allowed);
        allowed = kMaxFrameDelta;
        if (!needsFrame()) {
            const double wait = nextDeadline();
            waitForEvent(wait);
            // The time waited for a timer is play time: the timer is due when the wait ends.
            if (std::isfinite(wait)) allowed = float(std::min(wait, 1.0)) + interval_;
        }
        pacer.endFrame(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(interval_)));
    }
    return 0;
}
#endif

bool Director::restoreContext() {
    if (!renderer_ || !window_ || !window_->makeCurrent()) return false;
    return renderer_->restoreContext();
}

void Director::drawWindow(Rect window) const {
    if (!running_) return;
    const Affine toTarget = Affine::translation(-window.minX(), -window.minY());
    const auto clipped = [&](Rect area, const Affine& toWorld, auto&& visit) {
        renderer_->pushClip(toTarget.apply(area));
        visit(toWorld.followedBy(toTarget));
        renderer_->popClip();
    };
    // Beyond the stage the backdrop's outermost strip runs on to the window's edge: a room's wall
    // and floor continue there, and nothing in the picture (a window, a poster) shows twice. The
    // strip lies two points inside the stage, clear of the picture's very edge, where a sprite sheet
    // could bleed its neighbour in.
    constexpr float kInset = 2, kStrip = 0.1f;
    struct Span {
        float from, to;    // the part of the window, in stage points
        float scale, move;  // stage points to window: identity on the stage, the strip stretched beyond
    };
    const auto spans = [](float lo, float hi, float size) {
        const float before = -lo, after = hi - size;
        return std::array<Span, 3>{
            Span{lo, 0, before / kStrip, -(kInset + kStrip) * before / kStrip},
            Span{0, size, 1, 0},
            Span{size, hi, after / kStrip, size - (size - kInset - kStrip) * after / kStrip}};
    };
    const auto xs = spans(window.minX(), window.maxX(), stage_.width);
    const auto ys = spans(window.minY(), window.maxY(), stage_.height);
    for (int iy = 0; iy < 3; ++iy) {
        for (int ix = 0; ix < 3; ++ix) {
            if (ix == 1 && iy == 1) continue;
            const Span& x = xs[ix];
            const Span& y = ys[iy];
            if (x.to - x.from < 0.01f || y.to - y.from < 0.01f) continue;
            clipped(Rect{{x.from, y.from}, {x.to - x.from, y.to - y.from}}, Affine{x.scale, 0, 0, y.scale, x.move, y.move},
                    [&](const Affine& toWorld) { running_->visitBackdrop(*renderer_, toWorld); });
        }
    }
    clipped(Rect{{0, 0}, stage_}, Affine::identity(), [&](const Affine& toWorld) { running_->visit(*renderer_, toWorld); });
}

bool Director::saveScreenshot(const std::string& path, Framing framing) const {
    if (!running_ || !renderer_) return false;
    // Drawn again into an offscreen target: the window's back buffer is gone after the swap.
    const Rect window = framing == Framing::Window ? windowInStage() : Rect{{0, 0}, stage_};
    auto target = RenderTexture::create(window.size.width, window.size.height);
    if (!target) return false;
    target->beginWithClear({0, 0, 0, 1});
    if (framing == Framing::Window) drawWindow(window);
    else running_->visit(*renderer_, Affine::identity());
    target->end();
    return target->saveToPNG(path, false);
}

}  // namespace engine
