// Screen factories and pictures by name. A screen that does not exist yet has no factory.
#include "game/app/ScreenTable.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "engine/action/instant_actions.h"
#include "engine/app/director.h"
#include "engine/core/log.h"
#include "engine/render/texture_cache.h"
#include "game/exams/CheckMyopiaScene.h"
#include "game/exams/CleanEyeScene.h"
#include "game/exams/EyeDropsScene.h"
#include "game/exams/FruitCheckScene.h"
#include "game/exams/InstrumentCheckScene.h"
#include "game/exams/MachineCheckScene.h"
#include "game/exams/NumberCheckScene.h"
#include "game/exams/OranamentEyeScene.h"
#include "game/exams/OptometryScene.h"
#include "game/screens/DisplayScene.h"
#include "game/screens/PN_GameStart.h"
#include "game/screens/PN_SelectBaby.h"

namespace {

using Pictures = std::span<const char* const>;

// The pictures each screen draws, as name patterns: "{face}" stands for the patient's face (every
// part and mood), "{gate}" for the grown-up gate, "{patient}" for the patient's name prefix,
// "{a..b}" for each number a to b.
constexpr const char* kFace[] = {
    "{patient}_face.png",          "{patient}_brow_left_{1..3}.png", "{patient}_brow_right_{1..3}.png",
    "{patient}_eye_left_{1..2}.png", "{patient}_eye_right_{1..2}.png", "{patient}_eyeb_left.png",
    "{patient}_eyeb_right.png",    "{patient}_mouth_{1..3}.png",
};
// On the screens with a way out of the game.
constexpr const char* kGate[] = {"gate_panel.png",        "gate_{0..9}_{1..2}.png", "gate_ok_{1..2}.png",
                                 "gate_erase_{1..2}.png", "gate_close_{1..2}.png",  "gate_lock.png"};
constexpr const char* kTitle[] = {
    "pt.png",           "pt1.png",      "sound_{1..4}.png", "start_{1..2}.png", "goon_{1..2}.png",
    "add_2_screen.png", "ui_start.png", "ui_start1.png",    "moxel/{1..9}.png", "{gate}"};
constexpr const char* kSelect[] = {"select.png", "select_name.png", "select{1..4}.png", "ui_dgt.png", "next_{1..2}.png"};
constexpr const char* kCleanEye[] = {"bg1.png",   "{face}",   "table.png",   "jindu.png",        "jindu-1.png",
                                     "signal.png", "anzhu.png", "qingxi.png", "qingxi1.png", "penwu_particle.png", "yanlei.png",
                                     "yanlei{1..4}.png", "chouzhi_1.png"};
constexpr const char* kEyeDrops[] = {"bg1.png",      "{face}",    "table.png",  "jindu.png",  "jindu-1.png", "signal.png",
                                     "diguan-1.png", "diguanyaoshui.png", "yaoshui.png", "yanlei.png", "yanlei{1..4}.png",
                                     "chouzhi_1.png"};
constexpr const char* kCheckMyopia[] = {"bg1.png",     "{face}",          "table.png",        "jindu.png", "jindu-1.png",
                                        "dh.png",      "cc.png",          "shou{1..5}.png",   "shuzi{0..9}.png",
                                        "shuzi_{0..9}.png"};
constexpr const char* kInstrumentCheck[] = {"bg1.png",     "{face}",     "table.png",  "signal.png",
                                            "tishi.png",   "tuojia.png", "yaogan.png", "yaogan-1.png",
                                            "yiqijianchayanjing.png", "yiqijianchayanjing-111.png",
                                            "yiqijianchayanjing-{1..8}.png"};
constexpr const char* kNumberCheck[] = {"bg1.png", "{face}",          "table.png",        "jindu.png", "jindu-1.png",
                                        "dh.png",  "cc.png",          "sm-{0..9}.png",    "shuzi{0..9}.png",
                                        "shuzi_{0..9}.png"};
constexpr const char* kFruitCheck[] = {"bg1.png",          "{face}",         "table.png",      "jindu.png",
                                       "jindu-1.png",      "dh.png",         "cc.png",         "green_{1..5}.png",
                                       "orange_{1..3}.png", "purple.png",    "red_{1..4}.png", "yellow_{1..4}.png",
                                       "tip_green.png",    "tip_orange.png", "tip_purple.png", "tip_red.png",
                                       "tip_yellow.png"};
constexpr const char* kMachineCheck[] = {"bg1.png",         "{face}",           "table.png",     "kuang.png",
                                         "yanjingzhedang.png", "jingpian.png",   "jinshibiao{1..2}.png",
                                         "jinshijiancha.png", "jinshijiancha1.png"};
constexpr const char* kOptometry[] = {"bg1.png",      "{face}",       "table.png",   "tishi.png",
                                      "tilt_keys.png", "yanguang.png", "miaozhun.png", "jiancha.png",
                                      "jiancha-{1..2}.png", "jianchakuang.png", "pingheng.png"};
constexpr const char* kOranamentEye[] = {"bg1.png",          "{face}",         "table.png",      "ui_close{1..2}.png",
                                         "ui_xzk_{1..2}.png", "meitong{1..20}.png", "meitong{1..2}b.png",
                                         "g_{1..20}.png",    "sl_g_{1..20}.png", "glass{1..2}.png", "next_{1..2}.png"};
constexpr const char* kDisplay[] = {"bg1.png",          "menu.png",          "mail.png",           "photo.png",
                                    "ui_draw_button{1..2}.png", "ui_draw_button_bg.png", "ui_gy.png",
                                    "add_2_screen.png", "ui_start.png",      "ui_start1.png",      "moxel/{1..9}.png",
                                    "{gate}"};
// The drawing board: its bar, its three atlas pages, the brushes' dabs and the menus' panels,
// the stamps menu's last.
constexpr const char* kDraw[] = {"DrawResources/ui/draw_xdt.png",
                                 "DrawResources/ui/common.png",
                                 "DrawResources/ui/draw.png",
                                 "DrawResources/stamp/stamp.png",
                                 "DrawResources/brush/pen_brush_{1..4}.png",
                                 "DrawResources/ui/draw_uibg3.png",
                                 "DrawResources/ui/draw_uibg2.png"};
// What the board may draw first. The stamps menu's panel (1.7 MB) is first drawn by the menu the
// board makes last, so the result, whose own peak it would add to, leaves it to the board.
constexpr Pictures kDrawOpening = Pictures(kDraw).first(std::size(kDraw) - 1);
constexpr const char* kNote[] = {"book.png", "qiqiu{1..5}.png", "{1..9}.png", "0{1..9}.png",
                                 "done.png", "normal.png",      "good.png",   "great.png"};

// One row of the table. A null `scene` is what isBuilt and sceneFor take as "no factory".
// `pictures` is a view that owns nothing, so it must point at arrays that live as long as the
// program, as the constants above do.
struct Entry {
    GameScreen screen;
    const char* name;
    engine::RefPtr<engine::Scene> (*scene)();
    Pictures pictures;
    // Examinations end on the notebook page.
    bool examination;
};

// Rows are found by their `screen` value, not by position, except that None must stay first
// because entryFor falls back to row 0. Keep the count equal to the rows: a larger one would add
// blank entries with a null name.
constexpr std::array<Entry, 14> kScreens = {{
    {GameScreen::None, "None", nullptr, {}, false},
    {GameScreen::GameStart, "PN_GameStart", &PN_GameStart::scene, kTitle, false},
    {GameScreen::SelectBaby, "PN_SelectBaby", &PN_SelectBaby::scene, kSelect, false},
    {GameScreen::CleanEye, "CleanEyeScene", &CleanEyeScene::scene, kCleanEye, true},
    {GameScreen::EyeDrops, "EyeDropsScene", &EyeDropsScene::scene, kEyeDrops, true},
    {GameScreen::CheckMyopia, "CheckMyopiaScene", &CheckMyopiaScene::scene, kCheckMyopia, true},
    {GameScreen::InstrumentCheck, "InstrumentCheckScene", &InstrumentCheckScene::scene, kInstrumentCheck, true},
    {GameScreen::NumberCheck, "NumberCheckScene", &NumberCheckScene::scene, kNumberCheck, true},
    {GameScreen::FruitCheck, "FruitCheckScene", &FruitCheckScene::scene, kFruitCheck, true},
    {GameScreen::MachineCheck, "MachineCheckScene", &MachineCheckScene::scene, kMachineCheck, true},
    {GameScreen::Optometry, "OptometryScene", &OptometryScene::scene, kOptometry, true},
    {GameScreen::OranamentEye, "OranamentEyeScene", &OranamentEyeScene::scene, kOranamentEye, true},
    {GameScreen::Display, "DisplayScene", DisplayScene::sceneFromGameState, kDisplay, false},
    // Pushed over the result by its draw button, which hands it the picture: no scene of its own.
    {GameScreen::Draw, "DrawScene", nullptr, kDraw, false},
}};

// The patterns that stand for a whole list of pictures.
struct Group {
    std::string_view name;
    Pictures pictures;
};
// A new group needs a row here; without one its name would reach the end of expand and be passed
// on as a file name.
constexpr Group kGroups[] = {{"{face}", kFace}, {"{gate}", kGate}};

// Appends every name a pattern stands for.
void expand(const std::string& pattern, int patientId, std::vector<std::string>& out) {
    // A group's parts are patterns too, so each goes through expand again: "{face}" leads to
    // "{patient}_mouth_{1..3}.png", which still holds a prefix and a range.
    for (const Group& group : kGroups) {
        if (pattern != group.name) continue;
        for (const char* part : group.pictures) expand(part, patientId, out);
        return;
    }
    // The prefix must be filled in before ranges are read. Otherwise the brace of "{patient}"
    // would be taken for the start of a range in "{patient}_brow_left_{1..3}.png", and std::stoi
    // would throw on the text after it. For patient 1 the name becomes
    // "brn_nv_brow_left_{1..3}.png" and is expanded again.
    if (const size_t at = pattern.find("{patient}"); at != std::string::npos) {
        std::string named = pattern;
        // 9 is the length of "{patient}", braces included.
        named.replace(at, 9, GameSharedService::patientPrefix(patientId));
        expand(named, patientId, out);
        return;
    }
    const size_t open = pattern.find('{');
    // With no opening brace, `open` is npos and both of these searches return npos as well, so a
    // plain name falls through to the push below.
    const size_t dots = pattern.find("..", open);
    const size_t close = pattern.find('}', open);
    // This is where the recursion ends: a name without a complete range is final and is appended
    // as it stands.
    if (open == std::string::npos || dots == std::string::npos || close == std::string::npos) {
        out.push_back(pattern);
        return;
    }
    // For "shou{1..5}.png" the brace is at 4, the dots at 6 and the closing brace at 9, so the two
    // substrings are "1" and "5". Both bounds must be decimal numbers, since std::stoi throws on
    // anything else.
    const int first = std::stoi(pattern.substr(open + 1, dots - open - 1));
    const int last = std::stoi(pattern.substr(dots + 2, close - dots - 2));
    // Each call resolves the leftmost range and leaves the rest to the next one, so
    // "gate_{0..9}_{1..2}.png" yields 20 names, beginning gate_0_1.png, gate_0_2.png,
    // gate_1_1.png. A range whose first number is above its last yields none.
    for (int n = first; n <= last; ++n) {
        expand(pattern.substr(0, open) + std::to_string(n) + pattern.substr(close + 1), patientId, out);
    }
}

// Adds to `out` without clearing it, which lets callers join the lists of several screens in the
// order they want.
void appendPictures(Pictures patterns, int patientId, std::vector<std::string>& out) {
    for (const char* p : patterns) expand(p, patientId, out);
}

// Shared pictures appear in several lists; each is asked for once, where it first appears.
std::vector<std::string> withoutRepeats(std::vector<std::string> names) {
    // A linear search in place of sorting keeps the order of first appearance, which carries the
    // callers' priority. The cost grows with the square of the list, acceptable for lists of this
    // length.
    std::vector<std::string> unique;
    unique.reserve(names.size());
    for (std::string& n : names) {
        // The name is moved only after the search has compared it, and the moved-from string is
        // not read again.
        if (std::find(unique.begin(), unique.end(), n) == unique.end()) unique.push_back(std::move(n));
    }
    return unique;
}

// Always gives a valid reference into the static table, so callers need no null check: a value
// without a row is treated as None, with no factory and no pictures.
const Entry& entryFor(GameScreen screen) {
    for (const Entry& e : kScreens) {
        if (e.screen == screen) return e;
    }
    return kScreens[0];
}

}  // namespace

