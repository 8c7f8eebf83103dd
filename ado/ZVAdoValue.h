#pragma once

// ZVAdoValue: the VARIANT-like value of the access layer. It carries one
// typed value (integers of every width, floats, currency, OLE dates, UTF-16
// text, booleans, exact decimals, error codes, byte arrays) or is empty or
// NULL. Values are immutable once made; copies are cheap (text and bytes are
// shared).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ado/ZVComError.h"
#include "frame/ZVExport.h"

using VARTYPE = std::uint16_t;

enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_BLOB = 65,
    VT_BLOB_OBJECT = 70,
    VT_ARRAY = 0x2000,
};

using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// An exact decimal number: magnitude / 10^scale with a sign. The magnitude
// is 128 bits wide (the classic 96-bit decimal widened so that the 38 digits
// of SQL Server's decimal and numeric fit without loss).
struct ZV_EXPORT ZVDecimal {
    std::uint64_t hi = 0;   // upper 64 bits of the magnitude
    std::uint64_t lo = 0;   // lower 64 bits of the magnitude
    std::uint8_t scale = 0; // digits after the decimal point, 0..38
    bool negative = false;

    // Plain decimal text with "." as separator, all scale digits kept
    // ("-12.50" for magnitude 1250, scale 2, negative).
    std::u16string ToString() const;
    double ToDouble() const;
    // Parses [+-]digits[.digits][e[+-]digits] (blanks around allowed); false
    // when the text is not such a number or has more than 38 digits.
    static bool Parse(std::u16string_view text, ZVDecimal& out);
    static ZVDecimal FromInt64(std::int64_t v);
    bool operator==(const ZVDecimal& o) const;
};

class ZV_EXPORT ZVAdoValue {
public:
    ZVAdoValue();                          // VT_EMPTY
    ZVAdoValue(int v);                     // VT_I4
    ZVAdoValue(long v);                    // VT_I4 when it fits 32 bits, else VT_I8
    ZVAdoValue(long long v);               // VT_I8
    ZVAdoValue(double v);                  // VT_R8
    ZVAdoValue(std::u16string v);          // VT_BSTR
    ZVAdoValue(const char16_t* v);         // VT_BSTR (null pointer: empty text)

    static ZVAdoValue Null();                              // VT_NULL
    // The missing-argument value: VT_ERROR holding DISP_E_PARAMNOTFOUND.
    static ZVAdoValue Missing();
    static ZVAdoValue FromI1(std::int8_t v);
    static ZVAdoValue FromI2(std::int16_t v);
    static ZVAdoValue FromI4(std::int32_t v);
    static ZVAdoValue FromI8(std::int64_t v);
    static ZVAdoValue FromUI1(std::uint8_t v);
    static ZVAdoValue FromUI2(std::uint16_t v);
    static ZVAdoValue FromUI4(std::uint32_t v);
    static ZVAdoValue FromUI8(std::uint64_t v);
    static ZVAdoValue FromInt(std::int32_t v);             // VT_INT
    static ZVAdoValue FromUInt(std::uint32_t v);           // VT_UINT
    static ZVAdoValue FromR4(float v);
    static ZVAdoValue FromR8(double v);
    // Currency: the amount times 10,000 as a 64-bit integer (VT_CY).
    static ZVAdoValue FromCurrency(std::int64_t scaled);
    // OLE date: days since 1899-12-30 00:00, the fraction the time of day.
    static ZVAdoValue FromDate(double oleDate);
    static ZVAdoValue FromString(std::u16string v);
    // VT_BSTR from length code units at data (no terminator needed).
    static ZVAdoValue FromString(const char16_t* data, std::size_t length);
    static ZVAdoValue FromBool(bool v);                    // VT_BOOL
    static ZVAdoValue FromDecimal(const ZVDecimal& v);
    static ZVAdoValue FromError(HRESULT code);             // VT_ERROR
    // A one-dimensional byte array (VT_ARRAY | VT_UI1).
    static ZVAdoValue FromBytes(std::vector<std::uint8_t> v);
    static ZVAdoValue FromBytes(const std::uint8_t* data, std::size_t length);

    VARTYPE Type() const { return m_vt; }
    bool IsEmpty() const { return m_vt == VT_EMPTY; }
    bool IsNull() const { return m_vt == VT_NULL; }
    bool IsEmptyOrNull() const { return m_vt == VT_EMPTY || m_vt == VT_NULL; }
    bool IsByteArray() const { return m_vt == (VT_ARRAY | VT_UI1); }

