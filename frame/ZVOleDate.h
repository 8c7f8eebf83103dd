#pragma once

// OLE dates (days since 1899-12-30 00:00 as a double, the fraction the time
// of day; before 1899-12-30 the fraction still counts forward from
// midnight) to and from calendar parts.

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/ZVExport.h"

namespace zv {

struct OleDateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    int millisecond = 0;
};

// Days from 0001-01-01 to 9999-12-31 are valid, the range of SQL Server's
// date and datetime2. Before the epoch the time counts forward from
// midnight, so the last moment of 0001-01-01 is the smallest value.
inline constexpr double kOleDateMin = -693593.99999999;
inline constexpr double kOleDateMax = 2958465.99999999;

// Days since 1970-01-01 of a proleptic Gregorian date.
ZV_EXPORT std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);
// Days of a month (1 to 12) of a year.
ZV_EXPORT int DaysInMonth(int year, int month);

// False when a part is out of range.
ZV_EXPORT bool OleDateFromParts(const OleDateParts& parts, double& out);
// Rounds to the millisecond. False when the date is out of range or not a number.
ZV_EXPORT bool OleDateToParts(double date, OleDateParts& out);
// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.fff]]" (or with "T"), "HH:MM[:SS[.fff]]".
ZV_EXPORT bool ParseOleDate(std::u16string_view text, double& out);
// "YYYY-MM-DD HH:MM:SS" rounded to the second; the time alone when the
// date part is 1899-12-30, the date alone at midnight.
ZV_EXPORT std::u16string FormatOleDate(double date);

// A date or time value of the server's date and time types, as drivers
// hand them over in their date/time structures: calendar parts, the
// fraction of the second in nanoseconds and the offset from UTC.
struct SqlDateTimeParts {
    int year = 1, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    std::uint32_t nanosecond = 0;
    int offsetMinutes = 0;  // datetimeoffset: east of UTC positive
};
// The same moment in the other form (milliseconds from nanoseconds cut).
ZV_EXPORT SqlDateTimeParts SqlPartsOf(const OleDateParts& parts);
ZV_EXPORT OleDateParts OlePartsOf(const SqlDateTimeParts& parts);

enum class SqlDateTimeKind {
    kDate,            // "YYYY-MM-DD"
    kTime,            // "hh:mm:ss[.f]"
    kDateTime,        // "YYYY-MM-DD hh:mm:ss[.f]"
    kDateTimeOffset,  // "YYYY-MM-DD hh:mm:ss[.f] +hh:mm"
};
// The text of such a value as the server writes it itself (CONVERT style
// 121): a four-digit year, exactly fractionDigits (0 to 7, the column's
// scale) digits of the fraction, the offset with its sign. The year of
// 0001-01-01 is "0001", not "1": read back with its year padded, a date
// keeps its century. out holds kSqlDateTimeTextSize units; returns the
// length (no terminator).
inline constexpr std::size_t kSqlDateTimeTextSize = 40;
ZV_EXPORT std::size_t FormatSqlDateTime(const SqlDateTimeParts& parts, SqlDateTimeKind kind, int fractionDigits,
                                        char* out);
ZV_EXPORT std::size_t FormatSqlDateTime(const SqlDateTimeParts& parts, SqlDateTimeKind kind, int fractionDigits,
                                        char16_t* out);

}  // namespace zv
