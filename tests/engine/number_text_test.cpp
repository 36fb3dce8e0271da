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

// The portable writer's text reads back, with the portable reader and with from_chars, to the
// same float, in no more digits than a float needs.
TEST(NumberTextTest, ThePortableWriterWritesWhatReadsBackTheSame) {
    const float cases[] = {0.f, 1.f, 0.1f, 0.2f, 1.f / 3, 100.f, 1e-7f, 123456789.f, 3.4028235e38f,
                           1.17549435e-38f, 1.4e-45f, -2.5f, 0.3f, 16777216.f, 0.05f};
    for (const float f : cases) {
        char text[32];
        const char* end = engine::writeFloatPortably(text, text + sizeof text, f);
        const std::string written(text, size_t(end - text));
        double portable = 0;
        EXPECT_EQ(engine::readFloatPortably(text, end, portable), end) << written;
        EXPECT_EQ(float(portable), f) << written;
        float exact = 0;
        const auto [stop, ec] = std::from_chars(text, end, exact);
        EXPECT_TRUE(ec == std::errc() && stop == end && exact == f) << written;
        EXPECT_LE(written.size(), 15u) << written;
    }
    char small[4];
    EXPECT_EQ(engine::writeFloatPortably(small, small + sizeof small, 1.f / 3), small + sizeof small) << "stays in its room";
}
