// The finger count: the turn cycle (hand up, answer, hand down, mark fades), the answers and the
// grade.
#include "game/exams/CheckMyopiaScene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/action/actions.h"
#include "engine/audio/audio_engine.h"
#include "engine/render/texture_cache.h"
#include "game/app/GameSharedService.h"
#include "game/support/JWBgLayer.h"
#include "game/support/JWUtilities.h"

using namespace engine;

namespace {

// Runs a quiz of kTurns turns as a chain of action callbacks instead of a per-frame update.
// initHandTip raises a hand, menuItemCallBack scores the tap and sends the hand down,
// removeHandTip fades the mark, and showMessage either starts the next turn or stores the grade.
// The methods share shownNumbers_, whose last entry is the expected answer, and lastPressedItem_,
// the button that carries the mark. init must place the table before the menu and the hand, since
// both take their heights from it.
constexpr float w = 320, h = 480;
constexpr float kRiseTime = 0.5f;
constexpr float kLeaveTime = 0.3f;
constexpr float kMarkFadeTime = 0.2f;
constexpr float kMenuSlideTime = 0.3f;
constexpr float kButtonGap = 5;

}  // namespace

RefPtr<Scene> CheckMyopiaScene::scene() {
    return sceneOf<CheckMyopiaScene>();
}

RefPtr<CheckMyopiaScene> CheckMyopiaScene::create() {
    RefPtr<CheckMyopiaScene> layer(new CheckMyopiaScene());
    return layer->init() ? layer : nullptr;
}

// initExam comes first because the region layers are scaled to the design size it sets. The face
// must exist before startWatchingTouches, which uses it at once.
bool CheckMyopiaScene::init() {
    if (!initExam()) return false;
    shownNumbers_.clear();
    turnCount_ = 0;
    rightCount_ = 0;

    faceLayer_ = addRegionLayer(Pin::MiddleBottom, 1);
    playLayer_ = addRegionLayer(Pin::LeftBottom, 3);
    initFace(true);
    initTool();
    initMenu();
    initHandTip();

    startWatchingTouches();
    return true;
}

// addTable stretches the table in x only, so the unscaled content height is also its height in
// playLayer.
float CheckMyopiaScene::tableHeight() const {
    return tableSprite_ ? tableSprite_->contentSize().height : 0;
}

void CheckMyopiaScene::initTool() {
    addTable(playLayer_.get(), 0);
    addGauge(playLayer_.get(), {0.9f * w, 0.55f * h}, 0);
}

void CheckMyopiaScene::initMenu() {
    std::vector<RefPtr<MenuItem>> items;
    for (int n = 1; n <= kTurns; ++n) {
        RefPtr<MenuItemImage> item =
            MenuItemImage::create(numbered("shuzi_%d.png", n), numbered("shuzi%d.png", n));
        // A button that could not be made is left out; the others keep their own number, because
        // the tag comes from n and not from the position in the row.
        if (!item) continue;
        item->setTarget(this, &CheckMyopiaScene::menuItemCallBack);
        item->setTag(kNumberTag + n);
        items.push_back(item);
    }
    RefPtr<Menu> menu = Menu::createWithArray(items);
    menu->alignItemsHorizontally(kButtonGap);
    // The buttons slide in onto the desk.
    menu->setPosition(1.5f * w, 0.5f * tableHeight());
    menu->runAction(MoveTo::create(kMenuSlideTime, {0.5f * w, 0.5f * tableHeight()}));
    playLayer_->addChild(menu, 0);
    numberMenu_ = menu.get();
}

// The turn cycle -------------------------------------------------------------------------------

void CheckMyopiaScene::initHandTip() {
    // Draws again until the number is new. The loop can only end while fewer than kTurns numbers
    // have been shown, which showMessage ensures by testing turnCount_ before it calls here.
    int n = int(lrand48() % kTurns) + 1;
    while (std::find(shownNumbers_.begin(), shownNumbers_.end(), n) != shownNumbers_.end())
        n = int(lrand48() % kTurns) + 1;
    shownNumbers_.push_back(n);
    // Counts hands raised, the present one included, so it is already 1 during the first turn.
    ++turnCount_;

    RefPtr<Sprite> hand = spriteOrEmpty(numbered("shou%d.png", n));
    // With the anchor at the bottom centre, the hand's lower edge stops at 0.9 of the table's
    // height. Its z of -1 puts it behind the table at 0, which hides that edge.
    hand->setAnchorPoint({0.5f, 0});
    hand->setPosition(0.5f * w, -h);
    playLayer_->addChild(hand, -1, kHandTag);
    hand->runAction(Sequence::create(
        {MoveTo::create(kRiseTime, {0.5f * w, 0.9f * tableHeight()}),
         callBack(&CheckMyopiaScene::setMenuEnableTrue)}));
}

