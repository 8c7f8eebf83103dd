#include "ado/ZVAdoValue.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "ado/ZVAdoConstants.h"
#include "frame/ZVOleDate.h"
#include "frame/ZVString.h"


using int128 = __int128;
using uint128 = unsigned __int128;

namespace {

[[noreturn]] void Mismatch(VARTYPE from, VARTYPE to) {
    throw CZVComError(DISP_E_TYPEMISMATCH, zv::Format(u"Type mismatch: a %s value cannot be converted to %s.",
                                                      zv::VarTypeName(from), zv::VarTypeName(to)));
}
[[noreturn]] void Overflow(VARTYPE to) {
    throw CZVComError(DISP_E_OVERFLOW, zv::Format(u"Overflow: the value does not fit into %s.", zv::VarTypeName(to)));
}
[[noreturn]] void WrongType(VARTYPE have, VARTYPE want) {
    throw CZVComError(DISP_E_TYPEMISMATCH,
                      zv::Format(u"Type mismatch: the value is %s, not %s.", zv::VarTypeName(have), zv::VarTypeName(want)));
}

uint128 Magnitude(const ZVDecimal& d) { return (static_cast<uint128>(d.hi) << 64) | d.lo; }
void SetMagnitude(ZVDecimal& d, uint128 m) {
    d.hi = static_cast<std::uint64_t>(m >> 64);
    d.lo = static_cast<std::uint64_t>(m);
}
uint128 Pow10(int n) {
    uint128 r = 1;
    while (n-- > 0) r *= 10;
    return r;
}
const uint128 kMaxMagnitude = Pow10(38) - 1;

// Writes the digits of m backwards, ending at end; returns their start.
char* WriteDigits(uint128 m, char* end) {
    char* p = end;
    // 64-bit pieces first: far cheaper than dividing the whole 128 bits.
    while (m > UINT64_MAX) {
        std::uint64_t low = static_cast<std::uint64_t>(m % 10000000000000000000ull);
        m /= 10000000000000000000ull;
        for (int i = 0; i < 19; ++i) {
            *--p = static_cast<char>('0' + low % 10);
            low /= 10;
        }
    }
    std::uint64_t rest = static_cast<std::uint64_t>(m);
    do {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest);
    return p;
}


std::u16string AsciiText(const char* p, const char* end) { return std::u16string(p, end); }

template <typename T>
std::u16string IntegerText(T v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return AsciiText(buf, r.ptr);
}

// Rounds magnitude / 10^drop half to even.
uint128 RoundDrop(uint128 m, int drop) {
    if (drop <= 0) return m;
    const uint128 p = Pow10(drop);
    uint128 q = m / p, r = m % p;
    const uint128 half2 = r * 2;
    if (half2 > p || (half2 == p && (q & 1))) ++q;
    return q;
}

// The number a value holds, in one of three exact-or-not forms.
struct Num {
    enum Kind { kInt, kDouble, kDecimal } kind = kInt;
    int128 i = 0;
    double d = 0;
    ZVDecimal dec;
};

bool ParseNumberText(const std::u16string& text, Num& n) {
    ZVDecimal dec;
    if (ZVDecimal::Parse(text, dec)) {
        n.kind = Num::kDecimal;
        n.dec = dec;
        return true;
    }
    const std::string a = zv::ToUtf8(zv::Trim(text));
    if (a.empty()) return false;
    for (char c : a)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return false;
    char* end = nullptr;
    const double d = std::strtod(a.c_str(), &end);
    if (!end || *end != '\0') return false;
    n.kind = Num::kDouble;
    n.d = d;
    return true;
}

double NumToDouble(const Num& n) {
    switch (n.kind) {
    case Num::kInt: return static_cast<double>(n.i);
    case Num::kDouble: return n.d;
    default: return n.dec.ToDouble();
    }
}

// Rounded to an integer (half to even); false when it is not finite or too large.
bool NumToInteger(const Num& n, int128& out) {
    switch (n.kind) {
    case Num::kInt: out = n.i; return true;
    case Num::kDouble: {
        if (!std::isfinite(n.d) || std::fabs(n.d) > 1.8e19) return false;
        out = static_cast<int128>(std::nearbyint(n.d));
        return true;
    }
    default: {
        const uint128 m = RoundDrop(Magnitude(n.dec), n.dec.scale);
        out = n.dec.negative ? -static_cast<int128>(m) : static_cast<int128>(m);
        return true;
    }
    }
}

std::u16string DoubleText(double d) {
    char buf[zv::kNumberTextSize];
    return AsciiText(buf, buf + zv::FormatDoubleText(d, buf));
}
std::u16string SingleText(float f) {
    char buf[zv::kNumberTextSize];
    return AsciiText(buf, buf + zv::FormatSingleText(f, buf));
}

ZVDecimal DecimalFromDouble(double d, VARTYPE from) {
    if (!std::isfinite(d)) Overflow(VT_DECIMAL);
    // The shortest text that reads back as the value (a real as a real):
    // 0.1 becomes the decimal 0.1, not the digits of the binary value.
    ZVDecimal dec;
    if (!ZVDecimal::Parse(from == VT_R4 ? SingleText(static_cast<float>(d)) : DoubleText(d), dec)) Overflow(VT_DECIMAL);
    return dec;
}

}  // namespace

