// The director: owns the window, the renderer and the running scene, and runs frames.
// A frame is: input events, then timers, then actions, then any scene change, then drawing.
#pragma once

#include <SDL_events.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/window.h"
#include "engine/core/geometry.h"
#include "engine/scene/layer.h"

namespace engine {

class Renderer;

struct DirectorConfig {
    WindowConfig window;
    // The stage is this many points wide; its height follows the window's aspect, but a stage is
    // never wider than this width:height (a landscape window shows it centred, the backdrop
    // filling the window beside it).
    float designWidth = 320;
    float widestAspect = 3.f / 4;
    // Art density to use; 0 picks it from the window's pixels per point.
    int density = 0;
};

enum class AppEvent { Background, Foreground, Quit };

struct FrameStats {
    double inputMs = 0;   // events and the touch and key handlers they run
    double updateMs = 0;  // timers and actions
    double drawMs = 0;    // visiting and issuing GL calls, including the finish when measured
    int drawCalls = 0;
    int quads = 0;
    // False when nothing on screen changed, so nothing was drawn or swapped.
    bool drawn = false;
    // Pixels drawn again (the screen's pixels when drawn whole).
    int64_t redrawnPixels = 0;
};

class Director {
public:
    static Director& instance();

    // Opens the window and the GL context. False (with a log line) when that fails.
    bool start(const DirectorConfig& config);
    // Ends the running scene and releases GL resources and the window.
    void shutdown();
    bool isStarted() const { return window_ != nullptr; }

    // The stage in points and the window's drawable in pixels.
    Size winSize() const { return stage_; }
    Size winSizeInPixels() const { return pixels_; }
    int density() const { return density_; }
    Window* window() const { return window_.get(); }
    // Into the desktop's fullscreen or back; the stage is laid out for whatever the window is
    // afterwards, granted or not.
    void toggleFullscreen();
    Renderer& renderer() const;
    // Whether frame ends send the pictures decoded ahead to GL (not without a renderer, as in
    // tests of the logic alone): only then is waiting for them worth a frame.
    bool uploadsPictures() const { return renderer_ != nullptr; }

    // Seconds per frame of the real-time loop.
    float animationInterval() const { return interval_; }
    void setAnimationInterval(float seconds) { interval_ = seconds > 0 ? seconds : 1.f / 60; }

    // Scenes. A replacement or push takes effect after the current frame's actions; a transition
    // scene shows both scenes until it finishes.
    void runWithScene(RefPtr<Scene> scene);
    void replaceScene(RefPtr<Scene> scene);
    void pushScene(RefPtr<Scene> scene);
    void popScene();
    Scene* runningScene() const { return running_.get(); }
    size_t sceneStackDepth() const { return stack_.size(); }

    // Runs exactly one frame of dt seconds (clamped to kMaxFrameDelta). It draws only when what
    // is on screen differs from the frame drawn before (lastFrameStats().drawn).
    void step(float dt);
    // The real-time loop; returns when the app is asked to quit. While nothing moves it waits for
    // the next event or timer instead of running frames. In the browser it hands the loop to the
    // animation frames and never returns.
    int run();
    // Whether the next frame must come as soon as the frame rate allows (something moves: an
    // action, an every-frame timer, work handed over, pictures arriving, a scene change, a
    // redraw asked for); otherwise only an event or nextDeadline() calls for one. A driver that
    // is given frames (a browser's animation frame) may skip a frame that is not needed.
    bool needsFrame() const;
    // Seconds until a timer fires when nothing else calls for a frame: 0 when needsFrame(),
    // infinity when only an event can.
    double nextDeadline() const;
    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // Stopping the animation stops timers, actions and drawing (the app is in the background);
    // events are still read so the app can come back.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // Pausing freezes timers and actions but keeps drawing.
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool isPaused() const { return paused_; }

    // Input is off while a transition runs, or while a screen turns it off; a scene taking the
    // stage alone turns it on again.
    void setInputEnabled(bool on);
    bool isInputEnabled() const { return inputEnabled_; }

