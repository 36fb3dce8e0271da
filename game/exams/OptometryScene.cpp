// The tilt test: the balance toy that waits for a touch, the aims steered by the accelerometer
// inside their eye boxes, the check for an aim on its eyeball, and the two successes.
#include "game/exams/OptometryScene.h"

#include <cmath>
#include <cstdlib>

#include "engine/action/actions.h"
#include "engine/app/desktop_input.h"
#include "engine/audio/audio_engine.h"
#include "engine/render/texture_cache.h"
#include "engine/ui/menu.h"
#include "game/app/GameSharedService.h"
#include "game/support/JWBgLayer.h"
#include "game/support/JWUtilities.h"

using namespace engine;

namespace {

// Tests one eye after the other by letting the tilt push an aim around until it lies on the
// eyeball. The first touch starts the left eye; from then on accelerated moves the aim and stores
// its place in aimPoint_, while updateCheckPosition, on its own timer, compares that place with
// the eyeball. The two phase flags tell both which eye is meant: left only, then right only, then
// neither. Each success switches the flags at once and leaves the next stage, the right eye or the
// summary note, to a callback after a pause.
constexpr float w = 320, h = 480;
constexpr const char* kBalanceSound = "huangdongjiancha.mp3";
constexpr const char* kSuccessSound = "wanchengsheng.mp3";

// Where the lamp light falls on the face, as fractions of the design frame.
Vec2 lampFraction(int patientId) {
    if (JWUtilities::isIpad()) return patientId == 3 ? Vec2{0.55f, 0.7f} : Vec2{0.55f, 0.68f};
    return patientId == 3 || patientId == 4 ? Vec2{0.66f, 0.75f} : Vec2{0.66f, 0.727f};
}

// The picture whose size is the tolerance of the aim (patients 3 and 4 use their mouth's).
const char* toleranceImage(int patientId) {
    switch (patientId) {
        case 1:
            return "brn_nv_eyeb_right.png";
        case 2:
            return "hr_nv_eyeb_right.png";
        case 3:
            return "yz_boy_mouth_1.png";
        default:
            return "br_boy_mouth_1.png";
    }
}

// A missing node counts as having zero size.
Size sizeOf(const Node* node) {
    return node ? node->contentSize() : Size{};
}

}  // namespace

RefPtr<Scene> OptometryScene::scene() {
    return sceneOf<OptometryScene>();
}

RefPtr<OptometryScene> OptometryScene::create() {
    RefPtr<OptometryScene> layer(new OptometryScene());
    return layer->init() ? layer : nullptr;
}