// ---------------------------------------------------------------- ZVDecimal

std::u16string ZVDecimal::ToString() const {
    char16_t text[zv::kDecimalTextSize];
    return std::u16string(text, zv::FormatDecimalText(*this, text));
}

double ZVDecimal::ToDouble() const {
    // Through the text, so that the nearest double is found.
    const std::string s = zv::ToUtf8(ToString());
    return std::strtod(s.c_str(), nullptr);
}

bool ZVDecimal::Parse(std::u16string_view text, ZVDecimal& out) {
    std::size_t i = 0, n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
    while (n > i && (text[n - 1] == u' ' || text[n - 1] == u'\t')) --n;
    bool neg = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) neg = text[i++] == u'-';
    uint128 m = 0;
    int digits = 0, scale = 0;
    bool any = false, point = false;
    for (; i < n; ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            any = true;
            if (m == 0 && c == u'0' && !point) continue;
            if (digits >= 38) return false;
            m = m * 10 + static_cast<unsigned>(c - u'0');
            if (m != 0) ++digits;
            if (point) ++scale;
        } else if (c == u'.' && !point) {
            point = true;
        } else if (c == u'e' || c == u'E') {
            break;
        } else {
            return false;
        }
    }
    if (!any) return false;
    int exponent = 0;
    if (i < n) {  // exponent
        ++i;
        bool eneg = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) eneg = text[i++] == u'-';
        if (i >= n) return false;
        for (; i < n; ++i) {
            if (text[i] < u'0' || text[i] > u'9') return false;
            exponent = exponent * 10 + (text[i] - u'0');
            if (exponent > 100) return false;
        }
        if (eneg) exponent = -exponent;
    }
    scale -= exponent;
    while (scale < 0) {
        if (m > kMaxMagnitude / 10) return false;
        m *= 10;
        ++scale;
    }
    if (scale > 38) {
        m = RoundDrop(m, scale - 38);
        scale = 38;
    }
    if (m > kMaxMagnitude) return false;
    out = ZVDecimal{};
    SetMagnitude(out, m);
    out.scale = static_cast<std::uint8_t>(scale);
    out.negative = neg && m != 0;
    return true;
}

ZVDecimal ZVDecimal::FromInt64(std::int64_t v) {
    ZVDecimal d;
    d.negative = v < 0;
    d.lo = v < 0 ? static_cast<std::uint64_t>(-(v + 1)) + 1u : static_cast<std::uint64_t>(v);
    return d;
}

bool ZVDecimal::operator==(const ZVDecimal& o) const {
    uint128 a = Magnitude(*this), b = Magnitude(o);
    if (a == 0 && b == 0) return true;
    if (negative != o.negative) return false;
    int sa = scale, sb = o.scale;
    // Compare at the same scale (values equal when 1.50 == 1.5).
    while (sa < sb) {
        if (a > kMaxMagnitude) return false;
        a *= 10;
        ++sa;
    }
    while (sb < sa) {
        if (b > kMaxMagnitude) return false;
        b *= 10;
        ++sb;
    }
    return a == b;
}

// ---------------------------------------------------------------- ZVAdoValue

