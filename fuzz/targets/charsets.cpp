// Fuzz harness of the value type's character sets: every charset to UTF-16
// and back, checked against the byte tables unit by unit (the converters'
// block paths must agree with them) and against ICU for UTF-8.
#include "FuzzTarget.h"

#include <unicode/ustring.h>

#include <cstring>

#include "frame/CZVVariant.h"
#include "frame/ZVCharsets.h"

using zv::fuzz::Show;
using zv::fuzz::ShowBytes;

namespace {

const int kCharsets[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                         1000, 0, 99};

std::u16string AsUnits(const std::string& bytes) {
    std::u16string s(bytes.size() / 2, u'\0');
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

std::string ToCharset(const std::u16string& s, int charset) {
    return zv::ConvertText(s.data(), s.size() * 2, 1000, charset);
}

// ICU's UTF-8 decoding with each ill-formed sequence dropped: substitutions
// are the units that differ between two runs with different substitutes.
std::u16string IcuFromUtf8(const std::string& utf8) {
    auto run = [&](UChar32 sub) {
        std::u16string out(utf8.size() + 1, u'\0');
        int32_t length = 0;
        UErrorCode err = U_ZERO_ERROR;
        u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                             static_cast<int32_t>(utf8.size()), sub, nullptr, &err);
        out.resize(U_SUCCESS(err) ? static_cast<std::size_t>(length) : 0);
        return out;
    };
    const std::u16string a = run(0xFFFD), b = run(0xFFFE);
    std::u16string kept;
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
        if (a[k] == b[k]) kept += a[k];
    return kept;
}

std::string IcuToUtf8(const std::u16string& s) {
    std::string out(s.size() * 3 + 1, '\0');
    int32_t length = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, s.data(), static_cast<int32_t>(s.size()),
                       0xFFFD, nullptr, &err);
    out.resize(U_SUCCESS(err) ? static_cast<std::size_t>(length) : 0);
    return out;
}

// The byte a single-byte charset writes for a code unit: the last byte
// whose table entry is the unit, else "?".
char ExpectedByte(const char16_t* table, char16_t unit) {
    int found = -1;
    for (int b = 1; b < 256; ++b)
        if (table[b] == unit) found = b;
    return found < 0 ? '?' : static_cast<char>(found);
}

bool IsSingleByte(int charset) { return charset != 1 && charset != 1000; }

}  // namespace

ZV_FUZZ_TARGET(charsets) {
    zv::fuzz::Input in(data, size);
    const int from = kCharsets[in.Pick(sizeof kCharsets / sizeof kCharsets[0])];
    const int to = kCharsets[in.Pick(sizeof kCharsets / sizeof kCharsets[0])];
    // Charset 2 under two code pages; the default is back when the run ends.
    struct AnsiCodePage {
        explicit AnsiCodePage(int codePage) { CZVVariant::SetAnsiCodePage(codePage); }
        ~AnsiCodePage() { CZVVariant::SetAnsiCodePage(1252); }
    } ansi(in.Byte() & 1 ? 1251 : 1252);
    std::string source = in.Rest();

    // Into UTF-16, against the reference readers.
    const std::u16string utf16 = AsUnits(zv::ConvertText(source.data(), source.size(), from, 1000));
    std::u16string expected;
    if (from == 1000) {
        const std::u16string units = AsUnits(source);
        expected = units.substr(0, units.find(u'\0'));
    } else {
        const std::string text = source.substr(0, source.find('\0'));
        if (from == 1) {
            expected = IcuFromUtf8(text);
        } else {
            const char16_t* table = zv::ByteTable(from);
            for (unsigned char b : text) expected += table[b] ? table[b] : u'?';
        }
    }
    ZV_FUZZ_CHECK(utf16 == expected, "from " + std::to_string(from) + ": " + ShowBytes(source) + " gave " +
                                         Show(utf16) + ", expected " + Show(expected));

    // Out of UTF-16 into the target.
    const std::string out = ToCharset(utf16, to);
    if (to == 1) {
        ZV_FUZZ_CHECK(out == IcuToUtf8(utf16), Show(utf16) + " gave " + ShowBytes(out));
        // Well-formed text comes back whole; a lone surrogate as U+FFFD.
        std::u16string repaired = utf16;
        for (std::size_t k = 0; k < repaired.size(); ++k) {
            const char16_t c = repaired[k];
            const bool pair = c >= 0xD800 && c <= 0xDBFF && k + 1 < repaired.size() && repaired[k + 1] >= 0xDC00 &&
                              repaired[k + 1] <= 0xDFFF;
            if (pair) ++k;
            else if (c >= 0xD800 && c <= 0xDFFF) repaired[k] = 0xFFFD;
        }
        ZV_FUZZ_CHECK(AsUnits(zv::ConvertText(out.data(), out.size(), 1, 1000)) == repaired, Show(utf16));
    } else if (to == 1000) {
        ZV_FUZZ_CHECK(AsUnits(out) == utf16, Show(utf16));
    } else {
        const char16_t* table = zv::ByteTable(to);
        ZV_FUZZ_CHECK(out.size() == utf16.size(), Show(utf16) + " into " + std::to_string(to));
        for (std::size_t k = 0; k < out.size(); ++k)
            ZV_FUZZ_CHECK(out[k] == ExpectedByte(table, utf16[k]),
                          "unit " + std::to_string(k) + " of " + Show(utf16) + " into " + std::to_string(to));
    }

    // Straight from one set to another gives what the way through UTF-16
    // gives (not from UTF-8, where a character above U+FFFF becomes one "?";
    // a set into itself is copied as it is).
    if (from != to && from != 1 && from != 1000 && to != 1000) {
        const std::string direct = zv::ConvertText(source.data(), source.size(), from, to);
        ZV_FUZZ_CHECK(direct == out, ShowBytes(source) + " from " + std::to_string(from) + " to " + std::to_string(to));
    }

    // A single-byte value whose every byte has its own character equals its
    // UTF-16 form, compared either way round.
    if (IsSingleByte(from)) {
        const std::string text = source.substr(0, source.find('\0'));
        const char16_t* table = zv::ByteTable(from);
        bool exact = true;
        for (unsigned char b : text) exact = exact && table[b] != 0 && ExpectedByte(table, table[b]) == static_cast<char>(b);
        if (exact) {
            const CZVVariant bytes(text.c_str(), from, dtString);
            const CZVVariant wide(utf16, dtString);
            ZV_FUZZ_CHECK(bytes == wide && wide == bytes, ShowBytes(text) + " in " + std::to_string(from));
        }
    }
    return 0;
}
