// The portable number reader.
#include "engine/core/number_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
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

}  // namespace engine
