#pragma once

// What the library needs to know about each SQL Server type, in one table:
// whether its text is national (N'...'), whether it is a long legacy type
// (TEXT, NTEXT, IMAGE), whether "=" can find a row by it and whether that
// comparison is exact, and which date or time kind it is. Conversion,
// paging, key texts and the row statements ask here instead of keeping
// their own lists of type names.
//
//   const zv::SqlTypeFacts& f = zv::TypeFacts(u"nvarchar(20)");
//   f.national;    // true: literals are N'...'
//   f.comparable;  // true: [c] = N'...' finds the row

#include <string_view>

#include "frame/ZVExport.h"

namespace zv {

enum class SqlDateKind { kNone, kDate, kTime, kDateTime, kSmallDateTime, kDateTime2, kDateTimeOffset };

enum class SqlTypeGroup { kOther, kText, kBinary, kExactNumber, kApproxNumber, kBit, kDate, kGuid, kRowVersion };

struct SqlTypeFacts {
    const char16_t* name = u"";  // upper case, as BareTypeName gives it
    SqlTypeGroup group = SqlTypeGroup::kOther;
    bool national = false;    // text kept as UTF-16: literals are N'...'
    bool longLegacy = false;  // TEXT, NTEXT, IMAGE: no "=", no ORDER BY, no index
    // "[c] = literal" is accepted by the server (not XML, spatial, row
    // versions, SQL_VARIANT or the long legacy types).
    bool comparable = false;
    // A comparable value read by the library and written back as a literal
    // equals the stored value only (text and binary are made exact by the
    // row statements, which compare their bytes).
    bool exact = false;
    bool single = false;      // REAL: a 4-byte float
    SqlDateKind date = SqlDateKind::kNone;
};

// The facts of a type given as a column reports it ("nvarchar", "NVARCHAR(20)",
// "varbinary(max)", any case). An unknown type gets the facts of an
// uncomparable one.
ZV_EXPORT const SqlTypeFacts& TypeFacts(std::u16string_view sqlType);

}  // namespace zv
