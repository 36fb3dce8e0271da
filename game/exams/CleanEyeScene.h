// The eye rinse, first examination of patients 1, 3 and 4: drag a bottle onto an eye and hold it
// until a tear forms, the same with the other bottle on the other eye, then wipe both tears away.
#pragma once

#include <vector>

#include "engine/action/action.h"
#include "engine/scene/particle_system.h"
#include "game/exams/ExamScene.h"
#include "game/exams/TearWiping.h"
#include "game/widgets/PatientFace.h"
#include "game/widgets/ProgressBar.h"
#include "game/widgets/VLTouchableSprite.h"

class CleanEyeScene : public ExamScene, public VLTouchableSpriteDelegate {
public:
    // Bottle states.
    static constexpr int kFree = 0, kDocked = 1, kDone = 2;
    static constexpr int kFullCount = 100;
    static constexpr float kRinseInterval = 0.05f;
    static constexpr float kSpraySoundInterval = 3;

    static engine::RefPtr<engine::Scene> scene();
    static engine::RefPtr<CleanEyeScene> create();
    bool init() override;

    void didStartMovingSprite(VLTouchableSprite* sprite) override;
    void didMoveSprite(VLTouchableSprite* sprite) override;
    void didEndMovingSprite(VLTouchableSprite* sprite) override;

    void touchesBegan(const std::vector<engine::Touch*>& touches) override;
    void touchesEnded(const std::vector<engine::Touch*>& touches) override;
    void touchesCancelled(const std::vector<engine::Touch*>& touches) override;

    void updateLeftBottle(float dt);
    void updateRightBottle(float dt);
    void soundPenShuiSchedule(float dt);
    void updateProgress();
    void showSignal1(float dt);
    void showSignal2(float dt);


    // What tests and the scripted player's checks read.
    VLTouchableSprite* leftBottle() const { return bottles_[kLeft].sprite; }
    VLTouchableSprite* rightBottle() const { return bottles_[kRight].sprite; }
    VLTouchableSprite* tissue() const { return wiping_.tissue(); }
    engine::Sprite* leftTear() const { return wiping_.tear(kLeft); }
    engine::Sprite* rightTear() const { return wiping_.tear(kRight); }
    engine::Sprite* leftSignal() const { return bottles_[kLeft].signal.get(); }
    engine::Sprite* rightSignal() const { return bottles_[kRight].signal.get(); }
    engine::ParticleSystem* sprayParticle() const { return sprayParticle_.get(); }
    int leftBottleState() const { return bottles_[kLeft].state; }
    int rightBottleState() const { return bottles_[kRight].state; }
    int leftBottleCount() const { return bottles_[kLeft].count; }
    int rightBottleCount() const { return bottles_[kRight].count; }
    int leftTearOpacity() const { return wiping_.opacity(kLeft); }
    int rightTearOpacity() const { return wiping_.opacity(kRight); }
    bool isSpraySoundOn() const { return spraySoundOn_; }

    // Home positions and docks in playLayer.
    static engine::Vec2 leftBottleHome();
    static engine::Vec2 rightBottleHome();
    static engine::Vec2 tissueHome();
    static engine::Vec2 leftEyeDock();
    static engine::Vec2 rightEyeDock();

protected:
    CleanEyeScene() = default;

private:
    static constexpr int kLeft = TearWiping::kLeft, kRight = TearWiping::kRight;
    // A rinse bottle; index kLeft or kRight is also the bottle's side.
    struct Bottle {
        VLTouchableSprite* sprite = nullptr;  // a child of playLayer
        int state = kFree;
        int count = 0;
        engine::WeakPtr<engine::Sprite> signal;
    };

    int sideOf(const VLTouchableSprite* sprite) const;
    void showProgressFrame();
    void dockIfOnFreeEye(int side);
    void pressBottle(int side);
    void releaseBottles();
    void updateBottle(int side);
    void showSignal(int side);
    // The press-and-hold hint for a bottle of that size, its animation running.
    static engine::RefPtr<engine::Sprite> holdHint(engine::Size bottle);
    void checkFinished();
    // Children of playLayer, which the scene keeps alive.
    Bottle bottles_[2];
    TearWiping wiping_;
    bool leftEyeTaken_ = false, rightEyeTaken_ = false;
    bool bottleTargetsLeftEye_ = false;
    bool signalAllowed_ = true;
    engine::WeakPtr<engine::ParticleSystem> sprayParticle_;
    bool spraySoundOn_ = false;
    int sprayEffectId_ = 0;
    bool finished_ = false;
};
