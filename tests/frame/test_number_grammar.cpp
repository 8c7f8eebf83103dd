// Numbers read from value texts: one grammar for every reader, so equal numbers are equal texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frame/CZVVariant.h"

namespace {

struct NumberCase {
    const char* name;
    std::u16string text;
    double number;   // GetDouble and GetFloat
    long long whole; // GetInt64 and GetLong
};

class NumberGrammar : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberGrammar, EveryReaderAgrees) {
    const NumberCase& c = GetParam();
    CZVVariant v(c.text, dtNumber);
    EXPECT_EQ(v.GetDouble(), c.number);
    EXPECT_EQ(static_cast<double>(v.GetFloat()), static_cast<double>(static_cast<float>(c.number)));
    EXPECT_EQ(v.GetInt64(), c.whole);
    EXPECT_EQ(v.GetLong(), c.whole);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NumberGrammar,
    testing::Values(NumberCase{"Plain", u"16", 16, 16}, NumberCase{"BlanksAndSign", u" \t-2.5e1x", -25, -2},
                    NumberCase{"CommaIsAPoint", u"3,25", 3.25, 3}, NumberCase{"FractionOnly", u".5", 0.5, 0},
                    NumberCase{"ExponentWithoutDigits", u"7e", 7, 7}, NumberCase{"ExponentSign", u"1E+2", 100, 1},
                    // The C library's other forms are not numbers of this grammar.
                    NumberCase{"Hexadecimal", u"0x10", 0, 0}, NumberCase{"HexadecimalFloat", u"0x1p3", 0, 0},
                    NumberCase{"InfinityWord", u"Infinity", 0, 0}, NumberCase{"NanPrefix", u"nano", 0, 0},
                    NumberCase{"SignAlone", u"+", 0, 0},
                    NumberCase{"PointAlone", u".", 0, 0}, NumberCase{"Empty", u"", 0, 0}),
    [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

// The texts SetDouble writes for numbers that are not finite read back as
// such; the whole-number readers give 0 for them, as for any other word.
TEST(NumberGrammar, NanAndInfReadBackAsWritten) {
    for (double d : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        CZVVariant v(d, dtNumber);
        const double back = v.GetDouble();
        EXPECT_EQ(std::isnan(back), std::isnan(d));
        if (!std::isnan(d)) {
            EXPECT_EQ(back, d);
        }
        EXPECT_EQ(v.GetInt64(), 0);
    }
    EXPECT_TRUE(std::isinf(CZVVariant(std::u16string(u" -INF"), dtNumber).GetDouble()));
    EXPECT_TRUE(std::isnan(CZVVariant(std::u16string(u"nan(1)"), dtNumber).GetDouble()));
}

TEST(NumberGrammar, HexadecimalTextDoesNotEqualItsValue) {
    EXPECT_FALSE(CZVVariant(std::u16string(u"0x10"), dtNumber) == CZVVariant(std::u16string(u"16"), dtNumber));
    EXPECT_TRUE(CZVVariant(std::u16string(u"16.0"), dtNumber) == CZVVariant(std::u16string(u"16"), dtNumber));
    // An exponent beyond double's range reads as infinity, as strtod gives it.
    EXPECT_TRUE(std::isinf(CZVVariant(std::u16string(u"1e999"), dtNumber).GetDouble()));
}

}  // namespace