ZVAdoValue::ZVAdoValue() = default;
ZVAdoValue::ZVAdoValue(int v) { m_vt = VT_I4; m_lo.i = v; }
ZVAdoValue::ZVAdoValue(long v) {
    if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
        m_vt = VT_I4;
    else
        m_vt = VT_I8;
    m_lo.i = v;
}
ZVAdoValue::ZVAdoValue(long long v) { m_vt = VT_I8; m_lo.i = v; }
ZVAdoValue::ZVAdoValue(double v) { m_vt = VT_R8; m_lo.d = v; }
ZVAdoValue::ZVAdoValue(std::u16string v) {
    m_vt = VT_BSTR;
    m_payload = std::make_shared<const std::u16string>(std::move(v));
}
ZVAdoValue::ZVAdoValue(const char16_t* v) : ZVAdoValue(std::u16string(v ? v : u"")) {}

ZVAdoValue ZVAdoValue::Null() { ZVAdoValue r; r.m_vt = VT_NULL; return r; }
ZVAdoValue ZVAdoValue::Missing() { return FromError(DISP_E_PARAMNOTFOUND); }


ZVAdoValue ZVAdoValue::FromI1(std::int8_t v) { ZVAdoValue r; r.m_vt = VT_I1; r.m_lo.i = v; return r; }
ZVAdoValue ZVAdoValue::FromI2(std::int16_t v) { ZVAdoValue r; r.m_vt = VT_I2; r.m_lo.i = v; return r; }
ZVAdoValue ZVAdoValue::FromI4(std::int32_t v) { ZVAdoValue r; r.m_vt = VT_I4; r.m_lo.i = v; return r; }
ZVAdoValue ZVAdoValue::FromI8(std::int64_t v) { ZVAdoValue r; r.m_vt = VT_I8; r.m_lo.i = v; return r; }
ZVAdoValue ZVAdoValue::FromUI1(std::uint8_t v) { ZVAdoValue r; r.m_vt = VT_UI1; r.m_lo.u = v; return r; }
ZVAdoValue ZVAdoValue::FromUI2(std::uint16_t v) { ZVAdoValue r; r.m_vt = VT_UI2; r.m_lo.u = v; return r; }
ZVAdoValue ZVAdoValue::FromUI4(std::uint32_t v) { ZVAdoValue r; r.m_vt = VT_UI4; r.m_lo.u = v; return r; }
ZVAdoValue ZVAdoValue::FromUI8(std::uint64_t v) { ZVAdoValue r; r.m_vt = VT_UI8; r.m_lo.u = v; return r; }
ZVAdoValue ZVAdoValue::FromInt(std::int32_t v) { ZVAdoValue r; r.m_vt = VT_INT; r.m_lo.i = v; return r; }
ZVAdoValue ZVAdoValue::FromUInt(std::uint32_t v) { ZVAdoValue r; r.m_vt = VT_UINT; r.m_lo.u = v; return r; }
ZVAdoValue ZVAdoValue::FromR4(float v) { ZVAdoValue r; r.m_vt = VT_R4; r.m_lo.d = v; return r; }
ZVAdoValue ZVAdoValue::FromR8(double v) { ZVAdoValue r; r.m_vt = VT_R8; r.m_lo.d = v; return r; }
ZVAdoValue ZVAdoValue::FromCurrency(std::int64_t v) { ZVAdoValue r; r.m_vt = VT_CY; r.m_lo.i = v; return r; }
ZVAdoValue ZVAdoValue::FromDate(double v) { ZVAdoValue r; r.m_vt = VT_DATE; r.m_lo.d = v; return r; }
ZVAdoValue ZVAdoValue::FromString(std::u16string v) { return ZVAdoValue(std::move(v)); }
ZVAdoValue ZVAdoValue::FromBool(bool v) { ZVAdoValue r; r.m_vt = VT_BOOL; r.m_lo.i = v ? VARIANT_TRUE : VARIANT_FALSE; return r; }
ZVAdoValue ZVAdoValue::FromDecimal(const ZVDecimal& v) {
    ZVAdoValue r;
    r.m_vt = VT_DECIMAL;
    r.m_lo.u = v.lo;
    r.m_hi = v.hi;
    r.m_scale = v.scale;
    r.m_negative = v.negative && (v.lo || v.hi);
    return r;
}
ZVAdoValue ZVAdoValue::FromError(HRESULT code) { ZVAdoValue r; r.m_vt = VT_ERROR; r.m_lo.i = code; return r; }
ZVAdoValue ZVAdoValue::FromBytes(std::vector<std::uint8_t> v) {
    ZVAdoValue r;
    r.m_vt = VT_ARRAY | VT_UI1;
    r.m_payload = std::make_shared<const std::vector<std::uint8_t>>(std::move(v));
    return r;
}
ZVAdoValue ZVAdoValue::FromBytes(const std::uint8_t* data, std::size_t length) {
    // Built in place: no temporary vector moved into the shared payload.
    ZVAdoValue r;
    r.m_vt = VT_ARRAY | VT_UI1;
    if (data && length) r.m_payload = std::make_shared<const std::vector<std::uint8_t>>(data, data + length);
    else r.m_payload = std::make_shared<const std::vector<std::uint8_t>>();
    return r;
}
ZVAdoValue ZVAdoValue::FromString(const char16_t* data, std::size_t length) {
    ZVAdoValue r;
    r.m_vt = VT_BSTR;
    if (data && length) r.m_payload = std::make_shared<const std::u16string>(data, length);
    else r.m_payload = std::make_shared<const std::u16string>();
    return r;
}

