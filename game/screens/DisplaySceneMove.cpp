// The scripted player on the result screen: draw on the picture once, save it, mail it (a
// grown-up answers the gate), then play again.
#include <chrono>
#include <thread>

#include "engine/app/director.h"
#include "engine/render/image_saver.h"
#include "engine/scene/render_texture.h"
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/Moves.h"

namespace {

bool isResultScreen(const Autoplayer& p) {
    // Under the grown-up gate the screen is the gate's.
    return p.find("photo.png") && p.find("mail.png") && p.find("menu.png") && !p.find("gate_panel.png");
}

// A drawing lies on the picture once the board has given it back (a snapshot of the canvas).
bool hasDrawing(const engine::Node* n) {
    if (!n->isVisible()) return false;
    if (dynamic_cast<const engine::RenderTexture*>(n)) return true;
    for (const auto& c : n->children()) {
        if (hasDrawing(c.get())) return true;
    }
    return false;
}

Autoplayer::Outcome finishResult(Autoplayer& p) {
    // Let the stars and the badge settle first, as a child would look at the picture.
    p.wait(1.5f);
    // First the drawing board, once a game: it gives the picture back with the drawing on it.
    if (!hasDrawing(engine::Director::instance().runningScene())) {
        const engine::Node* draw = p.find("ui_draw_button1.png");
        if (!draw) return Autoplayer::Outcome::Failed;
        p.tap(draw);
        return p.waitUntil([&p] { return !isResultScreen(p); }, 1) ? Autoplayer::Outcome::Next
                                                                    : Autoplayer::Outcome::Failed;
    }
    for (const char* button : {"photo.png", "mail.png"}) {
        const engine::Node* b = p.find(button);
        if (!b) return Autoplayer::Outcome::Failed;
        p.tap(b);
        p.wait(0.5f);
        // The picture is written on the saver's worker, in real time, which these frames outrun:
        // an album that refuses it says so in a message once it is, answered before the mail.
        for (int i = 0; i < 10000 && engine::ImageSaver::instance().pending() > 0; ++i) {
#ifndef __EMSCRIPTEN__
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
            p.wait(1.f / 60);
        }
        p.wait(0.1f);
        if (p.find("message_panel.png") && p.finishScreen() != Autoplayer::Outcome::Next) {
            return Autoplayer::Outcome::Failed;
        }
    }
    // Mail leads out of the game: the grown-up gate stands over the screen now.
    if (p.find("gate_panel.png") && p.finishScreen() != Autoplayer::Outcome::Next) {
        return Autoplayer::Outcome::Failed;
    }
    const engine::Node* replay = p.find("menu.png");
    if (!replay) return Autoplayer::Outcome::Failed;
    p.tap(replay);
    // Replay fades to the title; a result still up means there is no title to go back to.
    p.wait(0.6f);
    return isResultScreen(p) ? Autoplayer::Outcome::End : Autoplayer::Outcome::Next;
}

}  // namespace

void registerDisplaySceneMove() { Autoplayer::addMove({"DisplayScene", isResultScreen, finishResult}); }
