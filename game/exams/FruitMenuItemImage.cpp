// The colour check's fruit buttons.
#include "game/exams/FruitMenuItemImage.h"

#include "engine/scene/sprite.h"

using namespace engine;

RefPtr<FruitMenuItemImage> FruitMenuItemImage::createLockItem(std::string_view normalImage,
                                                              std::string_view selectedImage,
                                                              std::string_view disabledImage, Callback action) {
    // Only the normal picture is required. A null result for the selected or disabled one is
    // passed on to createWith as it is.
    RefPtr<Sprite> normal = Sprite::create(normalImage);
    if (!normal) return nullptr;
    return createWith(normal, Sprite::create(selectedImage), Sprite::create(disabledImage), std::move(action));
}

RefPtr<FruitMenuItemImage> FruitMenuItemImage::createBlank(Size size, Callback action) {
    RefPtr<Sprite> blank = Sprite::create();
    if (!blank) return nullptr;
    // An empty sprite brings no picture to take a size from, so the caller's size becomes the
    // button's extent.
    blank->setContentSize(size);
    return createWith(blank, nullptr, nullptr, std::move(action));
}

// Both factories end here. The pictures and the callback are attached only after init has
// succeeded; a failed init gives null.
RefPtr<FruitMenuItemImage> FruitMenuItemImage::createWith(RefPtr<Node> normal, RefPtr<Node> selected,
                                                          RefPtr<Node> disabled, Callback action) {
    RefPtr<FruitMenuItemImage> item(new FruitMenuItemImage());
    if (!item->init()) return nullptr;
    item->setCallback(std::move(action));
    item->setNormalImage(std::move(normal));
    item->setSelectedImage(std::move(selected));
    item->setDisabledImage(std::move(disabled));
    // Runs last, so an override finds the callback and the pictures already in place.
    item->initSprite();
    return item;
}