engine::RefPtr<engine::Scene> ScreenTable::sceneFor(GameScreen screen) {
    const Entry& e = entryFor(screen);
    if (!e.scene) {
        engine::logWarning("screen %s is not built yet", e.name);
        return nullptr;
    }
    engine::RefPtr<engine::Scene> scene = e.scene();
    if (!scene) return nullptr;
    askAheadOnStage(*scene, screen);
    return scene;
}

void ScreenTable::askAheadOnStage(engine::Node& shown, GameScreen screen) {
    // The worker decodes what this screen has still to show, then, once it has the stage alone,
    // what can come after it. Asking lets go of the last screen's pictures, which takes a
    // millisecond or two: that happens in the screen's first frame on the stage, not in the tap
    // that built it.
    const GameSharedService& game = *GameSharedService::getGameInstance();
    std::vector<std::string> names = withoutRepeats(picturesOf(screen, game.patientId));
    std::vector<std::string> after;
    for (std::string& n : picturesAfter(screen, game)) {
        if (std::find(names.begin(), names.end(), n) == names.end()) after.push_back(std::move(n));
    }
    shown.runAction(engine::CallFunc::create(std::function<void(engine::Node*)>(
        [names = std::move(names), after = std::move(after)](engine::Node* node) {
            engine::TextureCache& cache = engine::TextureCache::instance();
            cache.prefetch(names, after);
            // Shown without a transition, the screen had the stage alone before it asked.
            engine::Director& director = engine::Director::instance();
            if (director.runningScene() == node || (node && director.runningScene() == node->parent()))
                cache.settle();
        })));
}

