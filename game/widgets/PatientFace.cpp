// The patient's face: its composition per patient, and the blink, smile and pain faces.
#include "game/widgets/PatientFace.h"

#include <cmath>
#include <cstdlib>
#include <tuple>

#include "engine/action/actions.h"
#include "engine/action/animate.h"
#include "engine/render/texture_cache.h"
#include "game/app/GameSharedService.h"
#include "game/support/JWUtilities.h"

using namespace engine;

namespace {

// Builds a patient's face from separate pictures and animates it by swapping them. initBody() has
// to come first; until then the blink, the moods and the eye tracking return without effect.
// Blinks and moods share faceBusy_: whichever starts sets it, and its closing call-back restores
// the neutral pictures, arms the next blink where blinking is enabled, and clears the flag. Timers
// are scheduled on the owner and hold the face weakly, so they do nothing once it is gone. Eye
// tracking ignores the flag and moves the eyeballs directly, from reference points that
// updateEyeReferences() takes from the eyes.
constexpr float kFrameDelay = 0.2f;
constexpr float kRetryInterval = 0.2f;
constexpr int kMoodMouthFrames = 3;

// Bottom-left corners inside the head on the 640 x 960 art frame, patients 1..4.
struct Layout {
    Vec2 leftBrow, rightBrow, leftEye, rightEye, mouth;
};
constexpr Layout kLayouts[4] = {
    {{160, 564}, {390, 564}, {139, 407}, {346, 407}, {231, 304}},
    {{153, 547}, {389, 547}, {143, 434}, {354, 432}, {234, 299}},
    {{141, 576}, {369, 576}, {136, 433}, {360, 434}, {223, 312}},
    {{160, 589}, {377, 598}, {127, 441}, {336, 441}, {205, 309}},
};

const Layout& layoutOf(int patientId) {
    // Patients 1 to 3 use entries 0 to 2; any other id, such as 0 or 7, falls back to the fourth,
    // so the index stays inside the table.
    return kLayouts[patientId >= 1 && patientId <= 3 ? patientId - 1 : 3];
}

float imageScale() {
    // Layout numbers are in full-size art units, so the smaller pictures need half: a brow at
    // (160, 564) goes to (80, 282).
    return JWUtilities::shouldShowHighRetinaImages() ? 1.f : 0.5f;
}

RefPtr<SpriteFrame> frameOf(const std::string& picture) {
    RefPtr<Texture> texture = TextureCache::instance().textureForFile(picture);
    return texture ? SpriteFrame::create(texture, Rect{{0, 0}, texture->size()}) : nullptr;
}

void show(Sprite* sprite, const std::string& picture) {
    // When the picture cannot be loaded the sprite keeps the one it has.
    if (RefPtr<SpriteFrame> frame = frameOf(picture)) sprite->setSpriteFrame(*frame);
}

// `frames` times the picture, kFrameDelay each; the picture stays when it ends. A missing picture
// still takes the time, so the face's timing does not depend on its art.
RefPtr<FiniteAction> holdPicture(const std::string& picture, int frames) {
    RefPtr<SpriteFrame> frame = frameOf(picture);
    if (!frame) return DelayTime::create(kFrameDelay * float(frames));
    std::vector<RefPtr<SpriteFrame>> list(size_t(frames), frame);
    return Animate::create(Animation::create(std::move(list), kFrameDelay));
}

}  // namespace

RefPtr<PatientFace> PatientFace::create(Node* owner, Node* faceLayer, bool blinkEnabled) {
    return RefPtr<PatientFace>(new PatientFace(owner, faceLayer, blinkEnabled));
}

PatientFace::PatientFace(Node* owner, Node* faceLayer, bool blinkEnabled)
    : owner_(owner), faceLayer_(faceLayer), blinkEnabled_(blinkEnabled) {}

std::string PatientFace::picture(const char* suffix) const {
    return prefix_ + suffix + ".png";
}

RefPtr<Sprite> PatientFace::part(const char* suffix, Node* parent, Vec2 at) {
    // A missing picture leaves an empty part (the loader has said which), so the face stays whole.
    RefPtr<Sprite> sprite = Sprite::create(picture(suffix));
    // The callers keep plain pointers to the parts and use them unchecked, so an empty sprite
    // stands in for a null.
    if (!sprite) sprite = Sprite::create();
    sprite->setAnchorPoint({0, 0});
    sprite->setPosition(at * imageScale());
    parent->addChild(sprite, 0);
    return sprite;
}

