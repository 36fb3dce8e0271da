// A fruit button of the colour check: a picture item that also knows the fruit's colour and
// number, so the check can tell a right answer and keep each fruit to one showing.
#pragma once

#include <string_view>

#include "engine/core/ref.h"
#include "engine/ui/menu_item.h"

class FruitMenuItemImage : public engine::MenuItemImage {
public:
    // The item with the three pictures, calling `action` on `target` while the target lives
    // (a tap reaching a button whose scene is gone does nothing). Null when the normal picture
    // cannot be loaded.
    template <class T>
    static engine::RefPtr<FruitMenuItemImage> createLockItem(std::string_view normalImage,
                                                             std::string_view selectedImage,
                                                             std::string_view disabledImage, T* target,
                                                             void (T::*action)(engine::Node*)) {
        return createLockItem(normalImage, selectedImage, disabledImage, weakAction(target, action));
    }
    static engine::RefPtr<FruitMenuItemImage> createLockItem(std::string_view normalImage,
                                                             std::string_view selectedImage,
                                                             std::string_view disabledImage, Callback action);
    // A button without a picture, `size` points large, for a fruit whose picture is missing.
    static engine::RefPtr<FruitMenuItemImage> createBlank(engine::Size size, Callback action);

    // `action` on `target`, or nothing once the target is gone.
    template <class T>
    static Callback weakAction(T* target, void (T::*action)(engine::Node*)) {
        return [self = engine::WeakPtr<T>(target), action](engine::Node* sender) {
            if (T* t = self.get()) (t->*action)(sender);
        };
    }

    virtual void initSprite() {}

    int colour = 0;   // 1 green, 2 orange, 3 purple, 4 red, 5 yellow
    int fruitId = 0;  // 1 to 17

protected:
    FruitMenuItemImage() = default;

private:
    static engine::RefPtr<FruitMenuItemImage> createWith(engine::RefPtr<engine::Node> normal,
                                                         engine::RefPtr<engine::Node> selected,
                                                         engine::RefPtr<engine::Node> disabled, Callback action);
};