bool OptometryScene::init() {
    if (!initExam()) return false;
    // The flags start as left on, right off; leftSuccess swaps them and rightSuccess clears both.
    leftPhaseActive_ = true;
    rightPhaseActive_ = false;

    faceLayer_ = addRegionLayer(Pin::MiddleBottom, 1);
    playLayer_ = addRegionLayer(Pin::LeftBottom, 2);
    topLayer_ = addRegionLayer(Pin::LeftTop, 3);
    noteLayer_ = addRegionLayer(Pin::LeftTop, 3);
    waitingForStart_ = true;
    balanceSoundId_ = -100;

    initFace(false);
    patientId_ = face_->patientId();
    Sprite* faceSprite = face_->faceSprite();

    for (Sprite* eyeball : {face_->leftEyeball(), face_->rightEyeball()}) {
        // The hints stay invisible until pulse shows them. If the picture or the eyeball is
        // missing, the hint pointer stays empty, and the later steps check for that.
        RefPtr<Sprite> hint = Sprite::create("tishi.png");
        if (!hint || !eyeball) continue;
        const Size s = eyeball->contentSize();
        hint->setPosition(0.5f * s.width, 0.5f * s.height);
        hint->setOpacity(0);
        eyeball->addChild(hint, 12);
        (eyeball == face_->leftEyeball() ? leftHint_ : rightHint_) = hint.get();
    }

    schedule(&OptometryScene::updateCheckPosition, kCheckInterval);

    RefPtr<Sprite> lamp = spriteOrEmpty("yanguang.png");
    // The fractions are scaled to the 320 by 480 frame: 0.66 and 0.75 put the lamp at 211.2, 360.
    const Vec2 lf = lampFraction(patientId_);
    lamp->setPosition(w * lf.x, h * lf.y);
    faceSprite->addChild(lamp, 14);
    lampSprite_ = lamp.get();

    for (bool left : {true, false}) {
        RefPtr<Sprite> aim = spriteOrEmpty("miaozhun.png");
        // These are only starting places, 83.2 and 204.8 across and 292.8 up; the first reading
        // that reaches an aim pulls it into its eye's box.
        aim->setPosition(left ? Vec2{0.26f * w, 0.61f * h} : Vec2{0.64f * w, 0.61f * h});
        aim->setOpacity(0);
        faceSprite->addChild(aim, 13);
        (left ? leftAim_ : rightAim_) = aim.get();
    }

    initPanels();

    addTable(playLayer_.get(), 3);

    if (RefPtr<MenuItemImage> item = MenuItemImage::create("pingheng.png", "pingheng.png")) {
        item->setTarget(this, &OptometryScene::pingHengClick);
        item->setPosition(0.5f * w, 0.4f * h);
        RefPtr<Menu> menu = Menu::create({item});
        menu->setPosition(0, 0);
        noteLayer_->addChild(menu, 2);
        item->runAction(RepeatForever::create(Sequence::create({RotateTo::create(0.3f, -30), RotateTo::create(0.3f, 0),
                                                                RotateTo::create(0.3f, 30), RotateTo::create(0.3f, 0)})));
        // It only rocks: the touch that starts the test goes to the scene.
        item->setEnabled(false);
        balanceItem_ = item.get();
    }

    setTouchMode(TouchMode::AllAtOnce);
    setTouchEnabled(true);
    return true;
}

// Each eye has four pictures stacked on one point. The done picture and the frame start at opacity
// 0 and are brought up by that eye's success.
void OptometryScene::initPanels() {
    for (bool left : {true, false}) {
        const Vec2 at = left ? Vec2{0.25f * w, 0.13f * h} : Vec2{0.75f * w, 0.13f * h};
        auto add = [&](const char* picture, int z, uint8_t opacity) {
            RefPtr<Sprite> sprite = spriteOrEmpty(picture);
            sprite->setPosition(at);
            sprite->setOpacity(opacity);
            playLayer_->addChild(sprite, z);
            return sprite.get();
        };
        (left ? leftPanel_ : rightPanel_) = add("jiancha-1.png", 7, 255);
        (left ? leftPanelDone_ : rightPanelDone_) = add("jiancha-2.png", 7, 0);
        (left ? leftPanelTop_ : rightPanelTop_) = add("jiancha.png", 9, 255);
        (left ? leftPanelFrame_ : rightPanelFrame_) = add("jianchakuang.png", 10, 0);
    }
}

void OptometryScene::pulse(Sprite* hint) {
    if (!hint) return;
    hint->setOpacity(255);
    // One beat takes 2 s, down to 0.6 of full size and back. Only the scale is animated, so hiding
    // a hint by its opacity holds while the beat goes on.
    hint->runAction(RepeatForever::create(Sequence::create({ScaleTo::create(1, 0.6f), ScaleTo::create(1, 1)})));
}

// Starting --------------------------------------------------------------------------------------

void OptometryScene::touchesBegan(const std::vector<Touch*>&) {
    if (!waitingForStart_) return;
    // Cleared before anything starts, so further touches cannot start the test or the sound a
    // second time.
    waitingForStart_ = false;
    pingHengClick();
    startBalanceSound();
}

// Opens the left eye's half: shows its aim and hint, puts the balance toy away and lets tilt
// readings in.
void OptometryScene::pingHengClick(Node*) {
    leftAim_->setOpacity(255);
    pulse(leftHint_.get());
    if (balanceItem_) {
        balanceItem_->stopAllActions();
        balanceItem_->setEnabled(false);
        balanceItem_->setVisible(false);
    }
    setAccelerometerEnabled(true);
}

void OptometryScene::startBalanceSound() {
    // Played directly once, so that the sound does not wait for the first interval to pass.
    soundpingHengSchedule();
    schedule(&OptometryScene::soundpingHengSchedule, kBalanceSoundInterval);
}

