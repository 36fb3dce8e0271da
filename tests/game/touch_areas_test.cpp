// Every control a child uses takes a touch anywhere in a fingertip's square around its picture,
// or, where its neighbours sit closer than that, anywhere in its cell up to them: the scripted
// player brings up each screen and pop-up, and every point around every enabled touchable thing
// is asked who a finger there would reach, in the dispatcher's own order.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <functional>
#include <tuple>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input/touch_dispatcher.h"
#include "engine/ui/control.h"
#include "engine/ui/control_slider.h"
#include "engine/ui/menu.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/screens/PN_GameStart.h"
#include "game/support/MessagePopUp.h"
#include "game/widgets/VLTouchableSprite.h"
#include "game_fixture.h"

using namespace engine;

namespace {

// A child's fingertip, in points.
constexpr float kFingertip = 44;

// Where the layout leaves no room for a fingertip's square or a whole cell. Each row names the
// screen, the thing (as the walk describes it) and why.
struct Exception {
    const char* screen;
    const char* thing;
    const char* why;
};
// None is needed now; a row reads {"DrawPensMenu", "slider ", "why"}.
const std::vector<Exception> kExceptions = {};

// The exceptions that excused a fault in this run: one that excuses nothing any more goes.
std::vector<const Exception*> gExcused;

bool isException(const std::string& screen, const std::string& thing) {
    for (const Exception& e : kExceptions) {
        if (screen != e.screen || thing.find(e.thing) == std::string::npos) continue;
        gExcused.push_back(&e);
        return true;
    }
    return false;
}

bool shownUpToRoot(const Node* n) {
    for (; n; n = n->parent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

// The picture a node shows, for naming it: its own, or its first child's that has one.
std::string pictureOf(const Node* n) {
    if (const auto* s = dynamic_cast<const Sprite*>(n); s && s->texture()) {
        const std::string& source = s->texture()->source();
        return source.substr(source.find_last_of('/') + 1);
    }
    for (const auto& c : n->children()) {
        if (std::string p = pictureOf(c.get()); !p.empty()) return p;
    }
    return {};
}

// A touchable thing on the stage: its picture's box and centre on the stage.
struct Thing {
    const Node* node;
    Rect picture;
    Vec2 centre;
    std::string name;
};

Rect stageBox(const Node* n) {
    const Size s = n->contentSize();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Vec2 corner : {Vec2{0, 0}, Vec2{s.width, 0}, Vec2{0, s.height}, Vec2{s.width, s.height}}) {
        const Vec2 w = n->convertToWorldSpace(corner);
        x0 = std::min(x0, w.x), y0 = std::min(y0, w.y), x1 = std::max(x1, w.x), y1 = std::max(y1, w.y);
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

std::string kindOf(const Node* n) {
    if (dynamic_cast<const VLTouchableSprite*>(n)) return "tool";
    if (dynamic_cast<const ControlSlider*>(n)) return "slider";
    if (dynamic_cast<const Control*>(n)) return "button";
    return "item";
}

// Enabled touchable things whose handler is registered: menu items of an enabled menu, controls
// (buttons, sliders), draggable tools.
void collect(const Node* n, std::vector<Thing>& out) {
    if (!n->isVisible()) return;
    bool touchable = false;
    if (const auto* item = dynamic_cast<const MenuItem*>(n)) {
        const auto* menu = dynamic_cast<const Menu*>(item->parent());
        touchable = item->isEnabled() && menu && menu->isEnabled() &&
                    touchDispatcher().isRegistered(static_cast<const TargetedTouchHandler*>(menu));
    } else if (const auto* c = dynamic_cast<const Control*>(n)) {
        touchable = c->isEnabled() && touchDispatcher().isRegistered(static_cast<const TargetedTouchHandler*>(c));
    } else if (const auto* tool = dynamic_cast<const VLTouchableSprite*>(n)) {
        touchable = tool->isTouchEnabled() && touchDispatcher().isRegistered(static_cast<const TargetedTouchHandler*>(tool));
    }
    if (touchable && shownUpToRoot(n)) {
        const Rect box = stageBox(n);
        const Vec2 centre{box.midX(), box.midY()};
        char at[48];
        std::snprintf(at, sizeof at, " at (%.0f, %.0f)", centre.x, centre.y);
        std::string name = kindOf(n) + " " + pictureOf(n) + (n->tag() != Node::kNoTag ? " #" + std::to_string(n->tag()) : "");
        out.push_back({n, box, centre, name + at});
    }
    for (const auto& c : n->children()) collect(c.get(), out);
}

// What a finger beginning at `at` reaches: a touchable thing, a layer that swallows it (a
// pop-up's backdrop), or nothing.
const void* kBlocked = &kBlocked;
const void* takerAt(Vec2 at) {
    const RefPtr<Touch> touch = Touch::create(99, {}, at);
    for (const auto& [handler, swallows] : touchDispatcher().candidatesFor(touch.get())) {
        if (const auto* menu = dynamic_cast<const Menu*>(handler)) {
            if (menu->nearness(touch.get())) return menu->itemAt(at);
        } else if (dynamic_cast<const Control*>(handler) || dynamic_cast<const VLTouchableSprite*>(handler)) {
            if (handler->nearness(touch.get())) return dynamic_cast<const Node*>(handler);
        } else if (swallows) {
            return kBlocked;
        }
    }
    return nullptr;
}

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The faults of one screen as it shows now, one line a thing.
std::vector<std::string> faultsOn(const std::string& screen) {
    std::vector<Thing> things;
    collect(Director::instance().runningScene(), things);
    const Size stage = Director::instance().winSize();
    const Rect onStage{0, 0, stage.width, stage.height};
    std::vector<std::string> faults;
    for (const Thing& t : things) {
        if (!onStage.contains(t.centre)) continue;  // parked off the stage, sliding in or out
        // The fingertip's square about the centre, and the picture itself (turned as it is).
        std::vector<Vec2> points;
        const float half = kFingertip / 2;
        for (float dy = -half + 0.25f; dy < half; dy += 2) {
            for (float dx = -half + 0.25f; dx < half; dx += 2) points.push_back(t.centre + Vec2{dx, dy});
        }
        const Size s = t.node->contentSize();
        const float stepX = std::max(2.f, s.width / 40), stepY = std::max(2.f, s.height / 40);
        for (float y = 0.25f; y < s.height; y += stepY) {
            for (float x = 0.25f; x < s.width; x += stepX) points.push_back(t.node->convertToWorldSpace({x, y}));
        }
        int bad = 0, reached = 0;
        bool blocked = false;
        std::string first;
        for (const Vec2 q : points) {
            if (!onStage.contains(q)) continue;
            const void* taker = takerAt(q);
            blocked = blocked || taker == kBlocked;
            if (taker == t.node) {
                ++reached;
                continue;
            }
            // A neighbour's cell: on its picture, or at least as near its centre.
            const auto other = std::find_if(things.begin(), things.end(), [&](const Thing& o) { return o.node == taker; });
            if (other != things.end() &&
                (other->picture.contains(q) || distance(q, other->centre) <= distance(q, t.centre) + 0.5f)) {
                continue;
            }
            if (bad++ == 0) {
                std::ostringstream why;
                why << (taker == nullptr ? "nothing" : taker == kBlocked ? "a pop-up's backdrop"
                                                        : other != things.end() ? other->name
                                                                                : "something unlisted")
                    << " takes (" << std::lround(q.x - t.centre.x) << ", " << std::lround(q.y - t.centre.y)
                    << ") from its centre";
                first = why.str();
            }
        }
        // Nowhere in reach and partly under a pop-up's backdrop: it is behind the pop-up.
        if (reached == 0 && blocked) continue;
        if (bad > 0 && !isException(screen, t.name)) {
            faults.push_back(t.name + " (" + std::to_string(int(t.picture.size.width)) + "x" +
                             std::to_string(int(t.picture.size.height)) + "): " + first + ", " + std::to_string(bad) +
                             " points in all");
        }
    }
    return faults;
}

// A state of the game to walk: the screen the scripted player stops on, then what a child does
// there to bring up more (a grid, the gate), if anything.
struct State {
    std::string name;
    std::string stopAt;
    std::function<bool(Autoplayer&)> then;
};

bool tapPicture(Autoplayer& p, const char* picture, float settle = 0.6f) {
    const Node* n = p.find(picture);
    if (!n) return false;
    p.tap(n);
    p.wait(settle);
    return true;
}

std::vector<State> statesToWalk() {
    registerAutoplayMoves();
    std::vector<State> states;
    for (const std::string& screen : Autoplayer::knownScreens()) {
        // The gate is walked where the title opens it, the messages over the title.
        if (screen != "ParentalGatePopUp" && screen != "MessagePopUp") states.push_back({screen, screen, nullptr});
    }
    states.push_back({"ParentalGatePopUp", "PN_GameStart", [](Autoplayer& p) { return tapPicture(p, "add_2_screen.png"); }});
    // The messages for the grown-up: a question with two answers, and a note with OK.
    states.push_back({"MessagePopUpQuestion", "PN_GameStart", [](Autoplayer& p) {
                          MessagePopUp::ask("Leave Eye Clinic?", "Leave", "Stay", [] {});
                          p.wait(0.6f);
                          return MessagePopUp::current() != nullptr;
                      }});
    states.push_back({"MessagePopUpNote", "PN_GameStart", [](Autoplayer& p) {
                          MessagePopUp::tell("The picture is in the album.");
                          p.wait(0.6f);
                          return MessagePopUp::current() != nullptr;
                      }});
    states.push_back({"OranamentEyeSceneLensGrid", "OranamentEyeScene",
                      [](Autoplayer& p) { return tapPicture(p, "meitong1b.png"); }});
    states.push_back({"OranamentEyeSceneGlassesGrid", "OranamentEyeScene",
                      [](Autoplayer& p) { return tapPicture(p, "glass1.png"); }});
    // A colour and a pair chosen: the way on shows, and the glasses lie on the table.
    states.push_back({"OranamentEyeSceneDressed", "OranamentEyeScene", [](Autoplayer& p) {
                          for (const auto& [tool, cell] : {std::pair{"meitong1b.png", 10001}, std::pair{"glass1.png", 20001}}) {
                              if (!tapPicture(p, tool) || !p.findByTag(cell)) return false;
                              p.tap(p.findByTag(cell));
                              p.wait(0.6f);
                          }
                          return p.find("next_1.png") && p.find("g_1.png");
                      }});
    return states;
}

void PrintTo(const State& state, std::ostream* os) { *os << state.name; }

// Window shapes in screen points: 2:3; 3:4, where the screens' layers are drawn smallest; 9:16,
// where the top and bottom layers draw apart.
struct Shape {
    int width, height;
};
const Shape kShapes[] = {{320, 480}, {384, 512}, {360, 640}};
void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.width << "x" << shape.height; }

class TouchAreasTest : public GameTest, public ::testing::WithParamInterface<std::tuple<State, Shape>> {
protected:
    void SetUp() override {}  // the director starts at the shape of the case
};

}  // namespace

// The scripted player (patient 3 meets every examination) stops on the screen, lets it settle,
// and the walk looks at what shows.
TEST_P(TouchAreasTest, EveryControlIsAFingertipWideOrFillsItsCell) {
    const auto& [state, shape] = GetParam();
    startDirector(shape.width, shape.height);
    registerAutoplayMoves();
    director().replaceScene(PN_GameStart::scene());
    AutoplayOptions options;
    options.patient = 3;
    options.stopAt = state.stopAt;
    Autoplayer player(options);
    testing::internal::CaptureStdout();
    const bool reached = player.play();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(reached) << out;
    player.wait(1.5f);
    if (state.then) {
        ASSERT_TRUE(state.then(player)) << "could not bring up " << state.name;
    }
    gExcused.clear();
    std::vector<std::string> faults = faultsOn(state.name);
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(faults.empty()) << state.name << ":" << all;
    for (const Exception& e : kExceptions) {
        if (state.name != e.screen) continue;
        EXPECT_NE(std::find(gExcused.begin(), gExcused.end(), &e), gExcused.end())
            << "the exception for " << e.thing << " on " << e.screen << " excuses nothing now: remove it";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, TouchAreasTest,
                         ::testing::Combine(::testing::ValuesIn(statesToWalk()), ::testing::ValuesIn(kShapes)),
                         [](const ::testing::TestParamInfo<std::tuple<State, Shape>>& info) {
                             const Shape shape = std::get<1>(info.param);
                             return std::get<0>(info.param).name + "_" + std::to_string(shape.width) + "x" +
                                    std::to_string(shape.height);
                         });
