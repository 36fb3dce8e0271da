// The lens machine: two tests of eight look-alike lenses each, one of them right at random.
#include "game/exams/MachineCheckScene.h"

#include <algorithm>
#include <cstdlib>

#include "engine/action/actions.h"
#include "engine/audio/audio_engine.h"
#include "engine/render/texture_cache.h"
#include "game/app/GameSharedService.h"
#include "game/support/JWBgLayer.h"
#include "game/support/JWUtilities.h"

using namespace engine;

namespace {

constexpr float w = 320, h = 480;
constexpr float kSlideTime = 0.6f;
constexpr float kHomeTime = 0.3f;
constexpr float kChartFadeTime = 0.3f;
// As long as the frame's blinking in insertLens, two rounds of 1 s in and 1 s out.
constexpr float kSuccessWait = 4;
// Between the machine's back at 8 and its front at 10.
constexpr int kInMachineZ = 9;
constexpr int kCoverZ = 9;
constexpr const char* kLens = "jingpian.png";
constexpr const char* kLensSound = "huanjingpian.mp3";

// Fractions of the design frame by device, then patient 3, patient 4, the others.
struct ByPatient {
    // One point for each of patients 3 and 4, and a shared one for the rest.
    Vec2 p3, p4, others;
    Vec2 of(int patientId) const { return patientId == 3 ? p3 : patientId == 4 ? p4 : others; }
};
Vec2 onFrame(Vec2 f) {
    // Turns fractions into design points: (0.5, 0.25) becomes (160, 120).
    return {w * f.x, h * f.y};
}
Vec2 pick(const ByPatient& tablet, const ByPatient& phone, int patientId) {
    // The device picks the table, then the patient picks the point in it.
    return onFrame((JWUtilities::isIpad() ? tablet : phone).of(patientId));
}

// The machine's height follows the patient's face: for patient 3 on a phone it is 0.572 * 480 =
// 274.56, for patient 1 on a tablet 0.51 * 480 = 244.8.
float machineY(int patientId) {
    const bool tablet = JWUtilities::isIpad();
    const float f = patientId == 3 ? (tablet ? 0.535f : 0.572f)
                    : patientId == 4 ? (tablet ? 0.54f : 0.574f)
                                     : (tablet ? 0.51f : 0.55f);
    return h * f;
}

}  // namespace

Vec2 MachineCheckScene::lensSlot(int patientId, bool leftSide) {
    // Where insertLens snaps a lens to, in playLayer_'s points. For patient 3's left side on a
    // phone this is about (109.8, 253.9).
    if (leftSide) {
        return pick({{0.368f, 0.496f}, {0.368f, 0.507f}, {0.361f, 0.475f}},
                    {{0.343f, 0.529f}, {0.345f, 0.532f}, {0.343f, 0.513f}}, patientId);
    }
    return pick({{0.632f, 0.495f}, {0.632f, 0.507f}, {0.636f, 0.478f}},
                {{0.655f, 0.529f}, {0.655f, 0.532f}, {0.655f, 0.513f}}, patientId);
}

RefPtr<Scene> MachineCheckScene::scene() {
    return sceneOf<MachineCheckScene>();
}

RefPtr<MachineCheckScene> MachineCheckScene::create() {
    RefPtr<MachineCheckScene> layer(new MachineCheckScene());
    return layer->init() ? layer : nullptr;
}

MachineCheckScene::~MachineCheckScene() {
    // Covers a scene destroyed without onExit. The lenses are still held by playLayer_ at this
    // point, so the plain pointers in the two lists can be used.
    setLensDelegates(nullptr);
}

bool MachineCheckScene::init() {
    if (!initExam()) return false;
    faceLayer_ = addRegionLayer(Pin::MiddleBottom, 1);
    playLayer_ = addRegionLayer(Pin::LeftBottom, 2);
    topLayer_ = addRegionLayer(Pin::LeftTop, 3);
    noteLayer_ = addRegionLayer(Pin::LeftTop, 3);

    // The left test runs first. The right one is marked active too, but didMoveSprite ignores it
    // until the left one is solved.
    leftTestActive_ = true;
    movedLens_ = kNoMovedLens;
    // Tells insertLens that the machine is empty and there is no earlier lens to send home.
    insertedLensTag_ = kNoInsertedTag;
    leftInsertedLens_ = kNoLeftInserted;
    rightTestActive_ = true;
    rightInsertedLens_ = kNoRightInserted;

    // Comes before the glasses and the machine, whose places depend on the patient's number.
    initFace(false);
    initLeftGlasses();
    addCharts(true, {0.8f * w, 0.2f * h});

    addTable(playLayer_.get(), 3);

    // The machine's back and front; a lens in it sits between the two.
    const Vec2 machineAt{0.5f * w, machineY(face_->patientId())};
    RefPtr<Sprite> back = spriteOrEmpty("jinshijiancha.png");
    back->setPosition(machineAt);
    playLayer_->addChild(back, 8);
    machineSprite_ = back.get();
    RefPtr<Sprite> front = spriteOrEmpty("jinshijiancha1.png");
    front->setPosition(machineAt);
    playLayer_->addChild(front, 10);
    machineFront_ = front.get();

    // The remainder is 0 to 7, so the target is a lens number from 1 to 8: a draw of 21 gives 5 +
    // 1 = 6. insertLens compares it with the inserted lens's number.
    leftTarget_ = int(lrand48() % kLensCount) + 1;
    rightTarget_ = int(lrand48() % kLensCount) + 1;
    return true;
}