std::int8_t ZVAdoValue::GetI1() const { if (m_vt != VT_I1) WrongType(m_vt, VT_I1); return static_cast<std::int8_t>(m_lo.i); }
std::int16_t ZVAdoValue::GetI2() const { if (m_vt != VT_I2) WrongType(m_vt, VT_I2); return static_cast<std::int16_t>(m_lo.i); }
std::int32_t ZVAdoValue::GetI4() const {
    if (m_vt != VT_I4 && m_vt != VT_INT) WrongType(m_vt, VT_I4);
    return static_cast<std::int32_t>(m_lo.i);
}
std::int64_t ZVAdoValue::GetI8() const { if (m_vt != VT_I8) WrongType(m_vt, VT_I8); return m_lo.i; }
std::uint8_t ZVAdoValue::GetUI1() const { if (m_vt != VT_UI1) WrongType(m_vt, VT_UI1); return static_cast<std::uint8_t>(m_lo.u); }
std::uint16_t ZVAdoValue::GetUI2() const { if (m_vt != VT_UI2) WrongType(m_vt, VT_UI2); return static_cast<std::uint16_t>(m_lo.u); }
std::uint32_t ZVAdoValue::GetUI4() const {
    if (m_vt != VT_UI4 && m_vt != VT_UINT) WrongType(m_vt, VT_UI4);
    return static_cast<std::uint32_t>(m_lo.u);
}
std::uint64_t ZVAdoValue::GetUI8() const { if (m_vt != VT_UI8) WrongType(m_vt, VT_UI8); return m_lo.u; }
float ZVAdoValue::GetR4() const { if (m_vt != VT_R4) WrongType(m_vt, VT_R4); return static_cast<float>(m_lo.d); }
double ZVAdoValue::GetR8() const { if (m_vt != VT_R8) WrongType(m_vt, VT_R8); return m_lo.d; }
std::int64_t ZVAdoValue::GetCurrency() const { if (m_vt != VT_CY) WrongType(m_vt, VT_CY); return m_lo.i; }
double ZVAdoValue::GetDate() const { if (m_vt != VT_DATE) WrongType(m_vt, VT_DATE); return m_lo.d; }
bool ZVAdoValue::GetBool() const { if (m_vt != VT_BOOL) WrongType(m_vt, VT_BOOL); return m_lo.i != 0; }
VARIANT_BOOL ZVAdoValue::GetBoolValue() const { return GetBool() ? VARIANT_TRUE : VARIANT_FALSE; }
ZVDecimal ZVAdoValue::GetDecimal() const {
    if (m_vt != VT_DECIMAL) WrongType(m_vt, VT_DECIMAL);
    ZVDecimal d;
    d.hi = m_hi;
    d.lo = m_lo.u;
    d.scale = m_scale;
    d.negative = m_negative;
    return d;
}
HRESULT ZVAdoValue::GetError() const { if (m_vt != VT_ERROR) WrongType(m_vt, VT_ERROR); return static_cast<HRESULT>(m_lo.i); }
std::u16string ZVAdoValue::GetString() const { return StringRef(); }
std::vector<std::uint8_t> ZVAdoValue::GetBytes() const { return BytesRef(); }
const std::u16string& ZVAdoValue::StringRef() const {
    if (m_vt != VT_BSTR) WrongType(m_vt, VT_BSTR);
    return Text();
}
const std::vector<std::uint8_t>& ZVAdoValue::BytesRef() const {
    if (m_vt != (VT_ARRAY | VT_UI1)) WrongType(m_vt, VT_ARRAY | VT_UI1);
    return Bytes();
}

