// The scripted player's eyes and hands.
#include "game/autoplay/Autoplayer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/app/desktop_input.h"
#include "engine/app/director.h"
#include "engine/app/event_injector.h"
#include "engine/core/log.h"
#include "engine/render/texture_loader.h"
#include "engine/scene/scale9_sprite.h"
#include "engine/scene/sprite.h"
#include "engine/scene/sprite_frame.h"
#include "game/app/ScreenTable.h"

using namespace engine;

namespace {

// Drives the running scene in fixed steps of a sixtieth of a second, finds nodes by walking the
// scene's tree, and posts finger, key and tilt input between steps. The play loop asks the
// registered moves in order which of them recognises the scene, reports that screen when it is a
// new one, and lets the move finish it. A move calls back into the same finders and gestures, and
// their frames all pass through one function, which keeps the player's clock. Moves have to be
// registered before play starts, since the loop holds a pointer into their shared list while one
// runs.
constexpr float kFrame = 1.f / 60;
constexpr float kSettleSeconds = 1.5f;
constexpr const char* kTitleScreen = "PN_GameStart";
constexpr const char* kResultScreen = "DisplayScene";

// Built on first use, so moves can be added at any point of start-up. Every Autoplayer shares the
// list, and its order is the order in which current() asks.
std::vector<Autoplayer::Move>& moves() {
    static std::vector<Autoplayer::Move> m;
    return m;
}

// Whether a texture was loaded from the picture of that name (its file, in any density folder).
bool shows(const Sprite* s, const std::string& picture) {
    if (!s->texture()) return false;
    const std::string& source = s->texture()->source();
    // The character before the match must be a slash, so "book.png" matches "hd/book.png" (11 - 8
    // - 1 = 2, the slash) but not "hd/notebook.png". The strict size test keeps that index inside
    // the string.
    return source.size() > picture.size() && source.compare(source.size() - picture.size(), picture.size(), picture) == 0 &&
           source[source.size() - picture.size() - 1] == '/';
}

void collect(Node* n, const std::string& picture, std::vector<Node*>& out, bool firstOnly) {
    // A hidden node hides its whole subtree. With firstOnly, the walk unwinds as soon as one hit
    // is in; a parent comes before its children, so the hit is first in tree order, not the one
    // drawn in front.
    if (!n->isVisible() || (firstOnly && !out.empty())) return;
    if (auto* s = dynamic_cast<Sprite*>(n)) {
        if (shows(s, picture)) out.push_back(n);
    }
    for (const auto& c : n->children()) collect(c.get(), picture, out, firstOnly);
}

bool showsFrame(const Node* n, const SpriteFrame& frame) {
    if (const auto* s = dynamic_cast<const Sprite*>(n)) return s->isFrameDisplayed(frame);
    // A nine-slice is matched by the identity of its frame object, so `frame` has to be the
    // cache's own, as findFrames passes it; a copy would not match.
    if (const auto* s = dynamic_cast<const Scale9Sprite*>(n)) return s->spriteFrame() == &frame;
    return false;
}

void withFrame(Node* n, const SpriteFrame& frame, std::vector<Node*>& out, bool firstOnly) {
    if (!n->isVisible() || (firstOnly && !out.empty())) return;
    if (showsFrame(n, frame)) out.push_back(n);
    for (const auto& c : n->children()) withFrame(c.get(), frame, out, firstOnly);
}

// Unlike the picture searches, this one does not look at visibility: a hidden node with the tag is
// found too. Ask isShown() where that matters.
Node* byTag(Node* n, int tag) {
    if (n->tag() == tag) return n;
    for (const auto& c : n->children()) {
        if (Node* hit = byTag(c.get(), tag)) return hit;
    }
    return nullptr;
}

}  // namespace

Autoplayer::Autoplayer(AutoplayOptions options) : options_(std::move(options)) {}

void Autoplayer::addMove(Move move) { moves().push_back(std::move(move)); }

std::vector<std::string> Autoplayer::knownScreens() {
    std::vector<std::string> names;
    for (const Move& m : moves()) names.push_back(m.screen);
    return names;
}

Node* Autoplayer::find(const std::string& picture) const {
    Scene* scene = Director::instance().runningScene();
    if (!scene) return nullptr;
    std::vector<Node*> hits;
    collect(scene, picture, hits, true);
    return hits.empty() ? nullptr : hits.front();
}

