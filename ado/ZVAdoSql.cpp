#include "ado/ZVAdoImpl.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

namespace zv {

bool SplitMultipartName(const std::u16string& text, std::vector<std::u16string>& parts) {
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
            if (part.empty()) return false;
        }
        parts.push_back(part);
        if (i == s.size()) break;
        if (s[i] != u'.') return false;
        ++i;
    }
    return !parts.empty() && parts.size() <= 4;
}

std::u16string StatementFor(const std::u16string& text, long commandType, std::size_t parameterCount) {
    if (commandType == adCmdTable || commandType == adCmdTableDirect) {
        std::vector<std::u16string> parts;
        if (!SplitMultipartName(text, parts))
            ThrowAdo(adErrInvalidArgument, Format(u"\"%s\" is not a table name.", text));
        std::u16string name;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i) name += u".";
            name += BracketName(parts[i]);
        }
        return u"SELECT * FROM " + name;
    }
    if (commandType == adCmdStoredProc) {
        const std::u16string t = Trim(text);
        const std::u16string upper = ToUpper(t.substr(0, 8));
        const bool whole = upper.rfind(u"EXEC ", 0) == 0 || upper.rfind(u"EXECUTE ", 0) == 0 ||
                           upper.rfind(u"EXEC\t", 0) == 0 || upper.rfind(u"EXEC\n", 0) == 0 ||
                           t.find(u' ') != std::u16string::npos;
        if (whole) return text;
        std::vector<std::u16string> parts;
        if (!SplitMultipartName(t, parts))
            ThrowAdo(adErrInvalidArgument, Format(u"\"%s\" is not a procedure name.", text));
        std::u16string sql = u"EXEC " + t;
        for (std::size_t i = 0; i < parameterCount; ++i) sql += i ? u", ?" : u" ?";
        return sql;
    }
    return text;
}

}  // namespace zv
