#pragma once

// Writing names and literals into Transact-SQL text.

#include <string>
#include <string_view>

#include "frame/ZVExport.h"
#include "frame/ZVSqlQuote.h"  // names and text literals

class CZVVariant;

namespace zv {

// True for a plain numeric literal: optional sign, digits with an optional
// fraction (at least one digit), optional exponent. Nothing else.
ZV_EXPORT bool IsPlainNumber(std::u16string_view text);
// The bare type name of an SQL type text in upper case ("varchar(20)" gives
// VARCHAR, "VARBINARY(MAX)" stays VARBINARY(MAX)).
ZV_EXPORT std::u16string BareTypeName(std::u16string_view sqlType);
// SQL Server's clock functions as a column default calls them: getdate(),
// getutcdate(), sysdatetime(), sysutcdatetime(), sysdatetimeoffset() and
// CURRENT_TIMESTAMP (any case).
ZV_EXPORT bool IsClockFunction(std::u16string_view text);
// newid() and newsequentialid() (any case), the defaults of
// UNIQUEIDENTIFIER columns.
ZV_EXPORT bool IsGuidFunction(std::u16string_view text);
// The schema a name without one lives in: the given schema, or dbo when it
// is empty ("[].[t]" names no table).
ZV_EXPORT std::u16string EffectiveSchema(std::u16string_view schema);

}  // namespace zv

// A value written as a Transact-SQL literal for a column of the given SQL
// type. The form follows the value's own data type:
// - NULL values give NULL;
// - raw bytes give 0x followed by two lower-case hex digits per byte;
// - numbers and booleans are written bare with "," turned into "." when the
//   text is a plain numeric literal, NULL when it is empty, and as a quoted
//   text literal otherwise, so that a value never changes the statement;
// - texts are quoted with every ' doubled, N'...' unless the type is CHAR,
//   VARCHAR or TEXT;
// - dates and other values: CURRENT_TIMESTAMP and getdate() bare, anything
//   else '...'.
// forDefault: the value is a column default; then the text "NULL" (exact
// case) is written as an empty literal (NULL for numbers and booleans), as
// other systems store an empty default that way, and the server's own
// default functions stay calls: clock functions for dates (and
// DATETIMEOFFSET), newid() and newsequentialid() for UNIQUEIDENTIFIER. Row
// and filter values keep the text "NULL" as it is.
ZV_EXPORT std::u16string FormatSQLValue(CZVVariant* value, std::u16string sqlType, int forDefault = 0);
ZV_EXPORT std::u16string FormatSQLValue(const CZVVariant& value, std::u16string sqlType, int forDefault = 0);
