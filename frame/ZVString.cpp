// The library's string helpers: formatting, case-insensitive comparison, UTF-8 and ASCII conversion.
#include "frame/ZVString.h"

#include <unicode/uchar.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace zv {
namespace {

// Message texts come from a catalogue file and are used as format patterns,
// so a width or precision is data: "%999999999d" must not ask for a
// gigabyte of padding, nor "%.9999999999f" overflow while it is read. A
// directive with a larger field is written as text.
constexpr int kMaxFormatField = 256;

// Reads the digits at format[j] into value, saturating above the limit.
void ReadField(std::u16string_view format, size_t& j, int& value) {
    value = 0;
    for (; j < format.size() && format[j] >= u'0' && format[j] <= u'9'; ++j)
        if (value <= kMaxFormatField) value = value * 10 + (format[j] - u'0');
}

// A floating-point argument of an integer directive: truncated, NaN as 0
// and saturated at the ends of the type (the plain cast is undefined there,
// and a catalogue may well put %x where a number of any kind arrives).
template <typename T>
T IntegerOf(double d) {
    if (std::isnan(d)) return 0;
    if (d <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (d >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(d);
}

struct Directive {
    bool left = false, zero = false, plus = false, space = false, alt = false;
    int width = -1, precision = -1;
    char conv = 0;
};

void Pad(std::u16string& out, std::u16string body, const Directive& dir, bool numeric) {
    const int len = static_cast<int>(body.size());
    if (dir.width <= len) {
        out += body;
        return;
    }
    const size_t fill = static_cast<size_t>(dir.width - len);
    if (dir.left) {
        out += body;
        out.append(fill, u' ');
    } else if (dir.zero && numeric) {
        // zeros go after a sign or a 0x prefix
        size_t at = 0;
        if (!body.empty() && (body[0] == u'-' || body[0] == u'+' || body[0] == u' ')) at = 1;
        if (body.size() >= at + 2 && body[at] == u'0' && (body[at + 1] == u'x' || body[at + 1] == u'X')) at += 2;
        body.insert(at, fill, u'0');
        out += body;
    } else {
        out.append(fill, u' ');
        out += body;
    }
}

std::u16string Printf(const Directive& dir, const char* length, const FormatArg& arg) {
    std::string f = "%";
    if (dir.left) f += '-';
    if (dir.plus) f += '+';
    if (dir.space) f += ' ';
    if (dir.alt) f += '#';
    if (dir.precision >= 0) f += "." + std::to_string(dir.precision);
    f += length;
    f += dir.conv;
    // Room for the longest result of a bounded directive: "%.256f" of
    // 1e308 is 567 characters (the width is applied by Pad, not here).
    char buf[1024];
    int n = 0;
    switch (dir.conv) {
    case 'd': case 'i': {
        long long v = arg.kind == FormatArg::kSigned ? arg.i
                    : arg.kind == FormatArg::kUnsigned ? static_cast<long long>(arg.u)
                    : IntegerOf<long long>(arg.d);
        n = std::snprintf(buf, sizeof buf, f.c_str(), v);
        break;
    }
    case 'u': case 'x': case 'X': case 'o': {
        unsigned long long v = arg.kind == FormatArg::kUnsigned ? arg.u
                             : arg.kind == FormatArg::kSigned ? static_cast<unsigned long long>(arg.i)
                             : IntegerOf<unsigned long long>(arg.d);
        // a 32-bit signed value prints as its 32-bit pattern, as C would
        if (arg.kind == FormatArg::kSigned && arg.i < 0 && arg.i >= INT32_MIN) v &= 0xFFFFFFFFull;
        n = std::snprintf(buf, sizeof buf, f.c_str(), v);
        break;
    }
    default: {
        double v = arg.kind == FormatArg::kDouble ? arg.d
                 : arg.kind == FormatArg::kSigned ? static_cast<double>(arg.i)
                 : static_cast<double>(arg.u);
        n = std::snprintf(buf, sizeof buf, f.c_str(), v);
        break;
    }
    }
    if (n < 0) return {};
    return FromAscii(std::string_view(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1)));
}

}  // namespace

std::u16string FormatV(std::u16string_view format, const std::vector<FormatArg>& args) {
    std::u16string out;
    out.reserve(format.size() + 16 * args.size());
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        Directive dir;
        size_t j = i + 1;
        for (; j < format.size(); ++j) {
            const char16_t fl = format[j];
            if (fl == u'-') dir.left = true;
            else if (fl == u'0') dir.zero = true;
            else if (fl == u'+') dir.plus = true;
            else if (fl == u' ') dir.space = true;
            else if (fl == u'#') dir.alt = true;
            else break;
        }
        if (j < format.size() && format[j] >= u'0' && format[j] <= u'9') ReadField(format, j, dir.width);
        if (j < format.size() && format[j] == u'.') ReadField(format, ++j, dir.precision);
        while (j < format.size() && (format[j] == u'h' || format[j] == u'l' || format[j] == u'z' ||
                                     format[j] == u'L' || format[j] == u'q' || format[j] == u'j'))
            ++j;
        if (j >= format.size()) {  // dangling directive: keep it as text
            out.append(format.substr(i));
            break;
        }
        // A unit beyond ASCII is no conversion (U+0164 must not pass for 'd').
        dir.conv = format[j] < 0x80 ? static_cast<char>(format[j]) : '?';
        const size_t start = i;
        i = j;
        if (next >= args.size()) continue;
        const FormatArg& arg = args[next++];
        const bool numeric = std::string_view("diuxXofFeEgG").find(dir.conv) != std::string_view::npos;
        // A directive that cannot show its argument (a field beyond the
        // limit; a number asked of a text, as when a translated catalogue
        // swaps %s and %d) stays as it was written; the argument is used up,
        // so later directives keep their own.
        if (dir.width > kMaxFormatField || dir.precision > kMaxFormatField ||
            (numeric && arg.kind == FormatArg::kText)) {
            out.append(format.substr(start, j - start + 1));
            continue;
        }
        switch (dir.conv) {
        case 's': case 'S': {
            std::u16string text = arg.kind == FormatArg::kText ? arg.s : Printf(Directive{.conv = arg.kind == FormatArg::kDouble ? 'g' : 'd'}, "", arg);
            if (dir.precision >= 0 && text.size() > static_cast<size_t>(dir.precision)) text.resize(static_cast<size_t>(dir.precision));
            Pad(out, std::move(text), dir, false);
            break;
        }
        case 'c': case 'C': {
            std::u16string ch;
            if (arg.kind == FormatArg::kText) ch = arg.s.substr(0, 1);
            else ch.push_back(static_cast<char16_t>(arg.kind == FormatArg::kSigned ? arg.i : static_cast<std::int64_t>(arg.u)));
            Pad(out, std::move(ch), dir, false);
            break;
        }
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': {
            const bool integral = std::string_view("diuxXo").find(dir.conv) != std::string_view::npos;
            Pad(out, Printf(dir, integral ? "ll" : "", arg), dir, true);
            break;
        }
        default:  // not a conversion: the text stays, the argument waits for the next one
            out.append(format.substr(start, j - start + 1));
            --next;
            break;
        }
    }
    return out;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        const UChar32 x = u_foldCase(a[i], U_FOLD_CASE_DEFAULT);
        const UChar32 y = u_foldCase(b[i], U_FOLD_CASE_DEFAULT);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::u16string ToUpper(std::u16string_view s) {
    std::u16string r(s);
    for (auto& c : r) c = static_cast<char16_t>(u_toupper(c));
    return r;
}

