// The gate's question and its desktop dialog.
#include "game/bridge/ParentalGate.h"

#include <SDL.h>

#include <algorithm>
#include <random>
#include <string>

#include "engine/app/director.h"
#include "engine/app/window.h"
#include "engine/core/log.h"
#include "game/bridge/DesktopBridge.h"

namespace {

ParentalGate::AnswerSource& source() {
    static ParentalGate::AnswerSource s;
    return s;
}

// Its own generator: the game's examinations draw from lrand48 in a fixed order, and a question
// asked in between must not shift what they draw.
std::minstd_rand& generator() {
    static std::minstd_rand g{std::random_device{}()};
    return g;
}

}  // namespace

ParentalGate::Question ParentalGate::makeQuestion() {
    std::uniform_int_distribution<int> digit(5, 9);
    Question q;
    q.first = digit(generator());
    q.second = digit(generator());
    const int right = q.answer();
    // Wrong answers close to the right one, so the sum has to be worked out, not guessed by size.
    std::array<int, 4> near{right - 2, right - 1, right + 1, right + 2};
    std::shuffle(near.begin(), near.end(), generator());
    q.choices = {right, near[0], near[1]};
    std::shuffle(q.choices.begin(), q.choices.end(), generator());
    return q;
}

bool ParentalGate::ask() {
    const Question q = makeQuestion();
    const int picked = source() ? source()(q) : askWithDialog(q);
    return picked != kNoAnswer && picked == q.answer();
}

ParentalGate::AnswerSource ParentalGate::setAnswerSource(AnswerSource s) {
    std::swap(source(), s);
    return s;
}

int ParentalGate::askWithDialog(const Question& q) {
    if (!DesktopBridge::hasDisplay()) {
        engine::logInfo("a grown-up question needs a display; the way out stays closed");
        return kNoAnswer;
    }
    const std::string text = "For grown-ups: what is " + std::to_string(q.first) + " + " + std::to_string(q.second) + "?";
    const std::string labels[3] = {std::to_string(q.choices[0]), std::to_string(q.choices[1]), std::to_string(q.choices[2])};
    SDL_MessageBoxButtonData buttons[3];
    for (int i = 0; i < 3; ++i) buttons[i] = {0, i, labels[i].c_str()};
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = DesktopBridge::dialogParent();
    box.title = "Ask a grown-up";
    box.message = text.c_str();
    box.numbuttons = 3;
    box.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        engine::logWarning("the grown-up question could not be shown: %s", SDL_GetError());
        return kNoAnswer;
    }
    // Closing the box gives -1: no answer.
    return pressed >= 0 && pressed < 3 ? q.choices[size_t(pressed)] : kNoAnswer;
}
