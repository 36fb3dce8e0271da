// The portable number reader.
#include "engine/core/number_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine {

namespace {
// Numbers in our files are short; a longer run of digits is refused rather than copied whole.
constexpr std::ptrdiff_t kLongestNumber = 128;
}  // namespace

const char* readFloatPortably(const char* begin, const char* end, double& out) {
    if (begin == end || *begin == '+' || std::isspace(static_cast<unsigned char>(*begin))) return nullptr;
    // strtod wants a terminated string.
    const std::string copy(begin, begin + std::min(end - begin, kLongestNumber));
    const char* body = copy.c_str() + (copy[0] == '-' ? 1 : 0);
    // Decimal only: of "0x1p3" from_chars reads the "0".
    if (body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        out = copy[0] == '-' ? -0.0 : 0.0;
        return begin + (body - copy.c_str()) + 1;
    }
    char* stop = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &stop);
    if (stop == copy.c_str() || errno == ERANGE) return nullptr;
    out = value;
    return begin + (stop - copy.c_str());
}

char* writeFloatPortably(char* begin, char* end, float value) {
    char text[48];
    int length = 0;
    // The fewest significant digits that read back exactly; nine always do for a float.
    for (int digits = 1; digits <= 9; ++digits) {
        length = std::snprintf(text, sizeof text, "%.*g", digits, double(value));
        if (std::strtof(text, nullptr) == value || value != value) break;
    }
    const std::ptrdiff_t n = std::min<std::ptrdiff_t>(length, end - begin);
    std::copy(text, text + n, begin);
    return begin + n;
}

}  // namespace engine
