// The value type: text or bytes with a character set and a data type, conversions and equality.
#include "frame/CZVVariant.h"

#include <locale.h>

#include <strings.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "frame/CZVSerializer.h"
#include "frame/ZVCharsets.h"

namespace {

locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// The leading number of a text in the value type's grammar: optional
// blanks and sign, digits with an optional fraction (at least one digit),
// then an optional exponent; or, signed or not, the words "nan" and "inf"
// that SetDouble writes for values that are no finite number. The C
// library's strtod alone would also read "0x10" as 16 (and "infinity",
// "0x1p3"), where GetInt64 and column defaults read 0, so the number values
// "0x10" and "16" compared equal. Outside the grammar the number is 0; an
// exponent too large gives infinity.
std::string NumberPrefix(const std::string& t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r'))) ++i;
    const std::size_t start = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    for (const char* word : {"nan", "inf"}) {
        if (t.size() - i >= 3 && strncasecmp(t.c_str() + i, word, 3) == 0 &&
            (t.size() == i + 3 || !std::isalnum(static_cast<unsigned char>(t[i + 3]))))
            return t.substr(start, i + 3 - start);
    }
    auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        return i - from;
    };
    std::size_t mantissa = digits();
    if (i < t.size() && t[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return std::string();
    std::size_t end = i;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() > 0) end = i;
    }
    return t.substr(start, end - start);
}

// Fixed-point text with six decimals, as "%f" writes it in the C locale.
template <typename T>
std::string FixedText(T value) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

// The "%f" text when it reads back as the same number, else the shortest
// text that does.
template <typename T>
std::string NumberText(T value) {
    std::string fixed = FixedText(value);
    if (!std::isfinite(value)) return fixed;
    T back{};
    auto r = std::from_chars(fixed.data(), fixed.data() + fixed.size(), back);
    if (r.ec == std::errc() && back == value) return fixed;
    char buf[64];
    auto s = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, s.ptr);
}

bool IsTextType(int type) { return type == dtString || type == dtNumber || type == dtBoolean || type == dtDateTime; }

}  // namespace

CZVVariant::CZVVariant() = default;

CZVVariant::CZVVariant(const CZVVariant& other) {
    if (other.m_pData) SetBytes(other.m_pData, static_cast<std::size_t>(other.m_nLength), other.m_nCharSet, other.m_nType);
    m_nCharSet = other.m_nCharSet;
    m_nType = other.m_nType;
}

CZVVariant::CZVVariant(const unsigned char* bytes, int length, int type) { SetBinary(bytes, length, type); }
CZVVariant::CZVVariant(const char* text, int charset, int type) { SetString(text, charset, type); }
CZVVariant::CZVVariant(const char16_t* text, int type) { SetString(text, type); }
CZVVariant::CZVVariant(const std::u16string& text, int type) { SetString(text, type); }
CZVVariant::CZVVariant(unsigned char value, int type) { SetByte(value, type); }
CZVVariant::CZVVariant(short value, int type) { SetShort(value, type); }
CZVVariant::CZVVariant(int value, int type) { SetInt(value, type); }
CZVVariant::CZVVariant(long value, int type) { SetLong(value, type); }
CZVVariant::CZVVariant(long long value, int type) { SetInt64(value, type); }
CZVVariant::CZVVariant(float value, int type) { SetFloat(value, type); }
CZVVariant::CZVVariant(double value, int type) { SetDouble(value, type); }
CZVVariant::CZVVariant(const CZVDateTime& value, int type) { SetDateTime(value, type); }

CZVVariant::~CZVVariant() {
    Release();
    delete[] m_pAux;
}

CZVVariant& CZVVariant::operator=(const CZVVariant& other) {
    if (this == &other) return *this;
    if (other.m_pData) SetBytes(other.m_pData, static_cast<std::size_t>(other.m_nLength), other.m_nCharSet, other.m_nType);
    else Release();
    m_nCharSet = other.m_nCharSet;
    m_nType = other.m_nType;
    SetAux(other.m_pAux, other.m_nAuxLength);
    return *this;
}

// ---- setters --------------------------------------------------------------

void CZVVariant::Release() {
    delete[] m_pData;
    m_pData = nullptr;
    m_nCapacity = 0;
    m_nLength = 0;
    ReleaseCache();
}

void CZVVariant::ReleaseCache() const {
    delete[] m_pCache;
    m_pCache = nullptr;
    m_nCacheLength = 0;
    m_nCacheCharSet = csANSI;
}

