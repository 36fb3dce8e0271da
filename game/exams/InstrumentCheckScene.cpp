// The instrument check: the lever's range and dead zone, steering the lens parts at a constant
// speed inside their bands, the hit on the eyeball, the check animation and the change of parts.
#include "game/exams/InstrumentCheckScene.h"

#include <cstdio>
#include <cstdlib>

#include "engine/action/actions.h"
#include "engine/action/animate.h"
#include "engine/audio/audio_engine.h"
#include "engine/render/texture_cache.h"
#include "game/app/GameSharedService.h"
#include "game/support/JWBgLayer.h"
#include "game/support/JWUtilities.h"

using namespace engine;

namespace {

// The design frame; positions below are fractions of it, so 0.7f * w is 224.
constexpr float w = 320, h = 480;
// The lens parts' pictures are 184 art units wide.
constexpr float kPartArtWidth = 184;
constexpr float kSlideTime = 0.3f;
constexpr float kKnobReturnTime = 0.3f;
// The finished check stays in view this long before moveOutSprite starts the change of parts.
constexpr float kCheckHold = 0.5f;
constexpr float kLeverSoundInterval = 1;
constexpr const char* kLeverSound = "jixiesheng.mp3";

// Wraps the whole texture as one frame. Null when the texture cannot be had, which
// playLineAnimation detects by counting the frames it got.
RefPtr<SpriteFrame> frameOf(const std::string& picture) {
    RefPtr<Texture> texture = TextureCache::instance().textureForFile(picture);
    return texture ? SpriteFrame::create(texture, Rect{{0, 0}, texture->size()}) : nullptr;
}

// A missing picture still gives a node, so the examination can be finished without its art.
float stepFor(float offset, float deadZone, float step) {
    // Both comparisons are strict, so an offset exactly on the edge gives no step. With a dead
    // zone of 12.5, an offset of 15 gives +step, -15 gives -step and 12.5 gives 0. The size of the
    // offset beyond the zone does not change the speed.
    if (offset > deadZone) return step;
    if (offset < -deadZone) return -step;
    return 0;
}

}  // namespace

// The factor is multiplied by half the eyeball's width to give the hit radius in
// updateJingZiPosition. For patient 1 and an eyeball 40 wide that is 40 * 0.253731 * 0.5, about
// 5.1.
float InstrumentCheckScene::lensHitFactorOf(int patientId) {
    switch (patientId) {
        case 1:
            return 0.253731f;
        case 2:
            return 0.22973f;
        case 3:
            return 0.226f;
        default:
            return 0.211884f;
    }
}

RefPtr<Scene> InstrumentCheckScene::scene() {
    return sceneOf<InstrumentCheckScene>();
}

RefPtr<InstrumentCheckScene> InstrumentCheckScene::create() {
    RefPtr<InstrumentCheckScene> layer(new InstrumentCheckScene());
    return layer->init() ? layer : nullptr;
}

bool InstrumentCheckScene::init() {
    if (!initExam()) return false;
    isLeftPhase_ = false;
    eyeTipAllowed_ = true;

    faceLayer_ = addRegionLayer(Pin::MiddleBottom, 1);
    // Pinned like the face, so that on a window wider than 2:3 the lens parts still reach the eyes.
    playLayer_ = addRegionLayer(Pin::MiddleBottom, 3);
    initFace(true);
    // Needs the patient's number from face_, so it has to come after initFace.
    lensHitFactor_ = lensHitFactorOf(face_->patientId());
    initMenuandTool();

    startWatchingTouches();
    schedule(&InstrumentCheckScene::updateJingZiPosition, 0);
    return true;
}

