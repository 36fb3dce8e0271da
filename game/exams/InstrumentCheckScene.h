// The instrument check: a lever at the bottom right steers the instrument's right lens part over
// the patient's right eye, then its left part over the left eye; each hit plays a short check.
#pragma once

#include <vector>

#include "engine/action/action.h"
#include "game/exams/ExamScene.h"
#include "game/widgets/PatientFace.h"
#include "game/widgets/VLTouchableSprite.h"

class InstrumentCheckScene : public ExamScene, public VLTouchableSpriteDelegate {
public:
    static constexpr int kLeftEyeTipTag = 101;
    static constexpr int kRightEyeTipTag = 102;
    // The lens centre of each part, as fractions of its picture.
    static constexpr engine::Vec2 kRightLensCentre{0.3829787f, 0.744186f};
    static constexpr engine::Vec2 kLeftLensCentre{0.61702126f, 0.744186f};
    static constexpr int kCheckFrames = 7;
    static constexpr float kCheckFrameTime = 0.05f;

    static engine::RefPtr<engine::Scene> scene();
    static engine::RefPtr<InstrumentCheckScene> create();
    bool init() override;

    void touchesBegan(const std::vector<engine::Touch*>& touches) override;
    void touchesMoved(const std::vector<engine::Touch*>& touches) override;
    void touchesEnded(const std::vector<engine::Touch*>&) override {}

    void didStartMovingSprite(VLTouchableSprite* sprite) override;
    void didMoveSprite(VLTouchableSprite* sprite) override;
    void didEndMovingSprite(VLTouchableSprite* sprite) override;

    void updateJingZiPosition(float dt);
    void playLineAnimation();
    void moveOutSprite();
    void removeSprite();
    void setIsLeftOrNot();
    void eyeTipSprite(engine::Sprite* eyeball);
    void soundJiXieBiSchedule(float dt);


    // What tests and the scripted player's checks read.
    engine::Sprite* leftLensPart() const { return leftLensPart_.get(); }
    engine::Sprite* rightLensPart() const { return rightLensPart_.get(); }
    // The part the lever steers now: the right one while it exists, else the left one.
    engine::Sprite* activeLensPart() const;
    engine::Sprite* leverBase() const { return leverBase_; }
    VLTouchableSprite* leverKnob() const { return leverKnob_; }
    engine::Sprite* leverHint() const { return leverHint_; }
    bool isLeftPhase() const { return isLeftPhase_; }
    bool isEyeTipAllowed() const { return eyeTipAllowed_; }
    float lensHitFactor() const { return lensHitFactor_; }
    // How far the knob's centre may move from the base's centre.
    float leverRange() const;
    // The knob's offset from the base's centre, in the base's space.
    engine::Vec2 knobOffset() const;
    // The hit factor of each patient's eyeball.
    static float lensHitFactorOf(int patientId);

protected:
    InstrumentCheckScene() = default;

private:
    void initMenuandTool();
    void followKnob();
    // What a drag end does: the push stops, the lever falls silent and the knob springs back.
    void releaseKnob();
    // Switches the knob's dragging off; a knob held at that moment is released.
    void switchKnobOff();
    engine::Vec2 baseCentre() const;
    void blinkLeverHint(float halfPeriod);
    engine::Sprite* eyeballToExamine() const;
    engine::Sprite* instrumentBody_ = nullptr;
    engine::WeakPtr<engine::Sprite> leftLensPart_, rightLensPart_;
    engine::Sprite* leverBase_ = nullptr;
    VLTouchableSprite* leverKnob_ = nullptr;
    engine::Sprite* leverHint_ = nullptr;

    bool isLeftPhase_ = false;
    bool eyeTipAllowed_ = true;
    engine::Vec2 lastKnobPosition_;
    int leverSoundId_ = 0;
    float lensHitFactor_ = 0.211884f;
    bool finished_ = false;
};
