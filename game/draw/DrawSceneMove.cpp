// The scripted player on the drawing board: every pen kind in turn, each chosen in the pens menu
// with a width and a colour and drawn with, then a stamp chosen in the stamps menu and stamped,
// the strokes erased across their middle, that erasing undone and redone, and Back to the picture.
#include <cstdio>
#include <string>

#include "engine/app/director.h"
#include "engine/ui/control_button.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/draw/DrawMenuParts.h"
#include "game/draw/DrawScene.h"
#include "game/draw/ResourcesLoader.h"

using namespace engine;
using Outcome = Autoplayer::Outcome;

namespace {

// The drop-down menu's fall and bounce, and its slide back up.
constexpr float kMenuSettleSeconds = 0.6f;
// Along the drawing area's height, from the bottom: a stroke for each pen kind, one above the
// other, and the stamp above them.
constexpr float kFirstStrokeHeight = 0.1f, kStrokeGap = 0.07f, kStampHeight = 0.6f;
constexpr float kStrokeFrom = 40, kStrokeTo = 280, kStrokeStep = 10;
// The eraser goes up through the middle of the strokes.
constexpr float kEraseX = 160, kEraseStep = 8;

// Leaving with Back: one press closes a menu left open, the next leaves.
constexpr int kBackPresses = 3;

// A menu drops down over the board with its close button.
bool menuOpen(const Autoplayer& p) { return p.findFrame("draw_gbbtn.png") != nullptr; }

bool boardShown(const Autoplayer& p) { return p.find("draw_xdt.png") != nullptr; }
// With a menu over it, what shows is the menu (a screen of its own for the player).
bool isBoard(const Autoplayer& p) { return boardShown(p) && !menuOpen(p); }

float areaHeight() { return Director::instance().winSize().height - LiradoDraw::DrawScene::topBarHeight(); }
float strokeHeight(int penKind) { return (kFirstStrokeHeight + kStrokeGap * float(penKind)) * areaHeight(); }

bool tapFrame(Autoplayer& p, const std::string& name) {
    const Node* n = p.findFrame(name);
    if (!n) return false;
    p.tap(n);
    return true;
}

// The pen button shows the chosen kind's icon: tapping it opens the pens menu.
bool openPensMenu(Autoplayer& p) {
    for (int kind = 0; kind < LiradoDraw::kPenKindCount; ++kind) {
        if (tapFrame(p, LiradoDraw::penIcon(kind).begin()->frame)) return true;
    }
    return false;
}

// The stamp button shows the chosen stamp.
bool openStampsMenu(Autoplayer& p) {
    for (const LiradoDraw::StampFile& s : LiradoDraw::ZTSingleton<LiradoDraw::ResourcesLoader>::instance().getStampFiles()) {
        if (tapFrame(p, s.fileName)) return true;
    }
    return false;
}

// The undo or redo arrow, when it has something to do: a disabled button shows its arrow too,
// but takes no touch.
bool tapArrow(Autoplayer& p, const char* arrow, const char* line) {
    const Node* n = p.findFrame(arrow);
    auto* button = n ? dynamic_cast<const ControlButton*>(n->parent() ? n->parent()->parent() : nullptr) : nullptr;
    if (!button || !button->isEnabled()) return false;
    p.tap(n);
    std::printf("%s\n", line);
    std::fflush(stdout);
    return true;
}

void strokeAcross(Autoplayer& p, float y) {
    std::vector<Vec2> stroke;
    for (float x = kStrokeFrom; x <= kStrokeTo; x += kStrokeStep) stroke.push_back({x, y});
    p.drag(stroke);
}

Outcome drawOnThePicture(Autoplayer& p) {
    p.wait(0.5f);
    for (int kind = 0; kind < LiradoDraw::kPenKindCount; ++kind) {
        if (!openPensMenu(p)) return Outcome::Failed;
        if (p.reached("DrawPensMenu")) return Outcome::Next;
        if (playDrawPensMenu(p, kind) != Outcome::Next) return Outcome::Failed;
        strokeAcross(p, strokeHeight(kind));
    }

    if (!openStampsMenu(p)) return Outcome::Failed;
    if (p.reached("DrawStampsMenu")) return Outcome::Next;
    // Any stamp but the first, the current one.
    const long others = LiradoDraw::ResourcesLoader::kStampCount - 1;
    const int stamp = 1 + int((p.options().seed % others + others) % others);
    if (playDrawStampsMenu(p, stamp) != Outcome::Next) return Outcome::Failed;
    p.tap(Vec2{160, kStampHeight * areaHeight()});

    if (!tapFrame(p, "draw_xp.png")) return Outcome::Failed;
    std::vector<Vec2> erase;
    for (float y = strokeHeight(0) - kEraseStep; y <= strokeHeight(LiradoDraw::kColorPen) + kEraseStep; y += kEraseStep) {
        erase.push_back({kEraseX, y});
    }
    p.drag(erase);
    // The erasing taken back, then done again.
    if (!undoAStep(p) || !redoAStep(p)) return Outcome::Failed;

    for (int i = 0; i < kBackPresses && boardShown(p); ++i) {
        p.back();
        p.wait(kMenuSettleSeconds);
    }
    return boardShown(p) ? Outcome::Failed : Outcome::Next;
}

}  // namespace

bool undoAStep(Autoplayer& p) { return tapArrow(p, "draw_undo.png", "undo"); }
bool redoAStep(Autoplayer& p) { return tapArrow(p, "draw_redo.png", "redo"); }

void registerDrawSceneMove() { Autoplayer::addMove({"DrawScene", isBoard, drawOnThePicture}); }