void InstrumentCheckScene::initMenuandTool() {
    addTable(playLayer_.get(), 0);
    RefPtr<Sprite> body = spriteOrEmpty("yiqijianchayanjing.png");
    body->setAnchorPoint({0, 0});
    body->setPosition(0, 0);
    playLayer_->addChild(body, 0);
    instrumentBody_ = body.get();
    if (RefPtr<Sprite> stand = Sprite::create("tuojia.png")) {
        stand->setPosition(0.5f * w, 0.18f * h);
        body->addChild(stand, -1);
    }

    RefPtr<Sprite> left = spriteOrEmpty("yiqijianchayanjing-111.png");
    // With the anchor on the lens centre, the part's position is the lens centre itself. Clamping
    // and the hit test in updateJingZiPosition rely on that, and so does the left part below,
    // which waits off screen at x = -224.
    left->setAnchorPoint(kLeftLensCentre);
    left->setPosition(-0.7f * w, 0.5f * left->contentSize().height);
    playLayer_->addChild(left, 0);
    leftLensPart_ = left.get();

    RefPtr<Sprite> right = spriteOrEmpty("yiqijianchayanjing-1.png");
    right->setAnchorPoint(kRightLensCentre);
    right->setPosition(0.7f * w, 0.5f * right->contentSize().height);
    playLayer_->addChild(right, 0);
    // Held weakly: once removeSprite takes the right part off the layer the pointer reads null,
    // and that is what hands steering over to the left part.
    rightLensPart_ = right.get();

    RefPtr<Sprite> base = spriteOrEmpty("yaogan.png");
    const Size b = base->contentSize();
    base->setPosition(w - 0.5f * b.width, 0.5f * b.height);
    playLayer_->addChild(base, 0);
    leverBase_ = base.get();

    // The knob may be null when its picture is missing. leverRange, knobOffset, switchKnobOff and
    // removeSprite allow for that; followKnob and releaseKnob do not, and are reached only with a
    // knob present.
    RefPtr<VLTouchableSprite> knob = VLTouchableSprite::spriteWithFileName("yaogan-1.png");
    if (knob) {
        knob->setPosition(baseCentre());
        addTool(knob.get());
        base->addChild(knob, 0);
        leverKnob_ = knob.get();
    }
    // Gives a first move that is refused a place to go back to.
    lastKnobPosition_ = baseCentre();

    RefPtr<Sprite> hint = spriteOrEmpty("signal.png");
    hint->setAnchorPoint({0, 1});
    hint->setPosition(0.39f * b.width, 0.6f * b.height);
    base->addChild(hint, 40);
    leverHint_ = hint.get();
    blinkLeverHint(0.5f);
}

// Also restarts the hint after a grab has hidden it, hence the stop of the old blink and the reset
// to full opacity. A full blink takes two half periods: 1 s at the start, 0.6 s once the left
// part's turn comes.
void InstrumentCheckScene::blinkLeverHint(float halfPeriod) {
    leverHint_->stopAllActions();
    leverHint_->setOpacity(255);
    leverHint_->runAction(
        RepeatForever::create(Sequence::create({FadeOut::create(halfPeriod), FadeIn::create(halfPeriod)})));
}

// The lever -------------------------------------------------------------------------------------

Vec2 InstrumentCheckScene::baseCentre() const {
    // In the base's own space. The knob is a child of the base, so its position can be compared
    // with this directly.
    const Size b = leverBase_->contentSize();
    return {0.5f * b.width, 0.5f * b.height};
}

// Keeps the knob's edge inside the base with a small margin. For a base 100 wide, a knob 40 wide
// and an image scale of 1 the range is 50 - 20 - 5 = 25, and updateJingZiPosition then takes half
// of it, 12.5, as the dead zone.
float InstrumentCheckScene::leverRange() const {
    const float knobWidth = leverKnob_ ? leverKnob_->contentSize().width : 0;
    return 0.5f * leverBase_->contentSize().width - 0.5f * knobWidth - 5 * imageScale_;
}

