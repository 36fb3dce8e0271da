// Tears and the tissue.
#include "game/exams/TearWiping.h"

#include <cmath>

#include "engine/action/actions.h"
#include "engine/render/texture_cache.h"
#include "game/exams/ExamScene.h"

using namespace engine;

namespace {

// Design size in points, from which the tissue's starting place is worked out.
constexpr float w = 320, h = 480;
constexpr float kTearFadeTime = 0.6f;
constexpr float kTissueMoveTime = 0.3f;
// A tear takes 63 covered moves to wipe: 255 - 63 * 4 leaves 3, which wipeTear() rounds down to 0.
constexpr int kWipeStep = 4;

}  // namespace

// The tear becomes a child of the eye, so its place is in the eye's own coordinates: fraction
// (0.5, 0.25) of a 40 x 20 eye is (20, 5). tears_ holds it only weakly; the eye keeps it alive.
void TearWiping::addTear(PatientFace& face, int side, Vec2 fraction) {
    Sprite* eye = side == kLeft ? face.leftEye() : face.rightEye();
    // Without its picture the tear is still there to wipe, so the examination can end.
    RefPtr<Sprite> tear = ExamScene::spriteOrEmpty(ExamScene::numbered("yanlei%d.png", face.patientId()));
    const Size s = eye->contentSize();
    tear->setPosition(fraction.x * s.width, fraction.y * s.height);
    tear->setOpacity(0);
    tear->runAction(FadeIn::create(kTearFadeTime));
    eye->addChild(tear, 3);
    tears_[side].sprite = tear.get();
}

void TearWiping::bringTissue(Node* playLayer, Vec2 home, VLTouchableSpriteDelegate* delegate) {
    for (Tear& t : tears_) {
        if (Sprite* tear = t.sprite.get()) {
            // A fade-in still running would go on setting the opacity and undo the full 255 that
            // the wiping count starts from.
            tear->stopAllActions();
            tear->setOpacity(255);
        }
    }
    if (RefPtr<VLTouchableSprite> tissue = VLTouchableSprite::spriteWithFileName("chouzhi_1.png")) {
        // Starts at (480, 48), half a screen width beyond the right edge.
        tissue->setPosition(1.5f * w, 0.1f * h);
        tissue->runAction(MoveTo::create(kTissueMoveTime, home));
        tissue->setDelegate(delegate);
        playLayer->addChild(tissue, 12);
        tissue_ = tissue.get();
    }
}

void TearWiping::wipe(const PatientFace& face, const Node* playLayer, ProgressBar* gauge) {
    VLTouchableSprite* tissue = tissue_.get();
    if (!tissue) return;
    // Both calls are made before the results are combined: joined directly with ||, a covered left
    // tear would keep the right one from being wiped in the same move.
    const bool left = wipeTear(kLeft, face.leftEye(), tissue->position(), playLayer);
    const bool right = wipeTear(kRight, face.rightEye(), tissue->position(), playLayer);
    // The gauge moves only while the tissue covers a tear.
    if (gauge && (left || right)) {
        // The factor is about 1/255, and each eye fills half the gauge: left at 0 and right still
        // at 255 gives 0.5.
        gauge->setProgressPercent((1 - float(tears_[kLeft].opacity) * 0.00392156f) * 0.5f +
                                  (1 - float(tears_[kRight].opacity) * 0.00392156f) * 0.5f);
    }
}

bool TearWiping::wipeTear(int side, Sprite* eye, Vec2 tissueAt, const Node* playLayer) {
    Tear& t = tears_[side];
    Sprite* tear = t.sprite.get();
    if (!tear) return false;
    // The tear's position is in its eye's space and the tissue's in the play layer's, so the tear
    // goes through world space to be compared.
    const Vec2 at = playLayer->convertToNodeSpace(eye->convertToWorldSpace(tear->position()));
    // The reach is measured on one common picture, whatever the size of the patient's own tear;
    // that tear's size serves only when the common picture does not load.
    RefPtr<Texture> reference = TextureCache::instance().textureForFile("yanlei.png");
    const Size ref = reference ? reference->size() : tear->contentSize();
    // Distances are cut to whole points: for a reference 10 wide the reach is 8, so 8.9 still
    // covers and 9 does not.
    const int dx = int(std::fabs(at.x - tissueAt.x));
    const int dy = int(std::fabs(at.y - tissueAt.y));
    if (float(dx) > 0.8f * ref.width || float(dy) > 0.8f * ref.height) return false;
    if (t.opacity > 0) t.opacity -= kWipeStep;
    // Exactly 0 is what isDone() tests for, and it keeps the count from going negative before the
    // cast to a byte.
    if (t.opacity <= 3) t.opacity = 0;
    tear->setOpacity(uint8_t(t.opacity));
    return true;
}
