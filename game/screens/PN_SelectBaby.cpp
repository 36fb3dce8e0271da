// The patient selection.
#include "game/screens/PN_SelectBaby.h"

#include "engine/action/actions.h"
#include "engine/app/director.h"
#include "engine/app/transition.h"
#include "engine/audio/audio_engine.h"
#include "engine/render/texture_cache.h"
#include "engine/ui/menu.h"
#include "game/app/GameSharedService.h"
#include "game/app/ScreenTable.h"
#include "game/bridge/TRBridge.h"
#include "game/support/JWBgLayer.h"
#include "game/support/JWUtilities.h"

using namespace engine;

namespace {

// Builds the patient selection and carries the tapped card's number on to the next screen. scene()
// lays down the background, lets init() fill three region layers, then adds those layers beside
// the screen at their own depths. A tap on a card reaches menuCallback, which reads the patient
// from the item's tag, moves the check mark to that card and reveals the next button. nextScene
// stores the choice in the shared game state and asks the screen table for the patient's first
// examination.
constexpr const char* kButtonSound = "main_button.wav";

// The cards in a two-by-two grid round the centre of the design frame; offsets are in units of
// the card's own size.
struct Card {
    const char* picture;
    float dx, dy;
};
// The array order sets the patient numbers, first entry = patient 1. With a 100 by 120 picture,
// that card lands at x = 160 - 0.5 * 100 = 110 and y = 240 + 0.4 * 120 = 288.
constexpr Card kCards[4] = {
    {"select1.png", -0.5f, 0.4f},
    {"select2.png", 0.5f, 0.4f},
    {"select3.png", -0.5f, -0.55f},
    {"select4.png", 0.5f, -0.55f},
};

}  // namespace

// If create() fails, the caller still gets a scene, holding at most the background.
RefPtr<Scene> PN_SelectBaby::scene() {
    auto scene = backgroundScene("select.png");
    auto screen = create();
    if (!screen) return scene;
    scene->addChild(screen);
    scene->addChild(RefPtr<Node>(screen->patientLayer_), 1);
    scene->addChild(RefPtr<Node>(screen->nextLayer_), 2);
    scene->addChild(RefPtr<Node>(screen->selectTitleLayer_), 2);
    // The scene holds the layers now, so the screen drops its own references; the raw layer
    // pointers stay in use.
    for (auto& layer : screen->pendingLayers_) layer = nullptr;
    return scene;
}

RefPtr<PN_SelectBaby> PN_SelectBaby::create() {
    RefPtr<PN_SelectBaby> screen(new PN_SelectBaby());
    return screen->init() ? screen : nullptr;
}

bool PN_SelectBaby::init() {
    if (!JWGameScene::init()) return false;
    TRSpread::loadChartBoost();
    designSize_ = {320, 480};
    checkMark_ = nullptr;

    // The layers have no parent yet, so these references are what keeps them alive while the add
    // methods below fill them through the raw pointers.
    pendingLayers_[0] = Layer::create();
    pendingLayers_[1] = Layer::create();
    pendingLayers_[2] = Layer::create();
    selectTitleLayer_ = pendingLayers_[0].get();
    patientLayer_ = pendingLayers_[1].get();
    nextLayer_ = pendingLayers_[2].get();
    JWUtilities::scaleLayerToLeftTop(selectTitleLayer_, designSize_);
    JWUtilities::scaleLayerToMiddleBottom(patientLayer_, designSize_);
    JWUtilities::scaleLayerToMiddleBottom(this, designSize_);
    JWUtilities::scaleLayerToLeftbottom(nextLayer_, designSize_);

    addTitle();
    addPatientCards();
    addNextButton();
    return true;
}

void PN_SelectBaby::addTitle() {
    auto title = Sprite::create("select_name.png");
    if (!title) return;
    title->setPosition(160, 960);
    selectTitleLayer_->addChild(title, 1);
    // The three moves last 0.5 + 0.3 + 0.2 = 1 second, the time the scripted player waits before
    // picking a card.
    title->runAction(Sequence::create({MoveTo::create(0.5f, {160, 456}), JumpTo::create(0.3f, {160, 432}, -100, 1),
                                       JumpTo::create(0.2f, {160, 432}, 30, 1)}));
}

void PN_SelectBaby::addPatientCards() {
    std::vector<RefPtr<MenuItem>> items;
    for (int i = 0; i < 4; ++i) {
        const Card& card = kCards[i];
        auto item = MenuItemImage::create(card.picture, card.picture);
        // A missing picture drops just that card: the tag comes from i, so the others keep their
        // patient numbers.
        if (!item) continue;
        item->setTarget(this, &PN_SelectBaby::menuCallback);
        item->setTag(kPatientTagBase + i + 1);
        const Size s = item->contentSize();
        item->setPosition(160 + card.dx * s.width, 240 + card.dy * s.height);
        items.push_back(item);
    }
    auto menu = Menu::createWithArray(items);
    menu->setPosition(0, 0);
    patientLayer_->addChild(menu);
}

void PN_SelectBaby::addNextButton() {
    auto item = MenuItemImage::create("next_1.png", "next_2.png");
    if (!item) return;
    item->setTarget(this, &PN_SelectBaby::nextScene);
    const Size s = item->contentSize();
    item->setPosition(320 - s.width / 2, s.height / 2);
    auto menu = Menu::create({item});
    menu->setPosition(0, 0);
    nextLayer_->addChild(menu);
    // Nothing to go on with until a patient is chosen.
    item->setVisible(false);
    nextItem_ = item.get();
}

void PN_SelectBaby::menuCallback(Node* sender) {
    auto* item = dynamic_cast<MenuItem*>(sender);
    if (!item) return;
    selectedItem_ = item;
    AudioEngine::instance().playEffect(kButtonSound);
    patientChoice_ = item->tag() - kPatientTagBase;
    if (checkMark_) checkMark_->removeFromParent(true);
    // Cleared here because showCheck() returns early when its picture is missing, and the pointer
    // would otherwise still name the removed mark.
    checkMark_ = nullptr;
    showCheck();
    if (checkMark_) checkMark_->setVisible(true);
    if (nextItem_) nextItem_->setVisible(true);
}

void PN_SelectBaby::showCheck() {
    if (!selectedItem_) return;
    auto mark = Sprite::create("ui_dgt.png");
    if (!mark) return;
    const Size s = selectedItem_->contentSize();
    // Measured in the card's own space, since the mark becomes its child: on a 100 by 200 card it
    // sits at (78, 66).
    mark->setPosition(0.78f * s.width, 0.33f * s.height);
    selectedItem_->addChild(mark);
    mark->setOpacity(0);
    mark->runAction(FadeIn::create(0.3f));
    checkMark_ = mark.get();
}

void PN_SelectBaby::nextScene(Node*) {
    AudioEngine::instance().playEffect(kButtonSound);
    GameSharedService::getGameInstance()->patientId = patientChoice_;
    // Until that examination exists the selection stays (the table says so in the log).
    ScreenTable::showWhenLoaded(
        *this, GameSharedService::firstExamination(patientChoice_), [](RefPtr<Scene> next) {
            if (!next) return;
            Director::instance().replaceScene(TransitionFade::create(0.2f, std::move(next)));
        });
}
