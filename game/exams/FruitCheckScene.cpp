// The colour check: four turns of three fruits in three colours, no fruit twice, the score.
#include "game/exams/FruitCheckScene.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "engine/action/actions.h"
#include "engine/app/director.h"
#include "engine/audio/audio_engine.h"
#include "game/app/GameSharedService.h"
#include "game/support/JWUtilities.h"

using namespace engine;

namespace {

constexpr float kMenuTime = 0.3f;
constexpr float kCardTime = 0.5f;
// How long the tick or cross stays in view before card and fruits leave, and their way out.
constexpr float kMarkTime = 0.5f;
constexpr float kLeaveTime = 0.5f;
constexpr float kButtonGap = 5;
// A fruit whose picture is missing still gets a button of a fruit's size to tap.
constexpr Size kBlankFruit{96, 96};

struct Colour {
    const char* name;
    int firstFruit;
    int fruits;
};
// By colour code 1..5; the fruits of a colour are numbered on from the previous colour's.
constexpr Colour kColourTable[FruitCheckScene::kColours] = {
    {"green", 1, 5}, {"orange", 6, 3}, {"purple", 9, 1}, {"red", 10, 4}, {"yellow", 14, 4}};

const Colour& colourOf(int colour) {
    assert(colour >= 1 && colour <= FruitCheckScene::kColours && "colour codes run from 1 to 5");
    return kColourTable[std::clamp(colour, 1, FruitCheckScene::kColours) - 1];
}

bool contains(const std::vector<int>& list, int n) { return std::find(list.begin(), list.end(), n) != list.end(); }

// The generator starts again from the clock the game runs on, in whole seconds: the virtual
// clock when the game plays itself or is under test, so the same game plays the same fruits.
void reseedFromClock() { srand48(long(Director::instance().time())); }

// One of `choices` (never empty), uniformly: drawing among what is allowed always ends.
int drawFrom(const std::vector<int>& choices) { return choices[size_t(lrand48() % long(choices.size()))]; }

}  // namespace

int FruitCheckScene::colourOfFruit(int fruitId) {
    for (int c = kColours; c >= 1; --c) {
        if (fruitId >= colourOf(c).firstFruit) return c;
    }
    return 1;
}

std::string FruitCheckScene::fruitPicture(int fruitId) {
    const Colour& c = colourOf(colourOfFruit(fruitId));
    if (c.fruits == 1) return std::string(c.name) + ".png";
    return std::string(c.name) + "_" + JWUtilities::convertIntToString(fruitId - c.firstFruit + 1) + ".png";
}

std::string FruitCheckScene::cardPicture(int colour) { return std::string("tip_") + colourOf(colour).name + ".png"; }

RefPtr<Scene> FruitCheckScene::scene() { return sceneOf<FruitCheckScene>(); }

RefPtr<FruitCheckScene> FruitCheckScene::create() {
    RefPtr<FruitCheckScene> layer(new FruitCheckScene());
    return layer->init() ? layer : nullptr;
}

bool FruitCheckScene::init() {
    if (!initExam()) return false;
    fruitButtons_.clear();
    askedColours_.clear();
    rightCount_ = 0;
    menuCount_ = 0;
    turnCount_ = 0;
    turnStart_ = 0;
    colourTip_ = nullptr;
    fruitMenu_ = nullptr;

    faceLayer_ = addRegionLayer(Pin::MiddleBottom, 1);
    bottomLayer_ = addRegionLayer(Pin::LeftBottom, 2);
    playLayer_ = addRegionLayer(Pin::LeftBottom, 3);
    topLayer_ = addRegionLayer(Pin::LeftTop, 3);
    initFace(true);
    initMenuandTool();
    startWatchingTouches();
    return true;
}

float FruitCheckScene::tableHeight() const { return tableSprite_ ? tableSprite_->contentSize().height : 0; }

void FruitCheckScene::initMenuandTool() {
    addTable(playLayer_.get(), 0);
    addGauge(faceLayer_.get(), {designSize_.width * 0.9f, designSize_.height * 0.6f}, 0);

    initFruitMenu();
    initColorMessage();
}

std::vector<int> FruitCheckScene::unusedFruits(int colour) const {
    std::vector<int> unused;
    const Colour& c = colourOf(colour);
    for (int fruit = c.firstFruit; fruit < c.firstFruit + c.fruits; ++fruit) {
        const bool shown = std::any_of(fruitButtons_.begin(), fruitButtons_.end(),
                                       [fruit](const auto& b) { return b->fruitId == fruit; });
        if (!shown) unused.push_back(fruit);
    }
    return unused;
}

RefPtr<FruitMenuItemImage> FruitCheckScene::makeFruitButton(int colour, int fruitId) {
    const std::string picture = fruitPicture(fruitId);
    RefPtr<FruitMenuItemImage> button =
        FruitMenuItemImage::createLockItem(picture, picture, picture, this, &FruitCheckScene::menuItemCallBack);
    // The loader has named the missing picture; the turn can still be answered.
    if (!button)
        button = FruitMenuItemImage::createBlank(kBlankFruit,
                                                 FruitMenuItemImage::weakAction(this, &FruitCheckScene::menuItemCallBack));
    if (!button) return nullptr;
    button->setTag(kButtonTagBase + colour);
    button->colour = colour;
    button->fruitId = fruitId;
    return button;
}

