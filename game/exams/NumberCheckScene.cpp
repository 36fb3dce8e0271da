// The number chart: eight cards with eight different digits, five buttons a turn, the score.
#include "game/exams/NumberCheckScene.h"

#include <algorithm>
#include <cstdlib>

#include "engine/action/actions.h"
#include "engine/audio/audio_engine.h"
#include "game/app/GameSharedService.h"

using namespace engine;

namespace {

// Runs a round of digit questions: a random digit not yet used goes on a card, and a row of
// buttons holds that digit among random wrong ones. A tap marks the button, updates the score and
// sinks the card; when the card is down, either the next turn is dealt or the result is recorded
// and the summary note opens. The turns are thus chained by action callbacks, not by a timer. The
// card must be dealt before its buttons, because they are built around currentNumber_.
constexpr float kCardTime = 0.5f;
constexpr float kMenuTime = 0.3f;
constexpr float kButtonGap = 5;

bool contains(const std::vector<int>& list, int n) {
    return std::find(list.begin(), list.end(), n) != list.end();
}

}  // namespace

RefPtr<Scene> NumberCheckScene::scene() {
    return sceneOf<NumberCheckScene>();
}

RefPtr<NumberCheckScene> NumberCheckScene::create() {
    RefPtr<NumberCheckScene> layer(new NumberCheckScene());
    return layer->init() ? layer : nullptr;
}

bool NumberCheckScene::init() {
    if (!initExam()) return false;
    turnCount_ = 0;
    numberMenu_ = nullptr;
    rightCount_ = 0;

    faceLayer_ = addRegionLayer(Pin::MiddleBottom, 1);
    bottomLayer_ = addRegionLayer(Pin::LeftBottom, 2);
    playLayer_ = addRegionLayer(Pin::LeftBottom, 3);
    topLayer_ = addRegionLayer(Pin::LeftTop, 3);
    initFace(true);
    initMenuandTool();
    startWatchingTouches();
    return true;
}

void NumberCheckScene::initMenuandTool() {
    // The table goes in first: the card and the buttons both take their height from tableSprite_.
    addTable(playLayer_.get(), 0);
    addGauge(faceLayer_.get(), {designSize_.width * 0.9f, designSize_.height * 0.55f}, 0);

    initNumberTip();
    initNumberMenu();
}

void NumberCheckScene::initNumberTip() {
    // Eight cards out of ten digits: a digit not shown yet always exists.
    do {
        currentNumber_ = int(lrand48() % 10);
    } while (contains(shownNumbers_, currentNumber_));
    // Each deal adds one digit and one turn, so turnCount_ equals the length of shownNumbers_, and
    // the last entry is the digit on the card, which menuItemCallBack relies on.
    shownNumbers_.push_back(currentNumber_);
    ++turnCount_;

    RefPtr<Sprite> card = spriteOrEmpty(numbered("sm-%d.png", currentNumber_));
    // With the anchor at the bottom middle, the positions below are those of the card's foot.
    card->setAnchorPoint({0.5f, 0});
    card->setPosition(designSize_.width * 0.5f, -designSize_.height);
    playLayer_->addChild(card, -1, kCardTag);
    // It rises from behind the table and stands with its foot just under the table's top edge.
    card->runAction(Sequence::create(
        {MoveTo::create(kCardTime, {designSize_.width * 0.5f, tableSprite_->contentSize().height * 0.9f}),
         callBack(&NumberCheckScene::setMenuEnable)}));
}

