// The value type: setters, number texts, conversions with the cache,
// equality and the settings-store form.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "frame/CZVSerializer.h"
#include "frame/CZVVariant.h"
#include "frame/ZVCharsets.h"

namespace {

std::string Stored(const CZVVariant& v) {
    return v.GetData() ? std::string(reinterpret_cast<const char*>(v.GetData()), v.GetLength()) : "<null>";
}

// A flat settings store: one map of keys (sections are not needed here).
class MapStore : public CZVSerializer {
public:
    std::map<std::u16string, int> ints;
    std::map<std::u16string, std::u16string> strings;

    std::vector<std::u16string> GetSectionNames() override { return {}; }
    std::vector<std::u16string> GetKeyNames() override {
        std::vector<std::u16string> keys;
        for (auto& [k, v] : ints) keys.push_back(k);
        for (auto& [k, v] : strings) keys.push_back(k);
        return keys;
    }
    int ExistSection(std::u16string) override { return 0; }
    int ExistKey(std::u16string key) override { return ints.count(key) || strings.count(key); }
    void OpenSection(std::u16string, int) override {}
    void CloseSection() override {}
    void DeleteSection(std::u16string) override {}
    void DeleteKey(std::u16string key) override {
        ints.erase(key);
        strings.erase(key);
    }
    int ReadInt(std::u16string key, int def) override {
        auto it = ints.find(key);
        return it == ints.end() ? def : it->second;
    }
    std::u16string ReadString(std::u16string key, std::u16string def, int) override {
        auto it = strings.find(key);
        return it == strings.end() ? def : it->second;
    }
    void WriteInt(std::u16string key, int value) override { ints[key] = value; }
    void WriteString(std::u16string key, std::u16string value, int) override { strings[key] = value; }
};

// ---- setters and basic state ----------------------------------------------

TEST(Variant, DefaultValueIsNull) {
    CZVVariant v;
    EXPECT_TRUE(v.IsNull());
    EXPECT_EQ(v.GetType(), dtNone);
    EXPECT_EQ(v.GetCharSet(), csANSI);
    EXPECT_EQ(v.GetString(), nullptr);
    EXPECT_EQ(v.GetText(csUTF8), nullptr);
    EXPECT_EQ(v.GetInt(), 0);
    EXPECT_EQ(v.GetDouble(), 0.0);
    EXPECT_EQ(v.GetDateTime().GetStatus(), CZVDateTime::dtsNull);
    EXPECT_EQ(v.GetStringValue(), u"");
}

TEST(Variant, NullInputsGiveNullValuesOfTheGivenType) {
    CZVVariant v(u"x", dtString);
    v.SetBinary(nullptr, 10, dtDateTime);
    EXPECT_TRUE(v.IsNull());
    EXPECT_EQ(v.GetType(), dtDateTime);
    v.SetString(static_cast<const char*>(nullptr), csUTF8, dtString);
    EXPECT_TRUE(v.IsNull());
    v.SetString(static_cast<const char16_t*>(nullptr), dtNumber);
    EXPECT_TRUE(v.IsNull());
    EXPECT_EQ(v.GetType(), dtNumber);
    v.SetText(nullptr, 4, csUTF8, dtString);
    EXPECT_TRUE(v.IsNull());
}

TEST(Variant, BinaryKeepsBytesAndTwoZeroBytesAfterThem) {
    const unsigned char bytes[] = {1, 0, 255, 7};
    CZVVariant v(bytes, 4, dtBinary);
    int len = 0;
    const unsigned char* data = v.GetBinary(len);
    ASSERT_EQ(len, 4);
    EXPECT_EQ(std::memcmp(data, bytes, 4), 0);
    EXPECT_EQ(data[4], 0);
    EXPECT_EQ(data[5], 0);
    EXPECT_EQ(v.GetCharSet(), csASCII);
    CZVVariant empty(bytes, 0, dtBinary);
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(empty.GetLength(), 0);
}

TEST(Variant, TextLengths) {
    CZVVariant w(u"h\u00E9llo", dtString);
    EXPECT_EQ(w.GetCharSet(), csUTF16);
    EXPECT_EQ(w.GetLength(), 10);
    CZVVariant n("h\xC3\xA9llo", csUTF8, dtString);
    EXPECT_EQ(n.GetLength(), 6);
    CZVVariant s(std::u16string(u"ab\0cd", 5), dtString);  // up to the first zero
    EXPECT_EQ(s.GetLength(), 4);
    CZVVariant e(u"", dtString);
    EXPECT_FALSE(e.IsNull());
    EXPECT_EQ(e.GetLength(), 0);
    EXPECT_EQ(std::u16string(e.GetString()), u"");
}

struct NumberCase {
    const char* name;
    CZVVariant value;
    const char* text;
};

TEST(Variant, NumberTexts) {
    NumberCase cases[] = {
        {"double 1.5", CZVVariant(1.5, dtNumber), "1.500000"},
        {"double -2", CZVVariant(-2.0, dtNumber), "-2.000000"},
        {"double 0.1", CZVVariant(0.1, dtNumber), "0.100000"},
        {"float 0.1", CZVVariant(0.1f, dtNumber), "0.100000"},
        {"float 2.5", CZVVariant(2.5f, dtNumber), "2.500000"},
        {"short -1", CZVVariant(static_cast<short>(-1), dtNumber), "-1"},
        {"byte 255", CZVVariant(static_cast<unsigned char>(255), dtNumber), "255"},
        {"int min", CZVVariant(std::numeric_limits<int>::min(), dtNumber), "-2147483648"},
        {"int64 min", CZVVariant(std::numeric_limits<long long>::min(), dtNumber), "-9223372036854775808"},
        {"long", CZVVariant(1234567890123L, dtNumber), "1234567890123"},
    };
    for (NumberCase& c : cases) {
        EXPECT_EQ(Stored(c.value), c.text) << c.name;
        EXPECT_EQ(c.value.GetCharSet(), csASCII) << c.name;
        EXPECT_EQ(c.value.GetType(), dtNumber) << c.name;
    }
}

// "%f" loses small and long numbers; those get the shortest exact text.
TEST(Variant, FloatingTextsReadBackExactly) {
    const double doubles[] = {1e-7, 123456789.123456789, 1.0 / 3.0, -2.5e-12, 1e300, 5e-324, 0.0};
    for (double d : doubles) {
        CZVVariant v(d, dtNumber);
        EXPECT_EQ(v.GetDouble(), d) << Stored(v);
    }
    EXPECT_EQ(Stored(CZVVariant(1e-7, dtNumber)), "1e-07");
    const float floats[] = {1e-7f, 3.4e38f, 1.0f / 3.0f, 16777217.0f};
    for (float f : floats) {
        CZVVariant v(f, dtNumber);
        EXPECT_EQ(v.GetFloat(), f) << Stored(v);
    }
    CZVVariant nan(std::nan(""), dtNumber);
    EXPECT_TRUE(std::isnan(nan.GetDouble()));
}

TEST(Variant, CurrencyIsWrittenFromItsScaledInteger) {
    struct Case {
        long long scaled;
        const char* text;
    } cases[] = {
        {12345, "1.234500"},
        {-1, "-0.000100"},
        {0, "0.000000"},
        {922337203685477LL * 10000 + 5807, "922337203685477.580700"},
        {std::numeric_limits<long long>::min(), "-922337203685477.580800"},
    };
    for (const Case& c : cases) {
        CZVVariant v;
        v.SetCurrency(c.scaled, dtNumber);
        EXPECT_EQ(Stored(v), c.text);
    }
}

TEST(Variant, LeadingNumbers) {
    struct Case {
        const char* text;
        long long i;
        double d;
    } cases[] = {
        {"42", 42, 42},         {"  -17xyz", -17, -17}, {"+8", 8, 8},       {"1.5e3", 1, 1500},
        {"abc", 0, 0},          {"", 0, 0},             {"3,25", 3, 3.25},  {"9223372036854775807", 9223372036854775807LL, 9.223372036854775807e18},
    };
    for (const Case& c : cases) {
        CZVVariant v(c.text, csASCII, dtNumber);
        EXPECT_EQ(v.GetInt64(), c.i) << c.text;
        EXPECT_EQ(v.GetDouble(), c.d) << c.text;
        CZVVariant w(std::u16string(c.text, c.text + std::strlen(c.text)), dtNumber);
        EXPECT_EQ(w.GetInt64(), c.i) << c.text;
        EXPECT_EQ(w.GetDouble(), c.d) << c.text;
    }
    EXPECT_EQ(CZVVariant("255", csASCII, dtNumber).GetByte(), 255);
    EXPECT_EQ(CZVVariant("-3", csASCII, dtNumber).GetShort(), -3);
    EXPECT_FLOAT_EQ(CZVVariant("2.5", csASCII, dtNumber).GetFloat(), 2.5f);
}

TEST(Variant, GetDoubleReplacesCommasInTheStoredText) {
    CZVVariant v("3,25", csASCII, dtNumber);
    EXPECT_EQ(v.GetDouble(), 3.25);
    EXPECT_EQ(Stored(v), "3.25");
    CZVVariant w(u"1,5", dtNumber);
    const char* before = w.GetText(csUTF8);
    EXPECT_STREQ(before, "1,5");
    EXPECT_EQ(w.GetDouble(), 1.5);
    EXPECT_STREQ(w.GetText(csUTF8), "1.5");  // the cache followed the change
}

// ---- dates --------------------------------------------------------------

TEST(Variant, DateTexts) {
    CZVVariant v(CZVDateTime(2023, 5, 6, 7, 8, 9), dtDateTime);
    EXPECT_EQ(Stored(v), "2023-05-06 07:08:09");
    EXPECT_EQ(v.GetCharSet(), csASCII);
    CZVDateTime back = v.GetDateTime();
    ASSERT_EQ(back.GetStatus(), CZVDateTime::dtsValid);
    EXPECT_EQ(back, CZVDateTime(2023, 5, 6, 7, 8, 9));

    CZVVariant n(CZVDateTime::Null(), dtDateTime);
    EXPECT_FALSE(n.IsNull());
    EXPECT_EQ(Stored(n), "");
    CZVVariant i(CZVDateTime::Invalid(), dtDateTime);
    EXPECT_EQ(Stored(i), "Invalid DateTime");
    EXPECT_EQ(i.GetDateTime().GetStatus(), CZVDateTime::dtsInvalid);
    EXPECT_EQ(Stored(CZVVariant(CZVDateTime(1e20), dtDateTime)), "Invalid DateTime");  // no calendar day
    CZVVariant w(u"2024-02-29 23:59:58", dtDateTime);
    EXPECT_EQ(w.GetDateTime(), CZVDateTime(2024, 2, 29, 23, 59, 58));
}

// ---- conversions and the cache ------------------------------------------

TEST(Variant, TextInOtherCharsetsIsCachedPerTarget) {
    CZVVariant v(u"\u20AC\u00E9", dtString);
    EXPECT_EQ(reinterpret_cast<const char*>(v.GetString()), reinterpret_cast<const char*>(v.GetData()));
    const char* w1250 = v.GetText(csWin1250);
    EXPECT_STREQ(w1250, "\x80\xE9");
    EXPECT_EQ(v.GetText(csWin1250), w1250);  // the cache
    EXPECT_STREQ(v.GetText(csUTF8), "\xE2\x82\xAC\xC3\xA9");
    EXPECT_STREQ(v.GetText(csISO8859_2), "?\xE9");

    CZVVariant u("\xC3\xA9t\xC3\xA9", csUTF8, dtString);
    EXPECT_EQ(std::u16string(u.GetString()), u"\u00E9t\u00E9");
    EXPECT_EQ(u.GetStringValue(), u"\u00E9t\u00E9");
    u.SetString("abc", csUTF8, dtString);  // new content drops the cache
    EXPECT_EQ(u.GetStringValue(), u"abc");
}

TEST(Variant, ExplicitLengthTextNeedsNoTerminator) {
    std::unique_ptr<char[]> buf(new char[3]{'a', 'b', 'c'});
    CZVVariant v;
    v.SetText(buf.get(), 3, csUTF8, dtString);
    EXPECT_EQ(v.GetStringValue(), u"abc");
    std::unique_ptr<char16_t[]> w(new char16_t[2]{u'x', u'y'});
    v.SetText(reinterpret_cast<const char*>(w.get()), 4, csUTF16, dtString);
    EXPECT_STREQ(v.GetText(csASCII), "xy");
    v.SetText(reinterpret_cast<const char*>(w.get()), 3, csUTF16, dtString);  // odd: whole units only
    EXPECT_EQ(v.GetLength(), 2);
    EXPECT_EQ(v.GetStringValue(), u"x");
}

// ---- copying ------------------------------------------------------------

TEST(Variant, CopyAndAssignment) {
    const unsigned char aux[] = {9, 8};
    CZVVariant a(u"text", dtString);
    a.SetAux(aux, 2);
    CZVVariant copied(a);
    int len = -1;
    EXPECT_EQ(copied.GetAux(len), nullptr);  // the copy constructor leaves aux behind
    EXPECT_EQ(copied.GetStringValue(), u"text");
    EXPECT_EQ(copied.GetType(), dtString);
    CZVVariant assigned;
    assigned = a;
    ASSERT_NE(assigned.GetAux(len), nullptr);
    EXPECT_EQ(len, 2);
    EXPECT_TRUE(assigned == a);
    EXPECT_FALSE(copied == a);  // aux differs
    EXPECT_EQ(copied.IsEqual(a), 1);  // only one side has aux
    assigned = assigned;
    EXPECT_EQ(assigned.GetStringValue(), u"text");
    CZVVariant null(static_cast<const char*>(nullptr), csUTF8, dtNumber);
    assigned = null;
    EXPECT_TRUE(assigned.IsNull());
    EXPECT_EQ(assigned.GetType(), dtNumber);
}

// ---- equality -----------------------------------------------------------

struct EqualityCase {
    const char* name;
    CZVVariant a;
    CZVVariant b;
    bool equal;
    int isEqual;
};

TEST(Variant, SettingAgainFromItsOwnTextOrCache) {
    // A value set again and again keeps its buffer; its own text, or its
    // own converted text, may be the source of the new content.
    CZVVariant v(u"Gr\u00FC\u00DFe aus K\u00F6ln", dtString);
    v.SetString(v.GetString(), dtString);
    EXPECT_EQ(v.GetStringValue(), u"Gr\u00FC\u00DFe aus K\u00F6ln");
    const char* utf8 = v.GetText(csUTF8);
    v.SetString(utf8, csUTF8, dtString);
    EXPECT_EQ(v.GetCharSet(), csUTF8);
    EXPECT_EQ(v.GetStringValue(), u"Gr\u00FC\u00DFe aus K\u00F6ln");
    // a shorter text in the same buffer is terminated and counted right
    v.SetText(v.GetText(csUTF8) + 4, 4, csUTF8, dtString);
    EXPECT_EQ(v.GetLength(), 4);
    EXPECT_EQ(v.GetStringValue(), u"\u00DFe ");
    EXPECT_EQ(v.GetData()[4], 0);
    v.SetInt(12345, dtNumber);
    EXPECT_EQ(v.GetCharSet(), csASCII);
    EXPECT_EQ(v.GetStringValue(), u"12345");
    // a conversion cached for the old content never outlives it
    v.SetString(u"abc", dtString);
    EXPECT_STREQ(v.GetText(csUTF8), "abc");
    v.SetString(u"xy", dtString);
    EXPECT_STREQ(v.GetText(csUTF8), "xy");
    // assignment into a value with a larger buffer
    CZVVariant big(std::u16string(5000, u'x'), dtString), small(u"s", dtString);
    big = small;
    EXPECT_EQ(big.GetStringValue(), u"s");
    EXPECT_EQ(big.GetLength(), 2);
    big = CZVVariant();
    EXPECT_TRUE(big.IsNull());
}

TEST(Variant, Equality) {
    EqualityCase cases[] = {
        {"numbers 1.50 and 1.5", CZVVariant("1.50", csASCII, dtNumber), CZVVariant("1.5", csASCII, dtNumber), true, 1},
        {"texts 1.50 and 1.5", CZVVariant("1.50", csASCII, dtString), CZVVariant("1.5", csASCII, dtString), false, 0},
        {"text and number", CZVVariant("1.5", csASCII, dtString), CZVVariant("1.5", csASCII, dtNumber), false, 1},
        {"UTF-16 and ANSI abc", CZVVariant(u"abc", dtString), CZVVariant("abc", csANSI, dtString), true, 1},
        {"UTF-8 and UTF-16", CZVVariant("\xC3\xA9", csUTF8, dtString), CZVVariant(u"\u00E9", dtString), true, 1},
        {"Win1250 and UTF-16 euro", CZVVariant("\x80", csWin1250, dtString), CZVVariant(u"\u20AC", dtString), true, 1},
        {"KOI8-R and Win1251", CZVVariant("\xE1", csKOI8R, dtString), CZVVariant("\xC0", csWin1251, dtString), true, 1},
        {"different texts", CZVVariant(u"abc", dtString), CZVVariant(u"abd", dtString), false, 0},
        {"prefix", CZVVariant(u"ab", dtString), CZVVariant(u"abc", dtString), false, 0},
        {"number with comma", CZVVariant("3,5", csASCII, dtNumber), CZVVariant(u"3.5", dtNumber), true, 1},
        {"NaN numbers", CZVVariant(std::nan(""), dtNumber), CZVVariant(std::nan(""), dtNumber), false, 0},
        {"empty numbers", CZVVariant("", csASCII, dtNumber), CZVVariant(u"", dtNumber), true, 1},
        {"E texts compare as text", CZVVariant("E1", csASCII, dtNumber), CZVVariant("e1", csASCII, dtNumber), false, 0},
        {"both NULL", CZVVariant(static_cast<const char*>(nullptr), csUTF8, dtString), CZVVariant(), true, 1},
        {"one NULL", CZVVariant(u"", dtString), CZVVariant(), false, 0},
        {"binary bytes", CZVVariant(reinterpret_cast<const unsigned char*>("ab"), 2, dtBinary),
         CZVVariant(reinterpret_cast<const unsigned char*>("ab"), 2, dtBinary), true, 1},
        {"binary bytes differ", CZVVariant(reinterpret_cast<const unsigned char*>("ab"), 2, dtBinary),
         CZVVariant(reinterpret_cast<const unsigned char*>("ac"), 2, dtBinary), false, 0},
        {"booleans", CZVVariant(u"1", dtBoolean), CZVVariant("1", csASCII, dtBoolean), true, 1},
    };
    for (EqualityCase& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.a != c.b, !c.equal) << c.name;
        EXPECT_EQ(c.a.IsEqual(c.b), c.isEqual) << c.name;
    }
}

