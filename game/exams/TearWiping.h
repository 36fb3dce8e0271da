// The tears an eye treatment leaves on the patient's face and the tissue that wipes them away:
// the rinse and the drops both end this way.
#pragma once

#include "engine/core/geometry.h"
#include "engine/scene/sprite.h"
#include "game/widgets/PatientFace.h"
#include "game/widgets/ProgressBar.h"
#include "game/widgets/VLTouchableSprite.h"

class TearWiping {
public:
    // Eye sides.
    static constexpr int kLeft = 0, kRight = 1;

    // The patient's tear on the eye of `side`, placed at `fraction` of that eye, fading in.
    void addTear(PatientFace& face, int side, engine::Vec2 fraction);
    // Both eyes treated: the tears show in full and the tissue slides in from the right to `home`.
    void bringTissue(engine::Node* playLayer, engine::Vec2 home, VLTouchableSpriteDelegate* delegate);
    // One move of the tissue: each tear it covers fades by a step, and `gauge` shows how far the
    // wiping has come.
    void wipe(const PatientFace& face, const engine::Node* playLayer, ProgressBar* gauge);
    bool isDone() const { return tears_[kLeft].opacity == 0 && tears_[kRight].opacity == 0; }

    engine::Sprite* tear(int side) const { return tears_[side].sprite.get(); }
    int opacity(int side) const { return tears_[side].opacity; }
    VLTouchableSprite* tissue() const { return tissue_.get(); }

private:
    struct Tear {
        engine::WeakPtr<engine::Sprite> sprite;  // a child of its eye
        int opacity = 255;
    };
    // Whether the tissue covers the tear.
    bool wipeTear(int side, engine::Sprite* eye, engine::Vec2 tissueAt, const engine::Node* playLayer);

    Tear tears_[2];
    engine::WeakPtr<VLTouchableSprite> tissue_;  // a child of the play layer
};
