// Character-set tables and converters of the value type.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frame/CZVVariant.h"
#include "frame/ZVCharsets.h"
#include "frame/ZVString.h"

namespace {

std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int x : b) s += static_cast<char>(x);
    return s;
}

std::u16string Utf8To16(const std::string& s) {
    std::string out = zv::ConvertText(s.data(), s.size(), csUTF8, csUTF16);
    return std::u16string(reinterpret_cast<const char16_t*>(out.data()), out.size() / 2);
}

std::string Utf16To(const std::u16string& s, int charset) {
    return zv::ConvertText(s.data(), s.size() * 2, csUTF16, charset);
}

// ---- tables ---------------------------------------------------------------

struct TableEntry {
    int charset;
    int byte;
    char16_t codePoint;  // 0: no character
};

// Bytes fixed by this library's definition of each set, and a few bytes of
// the published tables.
const TableEntry kTableEntries[] = {
    {csISO8859_2, 0xA1, 0x0104}, {csISO8859_2, 0xFF, 0x02D9},
    {csISO8859_9, 0xD0, 0x011E}, {csISO8859_9, 0xFD, 0x0131},
    {csISO8859_13, 0xA1, 0x201D}, {csISO8859_13, 0xFF, 0x2019},
    {csARMSCII8, 161, 0x2741}, {csARMSCII8, 162, 0x00A7}, {csARMSCII8, 173, 0x055F},
    {csARMSCII8, 254, 0x2019}, {csARMSCII8, 255, 0x0027}, {csARMSCII8, 0xB2, 0x0531}, {csARMSCII8, 0xB3, 0x0561},
    {csASCII, 'A', u'A'}, {csASCII, 126, u'~'}, {csASCII, 127, 0}, {csASCII, 200, 0},
    {csWin1250, 128, 0x20AC}, {csWin1250, 0x8A, 0x0160}, {csWin1250, 0x81, 0},
    {csWin1251, 136, 0}, {csWin1251, 0xC0, 0x0410},
    {csWin1256, 138, 0}, {csWin1256, 143, 0}, {csWin1256, 152, 0}, {csWin1256, 154, 0}, {csWin1256, 159, 0},
    {csWin1256, 170, 0}, {csWin1256, 192, 0}, {csWin1256, 255, 0}, {csWin1256, 0xC1, 0x0621},
    {csWin1257, 0xA8, 0x00D8}, {csWin1257, 0xFF, 0x02D9},
    {csCP850, 0x80, 0x00C7}, {csCP850, 0x9B, 0x00F8},
    {csCP852, 0x85, 0x016F},
    {csCP866, 252, 0x207F}, {csCP866, 253, 0x00B2}, {csCP866, 0x80, 0x0410},
    {csDECMCS, 168, 0x00A4}, {csDECMCS, 215, 0x0152}, {csDECMCS, 221, 0x0178}, {csDECMCS, 247, 0x0153},
    {csDECMCS, 253, 0x00FF}, {csDECMCS, 164, 0}, {csDECMCS, 166, 0}, {csDECMCS, 172, 0}, {csDECMCS, 175, 0},
    {csDECMCS, 180, 0}, {csDECMCS, 184, 0}, {csDECMCS, 190, 0}, {csDECMCS, 208, 0}, {csDECMCS, 222, 0},
    {csDECMCS, 240, 0}, {csDECMCS, 254, 0}, {csDECMCS, 255, 0}, {csDECMCS, 0xE9, 0x00E9},
    {csGEOSTD8, 192, 0x10D0}, {csGEOSTD8, 229, 0x10F5}, {csGEOSTD8, 253, 0x2116}, {csGEOSTD8, 128, 0x20AC},
    {csGEOSTD8, 155, 0x203A}, {csGEOSTD8, 129, 0}, {csGEOSTD8, 159, 0}, {csGEOSTD8, 160, 0x00A0},
    {csGEOSTD8, 191, 0x00BF}, {csGEOSTD8, 230, 0}, {csGEOSTD8, 252, 0}, {csGEOSTD8, 254, 0}, {csGEOSTD8, 255, 0},
    {csISO8859_7, 161, 0x02BD}, {csISO8859_7, 162, 0x02BC}, {csISO8859_7, 164, 0}, {csISO8859_7, 165, 0},
    {csISO8859_7, 170, 0}, {csISO8859_7, 0xC1, 0x0391},
    {csISO8859_8, 175, 0x203E}, {csISO8859_8, 253, 0}, {csISO8859_8, 254, 0}, {csISO8859_8, 0xE0, 0x05D0},
    {csHPRoman8, 0xA1, 0x00C0}, {csHPRoman8, 0xAF, 0x20A4},
    {csKamenicky, 0x80, 0x010C}, {csKamenicky, 0xAD, 0x00A7}, {csKamenicky, 0xB0, 0x2591},
    {csKOI8R, 0xC1, 0x0430}, {csKOI8R, 0xE1, 0x0410},
    {csKOI8Alt, 0xC1, 0x0430},
    {csMacCE, 0x80, 0x00C4}, {csMacCE, 0x81, 0x0100},
    {csMacRoman, 0x80, 0x00C4}, {csMacRoman, 0xA5, 0x2022}, {csMacRoman, 198, 0x2206}, {csMacRoman, 240, 0xF8FF},
    {csSWE7, 64, 0x00C9}, {csSWE7, 91, 0x00C4}, {csSWE7, 92, 0x00D6}, {csSWE7, 93, 0x00C5}, {csSWE7, 94, 0x00DC},
    {csSWE7, 96, 0x00E9}, {csSWE7, 123, 0x00E4}, {csSWE7, 124, 0x00F6}, {csSWE7, 125, 0x00E5},
    {csSWE7, 126, 0x00FC}, {csSWE7, 127, 0}, {csSWE7, 200, 0}, {csSWE7, 'A', u'A'},
    {csTIS620, 127, 0}, {csTIS620, 140, 0}, {csTIS620, 160, 0}, {csTIS620, 0xA1, 0x0E01},
    // charset 2 is the ANSI code page (Windows-1252), unknown charsets ISO-8859-1
    {csANSI, 0x80, 0x20AC}, {csANSI, 0x81, 0x0081}, {0, 0x80, 0x0080}, {0, 0xE9, 0x00E9}, {99, 0xFF, 0x00FF},
};

