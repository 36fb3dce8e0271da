// Scene and layer defaults: they fill the stage and ignore their anchor for positioning.
#include "engine/scene/layer.h"

namespace engine {
namespace {
// Keeps the stage size and builds layers and scenes on it. init() copies the size of that moment,
// so a later setStageSize() does not resize nodes already made. A layer's input setters only
// record the choice while it is off the stage; onEnter() registers what is switched on and
// onExit() drops it all. On the stage a change takes effect at once, for touches through
// refreshTouchRegistration().
Size gStageSize{320, 480};
}  // namespace

Size stageSize() { return gStageSize; }
void setStageSize(Size size) { gStageSize = size; }

Layer::Layer() {
    // The position places the corner, while scaling and rotation still turn about the centre set
    // by the anchor below.
    setIgnoreAnchorForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
}

RefPtr<Layer> Layer::create() {
    RefPtr<Layer> l(new Layer());
    return l->init() ? l : nullptr;
}

bool Layer::init() {
    setContentSize(stageSize());
    return true;
}

void Layer::registerWithTouchDispatcher() {
    if (touchMode_ == TouchMode::OneByOne) {
        touchDispatcher().addTargeted(this, touchPriority_, swallows_, this);
    } else {
        touchDispatcher().addStandard(this, touchPriority_, this);
    }
}

void Layer::unregisterFromTouchDispatcher() {
    // Both roles are removed because touchMode_ may no longer be the one registered:
    // setTouchMode() stores the new mode first. The casts choose between the layer's two touch
    // handler bases.
    touchDispatcher().remove(static_cast<TargetedTouchHandler*>(this));
    touchDispatcher().remove(static_cast<StandardTouchHandler*>(this));
}

void Layer::refreshTouchRegistration() {
    if (!isRunning()) return;
    // Removed before adding, so the layer is not registered twice and the new settings replace the
    // old.
    unregisterFromTouchDispatcher();
    if (touchEnabled_) registerWithTouchDispatcher();
}

void Layer::setTouchEnabled(bool on) {
    if (touchEnabled_ == on) return;
    touchEnabled_ = on;
    refreshTouchRegistration();
}

void Layer::setTouchMode(TouchMode mode) {
    if (touchMode_ == mode) return;
    touchMode_ = mode;
    refreshTouchRegistration();
}

void Layer::setTouchPriority(int priority) {
    if (touchPriority_ == priority) return;
    touchPriority_ = priority;
    refreshTouchRegistration();
}

void Layer::setSwallowsTouches(bool on) {
    if (swallows_ == on) return;
    swallows_ = on;
    refreshTouchRegistration();
}

void Layer::setKeypadEnabled(bool on) {
    if (keypadEnabled_ == on) return;
    keypadEnabled_ = on;
    if (!isRunning()) return;
    if (on) keyDispatcher().add(this, this);
    else keyDispatcher().remove(this);
}

void Layer::setAccelerometerEnabled(bool on) {
    if (accelerometerEnabled_ == on) return;
    accelerometerEnabled_ = on;
    if (!isRunning()) return;
    if (on) accelerometer().add(this, this);
    else accelerometer().remove(this);
}

void Layer::onEnter() {
    // Registered before the children, so their handlers (registered later) are asked first.
    if (touchEnabled_) registerWithTouchDispatcher();
    if (keypadEnabled_) keyDispatcher().add(this, this);
    if (accelerometerEnabled_) accelerometer().add(this, this);
    Node::onEnter();
}

void Layer::onExit() {
    // The flags are not consulted or changed here, so a layer that enters again registers as
    // before.
    unregisterFromTouchDispatcher();
    keyDispatcher().remove(this);
    accelerometer().remove(this);
    Node::onExit();
}

Scene::Scene() {
    setIgnoreAnchorForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
}

RefPtr<Scene> Scene::create() {
    RefPtr<Scene> s(new Scene());
    return s->init() ? s : nullptr;
}

bool Scene::init() {
    setContentSize(stageSize());
    return true;
}

void Scene::visitBackdrop(Renderer& renderer, const Affine& toWorld) {
    if (!isVisible()) return;
    // The scene's own place is left out: a scene sliding in brings its backdrop at once.
    for (const RefPtr<Node>& child : children()) {
        // Looks at direct children only; visit() then draws the chosen child with its subtree.
        if (child->isWindowBackdrop()) child->visit(renderer, toWorld);
    }
}

}  // namespace engine