void CheckMyopiaScene::menuItemCallBack(Node* item) {
    AudioEngine::instance().playEffect("main_button.wav");
    lastPressedItem_ = item;
    // With a 4 on show the expected tag is 3004. currentNumber stays valid here because the next
    // number is added only after the mark has faded.
    const bool right = item->tag() == kNumberTag + currentNumber();
    // An empty sprite stands in for a missing picture, so there is still a mark whose fade can
    // carry the cycle on.
    RefPtr<Sprite> mark = spriteOrEmpty(right ? "dh.png" : "cc.png");
    const Size s = item->contentSize();
    mark->setPosition(0.5f * s.width, 0.5f * s.height);
    // kMarkTag has the same value as the tag of button 1, but the mark is looked up only among the
    // pressed button's children, so the two do not meet.
    item->addChild(mark, 1, kMarkTag);
    if (right) ++rightCount_;
    reactToAnswer(right);
    setMenuEnableFalse();
    moveOutHandTip();
}

void CheckMyopiaScene::setMenuEnableTrue() {
    if (numberMenu_) numberMenu_->setEnabled(true);
}

void CheckMyopiaScene::setMenuEnableFalse() {
    if (numberMenu_) numberMenu_->setEnabled(false);
}

void CheckMyopiaScene::moveOutHandTip() {
    setMenuEnableFalse();
    // The bar takes a fraction: the first answer gives 1 / 5 = 0.2. Without the casts the integer
    // division would give 0 until the last turn.
    if (progressBar_) progressBar_->setProgressPercent(float(turnCount_) / float(kTurns));
    Node* hand = playLayer_->childByTag(kHandTag);
    if (!hand) return;
    // A hand answered while still rising stops rising, so its arrival cannot switch the buttons
    // on again for a second answer.
    hand->stopAllActions();
    hand->runAction(Sequence::create(
        {MoveTo::create(kLeaveTime, {0.5f * w, -h}),
         callBack(&CheckMyopiaScene::removeHandTip)}));
}

// Called by the hand's own action once it is down. The next step hangs on the mark's fade, not on
// the hand, so the hand can be removed right away.
void CheckMyopiaScene::removeHandTip(Node* hand) {
    Node* item = lastPressedItem_.get();
    Node* mark = item ? item->childByTag(kMarkTag) : nullptr;
    if (mark && mark->isRunning()) {
        mark->runAction(Sequence::create({FadeOut::create(kMarkFadeTime),
                                          callBack(&CheckMyopiaScene::showMessage)}));
    }
    hand->removeFromParent(true);
}

void CheckMyopiaScene::showMessage() {
    if (turnCount_ < kTurns) {
        // The faded mark is still a child of the button and must go before the next answer adds
        // another under the same tag.
        if (Node* item = lastPressedItem_.get()) item->removeChildByTag(kMarkTag, true);
        initHandTip();
        return;
    }
    if (finished_) return;
    finished_ = true;
    GameSharedService* game = GameSharedService::getGameInstance();
    const int patient = face_->patientId();
    game->stepIndex = patient == 1 || patient == 2 ? 2 : 3;
    // Five right answers give 3, four give 2, and three or fewer give 1.
    game->myopiaCheckResult = rightCount_ == kTurns ? 3 : rightCount_ == kTurns - 1 ? 2 : 1;
    showSummaryNote(playLayer_.get(), 3);
}

// The eyes follow the finger ---------------------------------------------------------------------

void CheckMyopiaScene::touchesBegan(const std::vector<Touch*>& touches) {
    followTouch(touches);
}

void CheckMyopiaScene::touchesMoved(const std::vector<Touch*>& touches) {
    followTouch(touches);
}
