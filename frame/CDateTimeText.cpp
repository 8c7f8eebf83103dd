#include "frame/CDateTimeText.h"

#include <string>
#include <vector>

#include "frame/ZVString.h"

namespace {

bool IsDigits(const std::u16string& s) {
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

std::u16string Without(std::u16string s, std::u16string_view chars) {
    std::u16string out;
    out.reserve(s.size());
    for (char16_t c : s) {
        if (chars.find(c) == std::u16string_view::npos) out += c;
    }
    return out;
}

// Digits read as a number; saturates instead of overflowing.
int PieceNumber(const std::u16string& s) {
    long long v = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') break;
        v = v * 10 + (c - u'0');
        if (v > 1000000000) return 1000000000;
    }
    return static_cast<int>(v);
}

std::u16string LastChars(const std::u16string& s, int width) {
    if (width <= 0) return std::u16string();
    std::size_t w = static_cast<std::size_t>(width);
    return s.size() <= w ? s : s.substr(s.size() - w);
}

std::u16string Number(int value) { return zv::FromAscii(std::to_string(value)); }

// The number after the given count of zeros.
std::u16string Padded(std::size_t zeros, int value) {
    std::u16string s(zeros, u'0');
    s += Number(value);
    return s;
}

// A "T" between a digit and a digit separates date and time (ISO 8601).
std::u16string IsoSeparatorToBlank(std::u16string s) {
    if (s.find(u' ') != std::u16string::npos) return s;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        if ((s[i] == u'T' || s[i] == u't') && s[i - 1] >= u'0' && s[i - 1] <= u'9' && s[i + 1] >= u'0' &&
            s[i + 1] <= u'9') {
            s[i] = u' ';
            break;
        }
    }
    return s;
}

}  // namespace

CDateTimeText::CDateTimeText() = default;

CDateTimeText::CDateTimeText(std::u16string text) { Parse(std::move(text)); }

void CDateTimeText::Clear() { *this = CDateTimeText(); }

int CDateTimeText::Finish(int result) {
    m_bValid = result ? 1 : 0;
    return result;
}

