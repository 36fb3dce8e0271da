// The finger count: a hand rises from behind the desk showing one to five fingers and the player
// taps the matching number. Five turns, each number once; the right answers give the grade.
#pragma once

#include <vector>

#include "engine/action/action.h"
#include "engine/ui/menu.h"
#include "game/exams/ExamScene.h"
#include "game/widgets/PatientFace.h"
#include "game/widgets/ProgressBar.h"

class CheckMyopiaScene : public ExamScene {
public:
    static constexpr int kTurns = 5;
    static constexpr int kHandTag = 5000;
    // Number button n has the tag kNumberTag + n; the answer mark on it kMarkTag.
    static constexpr int kNumberTag = 3000;
    static constexpr int kMarkTag = 3001;

    static engine::RefPtr<engine::Scene> scene();
    static engine::RefPtr<CheckMyopiaScene> create();
    bool init() override;

    void touchesBegan(const std::vector<engine::Touch*>& touches) override;
    void touchesMoved(const std::vector<engine::Touch*>& touches) override;
    void touchesEnded(const std::vector<engine::Touch*>&) override {}

    void menuItemCallBack(engine::Node* item);
    void setMenuEnableTrue();
    void setMenuEnableFalse();
    void initHandTip();
    void moveOutHandTip();
    void removeHandTip(engine::Node* hand);
    void showMessage();

    // What tests and the scripted player's checks read.
    engine::Menu* numberMenu() const { return numberMenu_; }
    const std::vector<int>& shownNumbers() const { return shownNumbers_; }
    int turnCount() const { return turnCount_; }
    int rightCount() const { return rightCount_; }
    // The number the hand shows now (0 before the first turn).
    int currentNumber() const { return shownNumbers_.empty() ? 0 : shownNumbers_.back(); }

protected:
    CheckMyopiaScene() = default;

private:
    void initTool();
    void initMenu();
    float tableHeight() const;
    // Children of playLayer, which the scene keeps alive.
    engine::Menu* numberMenu_ = nullptr;

    std::vector<int> shownNumbers_;
    int turnCount_ = 0;
    int rightCount_ = 0;
    engine::WeakPtr<engine::Node> lastPressedItem_;
    bool finished_ = false;
};
