// A message for the grown-up as a modal pop-up over the running screen, in the gate's style:
// the screen dimmed behind a card, the words wrapped on it in the player's language, and OK, or
// the two answers of a question. Back closes it (a question as its "no").
#pragma once

#include <functional>
#include <string>

#include "engine/ui/menu.h"
#include "game/support/JWPopLayer.h"

class MessagePopUp : public JWUI::JWPopLayer {
public:
    // Above every layer of a screen, and above the gate.
    static constexpr int kZOrder = 5100;
    // How the pieces are found again (the scripted player reads them as a grown-up would).
    static constexpr int kTag = 4800;
    static constexpr int kTextTag = 4801;
    // OK, or a question's yes.
    static constexpr int kYesTag = 4802;
    static constexpr int kNoTag = 4803;

    // Shows `text` over the running screen with an OK button. Null (the text only logged) when
    // no screen is running. A message already open is closed first.
    static MessagePopUp* tell(const std::string& text);
    // Asks `question` with the answers `yes` and `no`; `onYes` runs only when yes is pressed.
    static MessagePopUp* ask(const std::string& question, const std::string& yes, const std::string& no,
                             std::function<void()> onYes);
    // The message showing now, or null.
    static MessagePopUp* current();
    // Makes these pop-ups the way the platform's messages show (GrownUpMessages).
    static void showPlatformMessages();

    const std::string& text() const { return text_; }

    void yesClick(engine::Node* sender);
    void noClick(engine::Node* sender);
    void keyBackClicked() override;
    void onEnter() override;
    void onExit() override;

protected:
    MessagePopUp() = default;

private:
    static MessagePopUp* open(const std::string& text, const std::string& yes, const std::string& no,
                              std::function<void()> onYes);
    bool initMessage(const std::string& text, const std::string& yes, const std::string& no);
    void addButton(int tag, const std::string& word, float x, void (MessagePopUp::*action)(engine::Node*));
    void finish(bool yes);

    std::string text_;
    engine::Node* board_ = nullptr;  // the 320 x 480 design frame, centred and fitted
    engine::Menu* buttons_ = nullptr;
    std::function<void()> onYes_;
};
