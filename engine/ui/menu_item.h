// Tappable items of a Menu: a call-back with the item as sender, enabled and selected states,
// and picture items that show a normal, a selected and a disabled picture.
#pragma once

#include <functional>
#include <string_view>

#include "engine/scene/node.h"

namespace engine {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Node* sender)>;

    static RefPtr<MenuItem> create(Callback callback = {});

    // A member function of `self` taking the sender.
    template <class T>
    void setTarget(T* self, void (T::*method)(Node*)) {
        callback_ = [self, method](Node* sender) { (self->*method)(sender); };
    }
    void setCallback(Callback callback) { callback_ = std::move(callback); }

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool on);
    bool isSelected() const { return selected_; }
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    // Runs the call-back if the item is enabled.
    virtual void activate();

    // Whether a point in world space lies on the item (its content, as drawn).
    bool containsWorldPoint(Vec2 world) const;
    // Whether it lies in the item's touch area: its content grown to a fingertip's square on the
    // stage.
    bool touchAreaContains(Vec2 world) const;

protected:
    MenuItem() { setAnchorPoint({0.5f, 0.5f}); }
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

// Shows one of three nodes (usually sprites) for the normal, selected and disabled states.
// Colour and opacity set on the item go to its pictures.
class MenuItemSprite : public MenuItem {
public:
    static RefPtr<MenuItemSprite> create(RefPtr<Node> normal, RefPtr<Node> selected = nullptr,
                                         RefPtr<Node> disabled = nullptr, Callback callback = {});

    Node* normalImage() const { return normal_.get(); }
    Node* selectedImage() const { return selectedImage_.get(); }
    Node* disabledImage() const { return disabled_.get(); }
    void setNormalImage(RefPtr<Node> image);
    void setSelectedImage(RefPtr<Node> image);
    void setDisabledImage(RefPtr<Node> image);

    void setEnabled(bool on) override;
    void selected() override;
    void unselected() override;
    void setOpacity(uint8_t o) override;
    void setColor(Color3B c) override;

protected:
    MenuItemSprite() = default;
    void replaceImage(RefPtr<Node>& slot, RefPtr<Node> image);
    void showState();

    RefPtr<Node> normal_, selectedImage_, disabled_;
};

// A picture item made from picture files.
class MenuItemImage : public MenuItemSprite {
public:
    // Null when the normal picture cannot be loaded; missing other pictures are left out.
    static RefPtr<MenuItemImage> create(std::string_view normalFile, std::string_view selectedFile = {},
                                        std::string_view disabledFile = {}, Callback callback = {});

protected:
    MenuItemImage() = default;
};

}  // namespace engine
