#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cfloat>
#include <cstring>
#include <functional>
#include <random>

#include "frame/ZVString.h"

#include "ado/ZVAdoConstants.h"
#include "ado/ZVAdoValue.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/ZVOleDate.h"

namespace {

HRESULT ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const CZVComError& e) {
        return e.Error();
    }
    return S_OK;
}

TEST(AdoValue, ConstructorsCarryTheirTypes) {
    EXPECT_EQ(ZVAdoValue().Type(), VT_EMPTY);
    EXPECT_EQ(ZVAdoValue::Null().Type(), VT_NULL);
    EXPECT_EQ(ZVAdoValue(5).Type(), VT_I4);
    EXPECT_EQ(ZVAdoValue(5L).Type(), VT_I4);
    EXPECT_EQ(ZVAdoValue(5000000000L).Type(), VT_I8);
    EXPECT_EQ(ZVAdoValue(2.5).Type(), VT_R8);
    EXPECT_EQ(ZVAdoValue(u"x").Type(), VT_BSTR);
    EXPECT_EQ(ZVAdoValue::FromBytes({1, 2}).Type(), VT_ARRAY | VT_UI1);
    EXPECT_EQ(ZVAdoValue::Missing().GetError(), DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(ZVAdoValue::FromBool(true).GetBoolValue(), VARIANT_TRUE);
    EXPECT_EQ(ZVAdoValue::FromBool(false).GetBoolValue(), VARIANT_FALSE);
    // From a pointer and a length: exactly that many units or bytes, zeros
    // inside included; copies share nothing with the source buffer.
    char16_t text[] = {u'a', 0, u'\u00E9', u'z'};
    ZVAdoValue t = ZVAdoValue::FromString(text, 3);
    text[0] = u'X';
    EXPECT_EQ(t.Type(), VT_BSTR);
    EXPECT_EQ(t.StringRef(), std::u16string(u"a\0\u00E9", 3));
    EXPECT_EQ(ZVAdoValue::FromString(text, 0).StringRef(), u"");
    std::uint8_t bytes[] = {0, 0xFF, 7};
    ZVAdoValue b = ZVAdoValue::FromBytes(bytes, 2);
    bytes[0] = 9;
    EXPECT_EQ(b.Type(), VT_ARRAY | VT_UI1);
    EXPECT_EQ(b.BytesRef(), (std::vector<std::uint8_t>{0, 0xFF}));
    EXPECT_TRUE(ZVAdoValue::FromBytes(bytes, 0).BytesRef().empty());
}

TEST(AdoValue, TypedGettersRefuseOtherTypes) {
    EXPECT_EQ(ErrorOf([] { ZVAdoValue(5).GetString(); }), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(ErrorOf([] { ZVAdoValue(u"5").GetI4(); }), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(ErrorOf([] { ZVAdoValue::Null().GetBytes(); }), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(ZVAdoValue::FromInt(7).GetI4(), 7);  // VT_INT reads as a 32-bit integer
}

TEST(AdoValue, ToTextConversions) {
    struct Case {
        ZVAdoValue value;
        const char16_t* text;
    } cases[] = {
        {ZVAdoValue::FromI1(-128), u"-128"},
        {ZVAdoValue::FromI2(-32768), u"-32768"},
        {ZVAdoValue::FromI4(2147483647), u"2147483647"},
        {ZVAdoValue::FromI8(INT64_MIN), u"-9223372036854775808"},
        {ZVAdoValue::FromUI8(UINT64_MAX), u"18446744073709551615"},
        {ZVAdoValue::FromUI1(255), u"255"},
        {ZVAdoValue::FromR8(3.25), u"3.25"},
        {ZVAdoValue::FromR8(0.1), u"0.1"},
        {ZVAdoValue::FromR8(1e20), u"1E+20"},
        {ZVAdoValue::FromR8(-1.5e-7), u"-1.5E-07"},
        {ZVAdoValue::FromR4(0.1f), u"0.1"},
        {ZVAdoValue::FromCurrency(123450000), u"12345"},
        {ZVAdoValue::FromCurrency(-15), u"-0.0015"},
        {ZVAdoValue::FromCurrency(125000), u"12.5"},
        {ZVAdoValue::FromBool(true), u"True"},
        {ZVAdoValue(), u""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.ToString(), c.text) << zv::ToUtf8(zv::VarTypeName(c.value.Type()));
}

TEST(AdoValue, DecimalKeepsEveryDigit) {
    ZVDecimal d;
    ASSERT_TRUE(ZVDecimal::Parse(u"-12345678901234567890123456789.012345678", d));
    EXPECT_EQ(d.scale, 9);
    EXPECT_TRUE(d.negative);
    EXPECT_EQ(ZVAdoValue::FromDecimal(d).ToString(), u"-12345678901234567890123456789.012345678");
    // 38 digits is the widest a server decimal gets.
    ASSERT_TRUE(ZVDecimal::Parse(u"99999999999999999999999999999999999999", d));
    EXPECT_EQ(d.ToString(), u"99999999999999999999999999999999999999");
    EXPECT_FALSE(ZVDecimal::Parse(u"999999999999999999999999999999999999999", d));  // 39 digits
    ASSERT_TRUE(ZVDecimal::Parse(u".50", d));
    EXPECT_EQ(d.ToString(), u"0.50");
    ASSERT_TRUE(ZVDecimal::Parse(u" 1.5e3 ", d));
    EXPECT_EQ(d.ToString(), u"1500");
    // Zeros in front of small fractions, no sign on zero, all scale digits.
    const std::pair<const char16_t*, const char16_t*> texts[] = {
        {u"-.05", u"-0.05"}, {u"-0.00", u"0.00"}, {u"7", u"7"}, {u"10.000", u"10.000"},
        {u"0.00000000000000000000000000000000000001", u"0.00000000000000000000000000000000000001"},
        {u"-1234567890123456789.0123456789012345678", u"-1234567890123456789.0123456789012345678"}};
    for (const auto& [in, out] : texts) {
        ASSERT_TRUE(ZVDecimal::Parse(in, d)) << zv::ToUtf8(in);
        EXPECT_EQ(d.ToString(), out) << zv::ToUtf8(in);
    }
    for (const char16_t* bad : {u"", u"-", u"1.2.3", u"abc", u"1e", u"12a"}) EXPECT_FALSE(ZVDecimal::Parse(bad, d)) << zv::ToUtf8(bad);
}

TEST(AdoValue, DecimalEqualityIgnoresTrailingZeros) {
    ZVDecimal a, b;
    ASSERT_TRUE(ZVDecimal::Parse(u"1.50", a));
    ASSERT_TRUE(ZVDecimal::Parse(u"1.5", b));
    EXPECT_TRUE(a == b);
    ASSERT_TRUE(ZVDecimal::Parse(u"-0.0", a));
    ASSERT_TRUE(ZVDecimal::Parse(u"0", b));
    EXPECT_TRUE(a == b);
}

TEST(AdoValue, NumericConversionsRoundAndCheckRange) {
    EXPECT_EQ(ZVAdoValue(2.5).ChangeType(VT_I4).GetI4(), 2);  // half to even
    EXPECT_EQ(ZVAdoValue(3.5).ChangeType(VT_I4).GetI4(), 4);
    EXPECT_EQ(ZVAdoValue(u" 42 ").ChangeType(VT_I2).GetI2(), 42);
    EXPECT_EQ(ZVAdoValue(u"1.25").ChangeType(VT_CY).GetCurrency(), 12500);
    EXPECT_EQ(ZVAdoValue(u"12.345678").ChangeType(VT_CY).GetCurrency(), 123457);
    EXPECT_EQ(ZVAdoValue(u"-7").ChangeType(VT_DECIMAL).ToString(), u"-7");
    EXPECT_EQ(ZVAdoValue::FromCurrency(12345).ChangeType(VT_DECIMAL).ToString(), u"1.2345");
    EXPECT_DOUBLE_EQ(ZVAdoValue(u"1e3").ToDouble(), 1000.0);
    EXPECT_TRUE(ZVAdoValue(u"true").ToBool());
    EXPECT_FALSE(ZVAdoValue(u"0").ToBool());
    EXPECT_EQ(ZVAdoValue(u"-1").ChangeType(VT_BOOL).GetBoolValue(), VARIANT_TRUE);
    EXPECT_EQ(ErrorOf([] { ZVAdoValue(300).ChangeType(VT_UI1); }), DISP_E_OVERFLOW);
    EXPECT_EQ(ErrorOf([] { ZVAdoValue(-1).ChangeType(VT_UI4); }), DISP_E_OVERFLOW);
    EXPECT_EQ(ErrorOf([] { ZVAdoValue(1e300).ChangeType(VT_R4); }), DISP_E_OVERFLOW);
    EXPECT_EQ(ErrorOf([] { ZVAdoValue(u"12x").ChangeType(VT_I4); }), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(ErrorOf([] { ZVAdoValue::Null().ChangeType(VT_I4); }), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(ErrorOf([] { ZVAdoValue::FromBytes({1}).ChangeType(VT_BSTR); }), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(ZVAdoValue().ChangeType(VT_I4).GetI4(), 0);
}

TEST(AdoValue, DatesConvertBothWays) {
    double d = 0;
    ASSERT_TRUE(zv::ParseOleDate(u"2026-12-22 14:38:26", d));
    EXPECT_EQ(ZVAdoValue::FromDate(d).ToString(), u"2026-12-22 14:38:26");
    EXPECT_EQ(ZVAdoValue(u"2026-12-22 14:38:26").ChangeType(VT_DATE).GetDate(), d);
    ASSERT_TRUE(zv::ParseOleDate(u"1899-12-30", d));
    EXPECT_EQ(d, 0.0);
    ASSERT_TRUE(zv::ParseOleDate(u"1900-01-01", d));
    EXPECT_EQ(d, 2.0);
    // Before the epoch the fraction still runs forward from midnight.
    ASSERT_TRUE(zv::ParseOleDate(u"1899-12-29 06:00:00", d));
    EXPECT_DOUBLE_EQ(d, -1.25);
    EXPECT_EQ(zv::FormatOleDate(-1.25), u"1899-12-29 06:00:00");
    EXPECT_EQ(zv::FormatOleDate(0.5), u"12:00:00");
    EXPECT_EQ(zv::FormatOleDate(2.0), u"1900-01-01");
    // Rounded to the second, carrying into the next day.
    ASSERT_TRUE(zv::ParseOleDate(u"2000-02-29 23:59:59.600", d));
    EXPECT_EQ(zv::FormatOleDate(d), u"2000-03-01");
    zv::OleDateParts p;
    ASSERT_TRUE(zv::OleDateToParts(d, p));
    EXPECT_EQ(p.millisecond, 600);
    for (const char16_t* bad : {u"2023-02-29", u"2023-13-01", u"10000-01-01", u"2023-01-01 24:00:00", u"noon"})
        EXPECT_FALSE(zv::ParseOleDate(bad, d)) << zv::ToUtf8(bad);
}

}  // namespace

namespace {
TEST(AdoErrorTexts, KnownCodesHaveTheirText) {
    EXPECT_EQ(zv::HResultText(DISP_E_TYPEMISMATCH), u"Type mismatch.");
    EXPECT_EQ(zv::HResultText(DISP_E_OVERFLOW), u"Out of present range.");
    EXPECT_EQ(zv::HResultText(DB_E_ERRORSINCOMMAND), u"IDispatch error #3092");
    EXPECT_EQ(CZVComError(E_POINTER, u"x").ErrorMessage(), u"Invalid pointer");
}
}  // namespace

// Float (double) and real (single) texts are the shortest that read back as
// the same value of their type, and texts read back as the nearest value.
namespace {
std::string DoubleText(double d) {
    char buf[zv::kNumberTextSize];
    return std::string(buf, zv::FormatDoubleText(d, buf));
}
std::string SingleText(float f) {
    char buf[zv::kNumberTextSize];
    return std::string(buf, zv::FormatSingleText(f, buf));
}
std::uint64_t DoubleBits(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}
std::uint32_t SingleBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
}  // namespace

TEST(AdoValue, DoubleTextsAreShortestAndExact) {
    const std::pair<double, const char*> cases[] = {
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {DBL_MAX, "1.7976931348623157E+308"},
        {-DBL_MAX, "-1.7976931348623157E+308"},
        {DBL_MIN, "2.2250738585072014E-308"},           // smallest normal
        {DBL_TRUE_MIN, "5E-324"},                        // smallest subnormal
        {2.225073858507201e-308, "2.225073858507201E-308"},  // largest subnormal
        {-0.0, "-0"},
        {0.0, "0"},
        {1.2345678901234567e-30, "1.2345678901234567E-30"},
        {16777217.0, "16777217"},
        {1e15, "1E+15"},
        {123456789012345.6, "123456789012345.6"},
        {1e22, "1E+22"},
        {0.1, "0.1"},
        {100, "100"},
        {-1.5, "-1.5"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(DoubleText(value), text);
        EXPECT_EQ(zv::ToUtf8(ZVAdoValue::FromR8(value).ToString()), text);
        double back = 1;
        ASSERT_EQ(zv::ParseDoubleText(zv::FromUtf8(text), back), zv::FloatTextResult::kOk) << text;
        EXPECT_EQ(DoubleBits(back), DoubleBits(value)) << text;
        EXPECT_EQ(DoubleBits(ZVAdoValue(zv::FromUtf8(text)).ChangeType(VT_R8).GetR8()), DoubleBits(value)) << text;
    }
}

TEST(AdoValue, SingleTextsAreShortestAndExact) {
    const std::pair<float, const char*> cases[] = {
        {16777216.0f, "16777216"},
        {FLT_MAX, "3.4028235E+38"},
        {FLT_MIN, "1.1754944E-38"},      // smallest normal
        {FLT_TRUE_MIN, "1E-45"},          // smallest subnormal
        {0.1f, "0.1"},
        {1.0f / 3, "0.33333334"},
        {-0.0f, "-0"},
        {123456.79f, "123456.79"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(SingleText(value), text);
        EXPECT_EQ(zv::ToUtf8(ZVAdoValue::FromR4(value).ToString()), text);
        float back = 1;
        ASSERT_EQ(zv::ParseSingleText(zv::FromUtf8(text), back), zv::FloatTextResult::kOk) << text;
        EXPECT_EQ(SingleBits(back), SingleBits(value)) << text;
        EXPECT_EQ(SingleBits(ZVAdoValue(zv::FromUtf8(text)).ChangeType(VT_R4).GetR4()), SingleBits(value)) << text;
    }
}

// A text becomes the nearest value of the column's type directly, not
// through a decimal of 38 places, which lost values below 1E-38 and digits
// past the 38th place.
TEST(AdoValue, TextsBecomeTheNearestFloatOrReal) {
    const std::tuple<const char*, float> reals[] = {
        {"1.4E-45", FLT_TRUE_MIN},
        {"1.17549435E-38", FLT_MIN},
        {" +16777216 ", 16777216.0f},
        {"16777217", 16777216.0f},  // halfway: to even
        {"1e-50", 0.0f},
        {"-1e-50", -0.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
    };
    for (const auto& [text, value] : reals)
        EXPECT_EQ(SingleBits(ZVAdoValue(zv::FromUtf8(text)).ChangeType(VT_R4).GetR4()), SingleBits(value)) << text;
    const std::string longThird = "0." + std::string(300, '3');
    const std::tuple<const char*, double> doubles[] = {
        {"1.2345678901234567E-30", 1.2345678901234567e-30},
        {"4.9E-324", DBL_TRUE_MIN},
        {"0.30000000000000004", 0.30000000000000004},
        {"1E-400", 0.0},
        {"1.7976931348623157E308", DBL_MAX},
        {"123456789012345678901234567890123456789012", 123456789012345678901234567890123456789012.0},
        // more digits than any buffer of the usual texts
        {longThird.c_str(), 1.0 / 3},
    };
    for (const auto& [text, value] : doubles)
        EXPECT_EQ(DoubleBits(ZVAdoValue(zv::FromUtf8(text)).ChangeType(VT_R8).GetR8()), DoubleBits(value)) << text;
    for (const char16_t* over : {u"1E+39", u"-3.5E38"})
        EXPECT_EQ(ErrorOf([&] { ZVAdoValue(over).ChangeType(VT_R4); }), DISP_E_OVERFLOW) << zv::ToUtf8(over);
    EXPECT_EQ(ErrorOf([] { ZVAdoValue(u"1.8E308").ChangeType(VT_R8); }), DISP_E_OVERFLOW);
    for (const char16_t* bad : {u"", u"-", u"1e", u"0x10", u"inf", u"nan", u"1.2.3", u"1e+-2", u"12x"})
        EXPECT_EQ(ErrorOf([&] { ZVAdoValue(bad).ChangeType(VT_R8); }), DISP_E_TYPEMISMATCH) << zv::ToUtf8(bad);
}

// Any double and any single survives its text, for many random values.
TEST(AdoValue, RandomFloatTextsRoundTrip) {
    std::mt19937_64 random(20261222);
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d)) continue;
        double back = 0;
        ASSERT_EQ(zv::ParseDoubleText(zv::FromUtf8(DoubleText(d)), back), zv::FloatTextResult::kOk) << DoubleText(d);
        ASSERT_EQ(DoubleBits(back), bits) << DoubleText(d);
        const std::uint32_t fbits = static_cast<std::uint32_t>(bits);
        float f;
        std::memcpy(&f, &fbits, sizeof f);
        if (!std::isfinite(f)) continue;
        float fback = 0;
        ASSERT_EQ(zv::ParseSingleText(zv::FromUtf8(SingleText(f)), fback), zv::FloatTextResult::kOk) << SingleText(f);
        ASSERT_EQ(SingleBits(fback), fbits) << SingleText(f);
    }
}

// Layer values as the query cursor hands them on: dates with their time
// (also at midnight) and milliseconds, on the right calendar day, also
// before 1899-12-30 when the time rounds up to the next midnight.
TEST(AdoValue, QueryCursorDateTexts) {
    CZVMSSQLAzureRecordsetQuery q;
    const std::pair<double, const char*> cases[] = {
        {45351.0 + (13 * 3600 + 45 * 60 + 59.997) / 86400.0, "2024-02-29 13:45:59.997"},
        {45351.0 + (23 * 3600 + 59 * 60 + 59.997) / 86400.0, "2024-02-29 23:59:59.997"},
        {45352.0, "2024-03-01 00:00:00"},
        {2.0, "1900-01-01 00:00:00"},
        {-1.25, "1899-12-29 06:00:00"},
        {-1.9999999999, "1899-12-30 00:00:00"},   // 23:59:59.99999 of 12-29 is midnight of 12-30
        {1.9999999999, "1900-01-01 00:00:00"},
        {-657434.0, "0100-01-01 00:00:00"},
        {2958465.5, "9999-12-31 12:00:00"},
    };
    for (const auto& [date, text] : cases) {
        CZVVariant v = q.Value2CZV(ZVAdoValue::FromDate(date));
        EXPECT_EQ(v.GetType(), dtDateTime) << text;
        EXPECT_EQ(zv::ToUtf8(v.GetStringValue()), text) << date;
    }
}