TEST(CharsetTables, EntriesMatchTheDefinitionOfEachSet) {
    for (const TableEntry& e : kTableEntries) {
        EXPECT_EQ(zv::ByteTable(e.charset)[e.byte], e.codePoint) << "charset " << e.charset << " byte " << e.byte;
    }
}

TEST(CharsetTables, EveryTableMapsZeroToZeroAndKoi8AltEqualsKoi8R) {
    for (int cs = 3; cs <= 26; ++cs) EXPECT_EQ(zv::ByteTable(cs)[0], 0) << cs;
    for (int b = 0; b < 256; ++b) EXPECT_EQ(zv::ByteTable(csKOI8Alt)[b], zv::ByteTable(csKOI8R)[b]) << b;
    for (int b = 160; b < 192; ++b) EXPECT_EQ(zv::ByteTable(csGEOSTD8)[b], b) << b;
}

// ---- UTF-8 decoding -------------------------------------------------------

struct DecodeCase {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

TEST(Utf8Decoding, WellFormedAndMalformedInput) {
    const DecodeCase cases[] = {
        {"two-byte", Bytes({0xC3, 0xA9}), u"\u00E9"},
        {"lone continuation", Bytes({0xA9}), u""},
        {"four-byte to pair", Bytes({0xF0, 0x9F, 0x98, 0x80}), u"\U0001F600"},
        {"euro", Bytes({0xE2, 0x82, 0xAC}), u"\u20AC"},
        {"broken lead keeps following ASCII", Bytes({0xC3, 0x41, 0x42}), u"AB"},
        {"three-byte broken after two", Bytes({0xE2, 0x82, 0x41}), u"A"},
        {"four-byte broken by a new lead", Bytes({0xF0, 0x9F, 0xC3, 0xA9}), u"\u00E9"},
        {"cut short by the end", Bytes({0x41, 0xE2, 0x82}), u"A"},
        {"invalid lead bytes", Bytes({0xF8, 0x41, 0xFF, 0xFE, 0x42}), u"AB"},
        {"stray continuations between ASCII", Bytes({0x41, 0x80, 0xBF, 0x42}), u"AB"},
        {"beyond U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80, 0x43}), u"C"},
        {"overlong zero is dropped", Bytes({0x41, 0xC0, 0x80, 0x42}), u"AB"},
        // Overlong forms and encoded surrogates are no characters, as for
        // ICU and iconv: C1 BF must not pass for U+007F.
        {"overlong U+007F", Bytes({0x3C, 0xC1, 0xBF, 0x3E}), u"<>"},
        {"overlong three-byte", Bytes({0xE0, 0x81, 0xBF, 0x41}), u"A"},
        {"overlong four-byte", Bytes({0xF0, 0x80, 0x80, 0xAF, 0x41}), u"A"},
        {"encoded surrogate", Bytes({0xED, 0xA0, 0x80, 0x41}), u"A"},
        {"surrogate pair encoded unit by unit", Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}), u""},
        {"last before the surrogates", Bytes({0xED, 0x9F, 0xBF}), u"\uD7FF"},
        {"first three-byte", Bytes({0xE0, 0xA0, 0x80}), u"\u0800"},
        {"first four-byte", Bytes({0xF0, 0x90, 0x80, 0x80}), u"\U00010000"},
        {"last code point", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), u"\U0010FFFF"},
        {"lead F5", Bytes({0xF5, 0x80, 0x80, 0x80, 0x41}), u"A"},
        {"stops at the first zero", Bytes({0x41, 0x00, 0x42}), u"A"},
        {"empty", "", u""},
    };
    for (const DecodeCase& c : cases) EXPECT_EQ(Utf8To16(c.utf8), c.utf16) << c.name;
}

