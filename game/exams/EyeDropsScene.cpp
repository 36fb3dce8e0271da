// The eye drops: docking the droppers, squeezing the drops out, wiping the tears.
#include "game/exams/EyeDropsScene.h"

#include <algorithm>

#include "engine/action/actions.h"
#include "game/app/GameSharedService.h"
#include "game/support/JWUtilities.h"

using namespace engine;

namespace {

constexpr float w = 320, h = 480;
constexpr float kMoveTime = 0.3f;
constexpr float kHintDelay = 1;
constexpr float kHintPause = 0.5f;
constexpr float kHintFadeTime = 1;
constexpr float kDropFallTime = 0.3f;
constexpr float kDropFadeTime = 0.2f;
constexpr float kDoneWait = 0.6f;
constexpr float kStraightenTime = 0.2f;
constexpr const char* kDropper = "diguan-1.png";
constexpr const char* kMedicine = "diguanyaoshui.png";
constexpr const char* kDrop = "yaoshui.png";

constexpr Vec2 kFrameShown{0.92f * w, 0.5f * h};
constexpr Vec2 kFrameHidden{1.5f * w, 0.5f * h};
// The gauge's delayed hide after a treated eye, found again when the other eye is treated first.
constexpr int kFrameHideTag = 1;

// The medicine left in a dropper after each squeeze.
constexpr float kMedicineLeft[EyeDropsScene::kSqueezes + 1] = {1, 0.4f, 0.25f, 0};

// Where the tear sits in the eye that receives it, as fractions of that eye.
Vec2 tearFraction(int patientId, bool leftEye, bool leftDropper) {
    switch (patientId) {
        case 1:
            return leftEye || leftDropper ? Vec2{0.5f, 0.14f} : Vec2{0.5f, 0.13f};
        case 2:
            return leftEye ? Vec2{0.54f, 0.07f} : Vec2{0.46f, 0.07f};
        case 3:
            return leftEye || leftDropper ? Vec2{0.5f, 0.132f} : Vec2{0.5f, 0.127f};
        default:
            return {0.5f, 0.07f};
    }
}

}  // namespace

Vec2 EyeDropsScene::leftDropperHome() {
    return {0.3f * w, 0.1f * h};
}
Vec2 EyeDropsScene::rightDropperHome() {
    return {0.7f * w, 0.1f * h};
}
Vec2 EyeDropsScene::tissueHome() {
    return {0.5f * w, 0.1f * h};
}
Vec2 EyeDropsScene::leftEyeDock() {
    return {0.33f * w, 0.65f * h};
}
Vec2 EyeDropsScene::rightEyeDock() {
    return {0.67f * w, 0.65f * h};
}

Rect EyeDropsScene::bulbOf(const Node* dropper) {
    const Size s = dropper->contentSize();
    return {0, 0.6f * s.height, s.width, 0.4f * s.height};
}

RefPtr<Scene> EyeDropsScene::scene() {
    return sceneOf<EyeDropsScene>();
}

RefPtr<EyeDropsScene> EyeDropsScene::create() {
    RefPtr<EyeDropsScene> layer(new EyeDropsScene());
    return layer->init() ? layer : nullptr;
}

bool EyeDropsScene::init() {
    if (!initExam()) return false;
    faceLayer_ = addRegionLayer(Pin::MiddleBottom, 1);
    playLayer_ = addRegionLayer(Pin::LeftBottom, 2);
    topLayer_ = addRegionLayer(Pin::LeftTop, 3);
    initFace(false);

    // The gauge waits off-screen to the right until the tissue is picked up.
    addGauge(playLayer_.get(), kFrameHidden, 1);
    addTable(playLayer_.get(), 3);

    for (int side : {kLeft, kRight}) {
        RefPtr<VLTouchableSprite> dropper = VLTouchableSprite::spriteWithFileName(kDropper);
        if (!dropper) return false;
        dropper->setPosition(homeOf(side));
        dropper->setRotation(kRestingRotation);
        addTool(dropper.get());
        playLayer_->addChild(dropper, 12);
        droppers_[side].sprite = dropper.get();
        // The medicine shows through the glass, full at the start.
        if (RefPtr<ProgressBar> liquid = ProgressBar::spriteWithFileName(kMedicine)) {
            liquid->setAnchorPoint({0, 0});
            liquid->setPosition(0, 0);
            liquid->setProgressPercent(kMedicineLeft[0]);
            dropper->addChild(liquid, -1);
            droppers_[side].liquid = liquid.get();
        }
    }
    // Scene touches wait for a docked dropper to squeeze.
    setTouchMode(TouchMode::AllAtOnce);
    return true;
}