std::vector<Node*> Autoplayer::findAll(const std::string& picture) const {
    std::vector<Node*> hits;
    if (Scene* scene = Director::instance().runningScene()) collect(scene, picture, hits, false);
    return hits;
}

Node* Autoplayer::findByTag(int tag) const {
    Scene* scene = Director::instance().runningScene();
    return scene ? byTag(scene, tag) : nullptr;
}

Node* Autoplayer::findFrame(const std::string& name) const {
    const std::vector<Node*> hits = findFrames(name, true);
    return hits.empty() ? nullptr : hits.front();
}

std::vector<Node*> Autoplayer::findAllFrames(const std::string& name) const { return findFrames(name, false); }

std::vector<Node*> Autoplayer::findFrames(const std::string& name, bool firstOnly) const {
    std::vector<Node*> hits;
    Scene* scene = Director::instance().runningScene();
    const SpriteFrameCache& frames = SpriteFrameCache::instance();
    // The name is checked before the frame is fetched, so an atlas that is not loaded yet gives an
    // empty list, just as a frame nobody shows does.
    if (scene && frames.hasFrame(name)) withFrame(scene, *frames.frame(name), hits, firstOnly);
    return hits;
}

Vec2 Autoplayer::centreOf(const Node* node) {
    const Size s = node->contentSize();
    // Half the content size is the middle in the node's own space, whatever its anchor point; the
    // conversion then takes in the transforms of the node and its ancestors.
    return node->convertToWorldSpace({s.width / 2, s.height / 2});
}

bool Autoplayer::onStage(const Node* node) {
    const Vec2 c = centreOf(node);
    const Size stage = Director::instance().winSize();
    return c.x > 0 && c.x < stage.width && c.y > 0 && c.y < stage.height;
}

Vec2 Autoplayer::centreInParent(const Node* node) {
    return node->parent() ? node->parent()->convertToNodeSpace(centreOf(node)) : centreOf(node);
}