namespace {

const engine::TimerKey kWaitingForPictures = engine::TimerKey::named("ScreenTable::showWhenLoaded");
// Compared, never followed: a node that dies takes its timer with it.
const engine::Node* gWaiting = nullptr;

}  // namespace

bool ScreenTable::isWaitingForPictures() {
    return gWaiting && engine::scheduler().isScheduled(gWaiting, kWaitingForPictures);
}

void ScreenTable::showWhenLoaded(engine::Node& asking, GameScreen screen,
                                 std::function<void(engine::RefPtr<engine::Scene>)> show) {
    auto build = [screen, show = std::move(show)] { show(sceneFor(screen)); };
    engine::TextureCache& cache = engine::TextureCache::instance();
    const std::vector<std::string> names =
        picturesOf(screen, GameSharedService::getGameInstance()->patientId);
    if (!isBuilt(screen) || !engine::Director::instance().uploadsPictures() || !cache.isLoading(names)) {
        build();
        return;
    }
    // A tap soon after a screen came in, or a slow device: the worker is still decoding what
    // may come next. Waiting a few frames beats decoding megabytes in the tap's frame.
    cache.hurry(names);
    whenReady(
        asking, [names] { return !engine::TextureCache::instance().isLoading(names); }, std::move(build));
}

void ScreenTable::whenReady(engine::Node& asking, std::function<bool()> ready, std::function<void()> then) {
    // The screen is as good as gone, or covered: like a transition, it takes no more touches
    // meanwhile (not even the rest of this frame's).
    engine::Director::instance().setInputEnabled(false);
    engine::Node* waiting = &asking;
    gWaiting = waiting;
    engine::scheduler().schedule(
        waiting, kWaitingForPictures,
        [waiting, ready = std::move(ready), then = std::move(then)](float) {
            if (!ready()) return;
            engine::scheduler().unschedule(waiting, kWaitingForPictures);
            engine::Director::instance().setInputEnabled(true);
            then();
        },
        0);
}

