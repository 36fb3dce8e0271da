// Reading numbers from text: the portable reader, which Android builds use where the C++ library
// has no floating-point from_chars, reads what from_chars reads, and stops where it stops.
#include <gtest/gtest.h>

#include <charconv>
#include <string>

#include "engine/core/number_text.h"

TEST(NumberTextTest, ThePortableReaderReadsWhatFromCharsReads) {
    const char* const cases[] = {
        "0", "12", "-3", "0.5", ".5", "-.25", "1e3", "2.5E-2", "1e", "7,8", "{1.5,2}", "12px", "-", "",
        "+1", " 1", "abc", "0x1p3", "-0x10", "inf", "-inf", "nan", "1e999", "3.40282347e+38", "00012.000",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(std::string("\"") + c + "\"");
        const std::string text = c;
        const char* end = text.data() + text.size();
        double expected = -42, actual = -42;
        const auto [stop, ec] = std::from_chars(text.data(), end, expected);
        const char* got = engine::readFloatPortably(text.data(), end, actual);
        if (ec != std::errc()) {
            EXPECT_EQ(got, nullptr);
            continue;
        }
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got - text.data(), stop - text.data());
        if (expected == expected) {
            EXPECT_EQ(actual, expected);
        } else {
            EXPECT_NE(actual, actual) << "nan";
        }
    }
}

TEST(NumberTextTest, ItStopsAtTheEndItIsGiven) {
    // The text goes on past the end given: the reader must not look there.
    const std::string text = "12345";
    double value = 0;
    const char* stop = engine::readFloatPortably(text.data(), text.data() + 2, value);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop, text.data() + 2);
    EXPECT_EQ(value, 12);
    float f = 0;
    EXPECT_EQ(engine::readFloat(text.data(), text.data() + 3, f), text.data() + 3);
    EXPECT_EQ(f, 123.f);
}
