#pragma once

#include <string>

#include "frame/ZVExport.h"

// An OLE-Automation-style date: days since 1899-12-30 00:00 as a double
// (the fraction is the time of day), with a status.
class ZV_EXPORT CZVDateTime {
public:
    enum DateTimeStatus { dtsValid = 0, dtsInvalid = 1, dtsNull = 2 };

    CZVDateTime();                        // valid, 1899-12-30 00:00:00
    explicit CZVDateTime(double value);   // valid
    CZVDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);  // invalid when out of range

    static CZVDateTime Null();
    static CZVDateTime Invalid();

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    double GetValue() const { return m_value; }

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetMillisecond() const;

    // strftime-style formatting (%Y %m %d %H %M %S and the other usual
    // directives); empty for a null date, "Invalid DateTime" for an invalid
    // one and for a value outside the years 1 to 9999.
    std::u16string Format(std::u16string format) const;

    // Locale-aware conversion of a text to a date (see docs/DATES.md for the
    // accepted forms). Returns false and leaves the date invalid on failure.
    bool ParseDateTime(std::u16string text);

    bool operator==(const CZVDateTime& other) const;

    // Order of day and month in numeric dates whose year comes last and
    // whose separator is "/" or "-" (day.month.year with "." is always day
    // first): doLocale takes it from the LC_TIME locale's date format
    // (day first when "%d" precedes "%m"; month first in the C locale).
    enum DateOrder { doLocale = 0, doMonthDay = 1, doDayMonth = 2 };
    static void SetDateOrder(int order);
    static int GetDateOrder();
    // doMonthDay or doDayMonth, as the parser uses it now.
    static int GetEffectiveDateOrder();

private:
    double m_value = 0.0;
    DateTimeStatus m_status = dtsValid;
};