// False for None and also for Draw, which has a name and pictures but no factory.
bool ScreenTable::isBuilt(GameScreen screen) { return entryFor(screen).scene != nullptr; }

const char* ScreenTable::nameOf(GameScreen screen) { return entryFor(screen).name; }

// With id 0 the prefix falls back to "br_boy", so face patterns still expand to whole names,
// though not necessarily those of the patient chosen later.
std::vector<std::string> ScreenTable::picturesOf(GameScreen screen, int patientId) {
    std::vector<std::string> names;
    appendPictures(entryFor(screen).pictures, patientId, names);
    return names;
}

// The id is irrelevant here, as no notebook pattern contains a prefix or the face.
std::vector<std::string> ScreenTable::notePictures() {
    std::vector<std::string> names;
    appendPictures(kNote, 0, names);
    return names;
}

std::vector<std::string> ScreenTable::picturesAfter(GameScreen screen, const GameSharedService& game) {
    std::vector<std::string> names;
    const Entry& e = entryFor(screen);
    // The notebook comes first: it shows before the next screen is built.
    if (e.examination) appendPictures(kNote, game.patientId, names);
    switch (screen) {
        case GameScreen::GameStart: appendPictures(entryFor(GameScreen::SelectBaby).pictures, 0, names); break;
        case GameScreen::SelectBaby:
            // The patient is not chosen yet: any patient's first examination may come.
            for (int patient = 1; patient <= 4; ++patient) {
                appendPictures(entryFor(GameSharedService::firstExamination(patient)).pictures, patient, names);
            }
            break;
        case GameScreen::Display:
            // The drawing board may open over the result before the game goes back to the title.
            appendPictures(kDrawOpening, 0, names);
            appendPictures(kTitle, 0, names);
            break;
        default: {
            const GameScreen next = GameSharedService::screenAfter(screen, game.patientId);
            if (next != GameScreen::None) appendPictures(entryFor(next).pictures, game.patientId, names);
            break;
        }
    }
    return withoutRepeats(std::move(names));
}
