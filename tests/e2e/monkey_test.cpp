// The monkey: bursts of seeded random input (taps, drags, up to five fingers at once, Back, tilts,
// trips to the background) between the scripted player's moves, through whole games. The game
// must neither crash nor trip a sanitizer, must still reach the furthest screen the player knows,
// and must hold no touch once every finger is up.
//
// Each run prints its seed; EYECLINIC_MONKEY_SEED=S replays seed S exactly. A soak of seeds 201 to 400:
//   EYECLINIC_MONKEY_FIRST_SEED=201 EYECLINIC_MONKEY_SEEDS=200 EYECLINIC_MONKEY_EVENTS=120 build/tests/e2e/e2e_tests
//   --gtest_filter='Seeds/Monkey*'
#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>

#include "e2e_fixture.h"
#include "engine/scene/node.h"
#include "game/screens/DisplayScene.h"
#include "game/screens/PN_GameStart.h"

using namespace engine;

namespace {

constexpr int kFingers = 5;
constexpr float kFrame = 1.f / 60;

// The monkey's own generator (splitmix64), so its input never depends on how often the game
// draws from lrand48, nor on the standard library.
class Dice {
public:
    explicit Dice(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % uint64_t(n)); }
    float between(float lo, float hi) { return lo + (hi - lo) * float(next() >> 40) / float(1 << 24); }

private:
    uint64_t state_;
};

void pushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
}

// Random input on the stage, frame by frame. It keeps track of the fingers it holds down and of
// whether it sent the app to the background, so a burst can always be ended cleanly.
class Monkey {
public:
    Monkey(uint64_t seed, Size stage) : dice_(seed), stage_(stage) {}

    void burst(int events) {
        for (int i = 0; i < events; ++i) {
            act();
            frames(dice_.below(6));
        }
    }

    // Every finger up where it is, the device level, the app in front.
    void calm() {
        for (int f = 0; f < kFingers; ++f) {
            if (down_[size_t(f)]) up(f);
        }
        DesktopInput::instance().setEmulatedTilt(0, 0);
        if (background_) {
            pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
            background_ = false;
        }
        frames(1);
    }

    int eventsSent() const { return sent_; }
    // Called after every frame the monkey plays.
    void watch(std::function<void()> afterFrame) { afterFrame_ = std::move(afterFrame); }

private:
    enum Kind { Tap, Drag, Fingers, Press, Lift, Back, Tilt, Trip, kKinds };
    // How often each kind comes, out of the sum.
    static constexpr std::array<int, kKinds> kWeights = {30, 18, 12, 10, 10, 6, 8, 6};

    Kind pick() {
        int total = 0;
        for (int w : kWeights) total += w;
        int roll = dice_.below(total);
        for (int k = 0; k < kKinds; ++k) {
            if ((roll -= kWeights[size_t(k)]) < 0) return Kind(k);
        }
        return Tap;
    }

    Vec2 anywhere() { return {dice_.between(0, stage_.width), dice_.between(0, stage_.height)}; }
    int freeFinger() {
        for (int tries = 0; tries < kFingers; ++tries) {
            const int f = dice_.below(kFingers);
            if (!down_[size_t(f)]) return f;
        }
        return -1;
    }
    void down(int f, Vec2 at) {
        inject::fingerDown(f, at);
        down_[size_t(f)] = true;
        where_[size_t(f)] = at;
    }
    void move(int f, Vec2 at) {
        inject::fingerMove(f, at);
        where_[size_t(f)] = at;
    }
    void up(int f) {
        inject::fingerUp(f, where_[size_t(f)]);
        down_[size_t(f)] = false;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            Director::instance().step(kFrame);
            if (afterFrame_) afterFrame_();
        }
    }

    void act() {
        ++sent_;
        switch (pick()) {
            case Tap: {
                const int f = freeFinger();
                if (f < 0) return;
                down(f, anywhere());
                frames(dice_.below(3));
                up(f);
                return;
            }
            case Drag: {
                const int f = freeFinger();
                if (f < 0) return;
                Vec2 at = anywhere();
                down(f, at);
                for (int steps = 2 + dice_.below(20); steps > 0; --steps) {
                    at = at + Vec2{dice_.between(-30, 30), dice_.between(-30, 30)};
                    move(f, at);
                    frames(1);
                }
                up(f);
                return;
            }
            case Fingers: {
                // Several fingers land in one frame, wander, and lift in some other order.
                const int n = 2 + dice_.below(kFingers - 1);
                for (int f = 0; f < n; ++f) {
                    if (!down_[size_t(f)]) down(f, anywhere());
                }
                frames(1);
                for (int steps = dice_.below(10); steps > 0; --steps) {
                    for (int f = 0; f < n; ++f) move(f, where_[size_t(f)] + Vec2{dice_.between(-15, 15), dice_.between(-15, 15)});
                    frames(1);
                }
                for (int f = n - 1; f >= 0; --f) {
                    if (dice_.below(2)) up(f);
                }
                return;
            }
            case Press: {
                // A finger that stays down across later events.
                const int f = freeFinger();
                if (f >= 0) down(f, anywhere());
                return;
            }
            case Lift: {
                const int f = dice_.below(kFingers);
                if (down_[size_t(f)]) up(f);
                return;
            }
            case Back: inject::keyPress(SDLK_ESCAPE); return;
            case Tilt: DesktopInput::instance().setEmulatedTilt(dice_.between(-1.2f, 1.2f), dice_.between(-1.2f, 1.2f)); return;
            case Trip:
                pushWindowEvent(background_ ? SDL_WINDOWEVENT_RESTORED : SDL_WINDOWEVENT_MINIMIZED);
                background_ = !background_;
                return;
            case kKinds: return;
        }
    }

    Dice dice_;
    Size stage_;
    std::function<void()> afterFrame_;
    std::array<bool, kFingers> down_{};
    std::array<Vec2, kFingers> where_{};
    bool background_ = false;
    int sent_ = 0;
};