TEST(Utf8Decoding, IntoSingleByteSets) {
    EXPECT_EQ(zv::ConvertText("\xF0\x9F\x98\x80x", 5, csUTF8, csWin1250), "?x");
    EXPECT_EQ(zv::ConvertText("\xE2\x82\xAC", 3, csUTF8, csWin1250), "\x80");
    EXPECT_EQ(zv::ConvertText("\xC3\x41\xE2\x82\xAC", 5, csUTF8, csWin1250), "A\x80");
    EXPECT_EQ(zv::ConvertText("a@b", 3, csUTF8, csSWE7), "a?b");  // "@" is not in SWE7
    EXPECT_EQ(zv::ConvertText("\xC3\x89", 2, csUTF8, csSWE7), "@");
}

// ---- UTF-8 encoding -------------------------------------------------------

TEST(Utf8Encoding, BoundariesAndSurrogates) {
    struct Case {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"\u007F", Bytes({0x7F})},
        {u"\u0080", Bytes({0xC2, 0x80})},
        {u"\u07FF", Bytes({0xDF, 0xBF})},
        {u"\u0800", Bytes({0xE0, 0xA0, 0x80})},
        {u"\uFFFF", Bytes({0xEF, 0xBF, 0xBF})},
        {u"\U0001F600", Bytes({0xF0, 0x9F, 0x98, 0x80})},
        {u"\U0010FFFF", Bytes({0xF4, 0x8F, 0xBF, 0xBF})},
        // A lone surrogate has no UTF-8 form: U+FFFD takes its place.
        {std::u16string(1, char16_t(0xD800)) + u"A", Bytes({0xEF, 0xBF, 0xBD, 0x41})},
        {std::u16string(1, char16_t(0xDC00)), Bytes({0xEF, 0xBF, 0xBD})},
        {u"\U0001F600" + std::u16string(1, char16_t(0xD83D)), Bytes({0xF0, 0x9F, 0x98, 0x80, 0xEF, 0xBF, 0xBD})},
        {std::u16string(u"ab\0cd", 5), "ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf16To(c.in, csUTF8), c.out);
}

// Random texts of every length around the fast-path block sizes, with a
// non-ASCII character at varying places, against the library's general
// helpers.
TEST(Utf8Encoding, AgreesWithReferenceAcrossBlockBoundaries) {
    std::mt19937 rng(42);
    const char16_t pool[] = {u'a', u'Z', u'0', u' ', 0x00E9, 0x0416, 0x20AC, 0x4E2D, 0xFFFD};
    for (int len = 0; len < 70; ++len) {
        for (int trial = 0; trial < 20; ++trial) {
            std::u16string s;
            for (int i = 0; i < len; ++i) {
                int r = static_cast<int>(rng() % 40);
                if (r < 32)
                    s += static_cast<char16_t>(u'a' + r % 26);
                else if (r < 39)
                    s += pool[r - 32 + 2];
                else
                    s += u"\U0001F600";
            }
            std::string utf8 = Utf16To(s, csUTF8);
            ASSERT_EQ(utf8, zv::ToUtf8(s));
            ASSERT_EQ(Utf8To16(utf8), s);
            ASSERT_EQ(zv::Utf8SizeOfUtf16(s.data(), s.size()), utf8.size());
            // single-byte: every unit maps to one byte, so a pair gives "??"
            std::string w = Utf16To(s, csWin1251);
            std::string back16 = zv::ConvertText(w.data(), w.size(), csWin1251, csUTF16);
            std::u16string expected;
            for (std::size_t i = 0; i < s.size(); ++i) {
                char16_t c = s[i];
                if (c >= 0xD800 && c <= 0xDFFF) {
                    expected += u'?';
                } else if (c < 0x80 || c == 0x0416) {  // Windows-1251 here has no euro
                    expected += c;
                } else {
                    expected += u'?';
                }
            }
            ASSERT_EQ(std::u16string(reinterpret_cast<const char16_t*>(back16.data()), back16.size() / 2), expected);
        }
    }
}

// ---- single-byte conversions ----------------------------------------------

TEST(SingleByte, ConversionsBetweenSets) {
    EXPECT_EQ(Utf16To(u"\u20AC", csWin1250), "\x80");
    EXPECT_EQ(Utf16To(u"\u20AC", csISO8859_2), "?");
    EXPECT_EQ(Utf16To(u"a\U0001F600b", csWin1250), "a??b");  // each code unit on its own
    EXPECT_EQ(zv::ConvertText("\x80", 1, csWin1250, csUTF8), "\xE2\x82\xAC");
    EXPECT_EQ(zv::ConvertText("A\xC8", 2, csASCII, csUTF8), "A?");      // no character: "?"
    EXPECT_EQ(zv::ConvertText("\xC8", 1, csASCII, csWin1250), "?");
    EXPECT_EQ(zv::ConvertText("\xC0", 1, csWin1251, csKOI8R), "\xE1");  // Cyrillic A
    EXPECT_EQ(zv::ConvertText("\xC0", 1, csWin1251, csISO8859_2), "?");
    EXPECT_EQ(zv::ConvertText("ab\0cd", 5, csWin1250, csUTF8), "ab");
}

TEST(SingleByte, AnsiCodePageServesEveryConversionOfCharset2) {
    ASSERT_EQ(CZVVariant::GetAnsiCodePage(), 1252);
    std::string u = zv::ConvertText("\x80", 1, csANSI, csUTF16);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(u.data()), u.size() / 2), u"\u20AC");
    // The euro sign goes out as it came in (it once became "?" on the way
    // back, through the ISO-8859-1 table).
    EXPECT_EQ(zv::ConvertText("\x80", 1, csANSI, csUTF8), "\xE2\x82\xAC");
    EXPECT_EQ(Utf16To(u"\u00E9\u20AC", csANSI), "\xE9\x80");
    EXPECT_EQ(zv::ConvertText("\xE2\x82\xAC", 3, csUTF8, csANSI), "\x80");
    EXPECT_EQ(zv::ConvertText("\x80", 1, csANSI, csWin1250), "\x80");
    EXPECT_EQ(zv::ConvertText("\x80", 1, csWin1250, csANSI), "\x80");
    EXPECT_TRUE(CZVVariant("\x80", csANSI, dtString) == CZVVariant(u"\u20AC", dtString));
    EXPECT_TRUE(CZVVariant(u"\u20AC", dtString) == CZVVariant("\x80", csANSI, dtString));

    EXPECT_EQ(CZVVariant::SetAnsiCodePage(12345), 0);
    EXPECT_EQ(CZVVariant::GetAnsiCodePage(), 1252);
    ASSERT_EQ(CZVVariant::SetAnsiCodePage(1251), 1);
    u = zv::ConvertText("\xC0", 1, csANSI, csUTF16);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(u.data()), u.size() / 2), u"\u0410");

    // The code pages keep the characters that charsets 9, 10, 14, 17 and 18
    // leave out.
    const struct {
        int codePage;
        const char* bytes;
        std::u16string text;
    } full[] = {
        {1251, "\x88\xC0", u"\u20AC\u0410"},
        {1256, "\x8A\xC0\xFF", u"\u0679\u06C1\u06D2"},
        {866, "\xFC\xFD", u"\u2116\u00A4"},
        {28597, "\xA1\xA4", u"\u2018\u20AC"},
        {28598, "\xAF\xFD", u"\u00AF\u200E"},
    };
    for (const auto& c : full) {
        ASSERT_EQ(CZVVariant::SetAnsiCodePage(c.codePage), 1) << c.codePage;
        u = zv::ConvertText(c.bytes, std::strlen(c.bytes), csANSI, csUTF16);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(u.data()), u.size() / 2), c.text) << c.codePage;
    }
    EXPECT_EQ(zv::ByteTable(csWin1251)[0x88], 0);  // the charset itself is unchanged
    // Writing follows a change of the code page too.
    ASSERT_EQ(CZVVariant::SetAnsiCodePage(1251), 1);
    EXPECT_EQ(Utf16To(u"\u0410\u20AC", csANSI), "\xC0\x88");
    ASSERT_EQ(CZVVariant::SetAnsiCodePage(1252), 1);
    EXPECT_EQ(Utf16To(u"\u0410\u20AC", csANSI), "?\x80");
}