namespace {

bool IsSignedInt(VARTYPE vt) { return vt == VT_I1 || vt == VT_I2 || vt == VT_I4 || vt == VT_I8 || vt == VT_INT; }
bool IsUnsignedInt(VARTYPE vt) { return vt == VT_UI1 || vt == VT_UI2 || vt == VT_UI4 || vt == VT_UI8 || vt == VT_UINT; }

bool IntRange(VARTYPE vt, int128& lo, int128& hi) {
    switch (vt) {
    case VT_I1: lo = INT8_MIN; hi = INT8_MAX; return true;
    case VT_I2: lo = INT16_MIN; hi = INT16_MAX; return true;
    case VT_I4: case VT_INT: lo = INT32_MIN; hi = INT32_MAX; return true;
    case VT_I8: lo = INT64_MIN; hi = INT64_MAX; return true;
    case VT_UI1: lo = 0; hi = UINT8_MAX; return true;
    case VT_UI2: lo = 0; hi = UINT16_MAX; return true;
    case VT_UI4: case VT_UINT: lo = 0; hi = UINT32_MAX; return true;
    case VT_UI8: lo = 0; hi = static_cast<int128>(UINT64_MAX); return true;
    default: return false;
    }
}

}  // namespace

ZVAdoValue ZVAdoValue::ChangeType(VARTYPE to) const {
    if (to == m_vt || to == VT_VARIANT) return *this;
    if (m_vt == VT_NULL) {
        if (to == VT_EMPTY) return ZVAdoValue();
        Mismatch(m_vt, to);
    }
    if (to == VT_EMPTY) return ZVAdoValue();
    if (to == VT_NULL) Mismatch(m_vt, to);

    // The source as a number (when it is one).
    Num n;
    bool numeric = true;
    if (IsSignedInt(m_vt)) n.i = m_lo.i;
    else if (IsUnsignedInt(m_vt)) n.i = static_cast<int128>(m_lo.u);
    else if (m_vt == VT_BOOL) n.i = m_lo.i ? -1 : 0;
    else if (m_vt == VT_EMPTY) n.i = 0;
    else if (m_vt == VT_R4 || m_vt == VT_R8 || m_vt == VT_DATE) { n.kind = Num::kDouble; n.d = m_lo.d; }
    else if (m_vt == VT_CY) { n.kind = Num::kDecimal; n.dec = ZVDecimal::FromInt64(m_lo.i); n.dec.scale = 4; }
    else if (m_vt == VT_DECIMAL) { n.kind = Num::kDecimal; n.dec = GetDecimal(); }
    else numeric = false;

    if (to == VT_BSTR) {
        switch (m_vt) {
        case VT_EMPTY: return ZVAdoValue(u"");
        case VT_R4: return ZVAdoValue(SingleText(static_cast<float>(m_lo.d)));
        case VT_R8: return ZVAdoValue(DoubleText(m_lo.d));
        case VT_DATE: {
            std::u16string s = zv::FormatOleDate(m_lo.d);
            if (s.empty()) Overflow(VT_BSTR);
            return ZVAdoValue(std::move(s));
        }
        case VT_BOOL: return ZVAdoValue(m_lo.i ? u"True" : u"False");
        case VT_CY: {
            std::u16string s = n.dec.ToString();  // trailing zeros of the four decimals dropped
            if (s.find(u'.') != std::u16string::npos) {
                while (s.back() == u'0') s.pop_back();
                if (s.back() == u'.') s.pop_back();
            }
            return ZVAdoValue(std::move(s));
        }
        case VT_DECIMAL: return ZVAdoValue(n.dec.ToString());
        default:
            if (IsSignedInt(m_vt)) return ZVAdoValue(IntegerText(m_lo.i));
            if (IsUnsignedInt(m_vt)) return ZVAdoValue(IntegerText(m_lo.u));
            Mismatch(m_vt, to);
        }
    }

    if (to == (VT_ARRAY | VT_UI1) || to == VT_ERROR || m_vt == VT_ERROR || m_vt == (VT_ARRAY | VT_UI1)) Mismatch(m_vt, to);

    if (!numeric) {
        if (m_vt != VT_BSTR) Mismatch(m_vt, to);
        const std::u16string& text = Text();
        if (to == VT_BOOL) {
            const std::u16string t = zv::Trim(text);
            if (zv::EqualsNoCase(t, u"true") || zv::EqualsNoCase(t, u"#true#")) return FromBool(true);
            if (zv::EqualsNoCase(t, u"false") || zv::EqualsNoCase(t, u"#false#")) return FromBool(false);
        }
        if (to == VT_DATE) {
            double d = 0;
            if (zv::ParseOleDate(text, d)) return FromDate(d);
        }
        // A float or real straight from the text to the nearest value of
        // its type: through a 38-place decimal first, 1.4E-45 would become 0
        // and 17 significant digits would lose their last ones.
        if (to == VT_R8) {
            double d = 0;
            const zv::FloatTextResult r = zv::ParseDoubleText(text, d);
            if (r == zv::FloatTextResult::kOverflow) Overflow(to);
            if (r == zv::FloatTextResult::kOk) return FromR8(d);
            Mismatch(m_vt, to);
        }
        if (to == VT_R4) {
            float f = 0;
            const zv::FloatTextResult r = zv::ParseSingleText(text, f);
            if (r == zv::FloatTextResult::kOverflow) Overflow(to);
            if (r == zv::FloatTextResult::kOk) return FromR4(f);
            Mismatch(m_vt, to);
        }
        if (!ParseNumberText(text, n)) Mismatch(m_vt, to);
    }

    int128 lo = 0, hi = 0;
    if (IntRange(to, lo, hi)) {
        int128 v = 0;
        if (!NumToInteger(n, v) || v < lo || v > hi) Overflow(to);
        ZVAdoValue r;
        r.m_vt = to;
        if (IsSignedInt(to)) r.m_lo.i = static_cast<std::int64_t>(v);
        else r.m_lo.u = static_cast<std::uint64_t>(v);
        return r;
    }
    switch (to) {
    case VT_R8: return FromR8(NumToDouble(n));
    case VT_R4: {
        const double d = NumToDouble(n);
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX) Overflow(to);
        return FromR4(static_cast<float>(d));
    }
    case VT_DATE: {
        const double d = NumToDouble(n);
        if (!std::isfinite(d) || d < zv::kOleDateMin || d > zv::kOleDateMax) Overflow(to);
        return FromDate(d);
    }
    case VT_BOOL: return FromBool(n.kind == Num::kInt ? n.i != 0 : NumToDouble(n) != 0.0);
    case VT_CY: {
        int128 v = 0;
        if (n.kind == Num::kDecimal) {
            uint128 m = Magnitude(n.dec);
            if (n.dec.scale > 4) m = RoundDrop(m, n.dec.scale - 4);
            else for (int s = n.dec.scale; s < 4; ++s) m *= 10;
            v = n.dec.negative ? -static_cast<int128>(m) : static_cast<int128>(m);
        } else if (n.kind == Num::kInt) {
            v = n.i * 10000;
        } else {
            if (!std::isfinite(n.d) || std::fabs(n.d) > 9.3e14) Overflow(to);
            v = static_cast<int128>(std::nearbyint(n.d * 10000.0));
        }
        if (v < INT64_MIN || v > INT64_MAX) Overflow(to);
        return FromCurrency(static_cast<std::int64_t>(v));
    }
    case VT_DECIMAL: {
        if (n.kind == Num::kDecimal) return FromDecimal(n.dec);
        if (n.kind == Num::kDouble) return FromDecimal(DecimalFromDouble(n.d, m_vt));
        ZVDecimal d;
        const bool neg = n.i < 0;
        const uint128 m = neg ? static_cast<uint128>(-n.i) : static_cast<uint128>(n.i);
        SetMagnitude(d, m);
        d.negative = neg;
        return FromDecimal(d);
    }
    default: Mismatch(m_vt, to);
    }
}

