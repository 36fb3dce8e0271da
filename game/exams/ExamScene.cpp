// The examinations' shared set-up.
#include "game/exams/ExamScene.h"

#include <cstdio>

#include "game/support/JWUtilities.h"

using namespace engine;

// Builds what the examinations share: scaled layers, the face, the table, the gauge and the list
// of draggable tools. A subclass calls initExam first, then adds its layers, then fills them,
// because each step uses what the one before has set. The layers wait in regionLayers_ until
// addLayersTo makes them siblings of the examination in the scene. Tools in those layers can
// therefore outlive the examination, so their delegates are cleared on exit and on destruction.
// Missing pictures become empty sprites, which callers can use without a null test.
RefPtr<Sprite> ExamScene::spriteOrEmpty(std::string_view picture) {
    RefPtr<Sprite> sprite = Sprite::create(picture);
    return sprite ? sprite : Sprite::create();
}

// Turns "shou%d.png" and 3 into "shou3.png". The format must take exactly one int, and a name over
// 63 characters is cut off.
std::string ExamScene::numbered(const char* format, int n) {
    char name[64];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

bool ExamScene::initExam() {
    if (!JWGameScene::init()) return false;
    imageScale_ = JWUtilities::shouldShowHighRetinaImages() ? 1.f : 0.5f;
    tabletOffsetX_ = JWUtilities::isIpad() ? 64 : 0;
    designSize_ = {320, 480};
    regionLayers_.clear();
    return true;
}

// Needs designSize_ from initExam. The z is only stored here; it takes effect among the scene's
// children in addLayersTo.
RefPtr<Layer> ExamScene::addRegionLayer(Pin pin, int z) {
    RefPtr<Layer> layer = Layer::create();
    switch (pin) {
        case Pin::LeftBottom:
            JWUtilities::scaleLayerToLeftbottom(layer.get(), designSize_);
            break;
        case Pin::MiddleBottom:
            JWUtilities::scaleLayerToMiddleBottom(layer.get(), designSize_);
            break;
        case Pin::LeftTop:
            JWUtilities::scaleLayerToLeftTop(layer.get(), designSize_);
            break;
    }
    regionLayers_.emplace_back(layer, z);
    return layer;
}

// faceLayer_ must be set beforehand, as the face is built into it.
void ExamScene::initFace(bool eyeballsFollowTouch) {
    face_ = PatientFace::create(this, faceLayer_.get(), eyeballsFollowTouch);
    face_->initBody();
}

void ExamScene::addTable(Node* parent, int z) {
    RefPtr<Sprite> table = spriteOrEmpty("table.png");
    table->setAnchorPoint({0, 0});
    table->setPosition(0, 0);
    if (const float width = table->contentSize().width; width > 0) table->setScaleX(designSize_.width / width);
    parent->addChild(table, z);
    tableSprite_ = table.get();
}

void ExamScene::addGauge(Node* parent, Vec2 at, int z) {
    RefPtr<Sprite> frame = spriteOrEmpty("jindu.png");
    frame->setPosition(at);
    parent->addChild(frame, z);
    progressFrame_ = frame.get();
    // The bar is a child of the frame, so sliding the frame moves both. If the bar cannot be made
    // progressBar_ is not set, which is why its users test it.
    if (RefPtr<ProgressBar> bar = ProgressBar::spriteWithFileName("jindu-1.png")) {
        bar->setAnchorPoint({0, 0});
        bar->setPosition(0, 0);
        bar->setProgressPercent(0);
        progressFrame_->addChild(bar, -1);
        progressBar_ = bar.get();
    }
}

void ExamScene::startWatchingTouches() {
    face_->updateEyeReferences();
    face_->armFirstBlink();
    setTouchMode(TouchMode::AllAtOnce);
    setTouchEnabled(true);
}

void ExamScene::reactToAnswer(bool right) {
    face_->updateFaceStatus();
    if (right) {
        face_->playSmileAnimation();
    } else {
        face_->playAfflictionAnimation();
    }
}

void ExamScene::followTouch(const std::vector<Touch*>& touches) {
    if (touches.empty() || !face_) return;
    face_->moveYanzhuToFollowToucheEvent(JWUtilities::getLocationByTouchesInNode(touches, this), this);
}

void ExamScene::addLayersTo(Scene* scene) {
    scene->addChild(this, 0);
    for (const auto& [layer, z] : regionLayers_) scene->addChild(layer, z);
    // The scene holds them now; the examination keeps only its own references.
    regionLayers_.clear();
}

// The tools hold a plain pointer to this object as their delegate and may still be alive in the
// scene's layers.
ExamScene::~ExamScene() {
    setToolDelegates(nullptr);
}

void ExamScene::onEnter() {
    JWGameScene::onEnter();
    // Restores what onExit cleared, so the tools work again if the scene is re-entered. The cast
    // gives null for an examination that does not implement the delegate.
    setToolDelegates(dynamic_cast<VLTouchableSpriteDelegate*>(this));
}

void ExamScene::onExit() {
    setToolDelegates(nullptr);
    JWGameScene::onExit();
}

void ExamScene::addTool(VLTouchableSprite* tool) {
    if (!tool) return;
    tool->setDelegate(dynamic_cast<VLTouchableSpriteDelegate*>(this));
    // Held weakly: the list neither keeps a tool alive nor needs an update when one is removed, as
    // setToolDelegates skips those that are gone.
    tools_.emplace_back(tool);
}

void ExamScene::setToolDelegates(VLTouchableSpriteDelegate* delegate) {
    for (const WeakPtr<VLTouchableSprite>& tool : tools_) {
        if (VLTouchableSprite* t = tool.get()) t->setDelegate(delegate);
    }
}
