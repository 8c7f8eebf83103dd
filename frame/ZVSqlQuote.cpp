// Quoting of names and literals for Transact-SQL, and reading them back.
#include "frame/ZVSqlQuote.h"

#include "frame/ZVString.h"

namespace zv {
namespace {

// Writes names and literals by copying the text and doubling the one character that would end the
// token, and reads such tokens back. The writers all share one helper and differ just in the
// character doubled and the delimiters put around the result. SplitMultipartName walks a dotted
// name with a single position, which ReadQuoted moves past each quoted part.
std::u16string Doubled(std::u16string_view text, char16_t what, std::u16string_view open = {},
                       std::u16string_view close = {}) {
    std::u16string out;
    out.reserve(text.size() + open.size() + close.size() + 2);
    out += open;
    for (char16_t c : text) {
        out.push_back(c);
        if (c == what) out.push_back(c);
    }
    out += close;
    return out;
}

}  // namespace

std::u16string EscapeBracketName(std::u16string_view name) { return Doubled(name, u']'); }
// An opening bracket stays single because it cannot end the token: a[b]c becomes [a[b]]c].
std::u16string BracketName(std::u16string_view name) { return Doubled(name, u']', u"[", u"]"); }
std::u16string EscapeQuotedName(std::u16string_view name) { return Doubled(name, u'"'); }
std::u16string QuotedName(std::u16string_view name) { return Doubled(name, u'"', u"\"", u"\""); }
std::u16string EscapeLiteral(std::u16string_view text) { return Doubled(text, u'\''); }
std::u16string TextLiteral(std::u16string_view text, bool national) {
    return Doubled(text, u'\'', national ? u"N'" : u"'", u"'");
}

bool ReadQuoted(std::u16string_view text, std::size_t& i, char16_t close, std::u16string& out) {
    out.clear();
    while (i < text.size()) {
        const char16_t c = text[i++];
        if (c != close) {
            out += c;
        } else if (i < text.size() && text[i] == close) {
            // The pair counts as one character, so i must skip its second half too, or that half
            // would be taken for the closer. With i after the opening bracket of [a]]b], out ends
            // as a]b.
            out += c;
            ++i;
        } else {
            return true;
        }
    }
    return false;
}

bool SplitMultipartName(std::u16string_view text, std::vector<std::u16string>& parts) {
    parts.clear();
    const std::u16string s = Trim(text);
    std::size_t i = 0;
    while (true) {
        std::u16string part;
        if (i < s.size() && (s[i] == u'[' || s[i] == u'"')) {
            const char16_t close = s[i] == u'[' ? u']' : u'"';
            ++i;
            if (!ReadQuoted(s, i, close, part)) return false;
        } else {
            // A plain identifier: letters, digits, _ @ # $ and non-ASCII characters.
            while (i < s.size()) {
                const char16_t c = s[i];
                const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                                c == u'_' || c == u'@' || c == u'#' || c == u'$' || c > 0x7F;
                if (!ok) break;
                part += c;
                ++i;
            }
            // Catches an empty text, a leading dot, a doubled dot and a trailing dot, since the
            // loop comes back here after each dot.
            if (part.empty()) return false;
        }
        parts.push_back(part);
        if (i == s.size()) break;
        // Blanks were trimmed at the ends only, so "a . b" fails here.
        if (s[i] != u'.') return false;
        ++i;
    }
    // The count is checked last, so after a false result parts can still hold what was read.
    return !parts.empty() && parts.size() <= 4;
}

}  // namespace zv