void MachineCheckScene::onEnter() {
    ExamScene::onEnter();
    // Connects the lenses again if the scene comes back after an onExit.
    setLensDelegates(this);
}

void MachineCheckScene::onExit() {
    // Lenses that outlive the scene layer must not call back into it.
    setLensDelegates(nullptr);
    ExamScene::onExit();
}

void MachineCheckScene::setLensDelegates(VLTouchableSpriteDelegate* delegate) {
    for (auto* set : {&leftLenses_, &rightLenses_}) {
        for (VLTouchableSprite* lens : *set) lens->setDelegate(delegate);
    }
}

// Setting up the tests ----------------------------------------------------------------------------

void MachineCheckScene::initLeftGlasses() {
    // The eye tested second is covered first.
    RefPtr<Sprite> cover = spriteOrEmpty("yanjingzhedang.png");
    cover->setPosition(pick({{0.632f, 0.495f}, {0.643f, 0.498f}, {0.643f, 0.473f}},
                            {{0.655f, 0.529f}, {0.655f, 0.532f}, {0.656f, 0.513f}}, face_->patientId()));
    // The cover shares the inserted lens's depth, between the machine's back and front.
    playLayer_->addChild(cover, kCoverZ);
    leftTestCover_ = cover.get();
    // The column rests at x = 32 and slides in from -352, beyond the left edge.
    addLenses(true, 0.1f * w, -1.1f * w);
}

void MachineCheckScene::initRightGlasses() {
    // The cover moves to the eye already tested, which frees the other one for the right test.
    if (Sprite* old = leftTestCover_.get()) old->removeFromParent(true);
    leftTestCover_ = nullptr;
    RefPtr<Sprite> cover = spriteOrEmpty("yanjingzhedang.png");
    cover->setPosition(pick({{0.368f, 0.496f}, {0.368f, 0.498f}, {0.36f, 0.473f}},
                            {{0.343f, 0.529f}, {0.345f, 0.532f}, {0.343f, 0.513f}}, face_->patientId()));
    playLayer_->addChild(cover, kCoverZ);
    rightTestCover_ = cover.get();
    addCharts(false, {0.2f * w, 0.2f * h});
    // The mirror image of the first test: the lenses rest at x = 288 and come in from 608, with
    // the charts on the left at x = 64.
    addLenses(false, 0.9f * w, 1.9f * w);
}

void MachineCheckScene::addCharts(bool leftSide, Vec2 at) {
    // The blurred chart over the sharp one: fading it out sharpens the chart.
    RefPtr<Sprite> before = spriteOrEmpty("jinshibiao2.png");
    before->setPosition(at);
    playLayer_->addChild(before, 24);
    RefPtr<Sprite> after = spriteOrEmpty("jinshibiao1.png");
    after->setPosition(at);
    playLayer_->addChild(after, 23);
    (leftSide ? leftChartBefore_ : rightChartBefore_) = before.get();
    (leftSide ? leftChartAfter_ : rightChartAfter_) = after.get();
}

void MachineCheckScene::addLenses(bool leftSide, float homeX, float startX) {
    std::vector<VLTouchableSprite*>& lenses = leftSide ? leftLenses_ : rightLenses_;
    std::vector<Vec2>& homes = leftSide ? leftLensHomes_ : rightLensHomes_;
    const int tagBase = leftSide ? kLeftLensTagBase : kRightLensTagBase;
    // The homes are filled for all eight numbers first, so a lens's home is at its number minus 1.
    // They run from y = 384 for lens 1 down to 48 for lens 8, 48 apart.
    for (int i = 1; i <= kLensCount; ++i) homes.push_back({homeX, (0.9f - 0.1f * float(i)) * h});
    for (int i = 1; i <= kLensCount; ++i) {
        RefPtr<VLTouchableSprite> lens = VLTouchableSprite::spriteWithFileName(kLens);
        if (!lens) continue;
        const Vec2 home = homes[size_t(i - 1)];
        // Starts level with its home, so the lens slides in sideways only.
        lens->setPosition(startX, home.y);
        lens->runAction(MoveTo::create(kSlideTime, home));
        lens->setDelegate(this);
        // The tag carries the lens's number above its column's base; the other methods get the
        // number back by subtracting the base.
        playLayer_->addChild(lens, 10 + i, tagBase + i);
        lenses.push_back(lens.get());
    }
}

