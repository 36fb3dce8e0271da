// Fade and slide-in transitions.
#include "engine/app/transition.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/action/actions.h"
#include "engine/app/director.h"
#include "engine/render/renderer.h"

namespace engine {

// Plays two scenes at once and passes the stage from one to the other. setOutgoing() must come
// before onEnter(), which turns input off, enters the incoming scene and calls the subclass's
// begin(). The fade then advances in update() and the slide runs on actions, and both end in
// finish(), which asks the director to put the incoming scene on stage. onExit() lets the outgoing
// scene go and turns input on again.
TransitionScene::TransitionScene(float duration, RefPtr<Scene> in) : duration_(std::max(0.f, duration)), in_(std::move(in)) {
    assert(in_ && "TransitionScene: the incoming scene is null (did its factory fail?)");
    setContentSize(stageSize());
}

void TransitionScene::setOutgoing(RefPtr<Scene> out, bool cleanupWhenDone) {
    out_ = std::move(out);
    cleanupOut_ = cleanupWhenDone;
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    Director::instance().setInputEnabled(false);
    in_->setPosition(0, 0);
    // The outgoing scene hears that it is leaving before the incoming one enters; its onExit()
    // waits until the transition itself exits.
    if (out_) out_->onExitTransitionDidStart();
    in_->onEnter();
    begin();
}

void TransitionScene::finish() {
    // Both scenes are where they belong when the stage changes hands.
    in_->setPosition(0, 0);
    // A fade can end while the incoming scene is still hidden: with a duration of 0.5 and a first
    // step of 0.6, update() goes straight to finish() and skips the halfway switch.
    in_->setVisible(true);
    if (out_) {
        out_->setPosition(0, 0);
        out_->setVisible(true);
    }
    Director::instance().replaceScene(in_);
}

void TransitionScene::onExit() {
    Scene::onExit();
    if (out_) {
        out_->onExit();
        // The flag comes from setOutgoing(): a scene that is to be shown again is left without
        // cleanup, and only this reference to it is dropped.
        if (cleanupOut_) out_->cleanup();
        out_.reset();
    }
    Director::instance().setInputEnabled(true);
    // Comes after input is back on, so whatever the incoming scene does to input in this call is
    // not overwritten here.
    in_->onEnterTransitionDidFinish();
}

std::array<Scene*, 2> TransitionScene::drawOrder() const {
    if (incomingOnTop_) return {out_.get(), in_.get()};
    return {in_.get(), out_.get()};
}

void TransitionScene::visit(Renderer& renderer, const Affine& parentToWorld) {
    for (Scene* scene : drawOrder()) {
        if (scene) scene->visit(renderer, parentToWorld);
    }
    Scene::visit(renderer, parentToWorld);
}

void TransitionScene::visitBackdrop(Renderer& renderer, const Affine& toWorld) {
    for (Scene* scene : drawOrder()) {
        if (scene) scene->visitBackdrop(renderer, toWorld);
    }
    Scene::visitBackdrop(renderer, toWorld);
}

// Fade -----------------------------------------------------------------------------------------

TransitionFade::TransitionFade(float duration, RefPtr<Scene> in, Color3B color)
    : TransitionScene(duration, std::move(in)), color_(color) {}

RefPtr<TransitionFade> TransitionFade::create(float duration, RefPtr<Scene> in, Color3B color) {
    // A failed scene factory gives a null transition here instead of reaching the constructor's
    // assert.
    if (!in) return nullptr;
    return RefPtr<TransitionFade>(new TransitionFade(duration, std::move(in), color));
}

void TransitionFade::begin() {
    elapsed_ = 0;
    cover_ = 0;
    in_->setVisible(false);
    scheduleUpdate();
}

void TransitionFade::update(float dt) {
    elapsed_ += dt;
    const double half = duration_ / 2;
    // Frame times are added up, so the sum may land a hair short of the duration; the margin saves
    // an extra frame. Returning here also keeps a zero duration from being divided by below.
    if (elapsed_ + 1e-6 >= duration_) {
        cover_ = 0;
        unscheduleUpdate();
        finish();
        return;
    }
    // First half: the colour covers the outgoing scene; second half: it uncovers the incoming one.
    const bool second = elapsed_ >= half;
    if (out_) out_->setVisible(!second);
    in_->setVisible(second);
    // With a duration of 1, half is 0.5: at 0.25 f is 0.5 and the cover 128, at 0.5 f is 1 and the
    // cover 255, at 0.75 it is back to 128. The scenes are thus swapped at full cover.
    const double f = second ? (duration_ - elapsed_) / half : elapsed_ / half;
    cover_ = uint8_t(std::lround(std::clamp(f, 0.0, 1.0) * 255));
}

void TransitionFade::draw(Renderer& renderer, const Affine& toWorld) {
    if (cover_ == 0) return;
    const Color4B tint = premultipliedTint(color_, cover_);
    const Size s = contentSize();
    QuadVertices quad = {{toWorld.apply(Vec2{0, 0}), 0, 1, tint},
                         {toWorld.apply(Vec2{s.width, 0}), 1, 1, tint},
                         {toWorld.apply(Vec2{0, s.height}), 0, 0, tint},
                         {toWorld.apply(Vec2{s.width, s.height}), 1, 0, tint}};
    renderer.drawQuad(renderer.whiteTexture(), BlendFunc{}, quad);
}

void TransitionFade::visitBackdrop(Renderer& renderer, const Affine& toWorld) {
    TransitionScene::visitBackdrop(renderer, toWorld);
    draw(renderer, toWorld);
}

// Slide in from the right ----------------------------------------------------------------------

RefPtr<TransitionSlideInR> TransitionSlideInR::create(float duration, RefPtr<Scene> in) {
    if (!in) return nullptr;
    return RefPtr<TransitionSlideInR>(new TransitionSlideInR(duration, std::move(in)));
}

void TransitionSlideInR::begin() {
    in_->setPosition(stageSize().width, 0);
    in_->runAction(MoveTo::create(duration_, {0, 0}));
    // The timer runs on the transition and the move on the incoming scene; finish() sets the end
    // position itself, so it does not matter which of the two is stepped first.
    runAction(Sequence::create({DelayTime::create(duration_), CallFunc::create([this] { finish(); })}));
}

void TransitionSlideInR::visit(Renderer& renderer, const Affine& parentToWorld) {
    // Between two pixels its pictures would be blended from neighbouring texels: softer than at
    // rest, and twice the work for a software rasteriser. The node keeps its own place.
    const Vec2 at = in_->position();
    const Director& director = Director::instance();
    const float pixelsPerPoint = director.viewport().size.width / director.winSize().width;
    if (pixelsPerPoint > 0) {
        // At 1.5 pixels per point, x = 100.3 is pixel 150.45, rounded to 150 and drawn at 100.
        in_->setPosition(std::round(at.x * pixelsPerPoint) / pixelsPerPoint,
                         std::round(at.y * pixelsPerPoint) / pixelsPerPoint);
    }
    TransitionScene::visit(renderer, parentToWorld);
    in_->setPosition(at);
}

}  // namespace engine