    // Sees every SDL event while input is enabled, after the engine's own input handling.
    using EventHook = std::function<void(const SDL_Event&)>;
    void setEventHook(EventHook hook) { eventHook_ = std::move(hook); }
    // Told when the app goes to the background, comes back, or is asked to quit.
    using AppEventListener = std::function<void(AppEvent)>;
    void setAppEventListener(AppEventListener listener) { appListener_ = std::move(listener); }
    // Handles one SDL event as the loop would (tests inject events through SDL's queue instead).
    void handleEvent(const SDL_Event& event);

    // After the platform recreated a lost GL context: GL objects and every texture are made
    // again; no scene is rebuilt.
    bool restoreContext();

    // The part of the window the stage is drawn into (letterboxed), in pixels.
    Rect viewport() const;
    // Window coordinates (origin top-left) to stage points (origin bottom-left) and back.
    Vec2 convertToGL(Vec2 windowPoint) const;
    Vec2 convertToUI(Vec2 stagePoint) const;

    // Draws the running scene again offscreen as an upright PNG without alpha, at the art's
    // density: the stage alone, or the whole window as it shows (the backdrop beside the stage).
    enum class Framing { Stage, Window };
    bool saveScreenshot(const std::string& path, Framing framing = Framing::Stage) const;

    // The virtual clock: seconds and frames run so far since start().
    double time() const { return time_; }
    // Seconds of frames run in this process, across every start and shutdown: a clock that never
    // goes back, for what must outlast a restart (the grown-up gate's lock).
    double steadyTime() const { return steadyTime_; }
    uint64_t frameCount() const { return frames_; }
    const FrameStats& lastFrameStats() const { return stats_; }
    // Off: frames run input, timers and actions but draw nothing. For headless runs that only
    // look at the scene graph (tests, the scripted player); screenshots still draw.
    void setDrawingEnabled(bool on) { drawing_ = on; }
    bool isDrawingEnabled() const { return drawing_; }
    // When on, drawing waits for the GL to finish so drawMs includes the rasteriser.
    void setMeasureGpu(bool on) { measureGpu_ = on; }
    bool measuresGpu() const { return measureGpu_; }

    static constexpr float kMaxFrameDelta = 0.1f;
    // Time per frame for encoding saves where there is no worker thread for it (the browser).
    static constexpr std::chrono::milliseconds kSaveSlice{8};

private:
    Director() = default;
#ifdef __EMSCRIPTEN__
    static void browserFrame(void* self);
    double lastBrowserFrame_ = 0;
#endif
    void layoutStage();
    // The app left the screen: touches in progress end as cancelled, then the listener hears.
    void enterBackground();
    void switchScene();
    void draw();
    // One frame whose delta may reach maxDelta (the time spent waiting for a timer is not a stall).
    void stepFrame(float dt, float maxDelta);
    // Sleeps until an event arrives or `seconds` pass, without spinning.
    void waitForEvent(double seconds) const;
    // The window's rectangle in stage points: the stage's own when it fills the window, larger
    // (with a negative origin) when the stage is letterboxed.
    Rect windowInStage() const;
    // Draws what the window shows into the bound target, whose world is `window`'s size with its
    // origin at `window`'s corner: the backdrop beside the stage, then the stage.
    void drawWindow(Rect window) const;

    std::unique_ptr<Window> window_;
    std::unique_ptr<Renderer> renderer_;
    Size stage_{320, 480};
    Size pixels_{320, 480};
    float designWidth_ = 320;
    int density_ = 2;
    bool fixedDensity_ = false;
    float interval_ = 1.f / 60;

    RefPtr<Scene> running_;
    RefPtr<Scene> next_;
    std::vector<RefPtr<Scene>> stack_;
    bool cleanupOutgoing_ = true;

    bool animating_ = true;
    bool paused_ = false;
    bool quit_ = false;
    bool inputEnabled_ = true;
    bool background_ = false;
    bool measureGpu_ = false;
    bool drawing_ = true;
    // The screen was exposed or resized: the next frame draws everything and comes at once.
    bool redrawPending_ = true;
    EventHook eventHook_;
    AppEventListener appListener_;

    double time_ = 0;
    double steadyTime_ = 0;
    uint64_t frames_ = 0;
    FrameStats stats_;
};

}  // namespace engine
