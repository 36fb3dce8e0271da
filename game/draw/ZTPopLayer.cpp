// Pop layers: the darkening mask, touch swallowing, and the drop-down's bounce and slide.
#include "game/draw/ZTPopLayer.h"

#include <cmath>
#include <optional>
#include <vector>

#include "engine/action/actions.h"
#include "engine/render/renderer.h"

using namespace engine;

namespace LiradoDraw {

namespace {
// The mask's fade, so a new show or hide replaces it (and a show cancels a pending removal).
constexpr int kMaskFadeTag = 1;
// How far the drop overshoots below its place, then above it.
constexpr float kDropUndershoot = 60;
constexpr float kDropOvershoot = 40;
// Eases the first and last steps of both the move and the stretch; the middle steps run uneased.
constexpr float kDropEaseRate = 1.5f;
constexpr float kHideEaseRate = 1.8f;
}  // namespace

// ZTPopLayer ------------------------------------------------------------------------------

RefPtr<ZTPopLayer> ZTPopLayer::create(float width, float height) {
    RefPtr<ZTPopLayer> l(new ZTPopLayer());
    return l->initWithWidthAndHeight(width, height) ? l : nullptr;
}

bool ZTPopLayer::initWithWidthAndHeight(float width, float height) {
    if (!init()) return false;
    setTouchEnabled(true);
    setContentSize({width, height});
    maskLayer_ = LayerColor::create({0, 0, 0, 0}, width, height);
    // Failing here lets show and hide use the mask without a null check.
    if (!maskLayer_) return false;
    maskLayer_->setPosition(0, 0);
    // The very low order keeps the mask behind the content, which is added at 0.
    addChild(maskLayer_, -999);
    return true;
}

void ZTPopLayer::registerWithTouchDispatcher() {
    touchDispatcher().addTargeted(this, hiding_ ? kHidingTouchPriority : kTouchPriority, true, this);
}

void ZTPopLayer::setHiding(bool on) {
    if (hiding_ == on) return;
    hiding_ = on;
    if (touchDispatcher().isRegistered(static_cast<TargetedTouchHandler*>(this))) {
        touchDispatcher().setPriority(static_cast<TargetedTouchHandler*>(this), on ? kHidingTouchPriority : kTouchPriority);
    }
}

// Every touch is claimed: what lies below the layer gets none while it is up.
bool ZTPopLayer::touchBegan(Touch*) { return true; }

// Setting the node already held does nothing, and null just takes the old content out.
void ZTPopLayer::setSubNode(RefPtr<Node> node) {
    if (node == subNode_) return;
    if (subNode_) removeChild(subNode_.get(), true);
    subNode_ = std::move(node);
    if (!subNode_) return;
    // The node may still hang under another parent. The member already holds a reference, so
    // leaving that parent cannot destroy it.
    subNode_->removeFromParent(false);
    subNode_->setAnchorPoint({0.5f, 0.5f});
    const Size outer = contentSize(), inner = subNode_->contentSize();
    // This is the bottom-left corner, not the middle: a 600 x 400 node in a 1024 x 768 layer goes
    // to (212, 184).
    subNode_->setPosition((outer.width - inner.width) / 2, (outer.height - inner.height) / 2);
    addChild(subNode_, 0);
}

void ZTPopLayer::show(bool animated) {
    setHiding(false);
    maskLayer_->stopActionByTag(kMaskFadeTag);
    if (!animated) {
        maskLayer_->setOpacity(kShownMaskOpacity);
        return;
    }
    maskLayer_->runAction(FadeTo::create(kFadeSeconds, kShownMaskOpacity))->setTag(kMaskFadeTag);
}

void ZTPopLayer::hide(bool animated, bool remove) {
    setHiding(true);
    maskLayer_->stopActionByTag(kMaskFadeTag);
    if (!animated) {
        maskLayer_->setOpacity(0);
        if (remove) removeFromParent(true);
        return;
    }
    RefPtr<FiniteAction> fade = FadeTo::create(kFadeSeconds, 0);
    if (remove) {
        fade = Sequence::create({fade, CallFunc::create(std::function<void()>([weak = WeakPtr<ZTPopLayer>(this)] {
                                     if (ZTPopLayer* self = weak.get()) self->removeFromParent(true);
                                 }))});
    }
    maskLayer_->runAction(fade)->setTag(kMaskFadeTag);
}

// ZTDropDownPopLayer ----------------------------------------------------------------------

RefPtr<ZTDropDownPopLayer> ZTDropDownPopLayer::create(float width, float height) {
    RefPtr<ZTDropDownPopLayer> l(new ZTDropDownPopLayer());
    return l->initWithWidthAndHeight(width, height) ? l : nullptr;
}

// Needs content to be set; show checks that before calling.
float ZTDropDownPopLayer::centredY() const {
    return (contentSize().height - getSubNode()->contentSize().height) / 2;
}

void ZTDropDownPopLayer::setSubNode(RefPtr<Node> node) {
    ZTPopLayer::setSubNode(std::move(node));
    // Keeps the centred x and replaces only y. This also runs when the same node is set again,
    // which puts it back above the edge.
    if (Node* sub = getSubNode()) sub->setPosition(sub->position().x, aboveTop());
}

void ZTDropDownPopLayer::show(bool animated) {
    ZTPopLayer::show(animated);
    Node* sub = getSubNode();
    if (!sub) return;
    const float x = sub->position().x, y = centredY();
    if (!animated) {
        stopDrawingAsPicture();
        sub->setPosition(x, y);
        return;
    }
    const float step = kBounceStepSeconds;
    const RefPtr<FiniteAction> atRest = drawAsPictureUntilDone();
    sub->setScale(1, 0.8f);
    sub->runAction(Sequence::create({EaseIn::create(ScaleTo::create(step, 1, 1.1f), kDropEaseRate),
                                     ScaleTo::create(step, 1, 0.9f),
                                     EaseOut::create(ScaleTo::create(step, 1, 1), kDropEaseRate)}));
    std::vector<RefPtr<FiniteAction>> drop = {
        EaseIn::create(MoveTo::create(step, {x, y - kDropUndershoot}), kDropEaseRate),
        MoveTo::create(step, {x, y + kDropOvershoot}),
        EaseOut::create(MoveTo::create(step, {x, y}), kDropEaseRate)};
    if (atRest) drop.push_back(atRest);
    sub->runAction(Sequence::create(drop));
}

void ZTDropDownPopLayer::hide(bool animated, bool remove) {
    // The target may drop the last reference to this layer (or close it) while it hears of it.
    const RefPtr<ZTDropDownPopLayer> keep(this);
    if (willHide_) willHide_(this);
    ZTPopLayer::hide(animated, remove);
    Node* sub = getSubNode();
    if (!sub) return;
    const Vec2 up{sub->position().x, aboveTop()};
    if (!animated) {
        stopDrawingAsPicture();
        sub->setPosition(up);
        return;
    }
    RefPtr<FiniteAction> slide = EaseInOut::create(MoveTo::create(kHideSeconds, up), kHideEaseRate);
    if (RefPtr<FiniteAction> atRest = drawAsPictureUntilDone()) slide = Sequence::create({slide, atRest});
    sub->runAction(slide);
}

namespace {

// The box of what `node` and its visible descendants draw, in the space `toSpace` maps them to.
void addDrawnBox(const Node& node, const Affine& toSpace, std::optional<Rect>& box) {
    if (!node.isVisible()) return;
    const Size size = node.contentSize();
    if (size.width > 0 && size.height > 0) {
        const Rect here = toSpace.apply(Rect{{0, 0}, size});
        box = box ? box->united(here) : here;
    }
    for (const RefPtr<Node>& child : node.children()) {
        addDrawnBox(*child, child->nodeToParentTransform().followedBy(toSpace), box);
    }
}

}  // namespace

void ZTDropDownPopLayer::stopDrawingAsPicture() {
    movingPicture_.reset();
    ++movingPictures_;
}

RefPtr<FiniteAction> ZTDropDownPopLayer::drawAsPictureUntilDone() {
    stopDrawingAsPicture();
    Node* sub = getSubNode();
    Renderer* renderer = Renderer::current();
    if (!sub || !renderer) return nullptr;
    // The content's own parts, not the content itself: a layer as large as the screen draws
    // nothing of its own.
    std::optional<Rect> drawn;
    for (const RefPtr<Node>& child : sub->children())
        addDrawnBox(*child, child->nodeToParentTransform(), drawn);
    if (!drawn) return nullptr;
    // Whole points, so that at rest the picture's pixels would fall on the screen's.
    const float x0 = std::floor(drawn->minX()), y0 = std::floor(drawn->minY());
    const float x1 = std::ceil(drawn->maxX()), y1 = std::ceil(drawn->maxY());
    RefPtr<RenderTexture> picture = RenderTexture::create(x1 - x0, y1 - y0);
    if (!picture) return nullptr;
    picture->beginWithClear({0, 0, 0, 0});
    // Drawn as at rest, from the content's own corner: without its place and scale on the layer.
    // Children come in the order they are drawn (z, then as added).
    for (const RefPtr<Node>& child : sub->children()) child->visit(*renderer, Affine::translation(-x0, -y0));
    picture->end();
    // Where it lies in the content's space, for visit to draw it there.
    picture->sprite()->setAnchorPoint({0, 0});
    picture->sprite()->setPosition(x0, y0);
    movingPicture_ = picture;
    const int number = ++movingPictures_;
    return CallFunc::create(std::function<void()>([weak = WeakPtr<ZTDropDownPopLayer>(this), number] {
        ZTDropDownPopLayer* self = weak.get();
        if (self && self->movingPictures_ == number) self->movingPicture_.reset();
    }));
}

void ZTDropDownPopLayer::visit(Renderer& renderer, const Affine& parentToWorld) {
    Node* sub = getSubNode();
    if (!movingPicture_ || !sub || !isVisible() || !sub->isVisible()) {
        ZTPopLayer::visit(renderer, parentToWorld);
        return;
    }
    const Affine toWorld = nodeToParentTransform().followedBy(parentToWorld);
    const std::vector<RefPtr<Node>>& order = children();
    size_t i = 0;
    for (; i < order.size() && order[i]->zOrder() < 0; ++i) order[i]->visit(renderer, toWorld);
    draw(renderer, toWorld);
    for (; i < order.size(); ++i) {
        if (order[i].get() != sub) {
            order[i]->visit(renderer, toWorld);
            continue;
        }
        movingPicture_->sprite()->visit(renderer, sub->nodeToParentTransform().followedBy(toWorld));
    }
}

}  // namespace LiradoDraw
