// The scripted player's eye drops: hold a dropper over an eye without a tear and squeeze its bulb
// three times, then the other dropper, then wipe both tears with the tissue.
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/EyeTools.h"
#include "game/autoplay/Moves.h"
#include "game/exams/EyeDropsScene.h"

using namespace engine;
using namespace eyetools;

namespace {

const EyeTool kDropper{"diguan-1.png", EyeDropsScene::leftEyeDock(), EyeDropsScene::rightEyeDock(),
                       [](Autoplayer& p, Node* dropper) {
                           for (int i = 0; i < EyeDropsScene::kSqueezes; ++i) {
                               // The middle of the bulb, the upper part of the picture.
                               p.tap(dropper->convertToWorldSpace(EyeDropsScene::bulbOf(dropper).center()));
                               p.wait(0.1f);
                           }
                       }};

}  // namespace

void registerEyeDropsSceneMove() {
    Autoplayer::addMove({"EyeDropsScene",
                         [](const Autoplayer& p) { return !p.find("book.png") && p.find("diguan-1.png"); },
                         [](Autoplayer& p) {
                             Node* tissue = p.find("chouzhi_1.png");
                             if (tissue && onStage(tissue)) {
                                 p.wait(0.3f);
                                 return wipe(p, tissue);
                             }
                             return treatOneEye(p, kDropper);
                         }});
}
