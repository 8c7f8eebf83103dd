#include "frame/CZVDateTime.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "frame/ZVString.h"

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

const std::int64_t kOleEpoch = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

bool InRange(int year, int month, int day, int hour, int minute, int second) {
    return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) &&
           hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// OLE date of a day and a time of day in milliseconds: the integer part
// counts days from 1899-12-30, the fraction is the time (also for negative
// days, where it is subtracted).
double ToOle(int year, int month, int day, std::int64_t msOfDay) {
    const double days = static_cast<double>(DaysFromCivil(year, month, day) - kOleEpoch);
    const double time = static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay);
    return days >= 0 ? days + time : days - time;
}

struct Parts {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, ms = 0;
};

Parts FromOle(double value) {
    Parts p;
    if (!std::isfinite(value)) return p;
    double whole = std::trunc(value);
    std::int64_t days = static_cast<std::int64_t>(whole);
    std::int64_t ms = std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += value < 0 ? -1 : 1;
    }
    CivilFromDays(days + kOleEpoch, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3600000);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.ms = static_cast<int>(ms % 1000);
    return p;
}

// ---- the day/month order of numeric dates ---------------------------------

std::atomic<int> g_dateOrder{CZVDateTime::doLocale};

// The order of the LC_TIME locale's date format, read once.
int ReadLocaleOrder() {
    int order = CZVDateTime::doMonthDay;
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (loc != static_cast<locale_t>(0)) {
        const char* fmt = nl_langinfo_l(D_FMT, loc);
        std::string f = fmt ? fmt : "";
        std::size_t d = f.find("%d");
        if (d == std::string::npos) d = f.find("%e");
        std::size_t m = f.find("%m");
        // "%d.%m.%Y", "%d/%m/%y": day first.
        if (d != std::string::npos && m != std::string::npos && d < m) order = CZVDateTime::doDayMonth;
        freelocale(loc);
    }
    return order;
}

int LocaleOrder() {
    static const int order = ReadLocaleOrder();
    return order;
}

// ---- text scanner ---------------------------------------------------------

struct Scanner {
    const std::u16string& s;
    std::size_t i = 0;

    bool End() const { return i >= s.size(); }
    char16_t Peek() const { return End() ? u'\0' : s[i]; }
    void SkipBlanks() {
        while (!End() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    }
    // Reads 1..maxDigits decimal digits; the count read goes to digits.
    bool Number(int maxDigits, int& value, int& digits) {
        value = 0;
        digits = 0;
        while (!End() && s[i] >= u'0' && s[i] <= u'9') {
            if (digits == maxDigits) return false;
            value = value * 10 + (s[i] - u'0');
            ++digits;
            ++i;
        }
        return digits > 0;
    }
    bool Accept(char16_t c) {
        if (Peek() == c) {
            ++i;
            return true;
        }
        return false;
    }
    bool AcceptWordNoCase(const char16_t* w) {
        std::size_t j = i;
        for (; *w; ++w, ++j) {
            if (j >= s.size()) return false;
            char16_t c = s[j];
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
            if (c != *w) return false;
        }
        i = j;
        return true;
    }
};

bool IsDateSep(char16_t c) { return c == u'-' || c == u'/' || c == u'.'; }

int ExpandYear(int year, int digits) {
    if (digits == 2) return year < 30 ? 2000 + year : 1900 + year;
    return year;
}

// date := YYYY sep M sep D | A sep B sep YY[YY]
bool ParseDate(Scanner& sc, int& year, int& month, int& day) {
    int a, b, c, da, db, dc;
    if (!sc.Number(4, a, da)) return false;
    char16_t sep = sc.Peek();
    if (!IsDateSep(sep)) return false;
    ++sc.i;
    if (!sc.Number(2, b, db)) return false;
    if (!sc.Accept(sep)) return false;
    if (da == 4) {
        if (!sc.Number(2, c, dc)) return false;
        year = a;
        month = b;
        day = c;
        return true;
    }
    if (da > 2) return false;
    if (!sc.Number(4, c, dc) || (dc != 2 && dc != 4)) return false;
    year = ExpandYear(c, dc);
    bool dayFirst = sep == u'.' || CZVDateTime::GetEffectiveDateOrder() == CZVDateTime::doDayMonth;
    month = dayFirst ? b : a;
    day = dayFirst ? a : b;
    return true;
}

// time := H:MM[:SS[.fraction]] [AM|PM]
bool ParseTime(Scanner& sc, int& hour, int& minute, int& second, int& ms) {
    int dh, dm, ds;
    if (!sc.Number(2, hour, dh)) return false;
    if (!sc.Accept(u':')) return false;
    if (!sc.Number(2, minute, dm) || dm != 2) return false;
    second = 0;
    ms = 0;
    if (sc.Accept(u':')) {
        if (!sc.Number(2, second, ds) || ds != 2) return false;
        if (sc.Accept(u'.')) {
            double scale = 100.0, frac = 0.0;
            bool any = false;
            while (!sc.End() && sc.Peek() >= u'0' && sc.Peek() <= u'9') {
                frac += (sc.Peek() - u'0') * scale;
                scale /= 10.0;
                ++sc.i;
                any = true;
            }
            if (!any) return false;
            ms = static_cast<int>(frac);  // whole milliseconds, the rest is dropped
        }
    }
    std::size_t save = sc.i;
    sc.SkipBlanks();
    bool pm = sc.AcceptWordNoCase(u"PM");
    bool am = !pm && sc.AcceptWordNoCase(u"AM");
    if (am || pm) {
        if (hour < 1 || hour > 12) return false;
        if (pm && hour != 12) hour += 12;
        if (am && hour == 12) hour = 0;
    } else {
        sc.i = save;
    }
    return true;
}

}  // namespace

