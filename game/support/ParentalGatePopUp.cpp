// The grown-up gate pop-up.
#include "game/support/ParentalGatePopUp.h"

#include <string>
#include <vector>

#include "engine/action/composite_actions.h"
#include "engine/action/instant_actions.h"
#include "engine/action/interval_actions.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"
#include "engine/scene/sprite.h"
#include "game/support/JWLanguages.h"

using namespace engine;

namespace {

// The panel's place on the design frame: its answer box and the pad are drawn for these.
constexpr Vec2 kPanelAt{160, 240};
constexpr Vec2 kQuestionAt{160, 398};
constexpr Vec2 kTypedAt{160, 340};
constexpr Vec2 kCloseAt{282, 432};
constexpr Vec2 kPadlockAt{160, 176};
// Keys of 56 points, 64 apart: three columns around x = 160, four rows from y = 272 down.
constexpr float kKeyPitch = 64;
constexpr float kTopRowY = 272;
constexpr float kQuestionFontSize = 34;
constexpr float kTypedFontSize = 36;
// How often the lock's countdown is looked at.
constexpr float kRefreshSeconds = 0.25f;
// The screen below shows through, dimmed.
constexpr uint8_t kDimOpacity = 110;
constexpr Color3B kInk{74, 44, 40};
constexpr Color3B kGreyed{150, 150, 150};
constexpr Color3B kLit{255, 255, 255};
constexpr const char* kFont = "ChalkboardSE-Bold";
constexpr const char* kCaption = "For grown-ups: type the answer.";
// A wrong answer: the card swings this far to each side, four swings in all, with a wobble.
constexpr float kShakePoints = 8;
constexpr int kShakeSwings = 4;
constexpr const char* kWrongSound = "huangdongjiancha.mp3";
// How long a button typed on the keyboard shows pressed.
constexpr float kKeyShownSeconds = 0.12f;

double now() { return ParentalGate::now(); }

void playKeySound() { AudioEngine::instance().playEffect("sub_button.wav"); }
void playButtonSound() { AudioEngine::instance().playEffect("main_button.wav"); }

// The pad, row by row: 1 2 3 / 4 5 6 / 7 8 9 / delete 0 OK.
struct Key {
    int tag;
    const char* normal;
    const char* pressed;
    int column;  // -1, 0, 1
    int row;     // 0 at the top
};
constexpr Key kKeys[] = {
    {ParentalGatePopUp::kDigitTag + 1, "gate_1_1.png", "gate_1_2.png", -1, 0},
    {ParentalGatePopUp::kDigitTag + 2, "gate_2_1.png", "gate_2_2.png", 0, 0},
    {ParentalGatePopUp::kDigitTag + 3, "gate_3_1.png", "gate_3_2.png", 1, 0},
    {ParentalGatePopUp::kDigitTag + 4, "gate_4_1.png", "gate_4_2.png", -1, 1},
    {ParentalGatePopUp::kDigitTag + 5, "gate_5_1.png", "gate_5_2.png", 0, 1},
    {ParentalGatePopUp::kDigitTag + 6, "gate_6_1.png", "gate_6_2.png", 1, 1},
    {ParentalGatePopUp::kDigitTag + 7, "gate_7_1.png", "gate_7_2.png", -1, 2},
    {ParentalGatePopUp::kDigitTag + 8, "gate_8_1.png", "gate_8_2.png", 0, 2},
    {ParentalGatePopUp::kDigitTag + 9, "gate_9_1.png", "gate_9_2.png", 1, 2},
    {ParentalGatePopUp::kEraseTag, "gate_erase_1.png", "gate_erase_2.png", -1, 3},
    {ParentalGatePopUp::kDigitTag + 0, "gate_0_1.png", "gate_0_2.png", 0, 3},
    {ParentalGatePopUp::kOkTag, "gate_ok_1.png", "gate_ok_2.png", 1, 3},
};

// One weak reference for the whole program, set in onEnter() and cleared in onExit(). Being weak,
// it does not keep a closed gate alive.
WeakPtr<ParentalGatePopUp>& openGate() {
    static WeakPtr<ParentalGatePopUp> gate;
    return gate;
}

std::string questionText(const ParentalGate::Question& q) {
    return std::to_string(q.first) + " + " + std::to_string(q.second) + " = ?";
}

// "m:ss" left on the lock: a clock, not a number to type.
std::string countdownText(int seconds) {
    // 65 seconds gives "5" here, which the next line pads to "1:05".
    const std::string ss = std::to_string(seconds % 60);
    return std::to_string(seconds / 60) + ":" + (ss.size() < 2 ? "0" + ss : ss);
}

// Whom the gate is for, in the player's language, on the card's top row between the figures and
// the close button.
void addCaption(Node* board) {
    constexpr Vec2 kCaptionAt{150, 427};
    constexpr Size kCaptionBox{184, 0};
    constexpr float kCaptionFontSize = 10;
    const JWSupports::JWLanguages* texts = JWSupports::JWLanguages::curLanguages();
    auto caption = Label::create(texts->valueForString(kCaption), texts->titleFontName(), kCaptionFontSize, kCaptionBox);
    if (!caption) return;
    caption->setColor(kInk);
    caption->setPosition(kCaptionAt);
    caption->setTag(ParentalGatePopUp::kCaptionTag);
    board->addChild(caption, 1);
}

}  // namespace