long positiveFromEnvironment(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && std::atol(v) > 0 ? std::atol(v) : fallback;
}

// EYECLINIC_MONKEY_SEED alone, or EYECLINIC_MONKEY_SEEDS of them from EYECLINIC_MONKEY_FIRST_SEED,
// so that soaks on several machines can share out a range.
std::vector<long> seeds() {
    if (const long one = positiveFromEnvironment("EYECLINIC_MONKEY_SEED", 0)) return {one};
    const long first = positiveFromEnvironment("EYECLINIC_MONKEY_FIRST_SEED", 1);
    const long count = positiveFromEnvironment("EYECLINIC_MONKEY_SEEDS", 4);
    std::vector<long> all;
    for (long s = first; s < first + count; ++s) all.push_back(s);
    return all;
}

}  // namespace

// A screen of this class is the running scene (not one half of a transition).
template <class Screen>
bool running() {
    const Scene* scene = Director::instance().runningScene();
    if (!scene) return false;
    for (const RefPtr<Node>& child : scene->children()) {
        if (dynamic_cast<const Screen*>(child.get())) return true;
    }
    return false;
}

class Monkey_Test : public E2ETest, public testing::WithParamInterface<long> {};

TEST_P(Monkey_Test, PlaysThroughWholeGamesUnderRandomInput) {
    const long seed = GetParam();
    // Seeds take the patients in turn, so four seeds see every patient's game.
    const int patient = int((seed - 1) % 4) + 1;
    const int eventsPerBurst = int(fromEnvironment("EYECLINIC_MONKEY_EVENTS", 40));
    std::printf("monkey seed %ld (patient %d, %d events a burst); replay with EYECLINIC_MONKEY_SEED=%ld\n", seed,
                patient, eventsPerBurst, seed);
    std::fflush(stdout);

    launch(seed);
    Monkey monkey(uint64_t(seed), director().winSize());
    AutoplayOptions options;
    options.patient = patient;
    options.seed = seed;
    Autoplayer player(options);
    player.wait(0.5f);

    // Bursts of noise, each followed by the player finishing whatever screen is showing; a move
    // that the noise upset may fail, but the next turn must get the game going again.
    std::set<std::string> reached;
    std::string last;
    int failedInARow = 0;
    bool ended = false;
    // The patient in play (the replay at the end sets it back to none).
    int played = 0;
    // Long bursts can carry the game from the result to the title and into a new game between two
    // of the player's turns: the watch sees every frame of the noise, the turns the player's.
    bool resultShown = false, titleAfterResult = false;
    monkey.watch([&] {
        if (!resultShown && running<DisplayScene>()) {
            resultShown = true;
            played = GameSharedService::getGameInstance()->patientId;
        }
        if (resultShown && running<PN_GameStart>()) titleAfterResult = true;
    });
    for (int turn = 0; turn < 60 && !ended; ++turn) {
        if (!resultShown && GameSharedService::getGameInstance()->patientId != 0)
            played = GameSharedService::getGameInstance()->patientId;
        monkey.burst(eventsPerBurst);
        monkey.calm();
        ASSERT_EQ(DesktopInput::instance().activeTouches(), 0u) << "a touch outlived its finger, seed " << seed;
        if (titleAfterResult) {
            reached.insert("DisplayScene");
            ended = true, last = "PN_GameStart";
            break;
        }
        // Whatever the noise set moving (a transition, a bottle flying home) comes to rest.
        player.wait(1.5f);
        const std::string screen = player.screenShowing();
        if (screen.empty()) {
            ++failedInARow;
        } else {
            if (reached.insert(screen).second) std::printf("reached %s\n", screen.c_str());
            last = screen;
            // Back on the title after the result: the whole game is played.
            if (screen == "PN_GameStart" && (resultShown || reached.count("DisplayScene"))) {
                ended = true;
                break;
            }
            const Autoplayer::Outcome outcome = player.finishScreen();
            ended = outcome == Autoplayer::Outcome::End;
            failedInARow = outcome == Autoplayer::Outcome::Failed ? failedInARow + 1 : 0;
        }
        ASSERT_LT(failedInARow, 4) << "the game no longer moves on from " << (last.empty() ? "an unknown screen" : last)
                                   << ", seed " << seed;
    }
    ASSERT_TRUE(ended) << "the game did not come to its end, seed " << seed;
    // The noise after the result may already have picked a patient for the next game.
    if (!resultShown && GameSharedService::getGameInstance()->patientId != 0)
        played = GameSharedService::getGameInstance()->patientId;
    ASSERT_EQ(DesktopInput::instance().activeTouches(), 0u);
    std::printf("%d random events, ended on %s\n", monkey.eventsSent(), last.c_str());

    // Noise on the selection may have picked another patient: compare with that patient's game.
    EXPECT_EQ(last, furthestScreen(played, seed)) << "seed " << seed << ", patient " << played;
}

INSTANTIATE_TEST_SUITE_P(Seeds, Monkey_Test, testing::ValuesIn(seeds()),
                         [](const testing::TestParamInfo<long>& info) { return "seed" + std::to_string(info.param); });
