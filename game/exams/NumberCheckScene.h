// The number chart: a card with a digit rises from behind the table, five number buttons slide in,
// and the player taps the one with the card's digit; after eight cards the score is recorded.
#pragma once

#include <vector>

#include "engine/action/action.h"
#include "engine/ui/menu.h"
#include "game/exams/ExamScene.h"
#include "game/widgets/PatientFace.h"
#include "game/widgets/ProgressBar.h"

class NumberCheckScene : public ExamScene {
public:
    static constexpr int kCardTag = 6000;
    static constexpr int kButtonTagBase = 7000;
    static constexpr int kTurns = 8;
    static constexpr int kButtons = 5;

    static engine::RefPtr<engine::Scene> scene();
    static engine::RefPtr<NumberCheckScene> create();
    bool init() override;

    void initMenuandTool();
    void initNumberTip();
    void initNumberMenu();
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
    engine::Menu* numberMenu() const { return numberMenu_.get(); }
    const std::vector<int>& shownNumbers() const { return shownNumbers_; }
    int turnCount() const { return turnCount_; }
    int currentNumber() const { return currentNumber_; }
    int rightCount() const { return rightCount_; }

protected:
    NumberCheckScene() = default;

private:
    engine::RefPtr<engine::Layer> bottomLayer_;
    // Children of the layers, which the scene keeps alive.
    engine::WeakPtr<engine::Menu> numberMenu_;
    std::vector<int> shownNumbers_;
    int turnCount_ = 0;
    int currentNumber_ = 0;
    int rightCount_ = 0;
};