// Read from the knob's live position, so while the knob springs back it goes on steering until it
// is inside the dead zone. Without a knob the offset is zero and the parts get no push.
Vec2 InstrumentCheckScene::knobOffset() const {
    return leverKnob_ ? leverKnob_->position() - baseCentre() : Vec2{};
}

void InstrumentCheckScene::followKnob() {
    // The base is passed along because the knob's position is in the base's space.
    face_->moveYanzhuToFollowToucheEvent(leverKnob_->position(), leverBase_);
}

void InstrumentCheckScene::didStartMovingSprite(VLTouchableSprite*) {
    followKnob();
    // The first sound plays at once; the schedule repeats it every second while the knob is held.
    // The id is kept so that releaseKnob can stop the latest one.
    leverSoundId_ = AudioEngine::instance().playEffect(kLeverSound);
    schedule(&InstrumentCheckScene::soundJiXieBiSchedule, kLeverSoundInterval);
    leverHint_->stopAllActions();
    leverHint_->setOpacity(0);
    // The tip appears only on the first grab of each phase. moveOutSprite sets the flag again for
    // the next eye.
    if (eyeTipAllowed_) {
        eyeTipAllowed_ = false;
        eyeTipSprite(isLeftPhase_ ? face_->leftEyeball() : face_->rightEyeball());
    }
}

void InstrumentCheckScene::didMoveSprite(VLTouchableSprite* knob) {
    // Called before the range check, so the eyes follow the knob even to a place that is then
    // refused.
    followKnob();
    // A move out of the circle is refused rather than slid along its edge.
    if (knobOffset().length() > leverRange()) {
        // With a range of 25, an offset of (15, 15) has length 21.2 and is kept, while (20, 20)
        // has length 28.3 and puts the knob back at the last accepted place.
        knob->setPosition(lastKnobPosition_);
    } else {
        lastKnobPosition_ = knob->position();
    }
}

void InstrumentCheckScene::didEndMovingSprite(VLTouchableSprite*) {
    releaseKnob();
}

void InstrumentCheckScene::releaseKnob() {
    // The repeat is cancelled along with the sound, or the next tick would start the sound again
    // after the release.
    unschedule(&InstrumentCheckScene::soundJiXieBiSchedule);
    AudioEngine::instance().stopEffect(leverSoundId_);
    leverKnob_->runAction(MoveTo::create(kKnobReturnTime, baseCentre()));
}

void InstrumentCheckScene::switchKnobOff() {
    if (!leverKnob_) return;
    // A knob switched off while held never hears its finger lift: the push ends here, or it
    // would go on steering the next part and the lever sound would go on repeating.
    if (leverKnob_->isMoving()) releaseKnob();
    leverKnob_->setTouchEnabled(false);
}

void InstrumentCheckScene::soundJiXieBiSchedule(float) {
    // Replaces the stored id, so a release stops this playing and not an earlier one.
    leverSoundId_ = AudioEngine::instance().playEffect(kLeverSound);
}

void InstrumentCheckScene::eyeTipSprite(Sprite* eyeball) {
    // The tip is only a help: without an eyeball or the picture the examination goes on without
    // it.
    if (!eyeball) return;
    RefPtr<Sprite> tip = Sprite::create("tishi.png");
    if (!tip) return;
    const Size s = eyeball->contentSize();
    tip->setPosition(0.5f * s.width, 0.5f * s.height);
    tip->runAction(RepeatForever::create(Sequence::create({ScaleTo::create(0.3f, 0.6f), ScaleTo::create(0.3f, 0.8f)})));
    // As a child of the eyeball the tip moves with it. The tag tells the two eyes' tips apart, so
    // that updateJingZiPosition can find and remove the right one after a hit.
    eyeball->addChild(tip, 20, eyeball == face_->leftEyeball() ? kLeftEyeTipTag : kRightEyeTipTag);
}

void InstrumentCheckScene::touchesBegan(const std::vector<Touch*>& touches) {
    followTouch(touches);
}