std::u16string ZVAdoValue::ToString() const {
    if (m_vt == VT_BSTR) return Text();
    return ChangeType(VT_BSTR).StringRef();
}
std::int64_t ZVAdoValue::ToInt64() const {
    if (m_vt == VT_I4 || m_vt == VT_I8 || m_vt == VT_I2 || m_vt == VT_I1 || m_vt == VT_INT) return m_lo.i;
    return ChangeType(VT_I8).m_lo.i;
}
double ZVAdoValue::ToDouble() const { return ChangeType(VT_R8).m_lo.d; }
bool ZVAdoValue::ToBool() const { return ChangeType(VT_BOOL).m_lo.i != 0; }

bool ZVAdoValue::operator==(const ZVAdoValue& o) const {
    if (m_vt != o.m_vt) return false;
    switch (m_vt) {
    case VT_EMPTY: case VT_NULL: return true;
    case VT_BSTR: return Text() == o.Text();
    case VT_ARRAY | VT_UI1: return Bytes() == o.Bytes();
    case VT_R4: case VT_R8: case VT_DATE: return m_lo.d == o.m_lo.d;
    case VT_DECIMAL: return GetDecimal() == o.GetDecimal();
    default: return m_lo.i == o.m_lo.i;
    }
}

namespace zv {
std::u16string VarTypeName(VARTYPE vt) {
    const bool array = (vt & VT_ARRAY) != 0;
    const VARTYPE base = static_cast<VARTYPE>(vt & ~VT_ARRAY);
    const char16_t* name = nullptr;
    switch (base) {
    case VT_EMPTY: name = array ? u"" : u"VT_EMPTY"; break;
    case VT_NULL: name = u"VT_NULL"; break;
    case VT_I2: name = u"VT_I2"; break;
    case VT_I4: name = u"VT_I4"; break;
    case VT_R4: name = u"VT_R4"; break;
    case VT_R8: name = u"VT_R8"; break;
    case VT_CY: name = u"VT_CY"; break;
    case VT_DATE: name = u"VT_DATE"; break;
    case VT_BSTR: name = u"VT_BSTR"; break;
    case VT_DISPATCH: name = u"VT_DISPATCH"; break;
    case VT_ERROR: name = u"VT_ERROR"; break;
    case VT_BOOL: name = u"VT_BOOL"; break;
    case VT_VARIANT: name = u"VT_VARIANT"; break;
    case VT_UNKNOWN: name = u"VT_UNKNOWN"; break;
    case VT_DECIMAL: name = u"VT_DECIMAL"; break;
    case VT_I1: name = u"VT_I1"; break;
    case VT_UI1: name = u"VT_UI1"; break;
    case VT_UI2: name = u"VT_UI2"; break;
    case VT_UI4: name = u"VT_UI4"; break;
    case VT_I8: name = u"VT_I8"; break;
    case VT_UI8: name = u"VT_UI8"; break;
    case VT_INT: name = u"VT_INT"; break;
    case VT_UINT: name = u"VT_UINT"; break;
    case VT_BLOB: name = u"VT_BLOB"; break;
    case VT_BLOB_OBJECT: name = u"VT_BLOB_OBJECT"; break;
    default: break;
    }
    std::u16string s = name ? std::u16string(name) : Format(u"type %d", static_cast<int>(base));
    if (array) s = s.empty() ? u"VT_ARRAY" : u"VT_ARRAY|" + s;
    return s;
}
}  // namespace zv