void FruitCheckScene::initFruitMenu() {
    ++menuCount_;
    if (Menu* old = fruitMenu_.get()) old->removeFromParent(true);
    fruitMenu_ = nullptr;
    turnStart_ = fruitButtons_.size();

    std::vector<RefPtr<MenuItem>> items;
    std::vector<int> menuColours;
    for (int i = 0; i < kFruitsPerTurn; ++i) {
        // Three colours a turn, each with a fruit not shown yet. The colour is drawn among those
        // that qualify, so the draw always ends; over four turns of three one always does.
        reseedFromClock();
        std::vector<int> colours;
        for (int c = 1; c <= kColours; ++c) {
            if (!contains(menuColours, c) && !unusedFruits(c).empty()) colours.push_back(c);
        }
        if (colours.empty()) break;
        const int colour = drawFrom(colours);
        reseedFromClock();
        const int fruit = drawFrom(unusedFruits(colour));
        RefPtr<FruitMenuItemImage> button = makeFruitButton(colour, fruit);
        if (!button) continue;
        menuColours.push_back(colour);
        items.push_back(button);
        fruitButtons_.push_back(button);
    }

    RefPtr<Menu> menu = Menu::createWithArray(items);
    if (!menu) return;
    const float y = tableHeight() * 0.75f;
    menu->setEnabled(false);
    menu->setPosition(designSize_.width * 1.5f, y);
    menu->runAction(Sequence::create(
        {MoveTo::create(kMenuTime, {designSize_.width * 0.5f, y}), callBack(&FruitCheckScene::setMenuEnable)}));
    playLayer_->addChild(menu, 0);
    menu->alignItemsHorizontally(kButtonGap);
    fruitMenu_ = menu.get();
}

void FruitCheckScene::initColorMessage() {
    // The asked colour is drawn among this turn's buttons: it is always on exactly one of them.
    std::vector<int> onShow;
    for (size_t i = turnStart_; i < fruitButtons_.size(); ++i) onShow.push_back(fruitButtons_[i]->colour);
    if (onShow.empty()) return;
    const int colour = drawFrom(onShow);
    askedColours_.push_back(colour);
    ++turnCount_;

    RefPtr<Sprite> card = spriteOrEmpty(cardPicture(colour));
    const float y = designSize_.height * 0.8f;
    card->setPosition(designSize_.width * 1.5f, y);
    playLayer_->addChild(card, -1, kCardTag);
    card->runAction(MoveTo::create(kCardTime, {designSize_.width * 0.5f, y}));
    colourTip_ = card.get();
}

void FruitCheckScene::setMenuEnable() {
    if (Menu* menu = fruitMenu_.get()) menu->setEnabled(true);
}

void FruitCheckScene::menuItemCallBack(Node* node) {
    auto* button = dynamic_cast<FruitMenuItemImage*>(node);
    if (!button) return;
    AudioEngine::instance().playEffect("main_button.wav");
    const bool right = !askedColours_.empty() && button->tag() == kButtonTagBase + askedColours_.back();
    RefPtr<Sprite> mark = spriteOrEmpty(right ? "dh.png" : "cc.png");
    const Size s = button->contentSize();
    mark->setPosition(s.width * 0.5f, s.height * 0.8f);
    button->addChild(mark);
    if (right) ++rightCount_;
    reactToAnswer(right);
    // One answer per turn; the tapped fruit shows its disabled picture, the same fruit.
    if (Menu* menu = fruitMenu_.get()) menu->setEnabled(false);
    button->setEnabled(false);
    moveOutHandTip();
}

void FruitCheckScene::moveOutHandTip() {
    if (progressBar_) progressBar_->setProgressPercent(float(turnCount_) / float(kTurns));
    // The mark stays in view a moment; then card and fruits leave to the left together.
    if (Sprite* card = colourTip_.get()) {
        card->runAction(Sequence::create({DelayTime::create(kMarkTime),
                                          MoveTo::create(kLeaveTime, {designSize_.width * -1.5f, designSize_.height * 0.8f})}));
    }
    Menu* menu = fruitMenu_.get();
    if (!menu) return;
    menu->runAction(Sequence::create(
        {DelayTime::create(kMarkTime), MoveTo::create(kLeaveTime, {designSize_.width * -1.5f, tableHeight() * 0.75f}),
         callBack(&FruitCheckScene::removeHandTip)}));
}

void FruitCheckScene::removeHandTip(Node* node) {
    if (fruitMenu_.get() == node) fruitMenu_ = nullptr;
    if (node) node->removeFromParent(true);
    if (Sprite* card = colourTip_.get()) card->removeFromParent(true);
    colourTip_ = nullptr;
    if (turnCount_ < kTurns) {
        initFruitMenu();
        initColorMessage();
        return;
    }
    GameSharedService* game = GameSharedService::getGameInstance();
    game->stepIndex = face_->patientId() == 2 ? 4 : 6;
    game->fruitCheckResult = rightCount_ == kTurns ? 3 : rightCount_ == kTurns - 1 ? 2 : 1;
    showSummaryNote(playLayer_.get(), 2);
}

void FruitCheckScene::touchesBegan(const std::vector<Touch*>& touches) { followTouch(touches); }

void FruitCheckScene::touchesMoved(const std::vector<Touch*>& touches) { followTouch(touches); }
