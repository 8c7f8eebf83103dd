// The one table of SQL Server type facts that the other subsystems consult.

#include "dialect/ZVSqlTypeFacts.h"

#include <string>

#include "dialect/ZVSqlText.h"

namespace zv {

namespace {

using G = SqlTypeGroup;
using D = SqlDateKind;

constexpr SqlTypeFacts Fact(const char16_t* name, G group, bool national, bool longLegacy, bool comparable, bool exact,
                            D date = D::kNone, bool single = false) {
    SqlTypeFacts f;
    f.name = name;
    f.group = group;
    f.national = national;
    f.longLegacy = longLegacy;
    f.comparable = comparable;
    f.exact = exact;
    f.single = single;
    f.date = date;
    return f;
}

// name, group, national, long legacy, comparable, exact, date kind
constexpr SqlTypeFacts kFacts[] = {
    Fact(u"CHAR", G::kText, false, false, true, true),
    Fact(u"VARCHAR", G::kText, false, false, true, true),
    Fact(u"NCHAR", G::kText, true, false, true, true),
    Fact(u"NVARCHAR", G::kText, true, false, true, true),
    Fact(u"SYSNAME", G::kText, true, false, true, true),
    Fact(u"TEXT", G::kText, false, true, false, false),
    Fact(u"NTEXT", G::kText, true, true, false, false),
    Fact(u"XML", G::kText, true, false, false, false),
    Fact(u"BINARY", G::kBinary, false, false, true, true),
    Fact(u"VARBINARY", G::kBinary, false, false, true, true),
    Fact(u"VARBINARY(MAX)", G::kBinary, false, false, true, true),
    Fact(u"IMAGE", G::kBinary, false, true, false, false),
    Fact(u"TIMESTAMP", G::kRowVersion, false, false, false, false),
    Fact(u"ROWVERSION", G::kRowVersion, false, false, false, false),
    Fact(u"BIT", G::kBit, false, false, true, true),
    Fact(u"TINYINT", G::kExactNumber, false, false, true, true),
    Fact(u"SMALLINT", G::kExactNumber, false, false, true, true),
    Fact(u"INT", G::kExactNumber, false, false, true, true),
    Fact(u"BIGINT", G::kExactNumber, false, false, true, true),
    Fact(u"DECIMAL", G::kExactNumber, false, false, true, true),
    Fact(u"NUMERIC", G::kExactNumber, false, false, true, true),
    Fact(u"MONEY", G::kExactNumber, false, false, true, true),
    Fact(u"SMALLMONEY", G::kExactNumber, false, false, true, true),
    Fact(u"COUNTER", G::kExactNumber, false, false, true, true),
    Fact(u"FLOAT", G::kApproxNumber, false, false, true, true),
    Fact(u"REAL", G::kApproxNumber, false, false, true, true, D::kNone, true),
    Fact(u"DATE", G::kDate, false, false, true, true, D::kDate),
    Fact(u"TIME", G::kDate, false, false, true, true, D::kTime),
    Fact(u"DATETIME", G::kDate, false, false, true, true, D::kDateTime),
    Fact(u"SMALLDATETIME", G::kDate, false, false, true, true, D::kSmallDateTime),
    Fact(u"DATETIME2", G::kDate, false, false, true, true, D::kDateTime2),
    Fact(u"DATETIMEOFFSET", G::kDate, false, false, true, true, D::kDateTimeOffset),
    Fact(u"UNIQUEIDENTIFIER", G::kGuid, false, false, true, true),
    Fact(u"SQL_VARIANT", G::kOther, false, false, false, false),
    Fact(u"GEOMETRY", G::kOther, false, false, false, false),
    Fact(u"GEOGRAPHY", G::kOther, false, false, false, false),
    Fact(u"HIERARCHYID", G::kOther, false, false, false, false),
};

constexpr SqlTypeFacts kUnknown = Fact(u"", G::kOther, false, false, false, false);

}  // namespace

const SqlTypeFacts& TypeFacts(std::u16string_view sqlType) {
    const std::u16string bare = BareTypeName(sqlType);
    for (const SqlTypeFacts& f : kFacts)
        if (bare == f.name) return f;
    return kUnknown;
}

}  // namespace zv
