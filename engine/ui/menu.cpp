// Menu touch handling and layout.
#include "engine/ui/menu.h"

#include "engine/ui/touch_area.h"

namespace engine {
namespace {

bool visibleUpToRoot(const Node* n) {
    // A hidden ancestor hides the node too, so the whole parent chain is tested.
    for (; n; n = n->parent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

}  // namespace

Menu::Menu() {
    setTouchMode(TouchMode::OneByOne);
    setTouchPriority(kDefaultPriority);
    setSwallowsTouches(true);
}

RefPtr<Menu> Menu::create(std::initializer_list<RefPtr<MenuItem>> items) {
    return createWithArray(std::vector<RefPtr<MenuItem>>(items));
}

RefPtr<Menu> Menu::createWithArray(const std::vector<RefPtr<MenuItem>>& items) {
    RefPtr<Menu> m(new Menu());
    return m->initWithArray(items) ? m : nullptr;
}

bool Menu::initWithArray(const std::vector<RefPtr<MenuItem>>& items) {
    if (!Layer::init()) return false;
    setTouchEnabled(true);
    for (const auto& item : items) {
        // Null entries are skipped, so a list may hold items that failed to load.
        if (item) addChild(item);
    }
    return true;
}

void Menu::registerWithTouchDispatcher() {
    touchDispatcher().addTargeted(this, touchPriority(), swallowsTouches(), this);
}

// An item whose own box holds the point wins at once, even over a higher one reached only through
// its grown touch area. Failing that, the nearest centre wins: distances of 30 and 22 pick the 22.
MenuItem* Menu::itemAt(Vec2 world) const {
    // Topmost first: the last drawn is the one the finger sees.
    const auto& kids = children();
    MenuItem* nearest = nullptr;
    float nearestDistance = 0;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(it->get());
        if (!item || !item->isEnabled() || !visibleUpToRoot(item) || !item->touchAreaContains(world)) continue;
        if (item->containsWorldPoint(world)) return item;
        const float d = nearnessTo(*item, world).fromCentre;
        // Strictly less, so at equal distance the item drawn later keeps its place.
        if (!nearest || d < nearestDistance) {
            nearest = item;
            nearestDistance = d;
        }
    }
    return nearest;
}

// One touch at a time: while one is tracked, a second finger is declined.
bool Menu::canTrack() const { return !tracking_ && enabled_ && visibleUpToRoot(this); }

std::optional<TouchNearness> Menu::nearness(const Touch* touch) const {
    if (!canTrack()) return std::nullopt;
    const MenuItem* item = itemAt(touch->location());
    if (!item) return std::nullopt;
    // Measured to the item rather than the menu, so the menu competes with other controls as that
    // item would; a touch on no item is declined above.
    return nearnessTo(*item, touch->location());
}

bool Menu::touchBegan(Touch* touch) {
    if (!canTrack()) return false;
    MenuItem* item = itemAt(touch->location());
    if (!item) return false;
    tracking_ = true;
    // Held weakly, since the item may be freed before the finger lifts; the pointers then read as
    // null.
    pressed_ = selected_ = WeakPtr<MenuItem>(item);
    item->selected();
    return true;
}

void Menu::touchMoved(Touch* touch) {
    if (!tracking_) return;
    MenuItem* item = itemAt(touch->location());
    // Only the pressed item shows as selected, and only while the finger is over it.
    MenuItem* now = item == pressed_.get() ? item : nullptr;
    // Acts only when the finger crosses the pressed item's edge. Press A and slide to B: A is
    // unselected and B stays plain; slide back and A is selected again.
    if (now == selected_.get()) return;
    if (MenuItem* old = selected_.get()) old->unselected();
    selected_ = WeakPtr<MenuItem>(now);
    if (now) now->selected();
}

void Menu::touchEnded(Touch* touch) {
    if (!tracking_) return;
    MenuItem* item = itemAt(touch->location());
    MenuItem* pressed = pressed_.get();
    if (MenuItem* shown = selected_.get()) shown->unselected();
    // The touch is forgotten before activate, which comes last, so an action that removes the menu
    // or changes its items finds no touch in progress.
    forgetTouch();
    // The null test matters: with the pressed item freed and nothing under the finger, both
    // pointers are null and would compare equal.
    if (item && item == pressed) item->activate();
}

void Menu::touchCancelled(Touch*) {
    if (!tracking_) return;
    if (MenuItem* shown = selected_.get()) shown->unselected();
    forgetTouch();
}

void Menu::forgetTouch() {
    tracking_ = false;
    selected_ = pressed_ = WeakPtr<MenuItem>();
}

void Menu::onExit() {
    // Without this tracking_ would stay set, and canTrack would refuse touches once the menu is
    // back on the stage.
    forgetTouch();
    Layer::onExit();
}

void Menu::alignItemsHorizontally(float padding) {
    // Starting at minus one padding cancels the extra one added after the last item. Widths 40 and
    // 60 with padding 10 total 110, so x starts at -55 and the items land at -35 and 25, centred
    // on the menu's origin.
    float width = -padding;
    for (const auto& c : children()) width += c->contentSize().width * c->scaleX() + padding;
    float x = -width / 2;
    for (const auto& c : children()) {
        const float w = c->contentSize().width * c->scaleX();
        c->setPosition(x + w / 2, 0);
        x += w + padding;
    }
}

void Menu::alignItemsVertically(float padding) {
    float height = -padding;
    for (const auto& c : children()) height += c->contentSize().height * c->scaleY() + padding;
    // Starts at the top and goes down, as y points up: heights 20 and 30 with padding 10 total 60,
    // which puts the items at 20 and -15.
    float y = height / 2;
    for (const auto& c : children()) {
        const float h = c->contentSize().height * c->scaleY();
        c->setPosition(0, y - h / 2);
        y -= h + padding;
    }
}

}  // namespace engine
