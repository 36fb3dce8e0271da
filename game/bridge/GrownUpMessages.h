// What the platform tells or asks the grown-up (a launcher added, a mail program missing, the
// album refusing a picture, whether to leave), in the player's language, shown the way the game
// shows it: the game sets how (in-game pop-ups); until it does, a message is its log line and a
// question is answered "no". Every platform's bridge speaks through this. Game thread only.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

class GrownUpMessages {
public:
    // The texts, by their English wording (the key in en.txt and jp.txt). "{name}" in a text is
    // filled in by text().
    static constexpr const char* kLeaveQuestion = "Leave Eye Clinic?";
    static constexpr const char* kLeave = "Leave";
    static constexpr const char* kStay = "Stay";
    static constexpr const char* kOk = "OK";
    static constexpr const char* kLauncherAdded = "Eye Clinic is now in your applications menu.";
    static constexpr const char* kLauncherThere = "Eye Clinic is already in your applications menu.";
    static constexpr const char* kLauncherNoHome = "There is no home folder to keep a launcher in, so none was added.";
    static constexpr const char* kLauncherFailed = "The launcher could not be written.";
    static constexpr const char* kMailByHand =
        "No mail program could be opened. The picture is saved as {file}: attach it to an e-mail by hand.";
    static constexpr const char* kPageByHand = "The page could not be opened. Open {page} in a web browser by hand.";
    static constexpr const char* kSaveFailed =
        "The picture could not be saved in the album. It is kept, and goes into the album with the next picture that is saved.";
    static constexpr const char* kMailDownloaded =
        "The picture was downloaded as {file}: attach it to an e-mail to send it.";
    static constexpr const char* kHomeScreenHowTo =
        "To put Eye Clinic on the home screen, open the browser’s menu and choose \u201cAdd to Home screen\u201d or "
        "\u201cInstall app\u201d. On an iPhone or iPad, tap the Share button, then \u201cAdd to Home Screen\u201d.";

    using Tell = std::function<void(const std::string& text)>;
    using Ask = std::function<void(const std::string& question, const std::string& yes, const std::string& no,
                                   std::function<void()> onYes)>;
    // How the game shows them; empty functions go back to the log alone.
    static void setPresenter(Tell tell, Ask ask);

    // The text for `key` in the player's language, each "{name}" replaced by its value.
    static std::string text(const char* key, std::initializer_list<std::pair<std::string_view, std::string>> fields = {});
    // Shows a message (one log line always).
    static void tell(const std::string& text);
    // Asks whether to leave the game; `leave` runs only on a clear yes.
    static void askToLeave(std::function<void()> leave);
};
