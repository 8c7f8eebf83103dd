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

// True when the text is one expression that can stand in a statement the
// library writes (a default, a computed column, a CHECK, an index filter):
// not empty, quotes, brackets and parentheses closed and never closing
// more than was opened, and outside literals and quoted names no ";", no
// comment and no line that is a batch separator (GO). A text such as
// "1); DROP TABLE t; --" read from a description file is refused.
ZV_EXPORT bool IsSingleExpression(std::u16string_view text);
// The text when it is such an expression; otherwise throws
// CZVMSSQLAzureException naming `what` (for example "the default of column c").
ZV_EXPORT std::u16string CheckedExpression(std::u16string_view text, std::u16string_view what);
// True for a name that needs no quoting and may stand bare where SQL Server
// takes no quoted name (a collation): letters, digits and "_", not starting
// with a digit.
ZV_EXPORT bool IsPlainIdentifier(std::u16string_view text);
// The text without parentheses that enclose all of it: "((0))" gives "0",
// "(a)+(b)" stays as it is.
ZV_EXPORT std::u16string WithoutOuterParentheses(std::u16string_view text);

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
