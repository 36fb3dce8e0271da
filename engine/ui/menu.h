// A layer of menu items. It takes one touch at a time as a targeted handler (priority -128,
// swallowing, unless changed): the touch selects the item under it, and lifting it over that
// same item activates it. An item is hit only when it and every ancestor are visible and it is
// enabled.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/scene/layer.h"
#include "engine/ui/menu_item.h"

namespace engine {

class Menu : public Layer {
public:
    static constexpr int kDefaultPriority = -128;

    static RefPtr<Menu> create(std::initializer_list<RefPtr<MenuItem>> items = {});
    static RefPtr<Menu> createWithArray(const std::vector<RefPtr<MenuItem>>& items);
    bool initWithArray(const std::vector<RefPtr<MenuItem>>& items);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }

    // Lays the items out in a row (or a column) centred on the menu's origin.
    void alignItemsHorizontally(float padding = 5);
    void alignItemsVertically(float padding = 5);

    // The item a touch at a world point takes, or null: the topmost one whose picture is under
    // it, else the one of nearest centre among those whose touch area holds it.
    MenuItem* itemAt(Vec2 world) const;
    MenuItem* selectedItem() const { return selected_.get(); }
    bool isTracking() const { return tracking_; }

    void registerWithTouchDispatcher() override;
    // Menus side by side whose items' touch areas overlap: the nearer item's menu goes first.
    bool competesByNearness() const override { return true; }
    std::optional<TouchNearness> nearness(const Touch* touch) const override;
    bool touchBegan(Touch* touch) override;
    void touchMoved(Touch* touch) override;
    void touchEnded(Touch* touch) override;
    void touchCancelled(Touch* touch) override;
    void onExit() override;

protected:
    Menu();
    // Forgets the touch in progress without telling the item.
    void forgetTouch();

private:
    bool canTrack() const;

    bool enabled_ = true;
    bool tracking_ = false;
    // Weak: a call-back may remove an item while a touch is on it.
    WeakPtr<MenuItem> selected_;
    WeakPtr<MenuItem> pressed_;  // the item the touch began on
};

}  // namespace engine