// Stores a copy of the bytes followed by two zero bytes (a terminator for
// both 8-bit and UTF-16 text).
//
// A value that is set again and again (a cursor's current cell) keeps its
// buffer while the new content fits and the buffer is not far too large.
// The bytes may point into this value's own data or cache: they are copied
// before either is released.
void CZVVariant::SetBytes(const void* bytes, std::size_t length, int charset, int type) {
    if (length > static_cast<std::size_t>(std::numeric_limits<int>::max() - 2)) length = std::numeric_limits<int>::max() - 2;
    const std::size_t need = length + 2;
    const std::size_t capacity = static_cast<std::size_t>(m_nCapacity);
    const bool reuse = m_pData && capacity >= need && (capacity <= 4096 || capacity / 4 <= need);
    if (reuse) {
        if (length) std::memmove(m_pData, bytes, length);
    } else {
        unsigned char* data = new unsigned char[need];
        if (length) std::memcpy(data, bytes, length);
        delete[] m_pData;
        m_pData = data;
        m_nCapacity = static_cast<int>(need);
    }
    m_pData[length] = 0;
    m_pData[length + 1] = 0;
    ReleaseCache();
    m_nLength = static_cast<int>(length);
    m_nCharSet = charset;
    m_nType = type;
}

void CZVVariant::SetBinary(const unsigned char* bytes, int length, int type) {
    if (!bytes) {
        Release();
        m_nCharSet = csASCII;
        m_nType = type;
        return;
    }
    SetBytes(bytes, length > 0 ? static_cast<std::size_t>(length) : 0, csASCII, type);
}

void CZVVariant::SetString(const char* text, int charset, int type) {
    if (!text) {
        Release();
        m_nCharSet = charset;
        m_nType = type;
        return;
    }
    std::size_t length;
    if (charset == csUTF16) {
        // UTF-16 text handed over as bytes: up to the first zero code unit.
        length = 0;
        while (text[length] != 0 || text[length + 1] != 0) length += 2;
    } else {
        length = std::strlen(text);
    }
    SetBytes(text, length, charset, type);
}

void CZVVariant::SetText(const char* text, int length, int charset, int type) {
    if (!text) {
        Release();
        m_nCharSet = charset;
        m_nType = type;
        return;
    }
    std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
    if (charset == csUTF16) n &= ~static_cast<std::size_t>(1);
    SetBytes(text, n, charset, type);
}

void CZVVariant::SetString(const char16_t* text, int type) {
    if (!text) {
        Release();
        m_nCharSet = csUTF16;
        m_nType = type;
        return;
    }
    std::size_t n = std::char_traits<char16_t>::length(text);
    SetBytes(text, n * 2, csUTF16, type);
}

void CZVVariant::SetString(const std::u16string& text, int type) {
    SetBytes(text.data(), zv::TextLength(text.data(), text.size()) * 2, csUTF16, type);
}

void CZVVariant::SetAscii(const std::string& text, int type) { SetBytes(text.data(), text.size(), csASCII, type); }

void CZVVariant::SetByte(unsigned char value, int type) { SetAscii(std::to_string(static_cast<unsigned>(value)), type); }
void CZVVariant::SetShort(short value, int type) { SetAscii(std::to_string(static_cast<int>(value)), type); }
void CZVVariant::SetInt(int value, int type) { SetAscii(std::to_string(value), type); }
void CZVVariant::SetLong(long value, int type) { SetAscii(std::to_string(value), type); }
void CZVVariant::SetInt64(long long value, int type) { SetAscii(std::to_string(value), type); }
void CZVVariant::SetFloat(float value, int type) { SetAscii(NumberText(value), type); }
void CZVVariant::SetDouble(double value, int type) { SetAscii(NumberText(value), type); }

void CZVVariant::SetCurrency(long long scaled, int type) {
    unsigned long long magnitude =
        scaled < 0 ? 0ULL - static_cast<unsigned long long>(scaled) : static_cast<unsigned long long>(scaled);
    std::string frac = std::to_string(magnitude % 10000);
    std::string text = scaled < 0 ? "-" : "";
    text += std::to_string(magnitude / 10000);
    text += '.';
    text += std::string(4 - frac.size(), '0') + frac + "00";
    SetAscii(text, type);
}

void CZVVariant::SetDateTime(const CZVDateTime& value, int type) {
    std::string text;
    if (value.GetStatus() == CZVDateTime::dtsInvalid) {
        text = "Invalid DateTime";
    } else if (value.GetStatus() == CZVDateTime::dtsValid) {
        std::u16string t = value.Format(u"%Y-%m-%d %H:%M:%S");
        text.reserve(t.size());
        for (char16_t c : t) text += static_cast<char>(c < 0x80 ? c : u'?');
    }
    SetAscii(text, type);
}

