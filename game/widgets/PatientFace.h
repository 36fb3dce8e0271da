// The current patient's face as a small tree of sprites (head, brows, eyes, eyeballs, mouth) that
// blinks, smiles, grimaces and turns its eyeballs towards a point. Every examination builds one.
#pragma once

#include <optional>
#include <string>

#include "engine/core/ref.h"
#include "engine/scene/sprite.h"

class PatientFace : public engine::RefCounted {
public:
    // `owner` is the scene layer whose timers drive the face; `faceLayer` receives the face.
    // Both are referred to weakly: a face outliving its scene does nothing.
    static engine::RefPtr<PatientFace> create(engine::Node* owner, engine::Node* faceLayer,
                                              bool blinkEnabled);

    // Builds the tree for the shared state's patient and adds it to the face layer.
    void initBody();

    void playEyeblinkAnimation();
    void playSmileAnimation();
    void playAfflictionAnimation();
    // End of a smile or pain face: neutral brows and mouth, the face free again.
    void updateMouthStatus();
    // End of a blink: eyes open, the next blink armed, the face free again.
    void updateFaceStatus();
    void setEyeVisible();
    // Turns both eyeballs towards `point`, given in `node`'s space.
    void moveYanzhuToFollowToucheEvent(engine::Vec2 point, const engine::Node* node);
    // The point `eyeballRadius` away from `centre` towards `target` (world space); none when the
    // target is the centre itself, which gives no direction.
    std::optional<engine::Vec2> calculateRoundPosition(engine::Vec2 target, engine::Vec2 centre) const;

    // Blinking scenes call it once everything is built: the first blink in 0..4 whole seconds.
    void armFirstBlink();
    // The eyes' positions raised by a tenth of their height, once the layout is final.
    void updateEyeReferences();

    int patientId() const { return patientId_; }
    const std::string& prefix() const { return prefix_; }
    bool isBusy() const { return faceBusy_; }
    bool isBlinkEnabled() const { return blinkEnabled_; }
    float eyeballRadius() const;
    engine::Node* faceRoot() const { return faceRoot_.get(); }
    engine::Sprite* faceSprite() const { return faceSprite_; }
    engine::Sprite* leftBrow() const { return leftBrow_; }
    engine::Sprite* rightBrow() const { return rightBrow_; }
    engine::Sprite* leftEye() const { return leftEye_; }
    engine::Sprite* rightEye() const { return rightEye_; }
    engine::Sprite* leftEyeball() const { return leftEyeball_; }
    engine::Sprite* rightEyeball() const { return rightEyeball_; }
    engine::Sprite* mouth() const { return mouth_; }
    engine::Vec2 leftEyeReference() const { return leftEyeReference_; }
    engine::Vec2 rightEyeReference() const { return rightEyeReference_; }

private:
    PatientFace(engine::Node* owner, engine::Node* faceLayer, bool blinkEnabled);

    // Smile (2) and pain (3) share one procedure; `self` is the operation, for its retry timer.
    void playMoodAnimation(int imageNumber, void (PatientFace::*self)());
    void armBlink(float seconds);
    void disarmBlink();
    std::string picture(const char* suffix) const;
    engine::RefPtr<engine::Sprite> part(const char* suffix, engine::Node* parent, engine::Vec2 at);
    void followWithEye(engine::Vec2 world, engine::Sprite* eye, engine::Sprite* eyeball,
                       engine::Vec2 reference);

    engine::WeakPtr<engine::Node> owner_;
    engine::WeakPtr<engine::Node> faceLayer_;
    bool blinkEnabled_;
    int patientId_ = 0;
    std::string prefix_;
    bool faceBusy_ = false;
    // The face keeps its tree alive, so the plain part pointers below stay valid as long as it.
    engine::RefPtr<engine::Node> faceRoot_;
    engine::Sprite* faceSprite_ = nullptr;
    engine::Sprite* leftBrow_ = nullptr;
    engine::Sprite* rightBrow_ = nullptr;
    engine::Sprite* leftEye_ = nullptr;
    engine::Sprite* rightEye_ = nullptr;
    engine::Sprite* leftEyeball_ = nullptr;
    engine::Sprite* rightEyeball_ = nullptr;
    engine::Sprite* mouth_ = nullptr;
    engine::Vec2 leftEyeReference_;
    engine::Vec2 rightEyeReference_;
};
