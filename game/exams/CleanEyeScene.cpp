// The eye rinse: docking the bottles, pressing them until the tears come, wiping the tears.
#include "game/exams/CleanEyeScene.h"

#include "engine/action/actions.h"
#include "engine/audio/audio_engine.h"
#include "engine/render/texture_cache.h"
#include "game/app/GameSharedService.h"
#include "game/support/JWBgLayer.h"
#include "game/support/JWUtilities.h"

using namespace engine;

namespace {

// Takes each bottle through kFree, kDocked and kDone, then hands over to the tissue. Dragging
// docks a bottle, scene touches on the docked bottle run a repeating count, and a full count adds
// a tear and frees the other bottle. When both are done, updateProgress brings the tissue, and
// each move of it wipes until checkFinished ends the examination. Only one bottle is docked at a
// time, so one target flag, one spray and one sound serve both sides.
constexpr float w = 320, h = 480;
constexpr float kMoveTime = 0.3f;
constexpr float kHintDelay = 1;
constexpr const char* kBottle = "qingxi.png";
constexpr const char* kBottlePressed = "qingxi1.png";
constexpr const char* kSpraySound = "penshui.mp3";

// The hint shows a press that stays: a hand comes in, presses the bottle, stays pressed while a
// ring glows under its fingertip, and lifts away, over and over.
constexpr const char* kHoldHint = "anzhu.png";
constexpr const char* kHoldRing = "signal.png";
constexpr Vec2 kHintFingertip{0.27f, 0.95f};  // the anchor: the pointing fingertip
// On the bottle's body left of its middle, so the finger that copies it stays off the gauge
// beside the right eye's dock.
constexpr Vec2 kHintPress{0.55f, 0.27f};
constexpr Vec2 kHintLifted{10, -12};  // where the hand waits, from the pressed spot
constexpr float kHintCome = 0.3f, kHintPush = 0.15f, kHintHold = 1.6f, kHintLift = 0.3f, kHintRest = 0.6f;

constexpr int kGaugeZ = 13;
constexpr Vec2 kFrameShown{0.92f * w, 0.5f * h};
// At x = 480 the gauge lies beyond the 320-wide design area; shown, it stands at about x = 294.
constexpr Vec2 kFrameHidden{1.5f * w, 0.5f * h};
// The gauge's delayed hide after a finished rinse, found again by a show that overtakes it.
constexpr int kFrameHideTag = 1;

// Where the tear sits in its eye, as fractions of the eye, by the bottle that made it.
Vec2 tearFraction(int patientId, bool leftBottle) {
    // The fractions depend on the bottle's side as well as the patient, since either bottle may be
    // used on either eye.
    switch (patientId) {
        case 1:
            return leftBottle && JWUtilities::isIpad() ? Vec2{0.5f, 0.13f} : Vec2{0.5f, 0.14f};
        case 2:
            return {0.5f, 0.13f};
        case 3:
            return {0.5f, 0.132f};
        default:
            return leftBottle ? Vec2{0.52f, 0.09f} : Vec2{0.52f, 0.07f};
    }
}

// If the texture cannot be had, the sprite keeps the picture it has.
void showPicture(Sprite* sprite, const char* picture) {
    if (RefPtr<Texture> texture = TextureCache::instance().textureForFile(picture))
        sprite->setTexture(texture);
}

}  // namespace

Vec2 CleanEyeScene::leftBottleHome() {
    return {0.3f * w, 0.35f * h};
}
Vec2 CleanEyeScene::rightBottleHome() {
    return {0.7f * w, 0.35f * h};
}
Vec2 CleanEyeScene::tissueHome() {
    return {0.5f * w, 0.1f * h};
}
Vec2 CleanEyeScene::leftEyeDock() {
    return {0.48f * w, 0.53f * h};
}
Vec2 CleanEyeScene::rightEyeDock() {
    return {0.8f * w, 0.53f * h};
}

RefPtr<Scene> CleanEyeScene::scene() {
    return sceneOf<CleanEyeScene>();
}

RefPtr<CleanEyeScene> CleanEyeScene::create() {
    RefPtr<CleanEyeScene> layer(new CleanEyeScene());
    return layer->init() ? layer : nullptr;
}

