// Screen bases.
#include "game/support/JWKeyPadScence.h"

#include "engine/render/texture_cache.h"
#include "game/bridge/TRBridge.h"
#include "game/screens/SummaryNotePopUp.h"
#include "game/support/JWBgLayer.h"
#include "game/support/JWPopLayer.h"
#include "game/support/MessagePopUp.h"
#include "game/support/ParentalGatePopUp.h"

// Supplies what the game's screens share: the back key, texture clean-up on entry, a scene with a
// background, and the summary note. Each init() runs its base's first and stops if that fails.
bool JWKeyPadScence::init() {
    if (!Layer::init()) return false;
    setKeypadEnabled(true);
    return true;
}

void JWKeyPadScence::keyBackClicked() {
    // Back over the grown-up gate or a message only closes it (it hears the key after the screen).
    if (ParentalGatePopUp::current() || MessagePopUp::current()) return;
    TRSpread::showExitConfirmDlg();
}

bool JWGameScene::init() {
    if (!JWKeyPadScence::init()) return false;
    engine::TextureCache::instance().removeUnused();
    return true;
}

// A missing picture still gives a scene, just without a background.
engine::RefPtr<engine::Scene> JWGameScene::backgroundScene(std::string_view picture) {
    engine::TextureCache::instance().removeUnused();
    auto scene = engine::Scene::create();
    if (auto background = JWBgLayer::layerWithFile(picture)) scene->addChild(background, 0);
    return scene;
}

// The unnamed number is ignored. Nothing is attached unless the note, the pop-up and the layer all
// exist.
void JWGameScene::showSummaryNote(engine::Node* layer, int) {
    auto note = SummaryNotePopUp::spriteWithFileName("book.png");
    auto pop = JWUI::JWPopLayer::create();
    if (!note || !pop || !layer) return;
    // The page stays invisible while the balloons fly; the note's showPopUp() sets it to full
    // opacity.
    note->setOpacity(0);
    pop->setIsSelfDismiss(false);
    pop->addChild(note);
    layer->addChild(pop, 1000);
    note->setPosition(160, 240);
}
