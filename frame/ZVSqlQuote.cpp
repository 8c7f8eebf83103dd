#include "frame/ZVSqlQuote.h"

namespace zv {
namespace {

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
            out += c;
            ++i;
        } else {
            return true;
        }
    }
    return false;
}

}  // namespace zv
