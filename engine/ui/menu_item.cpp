// Menu items and their pictures.
#include "engine/ui/menu_item.h"

#include "engine/scene/sprite.h"
#include "engine/ui/touch_area.h"

namespace engine {

// Keeps a tappable node's enabled and selected flags and runs its call-back, with picture items
// that swap child nodes to match those flags. Each picture setter goes through replaceImage, and
// each change of picture or flag in a picture item ends in showState, which decides what is
// visible. Hits are tested in the item's own space against its content size, which a picture item
// takes from its normal picture. The create functions return null when init fails.
RefPtr<MenuItem> MenuItem::create(Callback callback) {
    RefPtr<MenuItem> item(new MenuItem());
    item->callback_ = std::move(callback);
    return item->init() ? item : nullptr;
}

void MenuItem::setEnabled(bool on) { enabled_ = on; }

void MenuItem::activate() {
    // Calling an empty std::function throws, so an item without a call-back does nothing here.
    if (!enabled_ || !callback_) return;
    // The call-back may remove the item: keep it for the call.
    const RefPtr<MenuItem> keep(this);
    // A copy, since the call-back may set another one on this item and so destroy the function
    // while it runs.
    const Callback callback = callback_;
    callback(this);
}

// The point is brought into the item's space, so the box starts at (0, 0) whatever the anchor
// point, position or scale.
bool MenuItem::containsWorldPoint(Vec2 world) const {
    const Vec2 local = convertToNodeSpace(world);
    return Rect{{0, 0}, contentSize()}.contains(local);
}

bool MenuItem::touchAreaContains(Vec2 world) const {
    return touchAreaOf(*this).contains(convertToNodeSpace(world));
}

// Picture items ---------------------------------------------------------------------------------

RefPtr<MenuItemSprite> MenuItemSprite::create(RefPtr<Node> normal, RefPtr<Node> selected, RefPtr<Node> disabled,
                                              Callback callback) {
    if (!normal) return nullptr;
    RefPtr<MenuItemSprite> item(new MenuItemSprite());
    if (!item->init()) return nullptr;
    item->callback_ = std::move(callback);
    item->setNormalImage(std::move(normal));
    item->setSelectedImage(std::move(selected));
    item->setDisabledImage(std::move(disabled));
    return item;
}

void MenuItemSprite::replaceImage(RefPtr<Node>& slot, RefPtr<Node> image) {
    // Setting the same picture again must not remove it with clean-up and add it back; null over
    // an empty slot ends here too.
    if (slot == image) return;
    if (slot) removeChild(slot.get(), true);
    slot = std::move(image);
    if (!slot) return;
    // The picture may still hang under another parent; it is detached without clean-up before it
    // becomes a child here.
    slot->removeFromParent(false);
    // With anchor and position both at the origin, the normal picture covers exactly the content
    // box that touches are tested against.
    slot->setAnchorPoint({0, 0});
    slot->setPosition(0, 0);
    addChild(slot);
}

void MenuItemSprite::setNormalImage(RefPtr<Node> image) {
    replaceImage(normal_, std::move(image));
    // Only the normal picture sets the size, so a larger selected picture does not widen the hit
    // box. Clearing the normal picture leaves the last size in place.
    if (normal_) setContentSize(normal_->contentSize());
    showState();
}

void MenuItemSprite::setSelectedImage(RefPtr<Node> image) {
    replaceImage(selectedImage_, std::move(image));
    showState();
}

void MenuItemSprite::setDisabledImage(RefPtr<Node> image) {
    replaceImage(disabled_, std::move(image));
    showState();
}

void MenuItemSprite::showState() {
    // Without a picture for the state, the normal picture stands in.
    Node* shown = normal_.get();
    // Disabled goes before selected: an item that is both shows its disabled picture or, lacking
    // one, the normal picture, never the selected one.
    if (!enabled_ && disabled_) shown = disabled_.get();
    else if (enabled_ && selected_ && selectedImage_) shown = selectedImage_.get();
    for (Node* n : {normal_.get(), selectedImage_.get(), disabled_.get()}) {
        if (n) n->setVisible(n == shown);
    }
}

void MenuItemSprite::setEnabled(bool on) {
    MenuItem::setEnabled(on);
    showState();
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    showState();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    showState();
}

void MenuItemSprite::setOpacity(uint8_t o) {
    MenuItem::setOpacity(o);
    // Hidden pictures get the opacity too, so a later change of state does not bring back an old
    // value.
    for (Node* n : {normal_.get(), selectedImage_.get(), disabled_.get()}) {
        if (n) n->setOpacity(o);
    }
}

void MenuItemSprite::setColor(Color3B c) {
    MenuItem::setColor(c);
    for (Node* n : {normal_.get(), selectedImage_.get(), disabled_.get()}) {
        if (n) n->setColor(c);
    }
}

RefPtr<MenuItemImage> MenuItemImage::create(std::string_view normalFile, std::string_view selectedFile,
                                            std::string_view disabledFile, Callback callback) {
    RefPtr<Sprite> normal = Sprite::create(normalFile);
    if (!normal) return nullptr;
    RefPtr<MenuItemImage> item(new MenuItemImage());
    if (!item->init()) return nullptr;
    item->callback_ = std::move(callback);
    item->setNormalImage(normal);
    // A picture that fails to load leaves its slot empty, and showState falls back to the normal
    // one.
    if (!selectedFile.empty()) item->setSelectedImage(Sprite::create(selectedFile));
    if (!disabledFile.empty()) item->setDisabledImage(Sprite::create(disabledFile));
    return item;
}

}  // namespace engine
