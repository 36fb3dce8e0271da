// A grown-up question asked before anything leads a child out of the game (mail, the web,
// the launcher): the sum of two numbers with three answers to pick from.
#pragma once

#include <array>
#include <functional>

class ParentalGate {
public:
    struct Question {
        int first = 0;
        int second = 0;
        std::array<int, 3> choices{};  // the right sum and two wrong ones, in shuffled order
        int answer() const { return first + second; }
    };

    // Returns the value the grown-up picked, or kNoAnswer when the question was dismissed or
    // could not be shown.
    using AnswerSource = std::function<int(const Question&)>;
    static constexpr int kNoAnswer = -1;

    // A fresh question: two numbers from 5 to 9.
    static Question makeQuestion();
    // True only when the right sum was picked. Without a display there is no one to ask, so the
    // answer is no.
    static bool ask();

    // Replaces where answers come from (tests); an empty source restores the dialog. Returns the
    // previous one.
    static AnswerSource setAnswerSource(AnswerSource source);
    // The dialog itself: three buttons on an SDL message box; kNoAnswer when headless.
    static int askWithDialog(const Question& question);
};
