#pragma once

// How result columns of an ODBC driver become access-layer values, and how
// parameters are bound.

#include <cstdint>
#include <string>
#include <vector>

#include "ado/ZVOdbcApi.h"
#include "ado/ZVProvider.h"
#include "frame/ZVOleDate.h"

namespace zv {

// How a column is fetched and turned into a value.
enum class OdbcValueKind {
    kBool,      // VT_BOOL from SQL_C_BIT
    kUInt8,     // VT_UI1 (tinyint)
    kInt16,     // VT_I2
    kInt32,     // VT_I4
    kInt64,     // VT_I8
    kReal,      // VT_R4
    kDouble,    // VT_R8
    kDecimal,   // VT_DECIMAL, exact, read as text
    kMoney,     // VT_CY, read as text
    kDateTime,  // VT_DATE (datetime, smalldatetime)
    // The newer date and time types, read from the driver's date/time
    // structures and written as the library's text (VT_BSTR): the driver's
    // own text has unpadded years ("1-01-01" for 0001-01-01).
    kDate,            // date from SQL_C_TYPE_DATE
    kTime,            // time from SQL_C_SS_TIME2 (SQL_C_TYPE_TIME for other drivers' time)
    kDateTime2,       // datetime2 from SQL_C_TYPE_TIMESTAMP
    kDateTimeOffset,  // datetimeoffset from SQL_C_SS_TIMESTAMPOFFSET
    kDateText,        // time or datetimeoffset as the driver's text, its year padded to four digits
    kText,      // VT_BSTR read as UTF-16
    kBinary,    // VT_ARRAY|VT_UI1
};

struct OdbcColumnPlan {
    ProviderColumn column;
    OdbcValueKind kind = OdbcValueKind::kText;
    SQLSMALLINT cType = SQL_C_WCHAR;
    // Bytes of one value in a bound buffer (terminator included); 0 for
    // long values that are read in chunks.
    SQLLEN bufferBytes = 0;
    // kTime, kDateTime2, kDateTimeOffset: the column's fraction digits (its
    // scale, 0 to 7).
    int fractionDigits = 0;
};

// SQL Server's own C types and structures for time and datetimeoffset, as
// Microsoft's driver and FreeTDS define them.
inline constexpr SQLSMALLINT kSqlCSsTime2 = 0x4000;
inline constexpr SQLSMALLINT kSqlCSsTimestampOffset = 0x4001;
struct OdbcTime2 {
    SQLUSMALLINT hour;
    SQLUSMALLINT minute;
    SQLUSMALLINT second;
    SQLUINTEGER fraction;  // nanoseconds
};
struct OdbcTimestampOffset {
    SQLSMALLINT year;
    SQLUSMALLINT month;
    SQLUSMALLINT day;
    SQLUSMALLINT hour;
    SQLUSMALLINT minute;
    SQLUSMALLINT second;
    SQLUINTEGER fraction;  // nanoseconds
    SQLSMALLINT timezoneHour;
    SQLSMALLINT timezoneMinute;
};

// The parts of a fetched date/time buffer of a kDate, kTime, kDateTime2,
// kDateTimeOffset or kDateTime column, and the kind of its text. A datetime
// is rounded to the millisecond and checked: a date the calendar does not
// have throws CZVComError(DB_E_CANTCONVERTVALUE).
SqlDateTimeParts DatePartsFromBuffer(const OdbcColumnPlan& plan, const void* data, SqlDateTimeKind& kind);
// The library's text of a fetched date/time buffer of a kDate, kTime,
// kDateTime2 or kDateTimeOffset column, into out (kSqlDateTimeTextSize
// units); returns the length.
std::size_t DateTextFromBuffer(const OdbcColumnPlan& plan, const void* data, char16_t* out);
// A driver's date text with its year padded to four digits ("1-01-01
// 00:00:00 +01:00" becomes "0001-01-01 00:00:00 +01:00"); a text that does
// not begin with a year is kept. Writes at most units + 3 code units; returns
// the length.
std::size_t PadDateTextYear(const char16_t* text, std::size_t units, char16_t* out);

// The plan for a column from what the driver says about it. typeName is the
// server's type name (SQL_DESC_TYPE_NAME), which tells money from decimal,
// datetime from datetime2 and timestamp from binary.
// serverDateTimeTypes: the driver takes SQL Server's C types for time and
// datetimeoffset; otherwise their texts are read (kDateText).
OdbcColumnPlan PlanColumn(const std::u16string& name, SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT decimalDigits,
                          SQLSMALLINT nullable, const std::u16string& typeName, bool serverDateTimeTypes = true);

// The value of a fetched buffer (indicator SQL_NULL_DATA gives VT_NULL).
// Throws CZVComError when the driver's data cannot be read (a decimal text
// that is not a number).
ZVAdoValue ValueFromBuffer(const OdbcColumnPlan& plan, const void* data, SQLLEN indicator);

// Value for a whole long value read in chunks.
ZVAdoValue ValueFromLong(const OdbcColumnPlan& plan, std::vector<std::uint8_t>&& bytes);

// OLE dates and ODBC timestamps.
double OleDateFromTimestamp(const SQL_TIMESTAMP_STRUCT& ts);
bool TimestampFromOleDate(double date, SQL_TIMESTAMP_STRUCT& ts);

// One bound parameter: the buffer stays alive until the statement ran.
struct OdbcParamBinding {
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT decimalDigits = 0;
    std::vector<std::uint8_t> buffer;
    SQLLEN indicator = 0;
};

// The binding of a parameter by its value's type (text as nvarchar, bytes as
// varbinary, exact decimals as decimal text, ...) and, for NULL values, by
// its declared data type. Throws CZVComError(DISP_E_TYPEMISMATCH) for values
// that cannot be sent.
//
// Text longer than 4,000 characters and bytes longer than 8,000: with
// unlimitedLength (Microsoft's driver) they are bound as SQL_WVARCHAR or
// SQL_VARBINARY with column size 0 (SQL_SS_LENGTH_UNLIMITED), which that
// driver sends as nvarchar(max) or varbinary(max); the long-data types
// would reach the server as the old ntext and image, which cannot be
// compared with the max types. Otherwise (FreeTDS, which turns the long
// types into the max types itself with TDS 7.2 and later, and other
// drivers) as SQL_WLONGVARCHAR or SQL_LONGVARBINARY with their length.
OdbcParamBinding BindingFor(const ProviderParameter& p, bool unlimitedLength = false);

// One parameter of an array execution, bound column-wise: the values of all
// sets side by side in slots of elementBytes, with one indicator each.
struct OdbcArrayBinding {
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT decimalDigits = 0;
    SQLLEN elementBytes = 1;
    std::vector<std::uint8_t> buffer;
    std::vector<SQLLEN> indicators;
};

// The binding of parameter `column` over all sets: the values of one
// parameter share one C and SQL type (32-bit integers widen to 64 when the
// column holds both, short text and bytes become long when one value is);
// NULL values take the column's binding. Values of kinds that cannot share
// one binding (text and numbers) throw CZVComError(DISP_E_TYPEMISMATCH).
OdbcArrayBinding ArrayBindingFor(const ProviderParameter& shape, const std::vector<std::vector<ZVAdoValue>>& sets,
                                 std::size_t column, bool unlimitedLength);

// The ODBC SQL type for a declared parameter data type.
SQLSMALLINT SqlTypeFor(DataTypeEnum type);

}  // namespace zv