// ---- reverse-table cache --------------------------------------------------

TEST(ReverseTables, FiveTablesReplacedRoundRobin) {
    zv::ClearReverseTableCache();
    const int sets[] = {csWin1250, csWin1251, csKOI8R, csISO8859_2, csCP866, csMacRoman};
    long builds = zv::ReverseTableBuildCount();
    for (int cs : sets) zv::ReverseTable(cs);
    EXPECT_EQ(zv::ReverseTableBuildCount(), builds + 6);
    // The sixth replaced the first place; places 2 to 5 are still cached.
    zv::ReverseTable(csWin1251);
    zv::ReverseTable(csCP866);
    EXPECT_EQ(zv::ReverseTableBuildCount(), builds + 6);
    zv::ReverseTable(csWin1250);  // rebuilt into the second place (Win1251's)
    EXPECT_EQ(zv::ReverseTableBuildCount(), builds + 7);
    zv::ReverseTable(csWin1251);
    EXPECT_EQ(zv::ReverseTableBuildCount(), builds + 8);

    // Conversions stay right while tables come and go.
    for (int round = 0; round < 3; ++round) {
        for (int cs : sets) {
            std::string b = Utf16To(u"A\u0410\u20AC\u00C4", cs);
            ASSERT_EQ(b.size(), 4u) << cs;
            for (std::size_t i = 1; i < b.size(); ++i) {
                if (b[i] != '?') {
                    EXPECT_NE(zv::ByteTable(cs)[static_cast<unsigned char>(b[i])], 0);
                }
            }
            EXPECT_EQ(b[0], 'A') << cs;
        }
    }
    EXPECT_EQ(Utf16To(u"\u0410", csKOI8R), "\xE1");
    EXPECT_EQ(Utf16To(u"\u0410", csWin1251), "\xC0");
    EXPECT_EQ(Utf16To(u"\u0410", csCP866), "\x80");
    EXPECT_EQ(Utf16To(u"\u00C4", csMacRoman), "\x80");
}

