// The aiming test played by tilting the device: an aim over each eye in turn is steered onto
// the eyeball; each hit lights a result panel at the bottom and makes the patient smile.
#pragma once

#include <vector>

#include "engine/action/action.h"
#include "engine/input/accelerometer.h"
#include "engine/ui/menu_item.h"
#include "game/exams/ExamScene.h"
#include "game/widgets/PatientFace.h"

class OptometryScene : public ExamScene {
public:
    static constexpr float kCheckInterval = 0.01f;
    static constexpr float kBalanceSoundInterval = 0.15f;
    // Aim units per g of tilt per reading.
    static constexpr float kTiltGain = 9.81f;
    static constexpr float kPauseBetweenEyes = 4;

    static engine::RefPtr<engine::Scene> scene();
    static engine::RefPtr<OptometryScene> create();
    bool init() override;

    void touchesBegan(const std::vector<engine::Touch*>& touches) override;
    void pingHengClick(engine::Node* sender = nullptr);
    // The engine's accelerometer readings arrive here and go to accelerated().
    void didAccelerate(const engine::Acceleration& reading) override { accelerated(reading); }
    void accelerated(const engine::Acceleration& acceleration);
    void updateCheckPosition(float dt);
    void soundpingHengSchedule(float dt = 0);
    void showHighLightLeft();
    void showHighLightRight();

    // What tests and the scripted player's checks read.
    engine::Node* noteLayer() const { return noteLayer_.get(); }
    engine::Sprite* leftAim() const { return leftAim_; }
    engine::Sprite* rightAim() const { return rightAim_; }
    engine::Sprite* leftHint() const { return leftHint_.get(); }
    engine::Sprite* rightHint() const { return rightHint_.get(); }
    engine::Sprite* leftPanelDone() const { return leftPanelDone_; }
    engine::Sprite* rightPanelDone() const { return rightPanelDone_; }
    engine::Sprite* leftPanelFrame() const { return leftPanelFrame_; }
    engine::Sprite* rightPanelFrame() const { return rightPanelFrame_; }
    engine::Sprite* lampSprite() const { return lampSprite_; }
    engine::MenuItem* balanceItem() const { return balanceItem_; }
    // The picture that shows a player without a tilt sensor which keys tilt; null when not shown.
    engine::Sprite* tiltKeysHint() const { return tiltKeysHint_.get(); }
    bool isLeftPhaseActive() const { return leftPhaseActive_; }
    bool isRightPhaseActive() const { return rightPhaseActive_; }
    bool isWaitingForStart() const { return waitingForStart_; }
    engine::Vec2 aimPoint() const { return aimPoint_; }
    // The box each aim is kept in, in faceSprite space: (min x, min y) to (max x, max y).
    engine::Rect aimBox(bool left) const;

protected:
    OptometryScene() = default;

private:
    void initPanels();
    void startBalanceSound();
    void stopBalanceSound();
    bool aimIsOnEyeball(engine::Sprite* eyeball, engine::Sprite* eye) const;
    void leftSuccess();
    void rightSuccess();
    void pulse(engine::Sprite* hint);
    void showTiltKeysHint();
    void hideTiltKeysHint();
    int patientId_ = 0;
    engine::RefPtr<engine::Layer> noteLayer_;
    engine::WeakPtr<engine::Sprite> leftHint_, rightHint_;
    bool leftPhaseActive_ = true;
    bool rightPhaseActive_ = false;
    engine::Vec2 aimPoint_;
    engine::Vec2 eyeOrigin_;
    // Children of the face and of playLayer, which the scene keeps alive.
    engine::Sprite* leftAim_ = nullptr;
    engine::Sprite* rightAim_ = nullptr;
    engine::Sprite* leftPanelFrame_ = nullptr;
    engine::Sprite* rightPanelFrame_ = nullptr;
    engine::Sprite* leftPanel_ = nullptr;
    engine::Sprite* rightPanel_ = nullptr;
    engine::Sprite* leftPanelDone_ = nullptr;
    engine::Sprite* rightPanelDone_ = nullptr;
    engine::Sprite* leftPanelTop_ = nullptr;
    engine::Sprite* rightPanelTop_ = nullptr;
    engine::Sprite* lampSprite_ = nullptr;
    bool waitingForStart_ = true;
    int balanceSoundId_ = -100;
    engine::MenuItem* balanceItem_ = nullptr;

    engine::WeakPtr<engine::Sprite> tiltKeysHint_;
    bool tiltKeysHintShown_ = false;
    int readings_ = 0;
};