namespace zv {

namespace {

std::size_t NotFiniteText(double d, char* out) {
    const char* t = std::isnan(d) ? "NAN" : (d < 0 ? "-INF" : "INF");
    const std::size_t n = std::strlen(t);
    std::memcpy(out, t, n);
    return n;
}

// to_chars writes the exponent with a small "e"; the library's texts have
// always used "E" ("1E+308"), and every reader takes both.
std::size_t UpperExponent(char* out, char* end) {
    for (char* p = out; p != end; ++p)
        if (*p == 'e') *p = 'E';
    return static_cast<std::size_t>(end - out);
}

}  // namespace

std::size_t FormatDoubleText(double d, char* out) {
    if (!std::isfinite(d)) return NotFiniteText(d, out);
    const auto r = std::to_chars(out, out + kNumberTextSize, d);
    return UpperExponent(out, r.ptr);
}

std::size_t FormatSingleText(float f, char* out) {
    if (!std::isfinite(f)) return NotFiniteText(f, out);
    const auto r = std::to_chars(out, out + kNumberTextSize, f);
    return UpperExponent(out, r.ptr);
}

namespace {

// Checks the plain decimal form [blanks][+-]digits[.digits][(e|E)[+-]digits][blanks]
// (also ".5" and "5."), copies it narrow without a leading "+" into buf (of
// capacity characters) and tells whether the number's magnitude is at least
// 1 (so that a value too far out for its type is told apart as overflow or
// as zero).
bool NarrowNumber(std::u16string_view text, char* buf, std::size_t capacity, std::size_t& length, bool& negative,
                  bool& large) {
    std::size_t i = 0, n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
    while (n > i && (text[n - 1] == u' ' || text[n - 1] == u'\t')) --n;
    length = 0;
    negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    if (negative) buf[length++] = '-';
    long order = 0;  // digits before the point after leading zeros, less those after it
    bool digits = false, nonzero = false, point = false;
    for (; i < n; ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
            if (c != u'0') nonzero = true;
            if (!point && nonzero) ++order;
            if (point && !nonzero) --order;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        if (length + 1 >= capacity) return false;
        buf[length++] = static_cast<char>(c);
    }
    if (!digits) return false;
    long exponent = 0;
    if (i < n) {
        if (text[i] != u'e' && text[i] != u'E') return false;
        if (length + 1 >= capacity) return false;
        buf[length++] = 'e';
        ++i;
        bool eneg = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) eneg = text[i++] == u'-';
        if (eneg) buf[length++] = '-';
        if (i >= n) return false;
        for (; i < n; ++i) {
            if (text[i] < u'0' || text[i] > u'9' || length + 1 >= capacity) return false;
            buf[length++] = static_cast<char>(text[i]);
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - u'0');
        }
        if (eneg) exponent = -exponent;
    }
    large = nonzero && order + exponent > 0;
    return true;
}

