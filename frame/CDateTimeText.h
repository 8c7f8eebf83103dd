#pragma once

#include <string>

#include "frame/CZVDateTime.h"
#include "frame/ZVExport.h"

// Splits a date/time text into its date, time, fraction and zone parts and
// decides whether it is a usable date. Numeric fields are 0 when absent.
class ZV_EXPORT CDateTimeText {
public:
    CDateTimeText();
    explicit CDateTimeText(std::u16string text);

    // Clears all fields and parses the text; 1 when it is usable, else 0.
    int Parse(std::u16string text);

    int GetYear() const { return m_nYear; }
    int GetMonth() const { return m_nMonth; }
    int GetDay() const { return m_nDay; }
    int GetHour() const { return m_nHour; }
    int GetMinute() const { return m_nMinute; }
    int GetSecond() const { return m_nSecond; }
    int IsValid() const { return m_bValid; }
    int HasDate() const { return m_bHasDate; }
    int HasTime() const { return m_bHasTime; }

    std::u16string GetInputText() const { return m_strInput; }
    std::u16string GetDateText() const { return m_strDate; }
    // The zone suffix with its sign ("+02"), empty when there is none.
    std::u16string GetZoneText() const { return m_strZone; }
    // The date value that the text converted to (valid only when the whole
    // text converted).
    CZVDateTime GetDateTime() const { return m_dateTime; }

    // Date text, a blank and time text, trimmed (fraction and zone removed).
    std::u16string GetDateTimeText() const { return m_strDateTime; }
    // Time text without fraction and zone.
    std::u16string GetTimeText() const { return m_strTime; }
    // The fraction with its point (".123456"); with digits > 0 at most that
    // many digits.
    std::u16string GetFraction(int digits) const;
    // GetFraction(digits) read as an integer (".123" gives 123).
    long long GetFractionValue(int digits) const;

    // The fields written with leading zeros and cut to their last width
    // characters (FormatYear(4) of year 99 gives "0099").
    std::u16string FormatYear(int width) const;
    std::u16string FormatMonth(int width) const;
    std::u16string FormatDay(int width) const;
    std::u16string FormatHour(int width) const;
    std::u16string FormatMinute(int width) const;
    std::u16string FormatSecond(int width) const;

private:
    void Clear();
    int Finish(int result);

    int m_nYear = 0;
    int m_nMonth = 0;
    int m_nDay = 0;
    int m_nHour = 0;
    int m_nMinute = 0;
    int m_nSecond = 0;
    std::u16string m_strInput;
    std::u16string m_strDateTime;
    std::u16string m_strDate;
    std::u16string m_strTime;
    std::u16string m_strFraction;
    std::u16string m_strZone;
    int m_bValid = 0;
    int m_bHasDate = 0;
    int m_bHasTime = 0;
    CZVDateTime m_dateTime = CZVDateTime::Invalid();
};
