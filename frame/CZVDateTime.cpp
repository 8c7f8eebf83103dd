// The date value of the library: OLE dates with a status, parsed from and formatted to text.
#include "frame/CZVDateTime.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "frame/ZVOleDate.h"
#include "frame/ZVString.h"

namespace {

bool InRange(int year, int month, int day, int hour, int minute, int second) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= zv::DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
           second >= 0 && second <= 59;
}

// OLE date of parts already checked by InRange.
double ToOle(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
    double value = 0.0;
    zv::OleDateFromParts(zv::OleDateParts{year, month, day, hour, minute, second, ms}, value);
    return value;
}

// Parts of an OLE date, rounded to the millisecond; 1899-12-30 00:00 for a
// value that is no date.
zv::OleDateParts FromOle(double value) {
    zv::OleDateParts p;
    if (!zv::OleDateToParts(value, p)) p = zv::OleDateParts();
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
        m_value = ToOle(year, month, day, hour, minute, second);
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
int CZVDateTime::GetMillisecond() const { return FromOle(m_value).millisecond; }

std::u16string CZVDateTime::Format(std::u16string format) const {
    if (m_status == dtsNull) return std::u16string();
    if (m_status == dtsInvalid) return u"Invalid DateTime";
    if (format.empty()) return std::u16string();
    zv::OleDateParts p;
    // A value that is no calendar day (not a number, before year 1 or after
    // 9999) must not pass for 1899-12-30.
    if (!zv::OleDateToParts(m_value, p)) return u"Invalid DateTime";
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    const std::int64_t days = zv::DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day));
    tm.tm_wday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    tm.tm_yday = static_cast<int>(days - zv::DaysFromCivil(p.year, 1, 1));
    tm.tm_isdst = 0;
    // %Y always with four digits (strftime writes "24" for the year 24).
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
    m_value = ToOle(year, month, day, hour, minute, second, ms);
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
