#include "frame/ZVOleDate.h"

#include <cmath>
#include <cstdio>

#include "frame/ZVString.h"

namespace zv {

std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

namespace {

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

const std::int64_t kOleEpoch = DaysFromCivil(1899, 12, 30);

}  // namespace

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2) return (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 29 : 28;
    return days[m - 1];
}

bool OleDateFromParts(const OleDateParts& p, double& out) {
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > DaysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 ||
        p.second < 0 || p.second > 59 || p.millisecond < 0 || p.millisecond > 999)
        return false;
    const std::int64_t days = DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) - kOleEpoch;
    const double frac = (p.hour * 3600000.0 + p.minute * 60000.0 + p.second * 1000.0 + p.millisecond) / 86400000.0;
    // Before the epoch the fraction counts forward from midnight of the day.
    out = days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
    return true;
}

// Calendar day (days since the epoch) and milliseconds of the day, rounded
// to the given unit of milliseconds.
static bool SplitOleDate(double date, std::int64_t unit, std::int64_t& day, std::int64_t& ms) {
    if (!std::isfinite(date) || date < kOleDateMin - 1 || date > kOleDateMax + 1) return false;
    const double whole = std::trunc(date);
    const double frac = std::fabs(date - whole);
    ms = std::llround(frac * 86400000.0 / static_cast<double>(unit)) * unit;
    day = static_cast<std::int64_t>(whole);
    if (ms >= 86400000) {
        ms -= 86400000;
        day += 1;
    }
    return true;
}

static bool PartsOf(std::int64_t day, std::int64_t ms, OleDateParts& out) {
    CivilFromDays(day + kOleEpoch, out.year, out.month, out.day);
    out.hour = static_cast<int>(ms / 3600000);
    out.minute = static_cast<int>(ms / 60000 % 60);
    out.second = static_cast<int>(ms / 1000 % 60);
    out.millisecond = static_cast<int>(ms % 1000);
    return out.year >= 1 && out.year <= 9999;
}

bool OleDateToParts(double date, OleDateParts& out) {
    std::int64_t day = 0, ms = 0;
    return SplitOleDate(date, 1, day, ms) && PartsOf(day, ms, out);
}

namespace {
// Reads exactly count digits, or with count < 0 one to nine digits (a
// longer run is no field of a date and would overflow).
bool Digits(std::u16string_view s, std::size_t& i, int count, int& value) {
    value = 0;
    int n = 0;
    const int most = count < 0 ? 9 : count;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        if (n == most) return count >= 0;
        value = value * 10 + (s[i] - u'0');
        ++i;
        ++n;
    }
    return count < 0 ? n > 0 : n == count;
}

bool ParseTime(std::u16string_view s, std::size_t& i, OleDateParts& p) {
    if (!Digits(s, i, -1, p.hour) || i >= s.size() || s[i] != u':') return false;
    ++i;
    if (!Digits(s, i, 2, p.minute)) return false;
    if (i < s.size() && s[i] == u':') {
        ++i;
        if (!Digits(s, i, 2, p.second)) return false;
        if (i < s.size() && s[i] == u'.') {
            ++i;
            int scale = 0;
            double frac = 0, unit = 0.1;
            while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
                frac += (s[i] - u'0') * unit;
                unit /= 10;
                ++i;
                ++scale;
            }
            if (scale == 0) return false;
            p.millisecond = static_cast<int>(std::lround(frac * 1000));
            if (p.millisecond > 999) p.millisecond = 999;
        }
    }
    return true;
}
}  // namespace