TEST(Variant, NaNNumberIsNotEqualToItself) {
    CZVVariant nan(std::nan(""), dtNumber);
    EXPECT_FALSE(nan == nan);
    EXPECT_EQ(nan.IsEqual(nan), 0);
    CZVVariant text(u"abc", dtString);
    EXPECT_TRUE(text == text);
}

TEST(Variant, AuxTakesPartInEquality) {
    const unsigned char x[] = {1}, y[] = {2};
    CZVVariant a(u"v", dtString), b(u"v", dtString);
    a.SetAux(x, 1);
    b.SetAux(y, 1);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.IsEqual(b), 0);
    b.SetAux(x, 1);
    EXPECT_TRUE(a == b);

    // The value's own aux bytes (or a part of them) given back to it.
    const unsigned char three[] = {5, 6, 7};
    a.SetAux(three, 3);
    int len = 0;
    const unsigned char* own = a.GetAux(len);
    a.SetAux(own + 1, 2);
    own = a.GetAux(len);
    ASSERT_EQ(len, 2);
    EXPECT_EQ(own[0], 6);
    EXPECT_EQ(own[1], 7);
}

// ---- settings store -----------------------------------------------------

TEST(Variant, StoreForm) {
    MapStore store;
    CZVVariant null(static_cast<const char16_t*>(nullptr), dtString);
    null.Serialize(&store);
    EXPECT_EQ(store.ints[u"IsNULL"], 1);
    EXPECT_EQ(store.ints[u"Type"], 2);
    EXPECT_EQ(store.strings.count(u"Value"), 0u);

    MapStore text;
    CZVVariant v("gr\xC3\xBC\xC3\x9F", csUTF8, dtString);
    v.Serialize(&text);
    EXPECT_EQ(text.ints[u"IsNULL"], 0);
    EXPECT_EQ(text.strings[u"Value"], u"gr\u00FC\u00DF");
    CZVVariant back;
    back.UnSerialize(&text);
    EXPECT_TRUE(back == v);
    EXPECT_EQ(back.GetCharSet(), csUTF16);

    MapStore typeZero;
    typeZero.ints[u"Type"] = 0;
    typeZero.strings[u"Value"] = u"ignored";
    back.UnSerialize(&typeZero);
    EXPECT_TRUE(back.IsNull());
    EXPECT_EQ(back.GetType(), dtNone);

    MapStore nullDate;
    nullDate.ints[u"IsNULL"] = 1;
    nullDate.ints[u"Type"] = 5;
    back.UnSerialize(&nullDate);
    EXPECT_TRUE(back.IsNull());
    EXPECT_EQ(back.GetType(), dtDateTime);

    MapStore missing;  // defaults: not NULL, type -1, empty text
    back.UnSerialize(&missing);
    EXPECT_FALSE(back.IsNull());
    EXPECT_EQ(back.GetType(), dtNone);
    EXPECT_EQ(back.GetStringValue(), u"");

    MapStore bin;
    CZVVariant b(reinterpret_cast<const unsigned char*>("xy"), 2, dtBinary);
    b.Serialize(&bin);
    back.UnSerialize(&bin);
    EXPECT_EQ(back.GetType(), dtBinary);
    EXPECT_EQ(back.GetStringValue(), u"xy");  // comes back as text
    EXPECT_EQ(back.GetCharSet(), csUTF16);

    v.Serialize(nullptr);  // no store: nothing happens
}

}  // namespace
