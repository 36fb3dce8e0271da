// Platform messages in the player's language, shown by whatever the game installed.
#include "game/bridge/GrownUpMessages.h"

#include "engine/core/log.h"
#include "game/support/JWLanguages.h"

namespace {

struct Presenter {
    GrownUpMessages::Tell tell;
    GrownUpMessages::Ask ask;
};

Presenter& presenter() {
    static Presenter p;
    return p;
}

}  // namespace

void GrownUpMessages::setPresenter(Tell tell, Ask ask) { presenter() = {std::move(tell), std::move(ask)}; }

std::string GrownUpMessages::text(const char* key, std::initializer_list<std::pair<std::string_view, std::string>> fields) {
    std::string out = JWSupports::JWLanguages::curLanguages()->valueForString(key);
    for (const auto& [name, value] : fields) {
        const std::string mark = "{" + std::string(name) + "}";
        // Once each, left to right: a value holding a mark is not filled in again.
        for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + value.size())) out.replace(at, mark.size(), value);
    }
    return out;
}

void GrownUpMessages::tell(const std::string& text) {
    engine::logInfo("%s", text.c_str());
    if (presenter().tell) presenter().tell(text);
}

void GrownUpMessages::askToLeave(std::function<void()> leave) {
    if (!presenter().ask) {
        engine::logInfo("asked to leave, but nothing can show the question; staying");
        return;
    }
    presenter().ask(text(kLeaveQuestion), text(kLeave), text(kStay), std::move(leave));
}
