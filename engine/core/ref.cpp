// Reference counting and the weak-pointer flag.
#include "engine/core/ref.h"

namespace engine {

// Deletes an object when its last reference goes; its destructor clears the weak flag, which lives
// on while weak pointers still hold it.
void RefCounted::release() const noexcept {
    assert(refs_ > 0 && "RefCounted::release: released more often than retained");
    if (--refs_ == 0) delete this;
}

WeakFlag* RefCounted::weakFlag() const {
    if (!weak_) weak_ = new WeakFlag();
    return weak_;
}

RefCounted::~RefCounted() {
    if (weak_) {
        weak_->alive_ = false;
        weak_->release();
    }
}

}  // namespace engine
