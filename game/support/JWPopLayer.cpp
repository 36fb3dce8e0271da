// The modal pop-up layer.
#include "game/support/JWPopLayer.h"

#include "game/support/JWUtilities.h"

using namespace engine;

namespace JWUI {

// Builds a transparent layer that claims the touches reaching it, and takes it down again. Both
// create functions go through init, which turns on touch input one finger at a time; touchBegan
// then claims a touch and may close the layer. closeView and goBackCallBack end in
// removeFromParent, while onEnter and onExit hand the layer to the owner's callbacks.
RefPtr<JWPopLayer> JWPopLayer::create() {
    RefPtr<JWPopLayer> l(new JWPopLayer());
    return l->init() ? l : nullptr;
}

RefPtr<JWPopLayer> JWPopLayer::create(std::initializer_list<RefPtr<Node>> nodes) {
    auto l = create();
    if (!l) return nullptr;
    for (const auto& n : nodes) {
        if (n) l->addChild(n);
    }
    return l;
}

bool JWPopLayer::init() {
    if (!LayerColor::init()) return false;
    setOpacity(0);
    setTouchMode(TouchMode::OneByOne);
    setTouchEnabled(true);
    return true;
}

void JWPopLayer::registerWithTouchDispatcher() { touchDispatcher().addTargeted(this, kPriority, true, this); }

bool JWPopLayer::touchBegan(Touch*) {
    // A hidden ancestor hides this layer too, so the touch is then left to other handlers.
    for (const Node* n = this; n; n = n->parent()) {
        if (!n->isVisible()) return false;
    }
    if (isSelfDismiss_) removeFromParent();
    return true;
}

void JWPopLayer::removeFromParent() {
    // Removal may drop the last reference; this one keeps the members valid until the background
    // sprite is gone too.
    const RefPtr<JWPopLayer> keep(this);
    if (parent()) Node::removeFromParent(true);
    if (backgroundSprite_ && backgroundSprite_->parent()) backgroundSprite_->removeFromParent(true);
}

Node* JWPopLayer::beginModalCard(uint8_t dimOpacity) {
    constexpr Size kDesign{320, 480};
    setIsSelfDismiss(false);
    setColor({0, 0, 0});
    setOpacity(dimOpacity);
    setKeypadEnabled(true);
    auto board = Node::create();
    const float s = JWUtilities::calculateFitScaleTimes(kDesign);
    const Size w = JWUtilities::windowSize();
    board->setContentSize(kDesign);
    board->setScale(s);
    // Centres the scaled frame: a 700 x 960 window with s = 2 gives (30, 0).
    board->setPosition((w.width - kDesign.width * s) / 2, (w.height - kDesign.height * s) / 2);
    addChild(board);
    return board.get();
}

void JWPopLayer::closeView(Node*) { removeFromParent(); }
void JWPopLayer::goBackCallBack(Node*) { removeFromParent(); }

void JWPopLayer::onEnter() {
    LayerColor::onEnter();
    if (onEnter_) onEnter_(this);
}

void JWPopLayer::onExit() {
    LayerColor::onExit();
    if (onExit_) onExit_(this);
}

}  // namespace JWUI
