// The scripted player in the drawing board's menus: in the pens menu a pen kind, a width on the
// slider and a colour (which closes the menu; the colour pen has no colour to pick, so its menu
// is closed with the close button), in the stamps menu another stamp.
#include <algorithm>
#include <string>
#include <vector>

#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"
#include "game/draw/DrawCellsLayer.h"
#include "game/draw/DrawMenuParts.h"
#include "game/draw/ResourcesLoader.h"

using namespace engine;
using Outcome = Autoplayer::Outcome;

namespace {

// The drop with its bounce; the slide back up and the removal.
constexpr float kSettleSeconds = 0.6f, kCloseSeconds = 0.6f;
constexpr const char* kPensPanel = "draw_uibg3.png";
constexpr const char* kStampsPanel = "draw_uibg2.png";
constexpr const char* kCloseButton = "draw_gbbtn.png";
constexpr const char* kThumb = "draw_tan.png";
// The pen-kind segments in their normal and chosen looks (the three middle ones look alike).
constexpr const char* kSegments[] = {"draw_uiz.png", "draw_uizj.png", "draw_uiy.png"};
constexpr const char* kChosenSegments[] = {"draw_uizd.png", "draw_uizjd.png", "draw_uiyd.png"};
// The slider's groove on the pens panel: its middle left of the panel's, its length, its height.
constexpr float kGrooveOffsetX = -28, kGrooveLength = 170, kGrooveY = 72;
constexpr int kColorCount = 24;

bool pensMenuOpen(const Autoplayer& p) { return p.find(kPensPanel) != nullptr; }
bool stampsMenuOpen(const Autoplayer& p) { return p.find(kStampsPanel) != nullptr; }

// A choice the seed varies: 0 .. count - 1.
int seeded(const Autoplayer& p, int salt, int count) { return int(((p.options().seed * 7 + salt) % count + count) % count); }

// The five segments, left to right, and which of them shows its chosen look (-1: none).
std::vector<Node*> segments(const Autoplayer& p, int* chosen) {
    std::vector<Node*> all, picked;
    for (const char* f : kSegments) {
        for (Node* n : p.findAllFrames(f)) all.push_back(n);
    }
    for (const char* f : kChosenSegments) {
        for (Node* n : p.findAllFrames(f)) picked.push_back(n);
    }
    all.insert(all.end(), picked.begin(), picked.end());
    std::sort(all.begin(), all.end(),
              [](const Node* a, const Node* b) { return Autoplayer::centreOf(a).x < Autoplayer::centreOf(b).x; });
    *chosen = -1;
    for (size_t i = 0; i < all.size(); ++i) {
        if (std::find(picked.begin(), picked.end(), all[i]) != picked.end()) *chosen = int(i);
    }
    return all;
}

// Taps cells from `first` on until one closes the menu (the current one takes no touch).
bool tapCellUntilClosed(Autoplayer& p, int first, int count, bool (*open)(const Autoplayer&)) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Node* cell = p.findByTag(LiradoDraw::DrawCellsLayer::kCellTag + (first + attempt) % count);
        if (!cell) return false;
        p.tap(cell);
        if (p.waitUntil([&p, open] { return !open(p); }, kCloseSeconds)) return true;
    }
    return false;
}

// Closes a menu without a choice: its close button, or Back without one.
bool closeMenu(Autoplayer& p, bool (*open)(const Autoplayer&)) {
    if (const Node* close = p.findFrame(kCloseButton)) {
        p.tap(close);
    } else {
        p.back();
    }
    return p.waitUntil([&p, open] { return !open(p); }, kCloseSeconds);
}

// Drags the slider's thumb to `fraction` of its groove.
void slideTo(Autoplayer& p, float fraction) {
    const Node* thumb = p.findFrame(kThumb);
    const Node* panel = p.find(kPensPanel);
    if (!thumb || !panel) return;
    const Vec2 from = Autoplayer::centreOf(thumb);
    const float x = panel->contentSize().width / 2 + kGrooveOffsetX + (fraction - 0.5f) * kGrooveLength;
    const Vec2 to = panel->convertToWorldSpace({x, kGrooveY});
    p.drag({from, {(from.x + to.x) / 2, from.y}, {to.x, from.y}});
}

Outcome finishPensMenu(Autoplayer& p) {
    int chosen = -1;
    segments(p, &chosen);
    return playDrawPensMenu(p, std::min(chosen + 1, int(LiradoDraw::kColorPen)));
}

Outcome finishStampsMenu(Autoplayer& p) {
    return playDrawStampsMenu(p, 1 + seeded(p, 3, LiradoDraw::ResourcesLoader::kStampCount - 1));
}

}  // namespace

Outcome playDrawPensMenu(Autoplayer& p, int penKind) {
    p.wait(kSettleSeconds);
    if (!pensMenuOpen(p)) return Outcome::Failed;
    int chosen = -1;
    const std::vector<Node*> kinds = segments(p, &chosen);
    if (penKind < 0 || size_t(penKind) >= kinds.size()) return Outcome::Failed;
    if (chosen != penKind) p.tap(kinds[size_t(penKind)]);
    slideTo(p, float(seeded(p, penKind, 5)) / 4);
    if (penKind == LiradoDraw::kColorPen) return closeMenu(p, pensMenuOpen) ? Outcome::Next : Outcome::Failed;
    const int colour = seeded(p, penKind * 5, kColorCount);
    return tapCellUntilClosed(p, colour, kColorCount, pensMenuOpen) ? Outcome::Next : Outcome::Failed;
}

Outcome playDrawStampsMenu(Autoplayer& p, int stamp) {
    p.wait(kSettleSeconds);
    if (!stampsMenuOpen(p)) return Outcome::Failed;
    const int count = LiradoDraw::ResourcesLoader::kStampCount;
    if (tapCellUntilClosed(p, stamp, count, stampsMenuOpen)) return Outcome::Next;
    return closeMenu(p, stampsMenuOpen) ? Outcome::Next : Outcome::Failed;
}

void registerDrawPensMenuMove() { Autoplayer::addMove({"DrawPensMenu", pensMenuOpen, finishPensMenu}); }

void registerDrawStampsMenuMove() { Autoplayer::addMove({"DrawStampsMenu", stampsMenuOpen, finishStampsMenu}); }