void PatientFace::initBody() {
    patientId_ = GameSharedService::getGameInstance()->patientId;
    prefix_ = GameSharedService::patientPrefix(patientId_);
    const Layout& layout = layoutOf(patientId_);
    const float s = imageScale();
    const float tabletOffsetX = JWUtilities::isIpad() ? 64.f : 0.f;

    faceRoot_ = Node::create();
    faceRoot_->setAnchorPoint({0, 0});
    faceRoot_->setPosition(0, 0);

    RefPtr<Sprite> head = Sprite::create(picture("_face"));
    if (!head) head = Sprite::create();
    head->setAnchorPoint({0, 1});
    // The head hangs from its top left corner at the top of the art frame, 960 or 480 units up, so
    // a head picture of another height changes only where the chin ends. The tablet offset is
    // added unscaled.
    head->setPosition(tabletOffsetX, 960 * s);
    faceRoot_->addChild(head);
    faceSprite_ = head.get();

    leftBrow_ = part("_brow_left_1", faceSprite_, layout.leftBrow).get();
    rightBrow_ = part("_brow_right_1", faceSprite_, layout.rightBrow).get();
    leftEye_ = part("_eye_left_1", faceSprite_, layout.leftEye).get();
    rightEye_ = part("_eye_right_1", faceSprite_, layout.rightEye).get();
    mouth_ = part("_mouth_1", faceSprite_, layout.mouth).get();

    for (auto [eye, suffix, eyeball] : {std::tuple{leftEye_, "_eyeb_left", &leftEyeball_},
                                        std::tuple{rightEye_, "_eyeb_right", &rightEyeball_}}) {
        RefPtr<Sprite> ball = Sprite::create(picture(suffix));
        if (!ball) ball = Sprite::create();
        const Size eyeSize = eye->contentSize();
        // The eyeball is a child of its eye, so its position is in the eye's own space, here the
        // middle; followWithEye() converts back to that space.
        ball->setPosition(eyeSize.width / 2, eyeSize.height / 2);
        eye->addChild(ball);
        *eyeball = ball.get();
    }
    // Needs both eyes in place, since it reads their positions and sizes.
    updateEyeReferences();

    // With the layer gone the tree is still built and held by faceRoot_, so the part pointers stay
    // usable.
    if (Node* layer = faceLayer_.get()) layer->addChild(faceRoot_);
}

void PatientFace::updateEyeReferences() {
    if (!leftEye_) return;
    // An eye at y = 200 and 60 high gives a reference at y = 206. It is a copy, so it has to be
    // taken again if the eyes are moved.
    leftEyeReference_ = leftEye_->position() + Vec2{0, leftEye_->contentSize().height * 0.1f};
    rightEyeReference_ = rightEye_->position() + Vec2{0, rightEye_->contentSize().height * 0.1f};
}

float PatientFace::eyeballRadius() const {
    return JWUtilities::shouldShowHighRetinaImages() ? 8.f : 4.f;
}

// Timers -------------------------------------------------------------------------------------

void PatientFace::armBlink(float seconds) {
    Node* owner = owner_.get();
    if (!owner || !blinkEnabled_) return;
    scheduler().schedule(
        owner, TimerKey::of(&PatientFace::playEyeblinkAnimation),
        [self = WeakPtr<PatientFace>(this)](float) {
            if (PatientFace* face = self.get()) face->playEyeblinkAnimation();
        },
        seconds);
}

void PatientFace::disarmBlink() {
    if (Node* owner = owner_.get())
        scheduler().unschedule(owner, TimerKey::of(&PatientFace::playEyeblinkAnimation));
}

void PatientFace::armFirstBlink() {
    armBlink(float(lrand48() % 5));
}

// Blink --------------------------------------------------------------------------------------

void PatientFace::playEyeblinkAnimation() {
    // A blink that falls due while the face is busy waits for its timer's next turn.
    if (!blinkEnabled_ || faceBusy_ || !leftEye_) return;
    // The timer repeats, so it is stopped here; updateFaceStatus() arms it again with a new random
    // delay.
    disarmBlink();
    faceBusy_ = true;
    // The eyeballs are separate sprites on top of the eyes and would show on the closed lids.
    leftEyeball_->setOpacity(0);
    rightEyeball_->setOpacity(0);
    // Both eyes hold their picture for the same 0.2 s, so the call-back on the left eye alone ends
    // the blink for both.
    rightEye_->runAction(holdPicture(picture("_eye_right_2"), 1));
    leftEye_->runAction(Sequence::create(
        {holdPicture(picture("_eye_left_2"), 1), CallFunc::create([self = WeakPtr<PatientFace>(this)] {
             if (PatientFace* face = self.get()) {
                 face->setEyeVisible();
                 face->updateFaceStatus();
             }
         })}));
}