void OptometryScene::stopBalanceSound() {
    // The timer has to go as well as the sound, or the next interval would start it again.
    // balanceSoundId_ holds only the latest playing.
    unschedule(&OptometryScene::soundpingHengSchedule);
    AudioEngine::instance().stopEffect(balanceSoundId_);
}

void OptometryScene::soundpingHengSchedule(float) {
    balanceSoundId_ = AudioEngine::instance().playEffect(kBalanceSound);
}

// Tilting ---------------------------------------------------------------------------------------

Rect OptometryScene::aimBox(bool left) const {
    Sprite* eye = left ? face_->leftEye() : face_->rightEye();
    const Vec2 origin = eye->position();
    const Size aim = sizeOf(left ? leftAim_ : rightAim_);
    const Size e = eye->contentSize();
    // The left aim's box differs per patient: patient 1's stops short on the right, patient 2's
    // reaches lower.
    const float k = left && patientId_ == 1 ? 0.77f : left ? 0.9f : 1.f;
    // The lowest point is half the aim's height above the eye's bottom, or a third for patient 2's
    // left eye: 15 or 10 for an aim 30 high.
    const float m = left && patientId_ == 2 ? 1.f / 3 : 0.5f;
    const float minX = origin.x + aim.width * 0.5f, minY = origin.y + aim.height * m;
    return {minX, minY, origin.x + e.width * k - minX, origin.y + e.height - minY};
}

void OptometryScene::accelerated(const Acceleration& a) {
    const bool left = leftPhaseActive_ && !rightPhaseActive_;
    // After the second success both flags are off, so readings that still arrive are dropped here.
    if (!left && !rightPhaseActive_) return;
    // The count runs on through both eyes, so the keys hint can be triggered only by the very
    // first reading of the test.
    ++readings_;
    if (readings_ == 1 && !DesktopInput::instance().hasSensor()) showTiltKeysHint();

    Sprite* eye = left ? face_->leftEye() : face_->rightEye();
    Sprite* aim = left ? leftAim_ : rightAim_;
    // Kept for leftSuccess, which centres the aim on the eye from it.
    eyeOrigin_ = eye->position();
    Vec2 p = aim->position();
    p.x += float(a.x) * kTiltGain;
    p.y += float(a.y) * kTiltGain;
    const Rect box = aimBox(left);
    if (p.x < box.minX()) {
        p.x = box.minX();
    } else if (p.x > box.maxX()) {
        p.x = box.maxX();
    }
    if (p.y < box.minY()) {
        p.y = box.minY();
    } else if (p.y > box.maxY()) {
        p.y = box.maxY();
    }
    // The first reading only brings the aim into its box; a later one that moves it shows the
    // player has found the tilt.
    if (readings_ > 1 && p != aim->position()) hideTiltKeysHint();
    aim->setPosition(p);
    // The aims are children of the face sprite, so this point is in the face's coordinates;
    // aimIsOnEyeball converts the eyeball to the same ones.
    aimPoint_ = p;
}

// A player at a desk has no sensor: the picture shows the arrow keys that tilt instead.
void OptometryScene::showTiltKeysHint() {
    if (tiltKeysHintShown_) return;
    tiltKeysHintShown_ = true;
    RefPtr<Sprite> hint = Sprite::create("tilt_keys.png");
    if (!hint) return;
    // On the desk's edge, between the panels and the mouth, clear of the eyes and the aims.
    hint->setPosition(0.5f * w, 150);
    hint->setOpacity(0);
    hint->runAction(FadeIn::create(0.3f));
    playLayer_->addChild(hint, 20);
    tiltKeysHint_ = hint.get();
}

void OptometryScene::hideTiltKeysHint() {
    Sprite* hint = tiltKeysHint_.get();
    if (!hint) return;
    // Forgotten before the fade begins, so readings that arrive during the 0.3 s do not restart
    // it. The sprite removes itself at the end.
    tiltKeysHint_ = nullptr;
    // A fade-in still running would work against the fade-out on the same opacity.
    hint->stopAllActions();
    hint->runAction(Sequence::create({FadeOut::create(0.3f), RemoveSelf::create()}));
}

// Checking --------------------------------------------------------------------------------------