bool CleanEyeScene::init() {
    if (!initExam()) return false;
    faceLayer_ = addRegionLayer(Pin::MiddleBottom, 1);
    playLayer_ = addRegionLayer(Pin::LeftBottom, 2);
    topLayer_ = addRegionLayer(Pin::LeftTop, 3);
    initFace(false);

    // The gauge waits off-screen to the right until a tool is picked up; it is drawn over the
    // bottles, as the one docked at the right eye stands in front of it.
    addGauge(playLayer_.get(), kFrameHidden, kGaugeZ);
    addTable(playLayer_.get(), 3);

    for (int side : {kLeft, kRight}) {
        RefPtr<VLTouchableSprite> bottle = VLTouchableSprite::spriteWithFileName(kBottle);
        if (!bottle) return false;
        bottle->setAnchorPoint({0.5f, 1});
        bottle->setPosition(side == kLeft ? leftBottleHome() : rightBottleHome());
        addTool(bottle.get());
        playLayer_->addChild(bottle, 12);
        bottles_[side].sprite = bottle.get();
    }
    // Scene touches wait for a docked bottle to press.
    setTouchMode(TouchMode::AllAtOnce);
    return true;
}

// Returns -1 for a sprite that is not a bottle, such as the tissue; callers must test this before
// using the result as an index.
int CleanEyeScene::sideOf(const VLTouchableSprite* sprite) const {
    for (int side : {kLeft, kRight}) {
        if (bottles_[side].sprite == sprite) return side;
    }
    return -1;
}

// Dragging ------------------------------------------------------------------------------------

void CleanEyeScene::didStartMovingSprite(VLTouchableSprite*) {
    showProgressFrame();
}

void CleanEyeScene::showProgressFrame() {
    // A hide still pending from the last rinse would run after this show and keep the gauge away
    // for the whole next rinse: it is cancelled, and its emptying of the gauge is done now.
    if (progressFrame_->actionByTag(kFrameHideTag)) {
        // Stopping the sequence also drops its final updateProgress call, hence the direct call
        // that follows.
        progressFrame_->stopActionByTag(kFrameHideTag);
        updateProgress();
    }
    progressFrame_->runAction(MoveTo::create(kMoveTime, kFrameShown));
}

// Docking is tested on every move, not on release, so a bottle snaps to the eye while still under
// the finger. The state test keeps a docked or finished bottle from docking again.
void CleanEyeScene::didMoveSprite(VLTouchableSprite* sprite) {
    const int side = sideOf(sprite);
    if (side >= 0 && bottles_[side].state == kFree) dockIfOnFreeEye(side);
    if (sprite == wiping_.tissue()) wiping_.wipe(*face_, playLayer_.get(), progressBar_);
    checkFinished();
}

void CleanEyeScene::didEndMovingSprite(VLTouchableSprite* sprite) {
    const int side = sideOf(sprite);
    // A bottle that docked during this drag is no longer kFree, so letting go does not send it
    // home.
    if (side >= 0 && bottles_[side].state == kFree) {
        sprite->runAction(MoveTo::create(kMoveTime, side == kLeft ? leftBottleHome() : rightBottleHome()));
    } else if (sprite == wiping_.tissue()) {
        sprite->runAction(MoveTo::create(kMoveTime, tissueHome()));
    }
}

void CleanEyeScene::dockIfOnFreeEye(int side) {
    Bottle& b = bottles_[side];
    // The bottle's anchor is its nozzle end, the top centre.
    const Vec2 world = playLayer_->convertToWorldSpace(b.sprite->position());
    auto onEye = [&](Sprite* e) {
        const Size s = e->contentSize();
        // The extra tenth lies on the right and upper sides only, as the rectangle starts at the
        // eye's own corner: an eye 50 wide accepts x from 0 to 55.
        return Rect{0, 0, 1.1f * s.width, 1.1f * s.height}.contains(e->convertToNodeSpace(world));
    };
    // An eye counts as taken from docking onwards, so the second bottle can only dock on the other
    // one. If the nozzle is over a taken left eye, the right eye is still tested.
    if (onEye(face_->leftEye()) && !leftEyeTaken_) {
        b.state = kDocked;
        b.sprite->runAction(MoveTo::create(kMoveTime, leftEyeDock()));
        bottleTargetsLeftEye_ = true;
        leftEyeTaken_ = true;
    } else if (onEye(face_->rightEye()) && !rightEyeTaken_) {
        b.state = kDocked;
        b.sprite->runAction(MoveTo::create(kMoveTime, rightEyeDock()));
        bottleTargetsLeftEye_ = false;
        rightEyeTaken_ = true;
    }
    if (b.state != kDocked) return;
    // The scheduled methods carry no side, so each bottle has its own; the same holds for the
    // rinse updates.
    scheduleOnce(side == kLeft ? &CleanEyeScene::showSignal1 : &CleanEyeScene::showSignal2, kHintDelay);
    // Both bottles stay put while one rinses; a new touch presses the docked one.
    for (Bottle& other : bottles_) other.sprite->setTouchEnabled(false);
    setTouchEnabled(true);
}

// The hint ------------------------------------------------------------------------------------

void CleanEyeScene::showSignal1(float) {
    showSignal(kLeft);
}
void CleanEyeScene::showSignal2(float) {
    showSignal(kRight);
}

