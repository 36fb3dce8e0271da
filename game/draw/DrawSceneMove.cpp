// The scripted player on the drawing board: a pencil stroke, a stamp, part of the stroke erased,
// then Back to the picture.
#include <string>

#include "engine/app/director.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/draw/DrawScene.h"
#include "game/draw/ResourcesLoader.h"

using namespace engine;

namespace {

// The drop-down menu's fall and bounce, and its slide back up.
constexpr float kMenuSettleSeconds = 0.6f;
// Along the drawing area's height, from the bottom: the stroke, and where the stamp goes.
constexpr float kStrokeHeight = 0.2f, kStampHeight = 0.45f;
constexpr float kStrokeFrom = 40, kStrokeTo = 280, kStrokeStep = 10;
// The eraser goes over the middle of the stroke.
constexpr float kEraseFrom = 140, kEraseTo = 180;

// Leaving with Back: one press closes a menu left open, the next leaves.
constexpr int kBackPresses = 3;

bool isBoard(const Autoplayer& p) { return p.find("draw_xdt.png") != nullptr; }

// A menu drops down over the board with its close button.
bool menuOpen(const Autoplayer& p) { return p.findFrame("draw_gbbtn.png") != nullptr; }

float areaHeight() { return Director::instance().winSize().height - LiradoDraw::DrawScene::topBarHeight(); }

bool tapFrame(Autoplayer& p, const std::string& name) {
    const Node* n = p.findFrame(name);
    if (!n) return false;
    p.tap(n);
    return true;
}

// Opens a tool's menu and closes it again: the board then makes that tool's brush.
bool chooseFromMenu(Autoplayer& p, const std::string& toolIcon) {
    if (!tapFrame(p, toolIcon)) return false;
    p.wait(kMenuSettleSeconds);
    // Without its close button the menu still closes with Back.
    if (!tapFrame(p, "draw_gbbtn.png")) p.back();
    p.wait(kMenuSettleSeconds);
    return true;
}

Autoplayer::Outcome drawOnThePicture(Autoplayer& p) {
    p.wait(0.5f);
    // Someone else may have opened a menu.
    if (menuOpen(p)) {
        p.back();
        p.wait(kMenuSettleSeconds);
    }
    const float strokeY = kStrokeHeight * areaHeight();
    // The board opens with the pencil.
    std::vector<Vec2> stroke;
    for (float x = kStrokeFrom; x <= kStrokeTo; x += kStrokeStep) stroke.push_back({x, strokeY});
    p.drag(stroke);

    const std::string& firstStamp =
        LiradoDraw::ZTSingleton<LiradoDraw::ResourcesLoader>::instance().getStampFiles().front().fileName;
    if (!chooseFromMenu(p, firstStamp)) return Autoplayer::Outcome::Failed;
    p.tap(Vec2{160, kStampHeight * areaHeight()});

    if (!tapFrame(p, "draw_xp.png")) return Autoplayer::Outcome::Failed;
    p.drag({{kEraseFrom, strokeY}, {(kEraseFrom + kEraseTo) / 2, strokeY}, {kEraseTo, strokeY}});

    for (int i = 0; i < kBackPresses && isBoard(p); ++i) {
        p.back();
        p.wait(kMenuSettleSeconds);
    }
    return isBoard(p) ? Autoplayer::Outcome::Failed : Autoplayer::Outcome::Next;
}

}  // namespace

void registerDrawSceneMove() { Autoplayer::addMove({"DrawScene", isBoard, drawOnThePicture}); }
