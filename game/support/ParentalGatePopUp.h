// The grown-up gate as a modal pop-up over the screen that asked: a sum to work out, a number
// pad to type the answer on, OK, delete and close. A keyboard's digits, Backspace and Return
// work as the pad's keys. A wrong answer shakes the card with a short sound before the next sum
// shows. The game keeps running underneath; the answer comes back through a call-back. Back
// closes it as a "no".
#pragma once

#include <functional>
#include <string>

#include "engine/scene/label.h"
#include "engine/ui/menu.h"
#include "game/bridge/ParentalGate.h"
#include "game/support/JWPopLayer.h"

class ParentalGatePopUp : public JWUI::JWPopLayer {
public:
    // Above every layer of a screen.
    static constexpr int kZOrder = 5000;
    // How the pieces are found again (the scripted player reads them as a grown-up would).
    static constexpr int kTag = 4700;
    static constexpr int kQuestionTag = 4701;
    static constexpr int kTypedTag = 4702;
    static constexpr int kLockTag = 4703;
    static constexpr int kOkTag = 4704;
    static constexpr int kEraseTag = 4705;
    static constexpr int kCloseTag = 4706;
    static constexpr int kCaptionTag = 4707;
    static constexpr int kDigitTag = 4710;  // + the digit

    // True: a grown-up answered; false: closed without an answer.
    using Answer = std::function<void(bool granted)>;

    // Opens the gate over the screen `asker` is on. `then` runs once, and only while `asker` is
    // still alive and on the stage; a gate whose screen is replaced goes with it, unanswered.
    // Null (with a log line) when `asker` is not on the stage. A gate already open is closed
    // unanswered first.
    static ParentalGatePopUp* ask(engine::Node* asker, Answer then);
    // The same, for a way out that only needs the yes.
    static ParentalGatePopUp* askFor(engine::Node* asker, std::function<void()> granted);
    // The gate showing now, or null.
    static ParentalGatePopUp* current();

    const ParentalGate& gate() const { return gate_; }
    // While a wrong answer is being shown (the card shaking, the pad deaf), before the next sum.
    bool isShowingWrong() const { return showingWrong_; }
    static constexpr float kWrongShakeSeconds = 0.4f;

    void typeDigitClick(engine::Node* sender);
    void eraseClick(engine::Node* sender);
    void okClick(engine::Node* sender);
    void closeClick(engine::Node* sender);
    void keyBackClicked() override;
    void keyTyped(char key) override;

    void onEnter() override;
    void onExit() override;

protected:
    ParentalGatePopUp() = default;

private:
    static engine::RefPtr<ParentalGatePopUp> create();
    bool initGate();
    void addPad();
    engine::RefPtr<engine::Label> addLabel(int tag, engine::Vec2 at, float fontSize);
    // Question, typed digits and the lock, as they stand now.
    void refresh(float dt = 0);
    void showWrong(const std::string& typed);
    void didShowWrong();
    void finish(bool granted);

    ParentalGate gate_;
    engine::Node* board_ = nullptr;     // the 320 x 480 design frame, centred and fitted
    engine::Menu* pad_ = nullptr;       // digits, delete and OK; greyed while locked
    engine::Label* question_ = nullptr;
    engine::Label* typed_ = nullptr;
    engine::Node* padlock_ = nullptr;
    engine::WeakPtr<engine::Node> asker_;
    Answer then_;
    bool showingWrong_ = false;
};