int CDateTimeText::Parse(std::u16string text) {
    Clear();
    m_strInput = text;

    std::u16string t = zv::Trim(text);
    if (t.empty()) return 0;
    t = IsoSeparatorToBlank(t);

    // Date and time pieces.
    std::size_t blank = t.find(u' ');
    if (blank == std::u16string::npos) {
        if (t.find(u':') != std::u16string::npos)
            m_strTime = t;
        else
            m_strDate = t;
    } else {
        std::u16string first = t.substr(0, blank);
        std::u16string rest = zv::Trim(t.substr(blank + 1));
        if (first.find(u':') != std::u16string::npos) {
            m_strTime = first;
            m_strDate = rest;
        } else {
            m_strDate = first;
            m_strTime = rest;
        }
    }

    // Zone and fraction come off the time.
    if (!m_strTime.empty()) {
        std::size_t plus = m_strTime.rfind(u'+');
        if (plus != std::u16string::npos && plus > 0) {
            m_strZone = m_strTime.substr(plus);
            m_strTime.erase(plus);
        }
        std::size_t minus = m_strTime.rfind(u'-');
        if (minus != std::u16string::npos && minus > 0) {
            m_strZone = m_strTime.substr(minus);
            m_strTime.erase(minus);
        }
        std::size_t point = m_strTime.rfind(u'.');
        if (point != std::u16string::npos) {
            m_strFraction = m_strTime.substr(point);
            m_strTime.erase(point);
        }
    }
    m_bHasDate = m_strDate.empty() ? 0 : 1;
    m_bHasTime = m_strTime.empty() ? 0 : 1;

    // Only digits besides the separators.
    std::u16string fractionDigits = m_strFraction;
    while (!fractionDigits.empty() && fractionDigits.front() == u'.') fractionDigits.erase(0, 1);
    while (!fractionDigits.empty() && fractionDigits.back() == u'.') fractionDigits.pop_back();
    if (!IsDigits(Without(m_strDate, u"./-")) || !IsDigits(Without(m_strTime, u":")) || !IsDigits(fractionDigits))
        return Finish(0);

    std::u16string joined = m_strDate;
    joined += u' ';
    joined += m_strTime;
    m_strDateTime = zv::Trim(joined);

    CZVDateTime whole;
    if (whole.ParseDateTime(m_strDateTime)) {
        m_dateTime = whole;
        m_nYear = whole.GetYear();
        m_nMonth = whole.GetMonth();
        m_nDay = whole.GetDay();
        m_nHour = whole.GetHour();
        m_nMinute = whole.GetMinute();
        m_nSecond = whole.GetSecond();
        std::u16string year4 = LastChars(Padded(3, m_nYear), 4);
        if (m_strDateTime.find(year4) != std::u16string::npos) return Finish(1);
        bool timeOnly = m_nYear == 1899;
        m_nYear = m_nMonth = m_nDay = 0;
        if (timeOnly) return Finish(1);
    } else if (!m_strTime.empty()) {
        CZVDateTime time;
        if (time.ParseDateTime(m_strTime)) {
            m_nHour = time.GetHour();
            m_nMinute = time.GetMinute();
            m_nSecond = time.GetSecond();
        }
    }

    if (m_strDate.empty()) return Finish(1);

    // A date the conversion rejected: find the year among three pieces and
    // make what sense can be made of the other two.
    std::u16string d = m_strDate;
    for (char16_t& c : d) {
        if (c == u'/' || c == u'.') c = u'-';
    }
    std::vector<std::u16string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t dash = d.find(u'-', start);
        pieces.push_back(d.substr(start, dash == std::u16string::npos ? std::u16string::npos : dash - start));
        if (dash == std::u16string::npos) break;
        start = dash + 1;
    }
    if (pieces.size() != 3) return Finish(0);

    int yearIndex = -1;
    for (int i = 2; i >= 0; --i) {
        if (pieces[i].size() == 4) {
            yearIndex = i;
            break;
        }
    }
    if (yearIndex < 0) return Finish(0);
    const std::u16string yearPiece = pieces[yearIndex];
    m_nYear = PieceNumber(yearPiece);
    pieces.erase(pieces.begin() + yearIndex);
    const std::u16string& first = pieces[0];
    const std::u16string& second = pieces[1];
    int a = PieceNumber(first);
    int b = PieceNumber(second);

    if (a > 12 && b > 12) return Finish(0);
    if (a == b) {
        m_nMonth = m_nDay = a;
        return Finish(1);
    }

    std::u16string probe = zv::ReplaceAll(m_strDate, yearPiece, u"1999");
    int replacement = 0;
    if (a == 0) {
        replacement = second == u"11" ? 12 : 11;
        probe = zv::ReplaceAll(probe, first, Number(replacement));
    }
    if (b == 0) {
        replacement = first == u"11" ? 12 : 11;
        probe = zv::ReplaceAll(probe, second, Number(replacement));
    }
    CZVDateTime probed;
    if (!probed.ParseDateTime(probe)) return Finish(0);
    m_nMonth = probed.GetMonth();
    m_nDay = probed.GetDay();
    if (replacement != 0) {
        if (m_nMonth == replacement)
            m_nMonth = 0;
        else if (m_nDay == replacement)
            m_nDay = 0;
    }
    return Finish(1);
}

std::u16string CDateTimeText::GetFraction(int digits) const {
    if (digits > 0 && m_strFraction.size() > static_cast<std::size_t>(digits))
        return m_strFraction.substr(0, static_cast<std::size_t>(digits) + 1);
    return m_strFraction;
}

long long CDateTimeText::GetFractionValue(int digits) const {
    std::u16string f = GetFraction(digits);
    std::size_t i = 0;
    while (i < f.size() && f[i] == u'.') ++i;
    long long v = 0;
    for (; i < f.size() && f[i] >= u'0' && f[i] <= u'9'; ++i) {
        if (v > 99999999999999999LL) break;
        v = v * 10 + (f[i] - u'0');
    }
    return v;
}

std::u16string CDateTimeText::FormatYear(int width) const { return LastChars(Padded(3, m_nYear), width); }
std::u16string CDateTimeText::FormatMonth(int width) const { return LastChars(Padded(1, m_nMonth), width); }
std::u16string CDateTimeText::FormatDay(int width) const { return LastChars(Padded(1, m_nDay), width); }
std::u16string CDateTimeText::FormatHour(int width) const { return LastChars(Padded(1, m_nHour), width); }
std::u16string CDateTimeText::FormatMinute(int width) const { return LastChars(Padded(1, m_nMinute), width); }
std::u16string CDateTimeText::FormatSecond(int width) const { return LastChars(Padded(1, m_nSecond), width); }
