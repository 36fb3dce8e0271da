// Scene transitions: a scene that shows the outgoing and the incoming scene until it is done,
// then hands the stage to the incoming one. Input is off while it runs.
#pragma once

#include <array>

#include "engine/scene/layer.h"

namespace engine {

class TransitionScene : public Scene {
public:
    Scene* incoming() const { return in_.get(); }
    Scene* outgoing() const { return out_.get(); }
    float duration() const { return duration_; }

    // The director hands over the scene being left when it switches to the transition.
    void setOutgoing(RefPtr<Scene> out, bool cleanupWhenDone);

    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const Affine& parentToWorld) override;
    void visitBackdrop(Renderer& renderer, const Affine& toWorld) override;

protected:
    TransitionScene(float duration, RefPtr<Scene> in);
    // Starts the animation; it must call finish() when done.
    virtual void begin() = 0;
    void finish();
    // The two scenes, bottom first (either may be null).
    std::array<Scene*, 2> drawOrder() const;
    // Whether the incoming scene draws above the outgoing one.
    bool incomingOnTop_ = true;

    float duration_;
    RefPtr<Scene> in_;
    RefPtr<Scene> out_;
    bool cleanupOut_ = true;
};

// Fades the outgoing scene to a colour, then the incoming scene in from it.
class TransitionFade : public TransitionScene {
public:
    static RefPtr<TransitionFade> create(float duration, RefPtr<Scene> in, Color3B color = Color3B::black());
    void update(float dt) override;
    void draw(Renderer& renderer, const Affine& toWorld) override;
    // The colour covers the window beside the stage as well.
    void visitBackdrop(Renderer& renderer, const Affine& toWorld) override;
    // 0..255: how much of the colour covers the stage now.
    uint8_t cover() const { return cover_; }

protected:
    TransitionFade(float duration, RefPtr<Scene> in, Color3B color);
    void begin() override;

    Color3B color_;
    double elapsed_ = 0;
    uint8_t cover_ = 0;
};

// The incoming scene slides in from the right edge over the outgoing one.
class TransitionSlideInR : public TransitionScene {
public:
    static RefPtr<TransitionSlideInR> create(float duration, RefPtr<Scene> in);

protected:
    TransitionSlideInR(float duration, RefPtr<Scene> in) : TransitionScene(duration, std::move(in)) {}
    void begin() override;
    // The incoming scene is drawn on whole pixels of the screen at every step of the slide.
    void visit(Renderer& renderer, const Affine& parentToWorld) override;
};

}  // namespace engine
