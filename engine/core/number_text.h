// Reading and writing a decimal number the way std::from_chars and std::to_chars do, for every
// standard library: the C++ libraries of older Android NDKs and of Emscripten lack them for
// floating point.
#pragma once

#include <charconv>
#include <string_view>
#include <system_error>

namespace engine {

// Reads a float or double at the start of [begin, end): no leading blanks or '+', no hex, no
// locale. The first character after the number, or nullptr when there is none to read.
template <class F>
const char* readFloat(const char* begin, const char* end, F& out);

// The same without std::from_chars (strtod on a copy of the text); used where the library
// lacks it, and tested everywhere against from_chars.
const char* readFloatPortably(const char* begin, const char* end, double& out);

// Writes the shortest decimal form that reads back to the same float into [begin, end) (32
// characters are always enough); returns the end of what was written.
char* writeFloat(char* begin, char* end, float value);
// The same with snprintf; used where the library lacks to_chars, tested everywhere against it.
char* writeFloatPortably(char* begin, char* end, float value);

inline char* writeFloat(char* begin, char* end, float value) {
#if defined(__cpp_lib_to_chars)
    return std::to_chars(begin, end, value).ptr;
#else
    return writeFloatPortably(begin, end, value);
#endif
}

template <class F>
const char* readFloat(const char* begin, const char* end, F& out) {
#if defined(__cpp_lib_to_chars)
    const auto [ptr, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() ? ptr : nullptr;
#else
    double value = 0;
    const char* ptr = readFloatPortably(begin, end, value);
    if (ptr) out = F(value);
    return ptr;
#endif
}

}  // namespace engine