bool ParseOleDate(std::u16string_view text, double& out) {
    const std::u16string t = Trim(text);
    std::u16string_view s = t;
    OleDateParts p;
    std::size_t i = 0;
    if (s.size() >= 3 && (s[1] == u':' || s[2] == u':')) {
        if (!ParseTime(s, i, p) || i != s.size()) return false;
        return OleDateFromParts(p, out);
    }
    if (!Digits(s, i, 4, p.year) || i >= s.size() || (s[i] != u'-' && s[i] != u'/')) return false;
    const char16_t sep = s[i++];
    if (!Digits(s, i, -1, p.month) || i >= s.size() || s[i] != sep) return false;
    ++i;
    if (!Digits(s, i, -1, p.day)) return false;
    if (i < s.size()) {
        if (s[i] != u' ' && s[i] != u'T') return false;
        while (i < s.size() && s[i] == u' ') ++i;
        if (i < s.size() && s[i] == u'T') ++i;
        if (!ParseTime(s, i, p) || i != s.size()) return false;
    }
    return OleDateFromParts(p, out);
}

std::u16string FormatOleDate(double date) {
    std::int64_t day = 0, ms = 0;
    OleDateParts p;
    if (!SplitOleDate(date, 1000, day, ms) || !PartsOf(day, ms, p)) return u"";
    const bool hasTime = p.hour || p.minute || p.second;
    const bool hasDate = day != 0;
    char buf[40];
    if (hasDate && hasTime)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    else if (hasTime)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
    return FromAscii(buf);
}

namespace {

template <typename Char>
std::size_t WriteSqlDateTime(const SqlDateTimeParts& p, SqlDateTimeKind kind, int fractionDigits, Char* out) {
    std::size_t n = 0;
    auto put = [&](int v, int width) {
        if (v < 0) v = 0;
        for (int i = width - 1; i >= 0; --i, v /= 10) out[n + static_cast<std::size_t>(i)] = static_cast<Char>('0' + v % 10);
        n += static_cast<std::size_t>(width);
    };
    auto sep = [&](char c) { out[n++] = static_cast<Char>(c); };
    if (kind != SqlDateTimeKind::kTime) {
        put(p.year, 4);
        sep('-');
        put(p.month, 2);
        sep('-');
        put(p.day, 2);
        if (kind == SqlDateTimeKind::kDate) return n;
        sep(' ');
    }
    put(p.hour, 2);
    sep(':');
    put(p.minute, 2);
    sep(':');
    put(p.second, 2);
    const int digits = fractionDigits < 0 ? 0 : (fractionDigits > 7 ? 7 : fractionDigits);
    if (digits > 0) {
        // Nanoseconds to the scale's digits; a driver gives no digits the
        // column does not keep, so nothing is rounded away.
        std::uint32_t f = p.nanosecond % 1000000000u;
        for (int i = digits; i < 9; ++i) f /= 10;
        sep('.');
        put(static_cast<int>(f), digits);
    }
    if (kind == SqlDateTimeKind::kDateTimeOffset) {
        const int m = p.offsetMinutes < 0 ? -p.offsetMinutes : p.offsetMinutes;
        sep(' ');
        sep(p.offsetMinutes < 0 ? '-' : '+');
        put(m / 60, 2);
        sep(':');
        put(m % 60, 2);
    }
    return n;
}

}  // namespace

SqlDateTimeParts SqlPartsOf(const OleDateParts& o) {
    SqlDateTimeParts p;
    p.year = o.year;
    p.month = o.month;
    p.day = o.day;
    p.hour = o.hour;
    p.minute = o.minute;
    p.second = o.second;
    p.nanosecond = static_cast<std::uint32_t>(o.millisecond) * 1000000u;
    return p;
}

OleDateParts OlePartsOf(const SqlDateTimeParts& p) {
    OleDateParts o;
    o.year = p.year;
    o.month = p.month;
    o.day = p.day;
    o.hour = p.hour;
    o.minute = p.minute;
    o.second = p.second;
    o.millisecond = static_cast<int>(p.nanosecond / 1000000u);
    return o;
}

std::size_t FormatSqlDateTime(const SqlDateTimeParts& parts, SqlDateTimeKind kind, int fractionDigits, char* out) {
    return WriteSqlDateTime(parts, kind, fractionDigits, out);
}

std::size_t FormatSqlDateTime(const SqlDateTimeParts& parts, SqlDateTimeKind kind, int fractionDigits,
                              char16_t* out) {
    return WriteSqlDateTime(parts, kind, fractionDigits, out);
}

}  // namespace zv