bool OptometryScene::aimIsOnEyeball(Sprite* eyeball, Sprite* eye) const {
    RefPtr<Texture> reference = TextureCache::instance().textureForFile(toleranceImage(patientId_));
    const Size t = reference ? reference->size() : eyeball->contentSize();
    const Vec2 e = face_->faceSprite()->convertToNodeSpace(eye->convertToWorldSpace(eyeball->position()));
    const int dx = int(std::fabs(e.x - aimPoint_.x));
    const int dy = int(std::fabs(e.y - aimPoint_.y));
    return float(dx) <= 0.1f * t.width && float(dy) <= 0.1f * t.height;
}

void OptometryScene::updateCheckPosition(float) {
    if (leftPhaseActive_ && !rightPhaseActive_) {
        if (aimIsOnEyeball(face_->leftEyeball(), face_->leftEye())) leftSuccess();
        // A miss leaves the flag set and ends the check here; after a success the flag is down and
        // control goes on to the right eye.
        if (leftPhaseActive_) return;
    }
    if (rightPhaseActive_ && aimIsOnEyeball(face_->rightEyeball(), face_->rightEye())) rightSuccess();
}

void OptometryScene::leftSuccess() {
    // Readings stay off during the pause, so the right aim keeps still while it fades in;
    // showHighLightLeft turns them on again.
    setAccelerometerEnabled(false);
    leftPanelDone_->runAction(FadeIn::create(0.3f));
    const Size e = face_->leftEye()->contentSize();
    leftAim_->setPosition(eyeOrigin_.x + e.width * 0.5f, eyeOrigin_.y + e.height * 0.5f);
    leftPhaseActive_ = false;
    rightPhaseActive_ = true;
    leftAim_->runAction(Sequence::create({DelayTime::create(0.6f), FadeOut::create(0.3f)}));
    rightAim_->runAction(FadeIn::create(1));
    face_->playSmileAnimation();
    leftPanelFrame_->setOpacity(255);
    // Two rounds of 2 s each, ending on a fade-out, so the frame is hidden again after 4 s.
    leftPanelFrame_->runAction(Repeat::create(Sequence::create({FadeIn::create(1), FadeOut::create(1)}), 2));
    runAction(Sequence::create({DelayTime::create(kPauseBetweenEyes), callBack(&OptometryScene::showHighLightLeft)}));
    stopBalanceSound();
    AudioEngine::instance().playEffect(kSuccessSound);
    if (Sprite* hint = leftHint_.get()) hint->removeFromParent(true);
    leftHint_ = nullptr;
}

// Closes the test: the check timer is removed, both flags go down and the next step is recorded
// before the note opens, 6 for patients 1 and 2 and 8 for the others.
void OptometryScene::rightSuccess() {
    stopBalanceSound();
    AudioEngine::instance().playEffect(kSuccessSound);
    rightPanelDone_->runAction(FadeIn::create(0.3f));
    const Vec2 origin = face_->rightEye()->position();
    const Size e = face_->rightEye()->contentSize();
    rightAim_->setPosition(origin.x + e.width * 0.5f, origin.y + e.height * 0.5f);
    unschedule(&OptometryScene::updateCheckPosition);
    GameSharedService::getGameInstance()->stepIndex = patientId_ == 1 || patientId_ == 2 ? 6 : 8;
    if (Sprite* hint = rightHint_.get()) hint->setOpacity(0);
    leftPhaseActive_ = rightPhaseActive_ = false;
    rightAim_->runAction(Sequence::create({DelayTime::create(0.6f), FadeOut::create(0.3f)}));
    rightPanelFrame_->setOpacity(255);
    rightPanelFrame_->runAction(Repeat::create(Sequence::create({FadeIn::create(1), FadeOut::create(1)}), 2));
    runAction(Sequence::create({DelayTime::create(kPauseBetweenEyes), callBack(&OptometryScene::showHighLightRight)}));
    face_->playSmileAnimation();
}

// Opens the right eye's half, bringing back the sound and the readings that leftSuccess stopped.
void OptometryScene::showHighLightLeft() {
    startBalanceSound();
    setAccelerometerEnabled(true);
    pulse(rightHint_.get());
}

void OptometryScene::showHighLightRight() {
    showSummaryNote(noteLayer_.get(), 0);
}