void CleanEyeScene::showSignal(int side) {
    Bottle& b = bottles_[side];
    if (signalAllowed_ && !b.signal.get()) {
        if (RefPtr<Sprite> hint = holdHint(b.sprite->contentSize())) {
            b.sprite->addChild(hint, 40);
            b.signal = hint.get();
        }
    }
    signalAllowed_ = true;
}

RefPtr<Sprite> CleanEyeScene::holdHint(Size bottle) {
    RefPtr<Sprite> hand = Sprite::create(kHoldHint);
    if (!hand) return nullptr;
    const Vec2 pressed{kHintPress.x * bottle.width, kHintPress.y * bottle.height};
    hand->setAnchorPoint(kHintFingertip);
    hand->setPosition(pressed + kHintLifted);
    hand->setOpacity(0);
    hand->runAction(RepeatForever::create(Sequence::create(
        {Spawn::create({FadeIn::create(kHintCome), MoveTo::create(kHintCome, pressed + kHintLifted * 0.4f)}),
         Spawn::create({MoveTo::create(kHintPush, pressed), ScaleTo::create(kHintPush, 0.92f)}),
         DelayTime::create(kHintHold),
         Spawn::create({FadeOut::create(kHintLift), MoveTo::create(kHintLift, pressed + kHintLifted),
                        ScaleTo::create(kHintLift, 1)}),
         DelayTime::create(kHintRest)})));
    // The ring under the fingertip glows and grows for as long as the hand stays pressed.
    if (RefPtr<Sprite> ring = Sprite::create(kHoldRing)) {
        const Size s = hand->contentSize();
        ring->setPosition(kHintFingertip.x * s.width, kHintFingertip.y * s.height);
        ring->setOpacity(0);
        ring->setScale(0.6f);
        ring->runAction(RepeatForever::create(Sequence::create(
            {DelayTime::create(kHintCome + kHintPush),
             Spawn::create({FadeIn::create(0.2f), ScaleTo::create(kHintHold, 1.15f)}),
             Spawn::create({FadeOut::create(kHintLift), ScaleTo::create(kHintLift, 0.6f)}),
             DelayTime::create(kHintRest)})));
        hand->addChild(ring, -1);
    }
    return hand;
}

// Pressing ------------------------------------------------------------------------------------

void CleanEyeScene::touchesBegan(const std::vector<Touch*>& touches) {
    for (int side : {kLeft, kRight}) {
        Bottle& b = bottles_[side];
        // Scene touches stay enabled after the first docking, so free and finished bottles have to
        // be passed over here.
        if (b.state != kDocked) continue;
        const Vec2 p = JWUtilities::getLocationByTouchesInNode(touches, b.sprite);
        const Size s = b.sprite->contentSize();
        if (Rect{0, 0, s.width, s.height}.contains(p)) pressBottle(side);
    }
}

void CleanEyeScene::pressBottle(int side) {
    Bottle& b = bottles_[side];
    // The spray hangs on the bottle being pressed. releaseBottles clears the pointer, so the next
    // press makes a new one on whichever bottle is docked then.
    if (!sprayParticle_.get()) {
        if (RefPtr<ParticleSystem> spray = ParticleSystem::create("penwu.plist")) {
            const Size s = b.sprite->contentSize();
            spray->setPosition(0.14f * s.width, 0.91f * s.height);
            b.sprite->addChild(spray, -1);
            sprayParticle_ = spray.get();
        }
    }
    showPicture(b.sprite, kBottlePressed);
    schedule(side == kLeft ? &CleanEyeScene::updateLeftBottle : &CleanEyeScene::updateRightBottle,
             kRinseInterval);
    // The sound starts at once and is played again every kSpraySoundInterval seconds. The flag
    // keeps a further press from starting a second series.
    if (!spraySoundOn_) {
        spraySoundOn_ = true;
        sprayEffectId_ = AudioEngine::instance().playEffect(kSpraySound);
        schedule(&CleanEyeScene::soundPenShuiSchedule, kSpraySoundInterval);
    }
    // The count survives a release, so a bottle let go at 40 resumes with the bar at 0.4.
    if (progressBar_) progressBar_->setProgressPercent(float(b.count) * 0.01f);
    if (Sprite* signal = b.signal.get()) signal->removeFromParent(true);
    signalAllowed_ = false;
}

void CleanEyeScene::soundPenShuiSchedule(float) {
    // Keeps the newest id, the one releaseBottles has to stop.
    sprayEffectId_ = AudioEngine::instance().playEffect(kSpraySound);
}

void CleanEyeScene::touchesEnded(const std::vector<Touch*>&) {
    releaseBottles();
}

// A touch the system takes away must not leave the bottle spraying.
void CleanEyeScene::touchesCancelled(const std::vector<Touch*>&) {
    releaseBottles();
}