ParentalGatePopUp* ParentalGatePopUp::ask(Node* asker, Answer then) {
    if (!asker || !asker->isRunning()) {
        logWarning("the grown-up gate was asked for by a node that is not on the stage; nothing opens");
        return nullptr;
    }
    // The earlier asker, if still on the stage, hears its "no" here, before the new gate exists.
    if (ParentalGatePopUp* open = current()) open->finish(false);
    // Climbs to the root so that kZOrder competes with the screen's top layers, not just with the
    // asker's siblings.
    Node* stage = asker;
    while (stage->parent()) stage = stage->parent();
    auto gate = create();
    if (!gate) return nullptr;
    gate->asker_ = asker;
    gate->then_ = std::move(then);
    stage->addChild(gate, kZOrder, kTag);
    // The stage now owns the gate, so the returned pointer is good only until the gate is removed.
    return gate.get();
}

ParentalGatePopUp* ParentalGatePopUp::askFor(Node* asker, std::function<void()> granted) {
    return ask(asker, [granted = std::move(granted)](bool yes) {
        // A "no" ends here: the caller is not told that the gate was closed.
        if (yes && granted) granted();
    });
}

ParentalGatePopUp* ParentalGatePopUp::current() {
    ParentalGatePopUp* gate = openGate().get();
    return gate && gate->isRunning() ? gate : nullptr;
}

RefPtr<ParentalGatePopUp> ParentalGatePopUp::create() {
    RefPtr<ParentalGatePopUp> gate(new ParentalGatePopUp());
    return gate->init() && gate->initGate() ? gate : nullptr;
}

bool ParentalGatePopUp::initGate() {
    board_ = beginModalCard(kDimOpacity);

    auto panel = Sprite::create("gate_panel.png");
    if (!panel) return false;
    panel->setPosition(kPanelAt);
    board_->addChild(panel);

    question_ = addLabel(kQuestionTag, kQuestionAt, kQuestionFontSize).get();
    typed_ = addLabel(kTypedTag, kTypedAt, kTypedFontSize).get();
    addCaption(board_);
    addPad();

    if (auto close = MenuItemImage::create("gate_close_1.png", "gate_close_2.png")) {
        close->setTag(kCloseTag);
        close->setTarget(this, &ParentalGatePopUp::closeClick);
        close->setPosition(kCloseAt);
        auto menu = Menu::create({close});
        menu->setPosition(0, 0);
        board_->addChild(menu, 2);
    }

    auto padlock = Sprite::create("gate_lock.png");
    if (padlock) {
        padlock->setPosition(kPadlockAt);
        padlock->setTag(kLockTag);
        board_->addChild(padlock, 3);
        padlock_ = padlock.get();
    }
    refresh();
    return question_ && typed_ && pad_;
}

RefPtr<Label> ParentalGatePopUp::addLabel(int tag, Vec2 at, float fontSize) {
    auto label = Label::create("", kFont, fontSize);
    if (!label) return nullptr;
    label->setColor(kInk);
    label->setPosition(at);
    label->setTag(tag);
    board_->addChild(label, 1);
    return label;
}

void ParentalGatePopUp::addPad() {
    auto pad = Menu::create();
    for (const Key& k : kKeys) {
        auto item = MenuItemImage::create(k.normal, k.pressed);
        // A key without art leaves a gap; the others keep their places, which come from the table.
        if (!item) continue;
        item->setTag(k.tag);
        if (k.tag == kOkTag) item->setTarget(this, &ParentalGatePopUp::okClick);
        else if (k.tag == kEraseTag) item->setTarget(this, &ParentalGatePopUp::eraseClick);
        else item->setTarget(this, &ParentalGatePopUp::typeDigitClick);
        // Key 9 (column 1, row 2) lands at x = 160 + 64 = 224, y = 272 - 128 = 144.
        item->setPosition(kPanelAt.x + k.column * kKeyPitch, kTopRowY - k.row * kKeyPitch);
        pad->addChild(item);
    }
    pad->setPosition(0, 0);
    board_->addChild(pad, 2);
    pad_ = pad.get();
}