int EyeDropsScene::sideOf(const VLTouchableSprite* sprite) const {
    for (int side : {kLeft, kRight}) {
        if (droppers_[side].sprite == sprite) return side;
    }
    return -1;
}

Vec2 EyeDropsScene::homeOf(int side) const {
    return side == kLeft ? leftDropperHome() : rightDropperHome();
}

// Dragging ------------------------------------------------------------------------------------

void EyeDropsScene::didStartMovingSprite(VLTouchableSprite* sprite) {
    // The gauge tells how far the wiping has come; the droppers show their own medicine.
    if (sprite == wiping_.tissue()) progressFrame_->runAction(MoveTo::create(kMoveTime, kFrameShown));
}

void EyeDropsScene::didMoveSprite(VLTouchableSprite* sprite) {
    const int side = sideOf(sprite);
    if (side >= 0 && droppers_[side].state == kFree) dockIfOverFreeEye(side);
    if (sprite == wiping_.tissue()) wiping_.wipe(*face_, playLayer_.get(), progressBar_);
    checkFinished();
}

void EyeDropsScene::didEndMovingSprite(VLTouchableSprite* sprite) {
    const int side = sideOf(sprite);
    if (side >= 0 && droppers_[side].state == kFree) {
        sprite->runAction(MoveTo::create(kMoveTime, homeOf(side)));
    } else if (sprite == wiping_.tissue()) {
        sprite->runAction(MoveTo::create(kMoveTime, tissueHome()));
    }
}

void EyeDropsScene::dockIfOverFreeEye(int side) {
    Dropper& d = droppers_[side];
    // The dropper's anchor is its centre.
    const Vec2 world = playLayer_->convertToWorldSpace(d.sprite->position());
    auto over = [&](Sprite* e) {
        const Size s = e->contentSize();
        return Rect{0, 0, s.width, s.height}.contains(e->convertToNodeSpace(world));
    };
    if (over(face_->leftEye()) && !leftEyeTaken_) {
        d.state = kDocked;
        d.sprite->runAction(MoveTo::create(kMoveTime, leftEyeDock()));
        dropperTargetsLeftEye_ = true;
        leftEyeTaken_ = true;
    } else if (over(face_->rightEye()) && !rightEyeTaken_) {
        d.state = kDocked;
        d.sprite->runAction(MoveTo::create(kMoveTime, rightEyeDock()));
        dropperTargetsLeftEye_ = false;
        rightEyeTaken_ = true;
    }
    if (d.state != kDocked) return;
    d.sprite->setRotation(0);
    scheduleOnce(side == kLeft ? &EyeDropsScene::showSignal1 : &EyeDropsScene::showSignal2, kHintDelay);
    // Both droppers stay put while one is in use; a new touch squeezes the docked one.
    for (Dropper& other : droppers_) other.sprite->setTouchEnabled(false);
    // A second finger may be carrying the other dropper: switched off, it would never hear that
    // finger lift and would stay where it was left.
    Dropper& other = droppers_[1 - side];
    if (other.state == kFree && other.sprite->position() != homeOf(1 - side)) {
        other.sprite->runAction(MoveTo::create(kMoveTime, homeOf(1 - side)));
    }
    setTouchEnabled(true);
}

// The hint ------------------------------------------------------------------------------------

void EyeDropsScene::showSignal1(float) {
    showSignal(kLeft);
}
void EyeDropsScene::showSignal2(float) {
    showSignal(kRight);
}

void EyeDropsScene::showSignal(int side) {
    Dropper& d = droppers_[side];
    if (signalAllowed_ && !d.signal.get()) {
        if (RefPtr<Sprite> signal = Sprite::create("signal.png")) {
            const Size s = d.sprite->contentSize();
            signal->setPosition(1.1f * s.width, 0.3f * s.height);
            signal->setOpacity(0);
            signal->runAction(RepeatForever::create(Sequence::create(
                {DelayTime::create(kHintPause), FadeIn::create(kHintFadeTime), FadeOut::create(kHintFadeTime)})));
            d.sprite->addChild(signal, 40);
            d.signal = signal.get();
        }
    }
    signalAllowed_ = true;
}