// Dragging -----------------------------------------------------------------------------------------

MachineCheckScene::Test MachineCheckScene::test(bool leftSide) {
    // Bundles one side's state so that insertLens, sendHome and didEndMovingSprite serve both
    // tests. The lists, the flag, the inserted number and the frame are pointers to the members,
    // so changes made through the bundle reach the scene; the target is a copy.
    if (leftSide) {
        return {&leftLenses_, &leftLensHomes_, kLeftLensTagBase, &leftTestActive_, &leftInsertedLens_,
                leftTarget_, leftChartBefore_, leftChartAfter_, &leftFrame_,
                &MachineCheckScene::leftEyeConcernedToolAnimation};
    }
    return {&rightLenses_, &rightLensHomes_, kRightLensTagBase, &rightTestActive_, &rightInsertedLens_,
            rightTarget_, rightChartBefore_, rightChartAfter_, &rightFrame_,
            &MachineCheckScene::rightEyeConcernedToolAnimation};
}

void MachineCheckScene::didMoveSprite(VLTouchableSprite* lens) {
    // The lens and the eyes lie in different spaces, so the lens's position is taken to world
    // space here and into each eye's own space in the test below.
    const Vec2 world = playLayer_->convertToWorldSpace(lens->position());
    auto over = [&](const Sprite* eye) {
        const Size s = eye->contentSize();
        return Rect{0, 0, s.width, s.height}.contains(eye->convertToNodeSpace(world));
    };
    // Membership in a list decides the column, because the numbers 1 to 8 occur in both.
    const bool isLeft = std::find(leftLenses_.begin(), leftLenses_.end(), lens) != leftLenses_.end();
    const bool isRight = std::find(rightLenses_.begin(), rightLenses_.end(), lens) != rightLenses_.end();
    // Tag 6003 gives lens 3. didEndMovingSprite compares this number with the inserted one.
    if (isLeft) movedLens_ = lens->tag() - kLeftLensTagBase;
    if (isRight) movedLens_ = lens->tag() - kRightLensTagBase;

    // Only the uncovered eye under test takes a lens, and only a lens of its own column.
    if (over(face_->leftEye()) && leftTestActive_) {
        // The sound plays for a lens of either column, though only one of the tested column goes
        // in.
        AudioEngine::instance().playEffect(kLensSound);
        if (isLeft) insertLens(lens, true);
    } else if (over(face_->rightEye()) && !leftTestActive_ && rightTestActive_) {
        AudioEngine::instance().playEffect(kLensSound);
        if (isRight) insertLens(lens, false);
    }
}

void MachineCheckScene::insertLens(VLTouchableSprite* lens, bool leftSide) {
    const Test t = test(leftSide);
    // A lens caught while it still slides in or goes home would be carried off by that move and
    // left in the column, counted as in the machine and locked.
    lens->stopAllActions();
    lens->setPosition(lensSlot(face_->patientId(), leftSide));
    // insertedLensTag_ still names the lens that was in the machine before. It has to be used
    // here, ahead of its update below, or the new lens would be sent home itself.
    if (insertedLensTag_ != kNoInsertedTag) {
        auto previous = std::find_if(t.lenses->begin(), t.lenses->end(),
                                     [this](const VLTouchableSprite* l) { return l->tag() == insertedLensTag_; });
        if (previous != t.lenses->end()) sendHome(*previous, t);
    }
    // Between the machine's back and front; it stays until another lens takes its place.
    playLayer_->reorderChild(lens, kInMachineZ);
    // Locked so it cannot be dragged out; sendHome unlocks it when another lens replaces it.
    lens->setTouchEnabled(false);
    *t.inserted = lens->tag() - t.tagBase;
    insertedLensTag_ = lens->tag();

    // A wrong lens stays in the machine and the test stays active, so the player can try another
    // one.
    if (*t.inserted != t.target) {
        face_->playAfflictionAnimation();
        return;
    }
    *t.active = false;
    // The frame is made once and then reused. It hangs on the blurred chart, centred by half that
    // chart's size.
    if (!t.frame->get()) {
        RefPtr<Sprite> frame = spriteOrEmpty("kuang.png");
        const Size s = t.chartBefore->contentSize();
        frame->setPosition(s.width * 0.5f, s.height * 0.5f);
        t.chartBefore->addChild(frame, 25);
        *t.frame = frame.get();
    }
    t.chartBefore->runAction(FadeOut::create(kChartFadeTime));
    face_->playSmileAnimation();
    // With the test solved, the whole column is locked so nothing can replace the right lens
    // during the wait.
    for (VLTouchableSprite* l : *t.lenses) l->setTouchEnabled(false);
    // Two rounds of 2 s last exactly as long as kSuccessWait, so the blinking is over when the
    // test's closing step runs.
    t.frame->get()->runAction(Repeat::create(Sequence::create({FadeIn::create(1), FadeOut::create(1)}), 2));
    // Ends in leftEyeConcernedToolAnimation or rightEyeConcernedToolAnimation, whichever the
    // bundle carries.
    t.chartAfter->runAction(Sequence::create({DelayTime::create(kSuccessWait), callBack(t.done)}));
}