void NumberCheckScene::initNumberMenu() {
    // Between turns removeHandTip has already taken the old row away; this covers a call made
    // while one is still up.
    if (Menu* old = numberMenu_.get()) old->removeFromParent(true);
    numberMenu_ = nullptr;

    std::vector<int> distractors;
    while (distractors.size() < kButtons - 1) {
        int d;
        // The card's digit and digits already drawn are thrown again, so no two buttons show the
        // same number.
        do {
            d = int(lrand48() % 10);
        } while (d == currentNumber_ || contains(distractors, d));
        distractors.push_back(d);
    }
    // The right button goes before the first odd distractor, or last when all are even.
    std::vector<int> digits;
    // With card 3 and distractors 4, 7, 2, 9 the row reads 4, 3, 7, 2, 9; with 0, 2, 4, 8 the 3
    // comes last.
    bool placed = false;
    for (int d : distractors) {
        if (!placed && d % 2 == 1) {
            digits.push_back(currentNumber_);
            placed = true;
        }
        digits.push_back(d);
    }
    if (!placed) digits.push_back(currentNumber_);

    std::vector<RefPtr<MenuItem>> items;
    for (int d : digits) {
        RefPtr<MenuItemImage> item = MenuItemImage::create(numbered("shuzi_%d.png", d), numbered("shuzi%d.png", d));
        if (!item) continue;
        item->setTarget(this, &NumberCheckScene::menuItemCallBack);
        item->setTag(kButtonTagBase + d);
        items.push_back(item);
    }
    RefPtr<Menu> menu = Menu::createWithArray(items);
    if (!menu) return;
    const float y = tableSprite_->contentSize().height * 0.5f;
    menu->setEnabled(false);
    menu->setPosition(designSize_.width * 1.5f, y);
    // The row arrives after 0.3 s, the card only after 0.5 s, so the player can answer while the
    // card is still rising.
    menu->runAction(Sequence::create(
        {MoveTo::create(kMenuTime, {designSize_.width * 0.5f, y}), callBack(&NumberCheckScene::setMenuEnable)}));
    playLayer_->addChild(menu, 0);
    menu->alignItemsHorizontally(kButtonGap);
    numberMenu_ = menu.get();
}

void NumberCheckScene::setMenuEnable() {
    if (Menu* menu = numberMenu_.get()) menu->setEnabled(true);
}

void NumberCheckScene::menuItemCallBack(Node* button) {
    AudioEngine::instance().playEffect("main_button.wav");
    // The tag carries the digit: while the card shows 3, only the button tagged 7003 is right.
    const bool right = !shownNumbers_.empty() && button->tag() == kButtonTagBase + shownNumbers_.back();
    if (RefPtr<Sprite> mark = Sprite::create(right ? "dh.png" : "cc.png")) {
        const Size s = button->contentSize();
        mark->setPosition(s.width * 0.5f, s.height * 0.5f);
        button->addChild(mark);
    }
    if (right) ++rightCount_;
    reactToAnswer(right);
    // One answer per turn.
    if (Menu* menu = numberMenu_.get()) menu->setEnabled(false);
    moveOutHandTip();
}

void NumberCheckScene::moveOutHandTip() {
    // turnCount_ already includes the turn just answered: the first gives 0.125, the eighth gives
    // 1. The factor is tied to kTurns being 8.
    if (progressBar_) progressBar_->setProgressPercent(float(turnCount_) * 0.125f);
    Node* card = playLayer_->childByTag(kCardTag);
    if (!card) return;
    // A card answered while still rising stops rising, so its arrival cannot open the menu again.
    card->stopAllActions();
    card->runAction(Sequence::create({MoveTo::create(kCardTime, {designSize_.width * 0.5f, -designSize_.height}),
                                      callBack(&NumberCheckScene::removeHandTip)}));
}

void NumberCheckScene::removeHandTip(Node* card) {
    if (card) card->removeFromParent(true);
    if (Menu* menu = numberMenu_.get()) menu->removeFromParent(true);
    numberMenu_ = nullptr;
    if (turnCount_ < kTurns) {
        initNumberTip();
        initNumberMenu();
        return;
    }
    GameSharedService* game = GameSharedService::getGameInstance();
    game->stepIndex = face_->patientId() == 1 ? 4 : 5;
    // Eight right answers give 3, seven give 2, six or fewer give 1. These limits are literals, so
    // they must change along with kTurns.
    game->numberCheckResult = rightCount_ == 8 ? 3 : rightCount_ == 7 ? 2 : 1;
    showSummaryNote(playLayer_.get(), 5);
}

void NumberCheckScene::touchesBegan(const std::vector<Touch*>& touches) {
    followTouch(touches);
}

void NumberCheckScene::touchesMoved(const std::vector<Touch*>& touches) {
    followTouch(touches);
}
