// The scripted player's eye rinse: dock a bottle on an eye without a tear and hold it until the
// tear comes, then the other bottle, then wipe both tears with the tissue.
#include "game/autoplay/Autoplayer.h"
#include "game/autoplay/EyeTools.h"
#include "game/autoplay/Moves.h"
#include "game/exams/CleanEyeScene.h"

using namespace engine;
using namespace eyetools;

namespace {

const EyeTool kBottle{"qingxi.png", CleanEyeScene::leftEyeDock(), CleanEyeScene::rightEyeDock(),
                     // 100 sprays of 0.05 s.
                     [](Autoplayer& p, Node* bottle) { p.hold(Autoplayer::centreOf(bottle), 5.4f); }};

}  // namespace

void registerCleanEyeSceneMove() {
    Autoplayer::addMove({"CleanEyeScene",
                         [](const Autoplayer& p) {
                             return !p.find("book.png") && (p.find("qingxi.png") || p.find("qingxi1.png") ||
                                                            p.find("chouzhi_1.png"));
                         },
                         [](Autoplayer& p) {
                             Node* tissue = p.find("chouzhi_1.png");
                             if (tissue && onStage(tissue)) {
                                 p.wait(0.3f);
                                 return wipe(p, tissue);
                             }
                             return treatOneEye(p, kBottle);
                         }});
}