void CZVVariant::SetType(int type) { m_nType = type; }

void CZVVariant::SetAux(const unsigned char* bytes, int length) {
    // Copied before the old buffer goes: the bytes may lie inside it.
    unsigned char* copy = nullptr;
    if (bytes && length > 0) {
        copy = new unsigned char[static_cast<std::size_t>(length)];
        std::memcpy(copy, bytes, static_cast<std::size_t>(length));
    }
    delete[] m_pAux;
    m_pAux = copy;
    m_nAuxLength = copy ? length : 0;
}

const unsigned char* CZVVariant::GetAux(int& length) const {
    length = m_nAuxLength;
    return m_pAux;
}

int CZVVariant::SetAnsiCodePage(int codePage) { return zv::SetAnsiCodePage(codePage); }
int CZVVariant::GetAnsiCodePage() { return zv::GetAnsiCodePage(); }

// ---- plain getters --------------------------------------------------------

int CZVVariant::IsNull() const { return m_pData == nullptr ? 1 : 0; }
int CZVVariant::GetType() const { return m_nType; }
int CZVVariant::GetLength() const { return m_nLength; }
int CZVVariant::GetCharSet() const { return m_nCharSet; }
const unsigned char* CZVVariant::GetData() const { return m_pData; }

const unsigned char* CZVVariant::GetBinary(int& length) const {
    length = m_nLength;
    return m_pData;
}

// ---- text in other charsets -----------------------------------------------

const char* CZVVariant::TextIn(int charset) const {
    if (!m_pData) return nullptr;
    if (charset == m_nCharSet) return reinterpret_cast<const char*>(m_pData);
    if (m_pCache && m_nCacheCharSet == charset) return reinterpret_cast<const char*>(m_pCache);
    std::size_t n = 0;
    unsigned char* converted = zv::ConvertAlloc(m_pData, static_cast<std::size_t>(m_nLength), m_nCharSet, charset, n);
    ReleaseCache();
    m_pCache = converted;
    m_nCacheLength = static_cast<int>(n);
    m_nCacheCharSet = charset;
    return reinterpret_cast<const char*>(m_pCache);
}

int CZVVariant::TextLengthIn(int charset) const {
    if (!m_pData) return 0;
    if (charset == m_nCharSet) return m_nLength;
    TextIn(charset);
    return m_nCacheLength;
}

const char16_t* CZVVariant::GetString() { return reinterpret_cast<const char16_t*>(TextIn(csUTF16)); }

const char* CZVVariant::GetText(int charset) { return TextIn(charset); }

std::u16string CZVVariant::GetStringValue() {
    const char16_t* s = GetString();
    if (!s) return std::u16string();
    return std::u16string(s, static_cast<std::size_t>(TextLengthIn(csUTF16)) / 2);
}

// ---- numbers --------------------------------------------------------------

// The text as 8-bit characters for reading numbers (UTF-16 units above
// U+007F become "?"), up to the first zero.
std::string CZVVariant::NarrowText() const {
    std::string out;
    if (!m_pData) return out;
    if (m_nCharSet == csUTF16) {
        std::size_t units = static_cast<std::size_t>(m_nLength) / 2;
        out.reserve(units);
        for (std::size_t i = 0; i < units; ++i) {
            char16_t c;
            std::memcpy(&c, m_pData + i * 2, sizeof c);
            if (c == 0) break;
            out += static_cast<char>(c < 0x80 ? c : u'?');
        }
    } else {
        const char* s = reinterpret_cast<const char*>(m_pData);
        out.assign(s, zv::TextLength(s, static_cast<std::size_t>(m_nLength)));
    }
    return out;
}

unsigned char CZVVariant::GetByte() const { return static_cast<unsigned char>(GetLong()); }
short CZVVariant::GetShort() const { return static_cast<short>(GetLong()); }
int CZVVariant::GetInt() const { return static_cast<int>(GetLong()); }

long CZVVariant::GetLong() const {
    if (!m_pData) return 0;
    std::string t = NarrowText();
    return std::strtol(t.c_str(), nullptr, 10);
}

long long CZVVariant::GetInt64() const {
    if (!m_pData) return 0;
    std::string t = NarrowText();
    return std::strtoll(t.c_str(), nullptr, 10);
}

float CZVVariant::GetFloat() const {
    if (!m_pData) return 0.0f;
    return strtof_l(NumberPrefix(NarrowText()).c_str(), nullptr, CLocale());
}