TEST(ReverseTables, LaterByteWinsAndMissingCharactersBecomeQuestionMarks) {
    const unsigned char* latin = zv::ReverseTable(104);  // an unknown charset: ISO-8859-1
    EXPECT_EQ(latin[0xFF], 0xFF);
    EXPECT_EQ(latin[0x20AC], '?');
    // ARMSCII-8 maps U+0027 at 39 and again at 255; the later byte wins.
    EXPECT_EQ(zv::ReverseTable(csARMSCII8)[0x0027], 255);
}

// ---- lengths respected ----------------------------------------------------

TEST(Lengths, ConvertersReadNoFurtherThanTheGivenLength) {
    // Exactly sized heap buffers without terminators: an overread shows
    // under AddressSanitizer.
    const std::string samples[] = {"abc", Bytes({0x41, 0xE2, 0x82}), Bytes({0xF0, 0x9F}), Bytes({0xC3})};
    for (const std::string& s : samples) {
        std::unique_ptr<char[]> buf(new char[s.size()]);
        std::memcpy(buf.get(), s.data(), s.size());
        for (int to : {csUTF16, csWin1250, csASCII}) zv::ConvertText(buf.get(), s.size(), csUTF8, to);
        zv::ConvertText(buf.get(), s.size(), csWin1250, csUTF8);
        zv::ConvertText(buf.get(), s.size(), csWin1250, csUTF16);
    }
    std::unique_ptr<char16_t[]> u(new char16_t[3]{u'a', 0xD83D, 0xDE00});
    EXPECT_EQ(zv::ConvertText(u.get(), 6, csUTF16, csUTF8), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(zv::ConvertText(u.get(), 4, csUTF16, csUTF8), "a\xEF\xBF\xBD");  // pair cut by the length: a lone surrogate
    EXPECT_EQ(zv::ConvertText(u.get(), 6, csUTF16, csWin1250), "a??");
    EXPECT_EQ(zv::ConvertText(nullptr, 5, csUTF8, csUTF16), "");
}

}  // namespace

