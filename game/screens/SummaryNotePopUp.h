// The notebook page shown after every examination: balloons float up, then the page lists the
// patient's examinations with a stamp on each one done so far. A tap moves on to the next screen.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "engine/ui/menu_item.h"
#include "game/app/GameSharedService.h"

// The grade a stamp shows.
enum SummaryEnum { kSummaryDone = 0, kSummaryNormal = 1, kSummaryGood = 2, kSummaryGreat = 3 };

class SummaryNotePopUp : public engine::Sprite {
public:
    static constexpr int kBalloonCount = 15;

    static engine::RefPtr<SummaryNotePopUp> spriteWithFileName(std::string_view name);
    virtual bool initSprite() { return true; }

    void onEnter() override;
    void initQiQiuVector();
    void showQiQiuAnimation();
    void showPopUp();
    void initConcernItems();
    void showZhangZi(int n);
    void showSummaryResult(int row, int grade);
    void exitClick(engine::Node* sender);
    // Leaves the notebook for `next`; null keeps it up.
    void goOn(engine::RefPtr<engine::Scene> next);

    // The stamp picture for a grade.
    static const char* stampFile(int grade);
    // Row r's label (1..9, 0 = no row) and grade for a patient, from the shared state.
    static int labelOfRow(int row, int patientId);
    static int gradeOfRow(int row, int patientId);
    static float rowHeight(int row);

    // Where the way on comes from: the screen table, unless replaced (tests route to stand-ins).
    using SceneSource = std::function<engine::RefPtr<engine::Scene>(GameScreen)>;
    static void setSceneSource(SceneSource source);

    const std::vector<engine::Sprite*>& balloons() const { return balloons_; }
    const std::vector<engine::Vec2>& balloonStarts() const { return balloonStarts_; }
    const std::vector<engine::Vec2>& balloonEnds() const { return balloonEnds_; }
    engine::MenuItem* exitItem() const { return exitItem_; }

private:
    SummaryNotePopUp() = default;

    float imageScale_ = 0.5f;
    std::vector<std::string> balloonFiles_;
    std::vector<engine::Vec2> balloonStarts_;
    std::vector<engine::Vec2> balloonEnds_;
    std::vector<engine::Sprite*> balloons_;  // children of the note
    std::vector<engine::RefPtr<engine::Sprite>> itemLabels_;
    engine::MenuItem* exitItem_ = nullptr;  // a grandchild, alive while the note is
};
