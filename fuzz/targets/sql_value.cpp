// Fuzz harness of SQL literals: FormatSQLValue of any value and type, and
// column defaults read from catalog texts and written into the column
// clause, give one literal, NULL or one of the server's default functions,
// never more SQL; text literals hold the text unchanged.
#include "FuzzTarget.h"

#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/ZVSqlText.h"
#include "frame/CZVVariant.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

using zv::fuzz::Show;

namespace {

const char16_t* const kTypes[] = {u"NVARCHAR",  u"VARCHAR", u"CHAR",     u"NTEXT",    u"INT",     u"DECIMAL",
                                  u"FLOAT",     u"BIT",     u"DATETIME", u"DATE",     u"DATETIME2", u"DATETIMEOFFSET",
                                  u"UNIQUEIDENTIFIER", u"VARBINARY", u"MONEY", u"XML", u"TIME", u"SQL_VARIANT"};

bool IsNumberLiteral(const std::u16string& t) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ++i;
        return i - from;
    };
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
    std::size_t mantissa = digits();
    if (i < t.size() && t[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
        if (digits() == 0) return false;
    }
    return i == t.size();
}

bool IsBinaryLiteral(const std::u16string& t) {
    if (t.size() < 2 || t[0] != u'0' || t[1] != u'x' || t.size() % 2 != 0) return false;
    for (std::size_t i = 2; i < t.size(); ++i)
        if (!((t[i] >= u'0' && t[i] <= u'9') || (t[i] >= u'a' && t[i] <= u'f'))) return false;
    return true;
}

bool IsServerFunction(const std::u16string& t) { return zv::IsClockFunction(t) || zv::IsGuidFunction(t); }

// The text literal's content when t is exactly one ('...' or N'...').
bool TextLiteral(const std::u16string& t, std::u16string& content) {
    std::size_t i = t.size() > 1 && t[0] == u'N' ? 1 : 0;
    if (i >= t.size() || t[i] != u'\'') return false;
    ++i;
    return zv::ReadQuoted(t, i, u'\'', content) && i == t.size();
}

void CheckOneToken(const std::u16string& sql, const std::u16string& from) {
    std::u16string content;
    ZV_FUZZ_CHECK(sql == u"NULL" || IsNumberLiteral(sql) || IsBinaryLiteral(sql) || IsServerFunction(sql) ||
                      TextLiteral(sql, content),
                  Show(sql) + " from " + Show(from));
}

}  // namespace

ZV_FUZZ_TARGET(sql_value) {
    zv::fuzz::Input in(data, size);
    const std::u16string type = kTypes[in.Pick(sizeof kTypes / sizeof kTypes[0])];
    const int dataType = static_cast<int>(in.Pick(7)) - 1;  // -1 to 5
    const int forDefault = in.Byte() & 1;
    const std::u16string text = in.Piece16();
    const std::u16string catalogDefault = in.RestLatin1();

    // A value of any data type.
    CZVVariant value(text, dataType);
    const std::u16string sql = FormatSQLValue(value, type, forDefault);
    CheckOneToken(sql, text);
    std::u16string content;
    if (dataType == dtString && TextLiteral(sql, content)) {
        const std::u16string visible = text.substr(0, text.find(u'\0'));
        ZV_FUZZ_CHECK(content == visible || (forDefault && visible == u"NULL" && content.empty()),
                      Show(visible) + " written as " + Show(sql));
    }

    // A default as the catalog returns it, written into the column clause.
    CZVMSSQLAzureFieldInfo field;
    field.SetSQLType(type);
    field.SetSQLLength(dataType == dtString ? 10 : 0);
    field.SetDefault(catalogDefault, std::u16string());
    if (field.GetDefault() && !field.GetDefault()->IsNull()) {
        CheckOneToken(FormatSQLValue(field.GetDefault(), type, 1), catalogDefault);
        const std::u16string clause = field.GetSQLTypeString();
        const std::size_t at = clause.find(u" DEFAULT ");
        ZV_FUZZ_CHECK(at != std::u16string::npos, Show(clause));
        std::u16string rest = clause.substr(at + 9);
        CheckOneToken(rest, catalogDefault);
    }
    return 0;
}