std::u16string ToLower(std::u16string_view s) {
    std::u16string r(s);
    for (auto& c : r) c = static_cast<char16_t>(u_tolower(c));
    return r;
}

std::string ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        int extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xC2 && b <= 0xDF ? 1 : -1;
        char32_t cp = extra == 3 ? (b & 0x07) : extra == 2 ? (b & 0x0F) : (b & 0x1F);
        size_t j = i + 1;
        bool ok = extra > 0;
        for (int k = 0; ok && k < extra; ++k, ++j) {
            if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
        }
        if (ok && ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                   (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (!ok) {
            out += u'\uFFFD';
            ++i;  // resume at the next byte so that following text survives
            while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && i < j) ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i = j;
    }
    return out;
}

std::u16string FromAscii(std::string_view s) {
    std::u16string r;
    r.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) r[i] = static_cast<unsigned char>(s[i]);
    return r;
}

std::u16string Trim(std::u16string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::u16string(s.substr(b, e - b));
}

std::u16string ReplaceAll(std::u16string s, std::u16string_view what, std::u16string_view with) {
    if (what.empty()) return s;
    size_t pos = 0;
    while ((pos = s.find(what, pos)) != std::u16string::npos) {
        s.replace(pos, what.size(), with);
        pos += with.size();
    }
    return s;
}

}  // namespace zv
