// Scenes and layers: full-stage containers placed by their bottom-left corner. A layer can take
// touches, the Back and Menu keys and accelerometer readings; it registers for them while it is
// on the stage.
#pragma once

#include "engine/input/accelerometer.h"
#include "engine/input/key_dispatcher.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/scene/node.h"

namespace engine {

// The size of the stage in points (the design frame), set by the director.
Size stageSize();
void setStageSize(Size size);

class Layer : public Node,
              public TargetedTouchHandler,
              public StandardTouchHandler,
              public KeyHandler,
              public AccelerometerHandler {
public:
    enum class TouchMode { AllAtOnce, OneByOne };

    static RefPtr<Layer> create();
    bool init() override;

    bool isTouchEnabled() const { return touchEnabled_; }
    void setTouchEnabled(bool on);
    TouchMode touchMode() const { return touchMode_; }
    void setTouchMode(TouchMode mode);
    int touchPriority() const { return touchPriority_; }
    void setTouchPriority(int priority);
    bool swallowsTouches() const { return swallows_; }
    void setSwallowsTouches(bool on);
    bool isKeypadEnabled() const { return keypadEnabled_; }
    void setKeypadEnabled(bool on);
    bool isAccelerometerEnabled() const { return accelerometerEnabled_; }
    void setAccelerometerEnabled(bool on);

    // Registers with the touch dispatcher as the mode, priority and swallowing say; layers with
    // their own rules override it.
    virtual void registerWithTouchDispatcher();
    void unregisterFromTouchDispatcher();

    bool touchBegan(Touch*) override { return false; }
    void didAccelerate(const Acceleration&) override {}

    void onEnter() override;
    void onExit() override;

protected:
    Layer();

private:
    void refreshTouchRegistration();

    bool touchEnabled_ = false;
    TouchMode touchMode_ = TouchMode::AllAtOnce;
    int touchPriority_ = 0;
    bool swallows_ = true;
    bool keypadEnabled_ = false;
    bool accelerometerEnabled_ = false;
};

class Scene : public Node {
public:
    static RefPtr<Scene> create();
    bool init() override;
    // Draws the children marked as window backdrops with `toWorld` (the director's enlargement
    // into the window beside the stage); nothing while the scene is hidden.
    virtual void visitBackdrop(Renderer& renderer, const Affine& toWorld);

protected:
    Scene();
};

}  // namespace engine