void CleanEyeScene::releaseBottles() {
    if (spraySoundOn_) {
        spraySoundOn_ = false;
        unschedule(&CleanEyeScene::soundPenShuiSchedule);
        AudioEngine::instance().stopEffect(sprayEffectId_);
    }
    for (int side : {kLeft, kRight}) {
        Bottle& b = bottles_[side];
        if (b.state == kDocked) {
            unschedule(side == kLeft ? &CleanEyeScene::updateLeftBottle : &CleanEyeScene::updateRightBottle);
            // Let go before the rinse is done (a tap), the hint comes back to show the hold,
            // unless the bottle is pressed again first.
            const auto hint = side == kLeft ? &CleanEyeScene::showSignal1 : &CleanEyeScene::showSignal2;
            unschedule(hint);
            scheduleOnce(hint, kHintDelay);
            signalAllowed_ = true;
        }
        // A bottle that finished under the finger lets go of its squeeze as well.
        if (b.state == kDocked || b.state == kDone) showPicture(b.sprite, kBottle);
    }
    if (ParticleSystem* spray = sprayParticle_.get()) {
        if (spray->parent()) spray->removeFromParent(true);
        sprayParticle_ = nullptr;
    }
}

// Rinsing -------------------------------------------------------------------------------------

void CleanEyeScene::updateLeftBottle(float) {
    updateBottle(kLeft);
}
void CleanEyeScene::updateRightBottle(float) {
    updateBottle(kRight);
}

void CleanEyeScene::updateBottle(int side) {
    Bottle& b = bottles_[side];
    // One step per kRinseInterval: 100 steps of 0.05 s make about 5 s of holding, which may be
    // split over several presses.
    b.count = std::min(b.count + 1, kFullCount);
    if (progressBar_) progressBar_->setProgressPercent(float(b.count) * 0.01f);
    if (b.count < kFullCount) return;

    unschedule(side == kLeft ? &CleanEyeScene::updateLeftBottle : &CleanEyeScene::updateRightBottle);
    // The eye comes from the docking and not from the bottle's side: the left bottle docked on the
    // right eye leaves its tear on the right.
    const int eyeSide = bottleTargetsLeftEye_ ? kLeft : kRight;
    wiping_.addTear(*face_, eyeSide, tearFraction(face_->patientId(), side == kLeft));
    b.state = kDone;
    bottleTargetsLeftEye_ = false;
    Bottle& other = bottles_[1 - side];
    // Docking locked both bottles. After the first rinse the other is free and can be dragged
    // again; after the second it is kDone and stays locked. The finished bottle is never unlocked.
    if (other.state == kFree) other.sprite->setTouchEnabled(true);
    b.sprite->runAction(
        Sequence::create({DelayTime::create(0.6f),
                          MoveTo::create(kMoveTime, side == kLeft ? leftBottleHome() : rightBottleHome())}));
    // The bar is emptied only after 0.6 + 0.3 s, when the gauge is out of view. The tag lets
    // showProgressFrame find this sequence if the next bottle is picked up sooner.
    progressFrame_->runAction(Sequence::create({DelayTime::create(0.6f), MoveTo::create(kMoveTime, kFrameHidden),
                                                callBack(&CleanEyeScene::updateProgress)}))
        ->setTag(kFrameHideTag);
}

void CleanEyeScene::updateProgress() {
    if (progressBar_) progressBar_->setProgressPercent(0);
    // After the first rinse this only empties the bar; the tissue waits for both bottles to be
    // done.
    if (bottles_[kLeft].state != kDone || bottles_[kRight].state != kDone) return;
    wiping_.bringTissue(playLayer_.get(), tissueHome(), this);
    // bringTissue must come first, since addTool ignores a null tool. Registering the tissue lets
    // the scene clear its delegate later, as for the bottles.
    addTool(wiping_.tissue());
    bottles_[kLeft].sprite->runAction(MoveTo::create(kMoveTime, {-1.3f * w, 0.35f * h}));
    bottles_[kRight].sprite->runAction(MoveTo::create(kMoveTime, {-1.7f * w, 0.35f * h}));
}

// The end --------------------------------------------------------------------------------------

void CleanEyeScene::checkFinished() {
    // Every move of a tool leads here, so without finished_ further moves after the last wipe
    // would show the note again.
    if (finished_ || !wiping_.isDone()) return;
    finished_ = true;
    face_->playSmileAnimation();
    if (VLTouchableSprite* tissue = wiping_.tissue()) {
        tissue->runAction(MoveTo::create(kMoveTime, tissueHome()));
        tissue->setTouchEnabled(false);
    }
    GameSharedService::getGameInstance()->stepIndex = 1;
    showSummaryNote(topLayer_.get(), 0);
}
