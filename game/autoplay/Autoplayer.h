// The scripted player: plays the game as a person would. It sees only what is on the screen
// (the running scene's nodes: pictures, positions, visibility, tags) and acts only through the
// input path (taps, drags, holds, Back, tilt), frame by frame on the virtual clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/scene/node.h"

struct AutoplayOptions {
    int patient = 1;       // which patient to pick
    long seed = 1;         // for the game's random generator and the player's choices
    std::string shotsDir;  // a screenshot of every screen reached, when set
    int wrongAnswers = 0;  // for graded checks: how many answers to get wrong
    int maxSeconds = 600;  // of virtual time, to stop a player that is stuck
    std::string stopAt;    // a screen name to stop on
    bool resume = false;   // on the title, go on with the kept game when there is one
    // Called after every frame the player runs (a benchmark reads the frame's figures there).
    std::function<void()> afterFrame;
};

class Autoplayer {
public:
    // What a move achieved: the game moved on, the game goes no further (the last screen built
    // so far), or the move failed.
    enum class Outcome { Next, End, Failed };

    explicit Autoplayer(AutoplayOptions options);

    // Plays from the running scene to the end of the game (back on the title after the result,
    // or the last screen built so far), or to options().stopAt. Prints "reached <Screen>" for each
    // screen or pop-up and "state ..." on leaving a note; then "finished" and true when it got
    // there, or why it did not and false (a move failed, a screen it does not know, out of time).
    bool play();

    // What the player sees --------------------------------------------------------------------
    // The first visible node under the running scene showing `picture` (a texture name), or null.
    engine::Node* find(const std::string& picture) const;
    std::vector<engine::Node*> findAll(const std::string& picture) const;
    engine::Node* findByTag(int tag) const;
    // The first visible node showing the atlas frame `name` (a sprite or a nine-slice), or null.
    engine::Node* findFrame(const std::string& name) const;
    std::vector<engine::Node*> findAllFrames(const std::string& name) const;
    // The centre of a node on the stage.
    static engine::Vec2 centreOf(const engine::Node* node);
    // Whether the node's centre is inside the stage (whose height follows the window's shape).
    static bool onStage(const engine::Node* node);
    // The centre of a node in its parent's frame: for a screen's layer, the 320 x 480 design frame
    // whatever the window's shape, where the stage's points are scaled and shifted with the layer.
    static engine::Vec2 centreInParent(const engine::Node* node);
    static bool isShown(const engine::Node* node);

    // What the player does (each runs the frames it takes) --------------------------------------
    void wait(float seconds);
    void tap(engine::Vec2 at);
    void tap(const engine::Node* node) { tap(centreOf(node)); }
    void drag(const std::vector<engine::Vec2>& path, float secondsPerStep = 1.f / 30);
    void hold(engine::Vec2 at, float seconds);
    void back();
    void tilt(double x, double y);
    // Waits until `seen` holds or the time runs out; false on time-out.
    bool waitUntil(const std::function<bool()>& seen, float timeoutSeconds);

    // One turn of play(), for drivers that mix their own input in (the monkey test): the screen
    // showing now (empty when no move knows it), and finishing it with its move (Failed when no
    // move knows it).
    std::string screenShowing() const;
    Outcome finishScreen();
    // Reports reaching a screen or pop-up that a move opened itself and plays on (a menu of the
    // drawing board): the "reached" line and the screenshot, as for the screens play() finds.
    // True when it is the screen the player was sent to: the move then stops there and returns
    // Next, and play() finishes on it.
    bool reached(const std::string& screen);
    // The last screen play() reported reaching.
    const std::string& lastScreen() const { return lastScreen_; }

    const AutoplayOptions& options() const { return options_; }
    double elapsed() const { return elapsed_; }

    // A screen the player knows: how to tell it is showing, and how to finish it.
    struct Move {
        std::string screen;
        std::function<bool(const Autoplayer&)> recognise;
        std::function<Outcome(Autoplayer&)> finish;
    };
    static void addMove(Move move);
    // The screens the moves added so far know, in the order they were added.
    static std::vector<std::string> knownScreens();

private:
    // Plays until the player stops: empty when it got where it was sent, else why it did not.
    std::string playOn();
    std::vector<engine::Node*> findFrames(const std::string& name, bool firstOnly) const;
    // One frame; the seconds it counts for in the player's time.
    float frame();
    void screenshot(const std::string& name);
    const Move* current() const;

    AutoplayOptions options_;
    double elapsed_ = 0;
    std::optional<std::chrono::steady_clock::time_point> waitingSince_;
    int shots_ = 0;
    std::string lastScreen_;
};