double CZVVariant::ReadDouble() const {
    if (!m_pData) return 0.0;
    std::string t = NarrowText();
    for (char& c : t) {
        if (c == ',') c = '.';
    }
    return strtod_l(NumberPrefix(t).c_str(), nullptr, CLocale());
}

double CZVVariant::GetDouble() {
    if (!m_pData) return 0.0;
    bool changed = false;
    if (m_nCharSet == csUTF16) {
        for (int i = 0; i + 1 < m_nLength; i += 2) {
            char16_t c;
            std::memcpy(&c, m_pData + i, sizeof c);
            if (c == u',') {
                c = u'.';
                std::memcpy(m_pData + i, &c, sizeof c);
                changed = true;
            }
        }
    } else {
        for (int i = 0; i < m_nLength; ++i) {
            if (m_pData[i] == ',') {
                m_pData[i] = '.';
                changed = true;
            }
        }
    }
    if (changed) ReleaseCache();
    return ReadDouble();
}

CZVDateTime CZVVariant::GetDateTime() {
    if (!m_pData) return CZVDateTime::Null();
    std::string bytes = zv::ConvertText(m_pData, static_cast<std::size_t>(m_nLength), m_nCharSet, csUTF16);
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    CZVDateTime date;
    if (!date.ParseDateTime(text)) return CZVDateTime::Invalid();
    return date;
}

// ---- equality -------------------------------------------------------------

// Number texts that are empty or begin with "E" are compared as text.
bool CZVVariant::NumericTextSkipped() const {
    if (m_nLength == 0) return true;
    unsigned first = m_pData[0];
    if (m_nCharSet == csUTF16) {
        char16_t c;
        std::memcpy(&c, m_pData, sizeof c);
        first = c;
    }
    return first == 0 || first == 'E' || first == 'e';
}

bool CZVVariant::SameContent(const CZVVariant& other) const {
    if (m_nType == dtNumber && !(NumericTextSkipped() && other.NumericTextSkipped())) {
        double a = ReadDouble();
        double b = other.ReadDouble();
        return !std::isnan(a) && !std::isnan(b) && a == b;
    }
    if (IsTextType(m_nType)) {
        const char* text = other.TextIn(m_nCharSet);
        int length = other.TextLengthIn(m_nCharSet);
        return length == m_nLength && std::memcmp(text, m_pData, static_cast<std::size_t>(length)) == 0;
    }
    return m_nLength == other.m_nLength && std::memcmp(m_pData, other.m_pData, static_cast<std::size_t>(m_nLength)) == 0;
}

namespace {
bool AuxEqual(const unsigned char* a, int na, const unsigned char* b, int nb) {
    return na == nb && (na == 0 || std::memcmp(a, b, static_cast<std::size_t>(na)) == 0);
}
}  // namespace

bool CZVVariant::operator==(const CZVVariant& other) const {
    if (!m_pData && !other.m_pData) return true;
    if (!m_pData || !other.m_pData) return false;
    if (m_nType != other.m_nType) return false;
    if (!SameContent(other)) return false;
    return AuxEqual(m_pAux, m_nAuxLength, other.m_pAux, other.m_nAuxLength);
}

bool CZVVariant::operator!=(const CZVVariant& other) const { return !(*this == other); }

int CZVVariant::IsEqual(const CZVVariant& other) const {
    if (!m_pData && !other.m_pData) return 1;
    if (!m_pData || !other.m_pData) return 0;
    if (!SameContent(other)) return 0;
    if (m_pAux && other.m_pAux && !AuxEqual(m_pAux, m_nAuxLength, other.m_pAux, other.m_nAuxLength)) return 0;
    return 1;
}

// ---- settings store -------------------------------------------------------

void CZVVariant::Serialize(CZVSerializer* store) {
    if (!store) return;
    store->WriteInt(u"IsNULL", IsNull() ? 1 : 0);
    store->WriteInt(u"Type", m_nType);
    if (!IsNull()) store->WriteString(u"Value", GetStringValue(), 0);
}

void CZVVariant::UnSerialize(CZVSerializer* store) {
    if (!store) return;
    int isNull = store->ReadInt(u"IsNULL", 0);
    int type = store->ReadInt(u"Type", -1);
    if (type == 0) {
        SetString(static_cast<const char16_t*>(nullptr), dtNone);
    } else if (isNull != 0) {
        SetString(static_cast<const char16_t*>(nullptr), type);
    } else {
        SetString(store->ReadString(u"Value", u"", 0), type);
    }
}
