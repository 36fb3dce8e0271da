// Instant actions.
#include "engine/action/instant_actions.h"

#include "engine/scene/node.h"

namespace engine {

// Wraps one-off changes to a node as actions. The factories only build the object; the effect
// happens in update(), which ignores its time argument and works on the inherited target_, so the
// target must be set first. Both call-back forms are stored as one function taking the node, the
// plain form through a lambda that drops it.
RefPtr<CallFunc> CallFunc::create(std::function<void()> fn) {
    return RefPtr<CallFunc>(new CallFunc([fn = std::move(fn)](Node*) { fn(); }));
}
RefPtr<CallFunc> CallFunc::create(std::function<void(Node*)> fn) { return RefPtr<CallFunc>(new CallFunc(std::move(fn))); }
void CallFunc::update(float) {
    // An empty function given to the node-taking create() is skipped, since calling an empty
    // std::function throws.
    if (fn_) fn_(target_);
}

RefPtr<Show> Show::create() { return RefPtr<Show>(new Show()); }
void Show::update(float) { target_->setVisible(true); }

RefPtr<Hide> Hide::create() { return RefPtr<Hide>(new Hide()); }
void Hide::update(float) { target_->setVisible(false); }

RefPtr<Place> Place::create(Vec2 at) { return RefPtr<Place>(new Place(at)); }
void Place::update(float) { target_->setPosition(at_); }

RefPtr<RemoveSelf> RemoveSelf::create() { return RefPtr<RemoveSelf>(new RemoveSelf()); }
void RemoveSelf::update(float) { target_->removeFromParent(true); }

}  // namespace engine