bool Autoplayer::isShown(const Node* node) {
    // The node's own flag is not enough: one hidden ancestor takes it off the screen.
    for (; node; node = node->parent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

float Autoplayer::frame() {
    Director::instance().step(kFrame);
    if (options_.afterFrame) options_.afterFrame();
    // These frames outrun the clock the loader's worker decodes by: while the next screen waits
    // for its pictures, the time a person would give it is not counted (within a bound, so a
    // fault cannot hold the player for ever).
    using Clock = std::chrono::steady_clock;
    if (!ScreenTable::isWaitingForPictures()) {
        waitingSince_.reset();
    } else {
        // The bound runs in real time from the first waiting frame. After 20 seconds frames count
        // again even though the wait goes on, so the time limits of the callers start to bite; the
        // end of the wait clears it for the next one.
        if (!waitingSince_) waitingSince_ = Clock::now();
        if (Clock::now() - *waitingSince_ < std::chrono::seconds(20)) {
            // The worker needs the core more than these frames do.
            if constexpr (TextureLoader::kThreads) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The scene has stepped, but no player time has passed. Loops must therefore add what
            // frame() returns, not kFrame, or a slow load would eat up their time-outs.
            return 0;
        }
    }
    elapsed_ += kFrame;
    return kFrame;
}

void Autoplayer::wait(float seconds) {
    // Half a second is about 30 frames, and more when some of them count as 0. A wait of 0 runs no
    // frame.
    for (float t = 0; t < seconds;) t += frame();
}

void Autoplayer::tap(Vec2 at) {
    inject::fingerDown(0, at);
    // The frame between down and up lets the scene step with the finger on it, so the two do not
    // land in the same step.
    frame();
    inject::fingerUp(0, at);
    frame();
}

void Autoplayer::drag(const std::vector<Vec2>& path, float secondsPerStep) {
    if (path.empty()) return;
    inject::fingerDown(0, path.front());
    frame();
    for (size_t i = 1; i < path.size(); ++i) {
        inject::fingerMove(0, path[i]);
        // With 13 points and a sixtieth of a second per step, this makes 12 moves of one frame
        // each, plus a frame for the down and one for the up: 14 in all.
        wait(secondsPerStep);
    }
    inject::fingerUp(0, path.back());
    frame();
}

void Autoplayer::hold(Vec2 at, float seconds) {
    inject::fingerDown(0, at);
    wait(seconds);
    inject::fingerUp(0, at);
    frame();
}

void Autoplayer::back() {
    inject::keyPress(SDLK_ESCAPE);
    frame();
}

void Autoplayer::tilt(double x, double y) {
    DesktopInput::instance().setEmulatedTilt(x, y);
    frame();
}

bool Autoplayer::waitUntil(const std::function<bool()>& seen, float timeoutSeconds) {
    for (float t = 0; t < timeoutSeconds;) {
        if (seen()) return true;
        t += frame();
    }
    // Asked once more after the last frame, so something that appears in that very frame still
    // counts, and a time-out of 0 still gets one look.
    return seen();
}

const Autoplayer::Move* Autoplayer::current() const {
    for (const Move& m : moves()) {
        // The first match wins, so a pop-up's move has to be registered before the move of the
        // screen under it, which may well recognise itself too.
        if (m.recognise(*this)) return &m;
    }
    return nullptr;
}

std::string Autoplayer::screenShowing() const {
    const Move* move = current();
    return move ? move->screen : std::string();
}

Autoplayer::Outcome Autoplayer::finishScreen() {
    const Move* move = current();
    return move ? move->finish(*this) : Outcome::Failed;
}

void Autoplayer::screenshot(const std::string& name) {
    if (options_.shotsDir.empty()) return;
    char file[64];
    // The counter puts the files in the order they were taken: the first is "/00-" and the name,
    // the next "/01-". Only this prefix goes through the fixed buffer; the name is appended as a
    // string, whatever its length.
    std::snprintf(file, sizeof file, "/%02d-", shots_++);
    const std::string path = options_.shotsDir + file + name + ".png";
    // The window as a player sees it, the backdrop beside a letterboxed stage included.
    if (!Director::instance().saveScreenshot(path, Director::Framing::Window)) logError("autoplay: could not write %s", path.c_str());
}

bool Autoplayer::reached(const std::string& screen) {
    std::printf("reached %s\n", screen.c_str());
    // Flushed at once, so that whoever reads the output through a pipe sees the line while the
    // game is still playing.
    std::fflush(stdout);
    // Taken once the screen's opening animations have settled, as a person would see it.
    if (!options_.shotsDir.empty()) {
        wait(kSettleSeconds);
        screenshot(screen);
    }
    lastScreen_ = screen;
    return screen == options_.stopAt;
}

std::string Autoplayer::playOn() {
    bool playedToResult = false;
    wait(0.5f);
    for (;;) {
        // The budget is looked at only between moves. A move that loops needs a time-out of its
        // own, since nothing here interrupts it.
        if (elapsed_ >= options_.maxSeconds) return "out of time on " + lastScreen_;
        const Move* move = current();
        if (!move) {
            // Nothing known on screen: perhaps a transition; look again shortly.
            wait(0.25f);
            if (current()) continue;
            // A screen that came up wrong (a picture missing, say) is no end of the game.
            if (lastScreen_.empty()) return "reached no screen the player knows";
            return "lost after " + lastScreen_ + ": the screen showing is none the player knows";
        }
        // A move may return Next with its screen still up; the next turn then plays it again
        // without a second report.
        if (move->screen != lastScreen_) reached(move->screen);
        // Tested on every turn and not through the result of reached(), so it also holds when a
        // move has already reported this screen itself.
        if (move->screen == options_.stopAt) return {};
        // Back on the title after the result screen: one whole game is played.
        if (move->screen == kResultScreen) playedToResult = true;
        const bool gameOver = move->screen == kTitleScreen && playedToResult;
        // The title comes up twice in a full game. The first time playedToResult is false and its
        // move starts the game; after the result screen it is true, and the move is skipped so
        // that no second game begins.
        const Outcome outcome = gameOver ? Outcome::End : move->finish(*this);
        if (outcome == Outcome::Failed) return "could not finish " + move->screen;
        // The end of the game is what was asked for, unless a screen was.
        if (outcome == Outcome::End) {
            if (options_.stopAt.empty()) return {};
            return "did not reach " + options_.stopAt + ": the game went no further than " + lastScreen_;
        }
    }
}

bool Autoplayer::play() {
    // An empty reason means success; any other text is printed as it is and makes the run fail.
    const std::string shortOf = playOn();
    std::printf("%s\n", shortOf.empty() ? "finished" : shortOf.c_str());
    std::fflush(stdout);
    return shortOf.empty();
}
