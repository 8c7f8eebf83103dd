// Format patterns that come from outside (message catalogues): bounded fields, directives that do not fit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frame/ZVString.h"

namespace {

struct PatternCase {
    const char* name;
    std::u16string pattern;
    std::vector<zv::FormatArg> args;
    std::u16string expected;
};

class FormatPattern : public testing::TestWithParam<PatternCase> {};

TEST_P(FormatPattern, GivesTheExpectedText) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(zv::FormatV(c.pattern, c.args), c.expected);
}

const std::u16string kPadded256 = std::u16string(255, u' ') + u"5";

INSTANTIATE_TEST_SUITE_P(
    Catalogue, FormatPattern,
    testing::Values(
        // Ten digits would overflow an int while the field is read.
        PatternCase{"WidthOfTenDigits", u"Error %2147483648d: %s", {12, u"text"}, u"Error %2147483648d: text"},
        PatternCase{"PrecisionOfTenDigits", u"%.9999999999f|%s", {1.5, u"x"}, u"%.9999999999f|x"},
        // Nine digits fit an int but would ask for gigabytes of text.
        PatternCase{"HugeWidth", u"%999999999d", {7}, u"%999999999d"},
        PatternCase{"HugePrecision", u"%.999999999f", {7.0}, u"%.999999999f"},
        PatternCase{"HugeTextWidth", u"[%-999999999s]", {u"a"}, u"[%-999999999s]"},
        PatternCase{"WidthAtTheLimit", u"%256d", {5}, kPadded256},
        PatternCase{"WidthAboveTheLimit", u"%257d|%d", {5, 6}, u"%257d|6"},
        // A number asked of a text (a translation that swapped %s and %d).
        PatternCase{"NumberOfAText", u"Host: %d, Port: %s", {u"db1", 1433}, u"Host: %d, Port: 1433"},
        PatternCase{"FloatOfAText", u"%5.2f", {u"abc"}, u"%5.2f"},
        PatternCase{"TextOfANumberStillShows", u"%s", {42}, u"42"},
        // Not a conversion: kept with its flags and width; the argument waits.
        PatternCase{"UnknownConversion", u"%5k %d", {3}, u"%5k 3"},
        PatternCase{"ConversionBeyondAscii", u"%\u0164 %d", {3}, u"%\u0164 3"},
        PatternCase{"DanglingDirective", u"50%", {1}, u"50%"},
        // A floating-point argument of an integer directive: NaN as 0, the
        // ends of the type beyond them (the cast was undefined there).
        PatternCase{"NanAsHex", u"%x|%d", {std::nan(""), std::nan("")}, u"0|0"},
        PatternCase{"HugeAsUnsigned", u"%u|%d|%d", {1e300, -1e300, 2.9}, u"18446744073709551615|-9223372036854775808|2"},
        PatternCase{"OrdinaryDirectives", u"%0lX|%04d|%-3s|%%|%5.2f", {0xABCu, 7, u"a", 3.14159},
                    u"ABC|0007|a  |%| 3.14"}),
    [](const testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.name); });

// The longest result of a bounded directive is not cut short: 1e308 has
// 309 digits before the point.
TEST(FormatPattern, LongestFixedPointIsWhole) {
    const std::u16string text = zv::Format(u"%.256f", 1e308);
    ASSERT_EQ(text.size(), 309u + 1u + 256u);
    EXPECT_EQ(text.substr(0, 4), u"1000");
    EXPECT_EQ(text.substr(309), u"." + std::u16string(256, u'0'));
}

}  // namespace
