// The eye drops, first examination of patient 2 and second of patients 3 and 4: hold a dropper
// over an eye and squeeze its bulb three times, the same with the other dropper on the other eye,
// then wipe both tears away.
#pragma once

#include <vector>

#include "engine/action/action.h"
#include "game/exams/ExamScene.h"
#include "game/exams/TearWiping.h"
#include "game/widgets/PatientFace.h"
#include "game/widgets/ProgressBar.h"
#include "game/widgets/VLTouchableSprite.h"

class EyeDropsScene : public ExamScene, public VLTouchableSpriteDelegate {
public:
    // Dropper states.
    static constexpr int kFree = 0, kDocked = 1, kDone = 2;
    static constexpr int kSqueezes = 3;
    // A free dropper leans over the desk; docked it hangs straight.
    static constexpr float kRestingRotation = -20;

    static engine::RefPtr<engine::Scene> scene();
    static engine::RefPtr<EyeDropsScene> create();
    bool init() override;

    void didStartMovingSprite(VLTouchableSprite* sprite) override;
    void didMoveSprite(VLTouchableSprite* sprite) override;
    void didEndMovingSprite(VLTouchableSprite* sprite) override;

    void touchesBegan(const std::vector<engine::Touch*>& touches) override;

    void showSignal1(float dt);
    void showSignal2(float dt);
    void updateProgress();


    // What tests and the scripted player's checks read.
    VLTouchableSprite* leftDropper() const { return droppers_[kLeft].sprite; }
    VLTouchableSprite* rightDropper() const { return droppers_[kRight].sprite; }
    ProgressBar* leftDropperLiquid() const { return droppers_[kLeft].liquid; }
    ProgressBar* rightDropperLiquid() const { return droppers_[kRight].liquid; }
    VLTouchableSprite* tissue() const { return wiping_.tissue(); }
    engine::Sprite* leftTear() const { return wiping_.tear(kLeft); }
    engine::Sprite* rightTear() const { return wiping_.tear(kRight); }
    engine::Sprite* leftSignal() const { return droppers_[kLeft].signal.get(); }
    engine::Sprite* rightSignal() const { return droppers_[kRight].signal.get(); }
    int leftDropperState() const { return droppers_[kLeft].state; }
    int rightDropperState() const { return droppers_[kRight].state; }
    int leftDropCount() const { return droppers_[kLeft].count; }
    int rightDropCount() const { return droppers_[kRight].count; }
    int leftTearOpacity() const { return wiping_.opacity(kLeft); }
    int rightTearOpacity() const { return wiping_.opacity(kRight); }

    // Places in playLayer.
    static engine::Vec2 leftDropperHome();
    static engine::Vec2 rightDropperHome();
    static engine::Vec2 tissueHome();
    static engine::Vec2 leftEyeDock();
    static engine::Vec2 rightEyeDock();
    // The bulb, in a dropper's own space: the upper 40 % of its picture.
    static engine::Rect bulbOf(const engine::Node* dropper);

protected:
    EyeDropsScene() = default;

private:
    static constexpr int kLeft = TearWiping::kLeft, kRight = TearWiping::kRight;
    // A dropper; index kLeft or kRight is also the dropper's side.
    struct Dropper {
        VLTouchableSprite* sprite = nullptr;  // a child of playLayer
        ProgressBar* liquid = nullptr;        // a child of the dropper; null without its picture
        int state = kFree;
        int count = 0;
        engine::WeakPtr<engine::Sprite> signal;
    };

    int sideOf(const VLTouchableSprite* sprite) const;
    engine::Vec2 homeOf(int side) const;
    void dockIfOverFreeEye(int side);
    void squeeze(int side);
    void letDropFall(int side);
    void treatEye(int side);
    void showSignal(int side);
    void checkFinished();

    Dropper droppers_[2];
    TearWiping wiping_;
    bool leftEyeTaken_ = false, rightEyeTaken_ = false;
    bool dropperTargetsLeftEye_ = false;
    bool signalAllowed_ = true;
    bool finished_ = false;
};
