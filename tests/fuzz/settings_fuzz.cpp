// The settings file's reader and writer on any bytes: a refused text says why; whatever is read
// is written so that it reads back the same; and a written file cut short anywhere is refused,
// never read as fewer settings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/app/user_defaults.h"

using engine::UserDefaults;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string fault;
    const auto values = UserDefaults::parseText(std::string_view(reinterpret_cast<const char*>(data), size), fault);
    if (!values) {
        if (fault.empty()) __builtin_trap();
        return 0;
    }
    const std::string written = UserDefaults::textOf(*values);
    const auto reread = UserDefaults::parseText(written, fault);
    // Compared as text: a NaN read from the file is not equal to itself.
    if (!reread || reread->size() != values->size() || UserDefaults::textOf(*reread) != written) __builtin_trap();
    // Cut at a few places the input picks, and just before the last byte.
    const size_t cuts[] = {written.size() - 1, size ? data[0] % written.size() : 0,
                           size > 1 ? (size_t(data[1]) * 257 + size) % written.size() : 0};
    for (const size_t cut : cuts) {
        if (UserDefaults::parseText(std::string_view(written).substr(0, cut), fault)) __builtin_trap();
    }
    return 0;
}