void MachineCheckScene::sendHome(VLTouchableSprite* lens, const Test& t) {
    // The number counts from 1 and the homes from 0: tag 6003 is lens 3, whose home is at index 2.
    const int number = lens->tag() - t.tagBase;
    // Back to its own place in the column's drawing order (tag - 5990 or tag - 7990: 11 to 18).
    playLayer_->reorderChild(lens, lens->tag() - t.tagBase + 10);
    lens->setDelegate(this);
    // Undoes the lock insertLens put on the lens.
    lens->setTouchEnabled(true);
    lens->runAction(MoveTo::create(kHomeTime, (*t.homes)[size_t(number - 1)]));
}

void MachineCheckScene::didEndMovingSprite(VLTouchableSprite* lens) {
    // A lens let go anywhere but in the machine goes home.
    auto home = [&](bool leftSide) {
        const Test t = test(leftSide);
        const int index = lens->tag() - t.tagBase - 1;
        // Turns away a lens of the other column: tag 6003 against the right base of 8000 gives
        // -1998, and tag 8003 against the left base of 6000 gives 2002.
        if (index < 0 || index >= int(t.lenses->size())) return;
        (*t.lenses)[size_t(index)]->runAction(MoveTo::create(kHomeTime, (*t.homes)[size_t(index)]));
    };
    // A match means the lens is in the machine only while the left test runs. After that the same
    // number can belong to a right lens: if left lens 3 solved its test, a released right lens 3
    // must still reach the check for the right side.
    if (movedLens_ == leftInsertedLens_) {
        if (leftTestActive_) return;
    } else if (leftTestActive_) {
        home(true);
        return;
    }
    // The lens in the machine stays there, and nothing goes home once the right test is solved.
    if (!rightTestActive_ || movedLens_ == rightInsertedLens_) return;
    home(false);
}

// The end of each test -----------------------------------------------------------------------------

void MachineCheckScene::leftEyeConcernedToolAnimation() {
    // The right test starts with an empty machine; the lens that solved the left one leaves with
    // its column.
    insertedLensTag_ = kNoInsertedTag;
    // The list still includes the lens in the machine, so it slides out with the others, each at
    // its home height.
    for (size_t i = 0; i < leftLenses_.size(); ++i) {
        leftLenses_[i]->runAction(MoveTo::create(kSlideTime, {-1.1f * w, leftLensHomes_[i].y}));
    }
    leftChartBefore_->runAction(MoveTo::create(kSlideTime, {1.8f * w, 0.2f * h}));
    leftChartAfter_->runAction(MoveTo::create(kSlideTime, {1.8f * w, 0.2f * h}));
    // The second set comes in while the first is still sliding out, so the two cross.
    initRightGlasses();
}

void MachineCheckScene::rightEyeConcernedToolAnimation() {
    for (size_t i = 0; i < rightLenses_.size(); ++i) {
        rightLenses_[i]->runAction(MoveTo::create(kSlideTime, {1.8f * w, rightLensHomes_[i].y}));
    }
    rightChartBefore_->runAction(MoveTo::create(kSlideTime, {-1.2f * w, 0.2f * h}));
    rightChartAfter_->runAction(MoveTo::create(kSlideTime, {-1.2f * w, 0.2f * h}));
    const int patient = face_->patientId();
    // Patients 1 and 2 go on at step 5, the others at step 7. This is set only here, after both
    // eyes have been tested.
    GameSharedService::getGameInstance()->stepIndex = patient == 1 || patient == 2 ? 5 : 7;
    showSummaryNote(noteLayer_.get(), 0);
}
