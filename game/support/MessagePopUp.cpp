// The grown-ups' message pop-up.
#include "game/support/MessagePopUp.h"

#include "engine/app/director.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/scene/label.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "game/bridge/GrownUpMessages.h"
#include "game/support/JWLanguages.h"

using namespace engine;

namespace {

// Shows a message or a two-answer question on a dimmed card and runs the caller's action on yes.
// tell and ask both go through open, which closes a message already showing, builds the new one
// and adds it to the running scene. Entering the stage records it in one shared weak pointer that
// current reads back. Both buttons and Back end in finish, and showPlatformMessages routes the
// platform's messages through the same two calls.
constexpr Vec2 kPanelAt{160, 240};
// The words: under the figures on the card, above the buttons.
constexpr float kTextTop = 332;
// Leaves the words 332 - 166 = 166 units of height.
constexpr float kTextBottom = 166;
constexpr float kTextWidth = 240;
// The largest size first; smaller until the words fit their box.
constexpr float kFontSizes[] = {17, 15, 13, 11};
constexpr float kButtonY = 135;
constexpr float kOneButtonX = 160;
// 65 to either side of the panel's centre at x = 160.
constexpr float kTwoButtonsX[] = {95, 225};
constexpr float kButtonFontSize = 17;
constexpr uint8_t kDimOpacity = 110;
constexpr Color3B kInk{74, 44, 40};

// Weak, so it does not keep a closed message alive; onEnter sets it and onExit clears it.
WeakPtr<MessagePopUp>& openMessage() {
    static WeakPtr<MessagePopUp> message;
    return message;
}

const char* fontName() { return JWSupports::JWLanguages::curLanguages()->titleFontName(); }

}  // namespace

// The empty `no` makes initMessage build a single button, and the empty action means OK just
// closes.
MessagePopUp* MessagePopUp::tell(const std::string& text) { return open(text, GrownUpMessages::text(GrownUpMessages::kOk), {}, {}); }

MessagePopUp* MessagePopUp::ask(const std::string& question, const std::string& yes, const std::string& no,
                                std::function<void()> onYes) {
    return open(question, yes, no, std::move(onYes));
}

MessagePopUp* MessagePopUp::open(const std::string& text, const std::string& yes, const std::string& no,
                                 std::function<void()> onYes) {
    Scene* stage = Director::instance().runningScene();
    if (!stage) return nullptr;
    // The open message is answered with no, so its action is dropped and the two do not stack.
    if (MessagePopUp* shown = current()) shown->finish(false);
    RefPtr<MessagePopUp> message(new MessagePopUp());
    if (!message->init() || !message->initMessage(text, yes, no)) {
        logWarning("the message \"%s\" could not be shown (its pictures are missing)", text.c_str());
        return nullptr;
    }
    // Handed over only once the build has succeeded; after a failure the action is never run.
    message->onYes_ = std::move(onYes);
    stage->addChild(message, kZOrder, kTag);
    return message.get();
}

MessagePopUp* MessagePopUp::current() {
    MessagePopUp* message = openMessage().get();
    return message && message->isRunning() ? message : nullptr;
}

void MessagePopUp::showPlatformMessages() {
    GrownUpMessages::setPresenter([](const std::string& text) { tell(text); },
                                  [](const std::string& question, const std::string& yes, const std::string& no,
                                     std::function<void()> onYes) { ask(question, yes, no, std::move(onYes)); });
}

bool MessagePopUp::initMessage(const std::string& text, const std::string& yes, const std::string& no) {
    text_ = text;
    board_ = beginModalCard(kDimOpacity);

    auto panel = Sprite::create("message_panel.png");
    if (!panel) return false;
    panel->setPosition(kPanelAt);
    board_->addChild(panel);

    RefPtr<Label> words;
    // Wraps the words at 240 wide and stops at the first size that is at most 166 high: 180 high
    // at 17 moves on to 15. If even 11 is too tall, that label is kept and runs past the box.
    for (const float size : kFontSizes) {
        words = Label::create(text, fontName(), size, {kTextWidth, 0});
        if (!words || words->contentSize().height <= kTextTop - kTextBottom) break;
    }
    if (!words) return false;
    words->setColor(kInk);
    // Anchored at its top middle, so a short text hangs from kTextTop and a longer one grows
    // downwards.
    words->setAnchorPoint({0.5f, 1});
    words->setPosition(kPanelAt.x, kTextTop);
    words->setTag(kTextTag);
    board_->addChild(words, 1);

    auto menu = Menu::create();
    menu->setPosition(0, 0);
    board_->addChild(menu, 2);
    buttons_ = menu.get();
    if (no.empty()) {
        addButton(kYesTag, yes, kOneButtonX, &MessagePopUp::yesClick);
    } else {
        // The safe answer first, on the left, where a child's finger is no likelier to land.
        addButton(kNoTag, no, kTwoButtonsX[0], &MessagePopUp::noClick);
        addButton(kYesTag, yes, kTwoButtonsX[1], &MessagePopUp::yesClick);
    }
    // addButton skips a button whose pictures do not load; the count turns that into a failure, so
    // no message opens with an answer missing.
    return buttons_->children().size() == (no.empty() ? 1u : 2u);
}

void MessagePopUp::addButton(int tag, const std::string& word, float x, void (MessagePopUp::*action)(Node*)) {
    auto item = MenuItemImage::create("message_button_1.png", "message_button_2.png");
    if (!item) return;
    item->setTag(tag);
    item->setTarget(this, action);
    item->setPosition(x, kButtonY);
    if (auto label = Label::create(word, fontName(), kButtonFontSize)) {
        const Size s = item->contentSize();
        label->setPosition(s.width / 2, s.height / 2 + 3);
        item->addChild(label);
    }
    buttons_->addChild(item);
}

void MessagePopUp::yesClick(Node*) {
    AudioEngine::instance().playEffect("main_button.wav");
    finish(true);
}

void MessagePopUp::noClick(Node*) {
    AudioEngine::instance().playEffect("main_button.wav");
    finish(false);
}

void MessagePopUp::keyBackClicked() { finish(false); }

void MessagePopUp::finish(bool yes) {
    const RefPtr<MessagePopUp> keep(this);
    // Taken out before the removal, because leaving the stage runs onExit, which clears onYes_.
    // The action runs last, with this message already gone, so it can open another one.
    std::function<void()> onYes = std::move(onYes_);
    onYes_ = nullptr;
    removeFromParent();
    if (yes && onYes) onYes();
}

void MessagePopUp::onEnter() {
    JWPopLayer::onEnter();
    openMessage() = this;
}

void MessagePopUp::onExit() {
    // Gone with its screen: nobody is left to answer.
    onYes_ = nullptr;
    // Clears the entry only if it is still this message's own, so a different message recorded
    // there stays findable.
    if (openMessage().get() == this) openMessage() = WeakPtr<MessagePopUp>();
    JWPopLayer::onExit();
}
