// Statement texts the access layer builds from command texts: table names, procedure calls.
#include "ado/ZVAdoImpl.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

namespace zv {

namespace {
// "EXEC" or "EXECUTE" alone, which SplitMultipartName reads as a name.
bool IsExecKeyword(const std::vector<std::u16string>& parts) {
    if (parts.size() != 1) return false;
    const std::u16string upper = ToUpper(parts[0]);
    return upper == u"EXEC" || upper == u"EXECUTE";
}
}  // namespace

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
        // A procedure name, bracketed parts with blanks included
        // ("[dbo].[my proc]"), is called with one marker per parameter; any
        // other text is a whole statement (an EXEC with its arguments) and
        // goes as it stands.
        const std::u16string t = Trim(text);
        std::vector<std::u16string> parts;
        if (!SplitMultipartName(t, parts) || parts.size() > 4 || IsExecKeyword(parts)) return text;
        std::u16string sql = u"EXEC ";
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i) sql += u".";
            sql += BracketName(parts[i]);
        }
        for (std::size_t i = 0; i < parameterCount; ++i) sql += i ? u", ?" : u" ?";
        return sql;
    }
    return text;
}

}  // namespace zv
