// The colour check: three fruit buttons slide in on the table, a card naming a colour slides in
// above them, and the player taps the fruit of that colour. Four turns, then the score.
#pragma once

#include <string>
#include <vector>

#include "engine/action/action.h"
#include "engine/ui/menu.h"
#include "game/exams/ExamScene.h"
#include "game/exams/FruitMenuItemImage.h"

class FruitCheckScene : public ExamScene {
public:
    static constexpr int kCardTag = 6000;
    // A fruit button's tag is kButtonTagBase + its colour.
    static constexpr int kButtonTagBase = 2000;
    static constexpr int kTurns = 4;
    static constexpr int kFruitsPerTurn = 3;
    static constexpr int kColours = 5;
    static constexpr int kFruits = 17;

    // The colour (1 green, 2 orange, 3 purple, 4 red, 5 yellow) of a fruit number 1..17.
    static int colourOfFruit(int fruitId);
    static std::string fruitPicture(int fruitId);
    static std::string cardPicture(int colour);

    static engine::RefPtr<engine::Scene> scene();
    static engine::RefPtr<FruitCheckScene> create();
    bool init() override;

    void initMenuandTool();
    void initFruitMenu();
    void initColorMessage();
    void menuItemCallBack(engine::Node* node);
    void setMenuEnable();
    void moveOutHandTip();
    void removeHandTip(engine::Node* node);

    void touchesBegan(const std::vector<engine::Touch*>& touches) override;
    void touchesMoved(const std::vector<engine::Touch*>& touches) override;
    void touchesEnded(const std::vector<engine::Touch*>&) override {}

    // What tests and the scripted player's checks read.
    engine::Node* bottomLayer() const { return bottomLayer_.get(); }
    engine::Sprite* tableSprite() const { return tableSprite_; }
    engine::Menu* fruitMenu() const { return fruitMenu_.get(); }
    engine::Sprite* colourTip() const { return colourTip_.get(); }
    const std::vector<engine::RefPtr<FruitMenuItemImage>>& fruitButtons() const { return fruitButtons_; }
    const std::vector<int>& askedColours() const { return askedColours_; }
    int menuCount() const { return menuCount_; }
    int turnCount() const { return turnCount_; }
    int rightCount() const { return rightCount_; }

protected:
    FruitCheckScene() = default;

private:
    // The fruits of `colour` no button of this examination has shown yet.
    std::vector<int> unusedFruits(int colour) const;
    engine::RefPtr<FruitMenuItemImage> makeFruitButton(int colour, int fruitId);
    float tableHeight() const;

    engine::RefPtr<engine::Layer> bottomLayer_;
    // Children of playLayer, which the scene keeps alive; forgotten once removed.
    engine::WeakPtr<engine::Menu> fruitMenu_;
    engine::WeakPtr<engine::Sprite> colourTip_;
    std::vector<engine::RefPtr<FruitMenuItemImage>> fruitButtons_;
    // Where this turn's buttons begin in fruitButtons_.
    size_t turnStart_ = 0;
    std::vector<int> askedColours_;
    int menuCount_ = 0;
    int turnCount_ = 0;
    int rightCount_ = 0;
};