    // Typed access: each getter requires its own type and throws
    // CZVComError(DISP_E_TYPEMISMATCH) otherwise.
    std::int8_t GetI1() const;
    std::int16_t GetI2() const;
    std::int32_t GetI4() const;       // VT_I4 or VT_INT
    std::int64_t GetI8() const;
    std::uint8_t GetUI1() const;
    std::uint16_t GetUI2() const;
    std::uint32_t GetUI4() const;     // VT_UI4 or VT_UINT
    std::uint64_t GetUI8() const;
    float GetR4() const;
    double GetR8() const;
    std::int64_t GetCurrency() const; // amount times 10,000
    double GetDate() const;           // OLE date
    bool GetBool() const;
    VARIANT_BOOL GetBoolValue() const; // VARIANT_TRUE or VARIANT_FALSE
    ZVDecimal GetDecimal() const;
    HRESULT GetError() const;
    std::u16string GetString() const;
    std::vector<std::uint8_t> GetBytes() const;
    // Without copying (the reference lives as long as this value).
    const std::u16string& StringRef() const;
    const std::vector<std::uint8_t>& BytesRef() const;

    // Conversion in the manner of VariantChangeType, with invariant formats:
    // numbers as decimal text with "." (VT_R8 and VT_R4 as the shortest
    // text that reads back as the same value, zv::FormatDoubleText; a text
    // becomes a VT_R8 or VT_R4 as the nearest value of that type),
    // dates as "YYYY-MM-DD HH:MM:SS" (the time alone when the date part is
    // zero, the date alone at midnight), booleans as "True"/"False" (to text)
    // and "true"/"false"/"-1"/"0"/"1" (from text). VT_EMPTY converts to 0 or
    // empty text; VT_NULL converts only to VT_NULL. Failures throw
    // CZVComError with DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW.
    ZVAdoValue ChangeType(VARTYPE vt) const;
    // Shortcuts of ChangeType.
    std::u16string ToString() const;
    std::int64_t ToInt64() const;
    double ToDouble() const;
    bool ToBool() const;

    // Same type and same value (text compared exactly).
    bool operator==(const ZVAdoValue& other) const;
    bool operator!=(const ZVAdoValue& other) const { return !(*this == other); }

    struct Payload;

private:
    VARTYPE m_vt = VT_EMPTY;
    std::uint8_t m_scale = 0;
    bool m_negative = false;
    union {
        std::int64_t i;
        std::uint64_t u;
        double d;
    } m_lo{};
    std::uint64_t m_hi = 0;
    // VT_BSTR: a std::u16string; VT_ARRAY|VT_UI1: a std::vector<std::uint8_t>
    // (each allocated alone, with no room for the other kind).
    std::shared_ptr<const void> m_payload;
    const std::u16string& Text() const { return *static_cast<const std::u16string*>(m_payload.get()); }
    const std::vector<std::uint8_t>& Bytes() const {
        return *static_cast<const std::vector<std::uint8_t>*>(m_payload.get());
    }
};

namespace zv {
// The text of a float (double) or real (single) as the library writes it
// everywhere: the shortest decimal text that reads back as the same value of
// its type (0.30000000000000004, 1.7976931348623157E+308, 16777216, 1E-45),
// "E" before an exponent, "INF", "-INF" and "NAN" for values that are no
// finite number. out holds kNumberTextSize characters; returns the length
// (no terminator).
inline constexpr std::size_t kNumberTextSize = 64;
ZV_EXPORT std::size_t FormatDoubleText(double d, char* out);
ZV_EXPORT std::size_t FormatSingleText(float f, char* out);
// A text as the nearest double or single, straight from its digits
// ([+-]digits[.digits][e[+-]digits], blanks around allowed). A value nearer
// to zero than the type reaches reads as zero; one past its largest is
// kOverflow.
enum class FloatTextResult { kOk, kNotANumber, kOverflow };
ZV_EXPORT FloatTextResult ParseDoubleText(std::u16string_view text, double& out);
ZV_EXPORT FloatTextResult ParseSingleText(std::u16string_view text, float& out);
// The text of a decimal as ZVDecimal::ToString writes it, into out, which
// holds kDecimalTextSize code units; returns the length (no terminator).
inline constexpr std::size_t kDecimalTextSize = 48;
ZV_EXPORT std::size_t FormatDecimalText(const ZVDecimal& d, char16_t* out);
// The name of a VARTYPE ("VT_I4", "VT_ARRAY|VT_UI1", ...), for messages.
ZV_EXPORT std::u16string VarTypeName(VARTYPE vt);
}  // namespace zv