void PatientFace::updateFaceStatus() {
    if (!leftEye_) return;
    show(leftEye_, picture("_eye_left_1"));
    show(rightEye_, picture("_eye_right_1"));
    // 2 to 6 whole seconds: a draw of 13 gives 13 % 5 + 2 = 5.
    armBlink(float(lrand48() % 5 + 2));
    faceBusy_ = false;
}

void PatientFace::setEyeVisible() {
    if (!leftEyeball_) return;
    leftEyeball_->setOpacity(255);
    rightEyeball_->setOpacity(255);
}

// Smile and pain -------------------------------------------------------------------------------

void PatientFace::playSmileAnimation() {
    // The number picks the pictures ("_mouth_2" and the brows), and the method passes itself so
    // that a retry repeats the same mood.
    playMoodAnimation(2, &PatientFace::playSmileAnimation);
}

void PatientFace::playAfflictionAnimation() {
    playMoodAnimation(3, &PatientFace::playAfflictionAnimation);
}

void PatientFace::playMoodAnimation(int n, void (PatientFace::*operation)()) {
    Node* owner = owner_.get();
    if (!owner || !mouth_) return;
    const TimerKey retry = TimerKey::of(operation);
    // Removes the retry timer that may have led here; otherwise the mood would keep replaying.
    // Each mood has its own key, so a waiting smile and a waiting pain face do not cancel each
    // other, and repeated requests for one mood leave a single timer.
    scheduler().unschedule(owner, retry);
    if (faceBusy_) {
        // Tried again every 0.2 s until the face is free.
        scheduler().schedule(
            owner, retry,
            [self = WeakPtr<PatientFace>(this), operation](float) {
                if (PatientFace* face = self.get()) (face->*operation)();
            },
            kRetryInterval);
        return;
    }
    // The pending blink is dropped, and updateMouthStatus() arms a fresh one after the mood.
    if (blinkEnabled_) disarmBlink();
    faceBusy_ = true;
    const std::string number = std::to_string(n);
    // The brow actions end after 0.2 s, but their pictures stay until the mouth has had its 3 x
    // 0.2 = 0.6 s and updateMouthStatus() resets all three parts.
    leftBrow_->runAction(holdPicture(picture(("_brow_left_" + number).c_str()), 1));
    rightBrow_->runAction(holdPicture(picture(("_brow_right_" + number).c_str()), 1));
    mouth_->runAction(Sequence::create({holdPicture(picture(("_mouth_" + number).c_str()), kMoodMouthFrames),
                                        CallFunc::create([self = WeakPtr<PatientFace>(this)] {
                                            if (PatientFace* face = self.get()) face->updateMouthStatus();
                                        })}));
}

void PatientFace::updateMouthStatus() {
    if (!mouth_) return;
    show(leftBrow_, picture("_brow_left_1"));
    show(rightBrow_, picture("_brow_right_1"));
    show(mouth_, picture("_mouth_1"));
    if (blinkEnabled_) armBlink(float(lrand48() % 5 + 2));
    faceBusy_ = false;
}

// Eyeballs -----------------------------------------------------------------------------------

std::optional<Vec2> PatientFace::calculateRoundPosition(Vec2 target, Vec2 centre) const {
    const float d = target.distance(centre);
    // Also keeps the division by d below away from zero.
    if (d <= 0) return std::nullopt;
    const float r = eyeballRadius();
    // Scales the direction to length r: from centre (100, 100) to target (103, 104), d = 5, and r
    // = 8 gives (104.8, 106.4). The result lies on the circle even when the target is nearer than
    // r.
    return Vec2{centre.x + (target.x - centre.x) * r / d, centre.y + (target.y - centre.y) * r / d};
}

void PatientFace::followWithEye(Vec2 world, Sprite* eye, Sprite* eyeball, Vec2 reference) {
    const Size size = eye->contentSize();
    // The reference already holds a tenth of the eye's height, so adding 0.4 reaches half: the
    // point is the middle of the eye, taken to world space to match the target.
    const Vec2 centre =
        faceSprite_->convertToWorldSpace(reference + Vec2{size.width * 0.5f, size.height * 0.4f});
    // Exactly on the centre there is no direction to look in: the eyeball stays where it is.
    if (const std::optional<Vec2> p = calculateRoundPosition(world, centre))
        eyeball->setPosition(eye->convertToNodeSpace(*p));
}

void PatientFace::moveYanzhuToFollowToucheEvent(Vec2 point, const Node* node) {
    if (!faceSprite_ || !node) return;
    const Vec2 world = node->convertToWorldSpace(point);
    // Each eye looks from its own centre, so the two turn by different angles towards a near
    // point.
    followWithEye(world, leftEye_, leftEyeball_, leftEyeReference_);
    followWithEye(world, rightEye_, rightEyeball_, rightEyeReference_);
}
