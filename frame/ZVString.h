#pragma once

// The library's one set of string helpers: printf-style formatting of
// UTF-16 texts, case-insensitive comparison and UTF-8 conversion.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "frame/ZVExport.h"

namespace zv {

// One argument of Format: an integer, a floating-point number or a text.
struct FormatArg {
    enum Kind { kSigned, kUnsigned, kDouble, kText } kind;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0.0;
    std::u16string s;

    FormatArg(std::u16string v) : kind(kText), s(std::move(v)) {}
    FormatArg(const char16_t* v) : kind(kText), s(v ? v : u"") {}
    FormatArg(std::u16string_view v) : kind(kText), s(v) {}
    FormatArg(double v) : kind(kDouble), d(v) {}
    FormatArg(float v) : kind(kDouble), d(v) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
    FormatArg(T v) : kind(kSigned), i(v) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T>, int> = 0>
    FormatArg(T v) : kind(kUnsigned), u(v) {}
};

// printf-style formatting: %d %i %u %x %X %o %c %s %f %e %g %%, with flags
// (- 0 + blank #), width, precision and the length modifiers h l ll z
// (accepted and ignored; the argument's own type decides). A directive
// without a matching argument writes nothing.
ZV_EXPORT std::u16string FormatV(std::u16string_view format, const std::vector<FormatArg>& args);

template <typename... Args>
std::u16string Format(std::u16string_view format, Args&&... args) {
    return FormatV(format, std::vector<FormatArg>{FormatArg(std::forward<Args>(args))...});
}

// Case-insensitive comparison (simple case folding of the Basic
// Multilingual Plane, as SQL Server's default collations compare names).
ZV_EXPORT int CompareNoCase(std::u16string_view a, std::u16string_view b);
ZV_EXPORT bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
ZV_EXPORT std::u16string ToUpper(std::u16string_view s);
ZV_EXPORT std::u16string ToLower(std::u16string_view s);

// UTF-8 in and out. Invalid input becomes U+FFFD (decoding) or is replaced
// by U+FFFD (lone surrogates when encoding).
ZV_EXPORT std::string ToUtf8(std::u16string_view s);
ZV_EXPORT std::u16string FromUtf8(std::string_view s);

// ASCII helpers for literals and numbers.
ZV_EXPORT std::u16string FromAscii(std::string_view s);
// Blank, as Trim removes it: space, tab, CR, LF, vertical tab, form feed.
inline bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
ZV_EXPORT std::u16string Trim(std::u16string_view s);
ZV_EXPORT std::u16string ReplaceAll(std::u16string s, std::u16string_view what, std::u16string_view with);

}  // namespace zv