void InstrumentCheckScene::touchesMoved(const std::vector<Touch*>& touches) {
    followTouch(touches);
}

// Steering --------------------------------------------------------------------------------------

Sprite* InstrumentCheckScene::activeLensPart() const {
    // The choice depends on whether the right part still exists, not on isLeftPhase_. While the
    // right part slides out it is still the active one, and its running action keeps the lever
    // from moving anything.
    if (Sprite* right = rightLensPart_.get()) return right;
    return leftLensPart_.get();
}

Sprite* InstrumentCheckScene::eyeballToExamine() const {
    // Uses the same test as activeLensPart, so part and eyeball always belong to the same side.
    return rightLensPart_.get() ? face_->rightEyeball() : face_->leftEyeball();
}

void InstrumentCheckScene::updateJingZiPosition(float) {
    Sprite* part = activeLensPart();
    if (!part) return;
    // A part on its way out is the slide's, not the lever's, until it is gone: timers run before
    // actions, so steering it would both fight the slide and find the eyeball hit once more.
    if (part->runningActionCount() > 0) return;
    const float s = imageScale_;
    const float R = leverRange();
    const float H = part->contentSize().height;
    const Vec2 offset = knobOffset();
    // The axes are judged separately and the step is fixed per call, whatever the time passed.
    // With R = 25 and s = 1, an offset of (15, 5) moves the part by (2, 0), and (15, 15) by (2,
    // 2).
    Vec2 p = part->position() + Vec2{stepFor(offset.x, R / 2, 2 * s), stepFor(offset.y, R / 2, 2 * s)};

    const bool firstPhase = part == rightLensPart_.get();
    // Each part keeps to its own half of the frame. With an image scale of 0.5 the right lens
    // centre stays between 192.2 and 260.2, and the left one between 23 and 123.2.
    const float minX = firstPhase ? 0.5f * w + 0.35f * kPartArtWidth * s : 0.25f * kPartArtWidth * s;
    const float maxX = firstPhase ? w - 0.65f * kPartArtWidth * s : 0.5f * w - 0.4f * kPartArtWidth * s;
    if (p.x < minX) {
        p.x = minX;
    } else if (p.x > maxX) {
        p.x = maxX;
    }
    // The vertical band depends on the part's own height: for a height of 200 the lens centre
    // stays between about 37.3 and 146.8.
    if (p.y < 0.1866f * H) {
        p.y = 0.1866f * H;
    } else if (p.y > 0.734186f * H) {
        p.y = 0.734186f * H;
    }
    part->setPosition(p);

    Sprite* eyeball = eyeballToExamine();
    // The eyeball's position is in its parent's space and p is in playLayer_'s, so it goes through
    // world space before the two are compared.
    const Vec2 e = playLayer_->convertToNodeSpace(eyeball->parent()->convertToWorldSpace(eyeball->position()));
    if (e.distance(p) > eyeball->contentSize().width * lensHitFactor_ * 0.5f) return;
    if (Node* tip = eyeball->childByTag(firstPhase ? kRightEyeTipTag : kLeftEyeTipTag)) {
        // There may be no tip here, since it is shown only on a grab and needs its picture.
        tip->stopAllActions();
        tip->removeFromParent(true);
    }
    playLineAnimation();
}

// The check and the change of parts ---------------------------------------------------------------

