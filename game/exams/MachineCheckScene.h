// The lens machine: one eye covered, the player drags lenses into the machine before the other
// eye until the one that sharpens the chart is found, then the same for the second eye.
#pragma once

#include <vector>

#include "engine/action/action.h"
#include "game/exams/ExamScene.h"
#include "game/widgets/PatientFace.h"
#include "game/widgets/VLTouchableSprite.h"

class MachineCheckScene : public ExamScene, public VLTouchableSpriteDelegate {
public:
    static constexpr int kLensCount = 8;
    static constexpr int kLeftLensTagBase = 6000;
    static constexpr int kRightLensTagBase = 8000;
    // Start values: none is a lens number, and they differ from each other.
    static constexpr int kNoMovedLens = -100;
    static constexpr int kNoInsertedTag = -100;
    static constexpr int kNoLeftInserted = -200;
    static constexpr int kNoRightInserted = -300;

    static engine::RefPtr<engine::Scene> scene();
    static engine::RefPtr<MachineCheckScene> create();
    bool init() override;

    void initLeftGlasses();
    void initRightGlasses();
    void leftEyeConcernedToolAnimation();
    void rightEyeConcernedToolAnimation();

    void didStartMovingSprite(VLTouchableSprite*) override {}
    void didMoveSprite(VLTouchableSprite* sprite) override;
    void didEndMovingSprite(VLTouchableSprite* sprite) override;

    void touchesBegan(const std::vector<engine::Touch*>&) override {}

    void onEnter() override;
    void onExit() override;

    // What tests and the scripted player's checks read.
    engine::Node* noteLayer() const { return noteLayer_.get(); }
    const std::vector<VLTouchableSprite*>& leftLenses() const { return leftLenses_; }
    const std::vector<VLTouchableSprite*>& rightLenses() const { return rightLenses_; }
    const std::vector<engine::Vec2>& leftLensHomes() const { return leftLensHomes_; }
    const std::vector<engine::Vec2>& rightLensHomes() const { return rightLensHomes_; }
    engine::Sprite* tableSprite() const { return tableSprite_; }
    engine::Sprite* machineSprite() const { return machineSprite_; }
    engine::Sprite* machineFront() const { return machineFront_; }
    engine::Sprite* leftChartBefore() const { return leftChartBefore_; }
    engine::Sprite* leftChartAfter() const { return leftChartAfter_; }
    engine::Sprite* rightChartBefore() const { return rightChartBefore_; }
    engine::Sprite* rightChartAfter() const { return rightChartAfter_; }
    engine::Sprite* leftFrame() const { return leftFrame_.get(); }
    engine::Sprite* rightFrame() const { return rightFrame_.get(); }
    engine::Sprite* leftTestCover() const { return leftTestCover_.get(); }
    engine::Sprite* rightTestCover() const { return rightTestCover_.get(); }
    bool leftTestActive() const { return leftTestActive_; }
    bool rightTestActive() const { return rightTestActive_; }
    int leftTarget() const { return leftTarget_; }
    int rightTarget() const { return rightTarget_; }
    int movedLens() const { return movedLens_; }
    int insertedLensTag() const { return insertedLensTag_; }
    int leftInsertedLens() const { return leftInsertedLens_; }
    int rightInsertedLens() const { return rightInsertedLens_; }

    // Where a lens sits in the machine before the left-side eye (true) or the other one, in
    // playLayer, for the shared state's patient on this device.
    static engine::Vec2 lensSlot(int patientId, bool leftSide);

protected:
    MachineCheckScene() = default;
    ~MachineCheckScene() override;

private:
    // One of the two tests; the left-side eye's first, then the other's.
    struct Test {
        std::vector<VLTouchableSprite*>* lenses;
        std::vector<engine::Vec2>* homes;
        int tagBase;
        bool* active;
        int* inserted;
        int target;
        engine::Sprite* chartBefore;
        engine::Sprite* chartAfter;
        engine::WeakPtr<engine::Sprite>* frame;
        void (MachineCheckScene::*done)();
    };
    Test test(bool leftSide);
    void insertLens(VLTouchableSprite* lens, bool leftSide);
    void sendHome(VLTouchableSprite* lens, const Test& t);
    void addCharts(bool leftSide, engine::Vec2 at);
    void addLenses(bool leftSide, float homeX, float startX);
    void setLensDelegates(VLTouchableSpriteDelegate* delegate);
    engine::RefPtr<engine::Layer> noteLayer_;
    // Children of playLayer, which the scene keeps alive (the lenses never leave it).
    std::vector<VLTouchableSprite*> leftLenses_, rightLenses_;
    std::vector<engine::Vec2> leftLensHomes_, rightLensHomes_;
    engine::Sprite* leftChartBefore_ = nullptr;
    engine::Sprite* rightChartBefore_ = nullptr;
    engine::Sprite* leftChartAfter_ = nullptr;
    engine::Sprite* rightChartAfter_ = nullptr;
    engine::WeakPtr<engine::Sprite> leftFrame_, rightFrame_;
    engine::Sprite* machineSprite_ = nullptr;
    engine::Sprite* machineFront_ = nullptr;
    engine::WeakPtr<engine::Sprite> rightTestCover_, leftTestCover_;
    bool leftTestActive_ = true;
    bool rightTestActive_ = true;
    int leftTarget_ = 1;
    int rightTarget_ = 1;
    int movedLens_ = kNoMovedLens;
    int insertedLensTag_ = kNoInsertedTag;
    int leftInsertedLens_ = kNoLeftInserted;
    int rightInsertedLens_ = kNoRightInserted;
};