void ParentalGatePopUp::refresh(float) {
    // The wrong answer and its sum stay up until the card has stopped shaking.
    if (!question_ || !typed_ || !pad_ || showingWrong_) return;
    const double t = now();
    const bool locked = ParentalGate::isLocked(t);
    question_->setString(questionText(gate_.question()));
    typed_->setString(locked ? countdownText(ParentalGate::secondsLocked(t)) : gate_.typed());
    if (padlock_) padlock_->setVisible(locked);
    // Greyed and deaf while locked; the close button still works.
    pad_->setEnabled(!locked);
    for (const auto& key : pad_->children()) {
        if (auto* item = dynamic_cast<MenuItemSprite*>(key.get())) item->setColor(locked ? kGreyed : kLit);
    }
}

void ParentalGatePopUp::typeDigitClick(Node* sender) {
    if (!sender) return;
    playKeySound();
    // The digit is the tag's distance from kDigitTag: 4717 - 4710 = 7.
    gate_.typeDigit(sender->tag() - kDigitTag, now());
    refresh();
}

void ParentalGatePopUp::eraseClick(Node*) {
    playKeySound();
    gate_.erase();
    refresh();
}

void ParentalGatePopUp::okClick(Node*) {
    playButtonSound();
    const std::string typed = gate_.typed();
    const ParentalGate::Verdict verdict = gate_.submit(now());
    if (verdict == ParentalGate::Verdict::Right) {
        finish(true);
        return;
    }
    if (verdict == ParentalGate::Verdict::Wrong) {
        showWrong(typed);
        return;
    }
    refresh();
}

void ParentalGatePopUp::showWrong(const std::string& typed) {
    showingWrong_ = true;
    typed_->setString(typed);
    pad_->setEnabled(false);
    AudioEngine::instance().playEffect(kWrongSound);
    // Out to the left, side to side, and back to the middle.
    const float swing = kWrongShakeSeconds / kShakeSwings;
    std::vector<RefPtr<FiniteAction>> shake{MoveBy::create(swing / 2, {-kShakePoints, 0})};
    for (int i = 1; i < kShakeSwings; ++i) {
        shake.push_back(MoveBy::create(swing, {(i % 2 ? 2 : -2) * kShakePoints, 0}));
    }
    shake.push_back(MoveBy::create(swing / 2, {(kShakeSwings % 2 ? 1 : -1) * kShakePoints, 0}));
    shake.push_back(Place::create(board_->position()));
    shake.push_back(CallFunc::create(this, &ParentalGatePopUp::didShowWrong));
    board_->runAction(Sequence::create(std::move(shake)));
}

void ParentalGatePopUp::didShowWrong() {
    showingWrong_ = false;
    refresh();
}

void ParentalGatePopUp::keyTyped(char key) {
    // A key works as its button on the pad would, and only when a tap on it would.
    if (!pad_ || !pad_->isEnabled()) return;
    const bool digit = key >= '0' && key <= '9';
    if (!digit && key != '\b' && key != '\r') return;
    const int tag = digit ? kDigitTag + (key - '0') : key == '\b' ? kEraseTag : kOkTag;
    auto* button = pad_->childByTag<MenuItem>(tag);
    if (!button || !button->isEnabled()) return;
    // The button shows pressed for a moment, so the eye follows what the keyboard did.
    button->selected();
    button->runAction(Sequence::create({DelayTime::create(kKeyShownSeconds),
                                        CallFunc::create([button] { button->unselected(); })}));
    button->activate();
}

void ParentalGatePopUp::closeClick(Node*) {
    playButtonSound();
    finish(false);
}

void ParentalGatePopUp::keyBackClicked() { finish(false); }

void ParentalGatePopUp::finish(bool granted) {
    // Holds the gate until this function returns, since removal may drop the last other reference.
    const RefPtr<ParentalGatePopUp> keep(this);
    // Taken out before removal because onExit() clears then_. A second finish() finds it empty, so
    // the answer is given once.
    Answer then = std::move(then_);
    then_ = nullptr;
    const WeakPtr<Node> asker = asker_;
    // Removal comes before the call-back, so the call-back may open another gate without meeting
    // this one.
    removeFromParent();
    Node* stillThere = asker.get();
    if (then && stillThere && stillThere->isRunning()) then(granted);
}

void ParentalGatePopUp::onEnter() {
    JWPopLayer::onEnter();
    openGate() = this;
    schedule(&ParentalGatePopUp::refresh, kRefreshSeconds);
}

void ParentalGatePopUp::onExit() {
    // Gone with its screen: nobody is left to tell.
    then_ = nullptr;
    // Clears the record only if it still names this gate, so a newer one stays registered.
    if (openGate().get() == this) openGate() = WeakPtr<ParentalGatePopUp>();
    JWPopLayer::onExit();
}