void InstrumentCheckScene::playLineAnimation() {
    AudioEngine::instance().playEffect("wanchengsheng.mp3");
    // Stops the steering, so the same hit is not found again while the check plays. moveOutSprite
    // starts it again for the left part.
    unschedule(&InstrumentCheckScene::updateJingZiPosition);
    Sprite* part = activeLensPart();
    if (!part) return;
    const Vec2 centre = part == rightLensPart_.get() ? kRightLensCentre : kLeftLensCentre;
    const Size size = part->contentSize();
    RefPtr<Sprite> check = spriteOrEmpty("yiqijianchayanjing-2.png");
    // A child is placed from the part's lower left corner, so the centre fractions are turned into
    // points. For a right part of 200 by 100 that is about (76.6, 74.4).
    check->setPosition(centre.x * size.width, centre.y * size.height);
    part->addChild(check, 0);

    std::vector<RefPtr<SpriteFrame>> frames;
    // Loads the pictures numbered 2 to 8, the first being the one the check sprite already shows.
    for (int i = 2; i < 2 + kCheckFrames; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "yiqijianchayanjing-%d.png", i);
        if (RefPtr<SpriteFrame> frame = frameOf(name)) frames.push_back(frame);
    }
    // The animation needs all seven frames. If one is missing, a delay of the same 7 * 0.05 = 0.35
    // s takes its place, so moveOutSprite still comes after 0.85 s with the hold.
    RefPtr<FiniteAction> play = frames.size() == size_t(kCheckFrames)
                                    ? RefPtr<FiniteAction>(Animate::create(Animation::create(frames, kCheckFrameTime)))
                                    : RefPtr<FiniteAction>(DelayTime::create(kCheckFrameTime * kCheckFrames));
    check->runAction(
        Sequence::create({play, DelayTime::create(kCheckHold), callBack(&InstrumentCheckScene::moveOutSprite)}));
}

void InstrumentCheckScene::moveOutSprite() {
    // After the first hit the parts change places; after the second the left part leaves and
    // removeSprite ends the examination.
    if (!isLeftPhase_) {
        switchKnobOff();
        // Both slides last kSlideTime. removeSprite has to run while isLeftPhase_ is still false,
        // before the left part's setIsLeftOrNot; otherwise it would take the finishing branch
        // instead of removing the right part.
        if (Sprite* right = rightLensPart_.get()) {
            right->runAction(Sequence::create({MoveTo::create(kSlideTime, {1.5f * w, right->position().y}),
                                               callBack(&InstrumentCheckScene::removeSprite)}));
        }
        if (Sprite* left = leftLensPart_.get()) {
            left->runAction(
                Sequence::create({MoveTo::create(kSlideTime, {0.3f * w, 0.5f * left->contentSize().height}),
                                  callBack(&InstrumentCheckScene::setIsLeftOrNot)}));
        }
        // Can start again at once: both parts have running actions, and updateJingZiPosition
        // leaves such a part alone.
        schedule(&InstrumentCheckScene::updateJingZiPosition, 0);
        blinkLeverHint(0.3f);
        eyeTipAllowed_ = true;
        return;
    }
    if (Sprite* left = leftLensPart_.get()) {
        left->runAction(Sequence::create({MoveTo::create(kSlideTime, {-1.5f * w, left->position().y}),
                                          callBack(&InstrumentCheckScene::removeSprite)}));
    }
    eyeTipAllowed_ = true;
}

void InstrumentCheckScene::removeSprite() {
    // Called at the end of either part's way out; the phase tells which one has left.
    if (!isLeftPhase_) {
        if (Sprite* right = rightLensPart_.get()) right->removeFromParent(true);
        // Undoes switchKnobOff now that the left part is the one to steer.
        if (leverKnob_) leverKnob_->setTouchEnabled(true);
        return;
    }
    // Keeps the result from being stored and the note from being shown twice.
    if (finished_) return;
    finished_ = true;
    if (Sprite* left = leftLensPart_.get()) left->removeFromParent(true);
    GameSharedService* game = GameSharedService::getGameInstance();
    const int patient = face_->patientId();
    // Patients 1 and 2 go on at step 3, the others at step 4.
    game->stepIndex = patient == 1 || patient == 2 ? 3 : 4;
    game->instrumentCheckResult = 0;
    showSummaryNote(playLayer_.get(), 4);
}

void InstrumentCheckScene::setIsLeftOrNot() {
    isLeftPhase_ = true;
}