namespace {

// Above 20,000,000 units the UTF-8 result is sized exactly; the block
// paths must still stay inside it.
TEST(Lengths, LongUtf16TextIsSizedExactly) {
    std::u16string s(20000000, u'\u00E9');
    s += u"\u00E9aaaaaaa";
    CZVVariant v(s, dtString);
    const char* utf8 = v.GetText(csUTF8);
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(std::strlen(utf8), 40000000u + 2u + 7u);
    EXPECT_EQ(std::string(utf8 + 40000000, 9), "\xC3\xA9" "aaaaaaa");
}

}  // namespace

namespace {

TEST(ReverseTables, EachThreadKeepsItsOwnCache) {
    zv::ReverseTable(csWin1250);
    const long mine = zv::ReverseTableBuildCount();
    std::string other;
    std::thread t([&] {
        for (int cs : {csWin1250, csWin1251, csKOI8R, csCP866, csCP850, csMacCE, csSWE7}) {
            other += Utf16To(u"\u0410\u00C4", cs);
        }
    });
    std::string here;
    for (int round = 0; round < 100; ++round) here = Utf16To(u"\u20AC\u00C4", csWin1250);
    t.join();
    EXPECT_EQ(zv::ReverseTableBuildCount(), mine);  // the other thread built into its own cache
    EXPECT_EQ(here, "\x80\xC4");
    EXPECT_EQ(other, "?\xC4" "\xC0?" "\xE1?" "\x80?" "?\x8E" "?\x80" "?[");
}

}  // namespace
