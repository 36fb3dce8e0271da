// The drawing board's colour and stamp tables.
#include "game/draw/ResourcesLoader.h"

#include <cstdlib>
#include <iterator>

using engine::Color3B;

namespace LiradoDraw {
namespace {

// The pencil's, highlighter's and chalk's colours, by colour index.
constexpr Color3B kUsedColors[] = {
    {0, 0, 0},       {255, 255, 255}, {127, 127, 127}, {196, 0, 0},     {121, 1, 1},     {255, 99, 161},
    {0, 120, 255},   {0, 18, 255},    {78, 0, 255},    {144, 0, 255},   {255, 0, 210},   {246, 120, 254},
    {0, 198, 255},   {133, 236, 255}, {95, 255, 182},  {0, 255, 42},    {19, 185, 1},    {0, 111, 29},
    {255, 0, 0},     {255, 120, 0},   {255, 180, 0},   {255, 222, 0},   {252, 255, 0},   {228, 255, 0},
};

// The two-colour pen's outline and inside, by colour index.
constexpr ColorPair kDoubleColors[] = {
    {{0, 0, 0}, {255, 255, 255}},     {{230, 230, 230}, {127, 127, 127}}, {{255, 255, 255}, {0, 0, 0}},
    {{255, 233, 0}, {196, 0, 0}},     {{203, 253, 0}, {121, 1, 1}},       {{255, 250, 199}, {255, 99, 161}},
    {{255, 252, 0}, {0, 120, 255}},   {{0, 251, 255}, {0, 18, 255}},      {{12, 255, 0}, {78, 0, 255}},
    {{216, 255, 0}, {144, 0, 255}},   {{255, 222, 159}, {255, 0, 210}},   {{225, 254, 182}, {246, 120, 254}},
    {{3, 33, 100}, {0, 198, 255}},    {{0, 78, 255}, {133, 236, 255}},    {{42, 2, 254}, {95, 255, 182}},
    {{22, 1, 134}, {0, 255, 42}},     {{255, 246, 0}, {19, 185, 1}},      {{0, 254, 191}, {0, 111, 29}},
    {{246, 254, 0}, {255, 0, 0}},     {{122, 253, 0}, {255, 120, 0}},     {{255, 0, 0}, {255, 180, 0}},
    {{0, 0, 0}, {255, 222, 0}},       {{0, 78, 255}, {252, 255, 0}},      {{162, 0, 255}, {228, 255, 0}},
};

// The colour pen's colours: once round the colour wheel from yellow.
constexpr Color3B kRandomColors[] = {
    {255, 218, 0}, {218, 255, 0}, {145, 255, 0}, {72, 255, 0},  {0, 255, 0},   {0, 255, 72},  {0, 255, 145},
    {0, 255, 218}, {0, 218, 255}, {0, 145, 255}, {0, 72, 255},  {0, 0, 255},   {72, 0, 255},  {145, 0, 255},
    {218, 0, 255}, {255, 0, 218}, {255, 0, 145}, {255, 0, 72},  {255, 0, 0},   {255, 72, 0},  {255, 145, 0},
};

}  // namespace

// The three colour lists are copied from the tables first, because the loops below build the menu
// entries by walking the members rather than the tables. A colour added to a table therefore
// reaches its menus without any change here.
ResourcesLoader::ResourcesLoader()
    : usedColors_(std::begin(kUsedColors), std::end(kUsedColors)),
      doubleColors_(std::begin(kDoubleColors), std::end(kDoubleColors)),
      randomColors_(std::begin(kRandomColors), std::end(kRandomColors)) {
    for (const Color3B& c : usedColors_) {
        // One entry goes to each of the three lists per colour, in table order, so the same index
        // means the same colour in all of them: index 3 is {196, 0, 0} everywhere.
        normalPenFiles_.push_back({c});
        lightPenFiles_.push_back({c});
        chalkPenFiles_.push_back({c});
    }
    for (const ColorPair& p : doubleColors_) doubleColorPenFiles_.push_back({p.first, p.second});
    // File numbers start at 1 but list indexes at 0, so index 0 holds stamp_1.png and index 23
    // holds stamp_24.png.
    for (int k = 1; k <= kStampCount; ++k) stampFiles_.push_back({"stamp_" + std::to_string(k) + ".png"});
}

// The stored index starts at 0, so the very first call cannot give the first colour either. The
// list must not be empty, since its size is the divisor.
Color3B ResourcesLoader::randomColor() {
    const int n = int(randomColors_.size());
    // lrand48 is never negative, so the remainder is a valid index. With 21 colours, drawing 20
    // twice running turns the second into (20 + 1) % 21 = 0.
    int i = int(lrand48() % n);
    // The next colour round the wheel instead of the same one again.
    if (i == previousRandomIndex_) i = (i + 1) % n;
    // Stored after the shift, so the next call compares with the index really returned.
    previousRandomIndex_ = i;
    return randomColors_[size_t(i)];
}

}  // namespace LiradoDraw