CZVDateTime::CZVDateTime() = default;

CZVDateTime::CZVDateTime(double value) : m_value(value), m_status(dtsValid) {}

CZVDateTime::CZVDateTime(int year, int month, int day, int hour, int minute, int second) {
    if (InRange(year, month, day, hour, minute, second)) {
        m_value = ToOle(year, month, day, (hour * 3600LL + minute * 60LL + second) * 1000LL);
        m_status = dtsValid;
    } else {
        m_value = 0.0;
        m_status = dtsInvalid;
    }
}

CZVDateTime CZVDateTime::Null() {
    CZVDateTime d;
    d.m_status = dtsNull;
    return d;
}

CZVDateTime CZVDateTime::Invalid() {
    CZVDateTime d;
    d.m_status = dtsInvalid;
    return d;
}

int CZVDateTime::GetYear() const { return FromOle(m_value).year; }
int CZVDateTime::GetMonth() const { return FromOle(m_value).month; }
int CZVDateTime::GetDay() const { return FromOle(m_value).day; }
int CZVDateTime::GetHour() const { return FromOle(m_value).hour; }
int CZVDateTime::GetMinute() const { return FromOle(m_value).minute; }
int CZVDateTime::GetSecond() const { return FromOle(m_value).second; }
int CZVDateTime::GetMillisecond() const { return FromOle(m_value).ms; }

std::u16string CZVDateTime::Format(std::u16string format) const {
    if (m_status == dtsNull) return std::u16string();
    if (m_status == dtsInvalid) return u"Invalid DateTime";
    if (format.empty()) return std::u16string();
    Parts p = FromOle(m_value);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    std::int64_t days = DaysFromCivil(p.year, p.month, p.day);
    tm.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    tm.tm_yday = static_cast<int>(days - DaysFromCivil(p.year, 1, 1));
    tm.tm_isdst = 0;
    // %Y always with four digits (strftime writes "100" for the year 100).
    std::string f;
    {
        std::string raw = zv::ToUtf8(format);
        char year[8];
        std::snprintf(year, sizeof year, "%04d", p.year);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '%' && i + 1 < raw.size()) {
                if (raw[i + 1] == 'Y') {
                    f += year;
                } else {
                    f += raw[i];
                    f += raw[i + 1];
                }
                ++i;
            } else {
                f += raw[i];
            }
        }
    }
    std::string out(64 + f.size() * 8, '\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::size_t n = std::strftime(out.data(), out.size(), f.c_str(), &tm);
        if (n > 0 || out.size() > 65536) {
            out.resize(n);
            return zv::FromUtf8(out);
        }
        out.resize(out.size() * 4);
    }
    return std::u16string();
}

bool CZVDateTime::ParseDateTime(std::u16string text) {
    m_value = 0.0;
    m_status = dtsInvalid;
    std::u16string t = zv::Trim(text);
    if (t.empty()) return false;
    Scanner sc{t};
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0, ms = 0;
    bool hasDate = false, hasTime = false;
    std::size_t start = sc.i;
    if (ParseDate(sc, year, month, day)) {
        hasDate = true;
        if (!sc.End()) {
            std::size_t before = sc.i;
            sc.SkipBlanks();
            bool sep = sc.i > before;
            if (!sep && (sc.Peek() == u'T' || sc.Peek() == u't')) {
                ++sc.i;
                sep = true;
            }
            if (!sep) return false;
        }
    } else {
        sc.i = start;
        year = 1899;
        month = 12;
        day = 30;
    }
    if (!sc.End()) {
        if (!ParseTime(sc, hour, minute, second, ms)) return false;
        hasTime = true;
        sc.SkipBlanks();
    }
    if (!sc.End() || (!hasDate && !hasTime)) return false;
    if (!InRange(year, month, day, hour, minute, second)) return false;
    m_value = ToOle(year, month, day, (hour * 3600LL + minute * 60LL + second) * 1000LL + ms);
    m_status = dtsValid;
    return true;
}

bool CZVDateTime::operator==(const CZVDateTime& other) const {
    if (m_status != other.m_status) return false;
    return m_status != dtsValid || m_value == other.m_value;
}

void CZVDateTime::SetDateOrder(int order) {
    g_dateOrder = (order == doMonthDay || order == doDayMonth) ? order : doLocale;
}

int CZVDateTime::GetDateOrder() { return g_dateOrder; }

int CZVDateTime::GetEffectiveDateOrder() {
    int order = g_dateOrder;
    return order == doLocale ? LocaleOrder() : order;
}