template <typename T>
FloatTextResult ParseFloatText(std::u16string_view text, T& out) {
    // On the stack for every usual text; a text of hundreds of digits
    // (which still has a nearest value) in memory of its own.
    char stack[128];
    std::vector<char> heap;
    char* buf = stack;
    if (text.size() + 1 > sizeof stack) {
        heap.resize(text.size() + 1);
        buf = heap.data();
    }
    std::size_t length = 0;
    bool negative = false, large = false;
    if (!NarrowNumber(text, buf, text.size() + 1 > sizeof stack ? heap.size() : sizeof stack, length, negative, large))
        return FloatTextResult::kNotANumber;
    T v{};
    const auto r = std::from_chars(buf, buf + length, v);
    if (r.ptr != buf + length) return FloatTextResult::kNotANumber;
    if (r.ec == std::errc::result_out_of_range) {
        // Nearer to zero than to the smallest value of the type: zero, as
        // the server stores it.
        if (large) return FloatTextResult::kOverflow;
        v = negative ? -T(0) : T(0);
    } else if (r.ec != std::errc()) {
        return FloatTextResult::kNotANumber;
    }
    out = v;
    return FloatTextResult::kOk;
}

}  // namespace

FloatTextResult ParseDoubleText(std::u16string_view text, double& out) { return ParseFloatText(text, out); }
FloatTextResult ParseSingleText(std::u16string_view text, float& out) { return ParseFloatText(text, out); }

}  // namespace zv

namespace zv {

std::size_t FormatDecimalText(const ZVDecimal& d, char16_t* out) {
    char buf[48];
    char* const end = buf + sizeof buf;
    const uint128 m = Magnitude(d);
    char* p = WriteDigits(m, end);
    const std::size_t scale = d.scale > 38 ? 38 : d.scale;
    // At least one digit in front of the point.
    while (scale > 0 && static_cast<std::size_t>(end - p) <= scale) *--p = '0';
    std::size_t n = 0;
    if (d.negative && m != 0) out[n++] = u'-';
    const char* point = end - scale;
    for (; p != end; ++p) {
        if (scale > 0 && p == point) out[n++] = u'.';
        out[n++] = static_cast<char16_t>(*p);
    }
    return n;
}

}  // namespace zv