// Squeezing -----------------------------------------------------------------------------------

void EyeDropsScene::touchesBegan(const std::vector<Touch*>& touches) {
    for (int side : {kLeft, kRight}) {
        Dropper& d = droppers_[side];
        if (d.state != kDocked) continue;
        if (bulbOf(d.sprite).contains(JWUtilities::getLocationByTouchesInNode(touches, d.sprite))) squeeze(side);
    }
}

void EyeDropsScene::squeeze(int side) {
    Dropper& d = droppers_[side];
    signalAllowed_ = false;
    if (Sprite* signal = d.signal.get()) signal->removeFromParent(true);
    ++d.count;
    if (d.count <= kSqueezes) letDropFall(side);
    if (d.liquid) d.liquid->setProgressPercent(kMedicineLeft[std::min(d.count, kSqueezes)]);
    if (d.count == kSqueezes) treatEye(side);
}

void EyeDropsScene::letDropFall(int side) {
    Sprite* dropper = droppers_[side].sprite;
    const Size s = dropper->contentSize();
    RefPtr<Sprite> drop = spriteOrEmpty(kDrop);
    drop->setPosition(0.5f * s.width, 0.04f * s.height);
    // Each drop is its own sprite, so squeezes in quick succession each let one fall.
    drop->runAction(Sequence::create({MoveTo::create(kDropFallTime, {0.5f * s.width, -0.06f * s.height}),
                                      FadeOut::create(kDropFadeTime), RemoveSelf::create()}));
    dropper->addChild(drop, -1);
}

void EyeDropsScene::treatEye(int side) {
    Dropper& d = droppers_[side];
    const int eyeSide = dropperTargetsLeftEye_ ? kLeft : kRight;
    wiping_.addTear(*face_, eyeSide, tearFraction(face_->patientId(), eyeSide == kLeft, side == kLeft));
    d.state = kDone;
    dropperTargetsLeftEye_ = false;
    Dropper& other = droppers_[1 - side];
    if (other.state == kFree) other.sprite->setTouchEnabled(true);
    d.sprite->runAction(Sequence::create({DelayTime::create(kDoneWait), MoveTo::create(kMoveTime, homeOf(side)),
                                          RotateTo::create(kStraightenTime, kRestingRotation)}));
    // Quick hands treat the second eye before the first eye's hide has run: that hide would find
    // both eyes treated too, bring a second tissue and send the second dropper away while it is
    // still on its way home. This eye's hide does it all.
    progressFrame_->stopActionByTag(kFrameHideTag);
    progressFrame_
        ->runAction(Sequence::create({DelayTime::create(kDoneWait), MoveTo::create(kMoveTime, kFrameHidden),
                                      callBack(&EyeDropsScene::updateProgress)}))
        ->setTag(kFrameHideTag);
}

void EyeDropsScene::updateProgress() {
    if (progressBar_) progressBar_->setProgressPercent(0);
    if (droppers_[kLeft].state != kDone || droppers_[kRight].state != kDone) return;
    wiping_.bringTissue(playLayer_.get(), tissueHome(), this);
    addTool(wiping_.tissue());
    droppers_[kLeft].sprite->runAction(MoveTo::create(kMoveTime, {-1.3f * w, 0.1f * h}));
    droppers_[kRight].sprite->runAction(MoveTo::create(kMoveTime, {-1.7f * w, 0.1f * h}));
}

// The end --------------------------------------------------------------------------------------

void EyeDropsScene::checkFinished() {
    if (finished_ || !wiping_.isDone()) return;
    finished_ = true;
    face_->playSmileAnimation();
    if (VLTouchableSprite* tissue = wiping_.tissue()) {
        tissue->runAction(MoveTo::create(kMoveTime, tissueHome()));
        tissue->setTouchEnabled(false);
    }
    GameSharedService* game = GameSharedService::getGameInstance();
    game->stepIndex = face_->patientId() == 2 ? 1 : 2;
    showSummaryNote(topLayer_.get(), 0);
}
