// Access-layer field values become library values, by one set of rules.
#include "ado/ZVVariantFill.h"

#include <charconv>

#include "frame/ZVCharsets.h"
#include "frame/ZVOleDate.h"
#include "frame/ZVString.h"

namespace zv {

namespace {

template <typename T>
void Integer(CZVVariant& out, T value) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    SetNarrowText(out, buffer, static_cast<std::size_t>(r.ptr - buffer), dtNumber);
}

// The shortest text that reads back as the same double (float column) or
// single (real column).
void Float(CZVVariant& out, double value, bool single, bool wide) {
    char narrow[kNumberTextSize];
    const std::size_t n =
        single ? FormatSingleText(static_cast<float>(value), narrow) : FormatDoubleText(value, narrow);
    if (!wide) {
        SetNarrowText(out, narrow, n, dtNumber);
        return;
    }
    char16_t text[kNumberTextSize];
    for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>(static_cast<unsigned char>(narrow[i]));
    out.SetText(reinterpret_cast<const char*>(text), static_cast<int>(n * sizeof(char16_t)), csUTF16, dtNumber);
}

void Null(CZVVariant& out, int type) {
    out = CZVVariant();
    out.SetType(type);
}

}  // namespace

void SetNarrowText(CZVVariant& out, const char* text, std::size_t length, int type) {
    out.SetText(text, static_cast<int>(length), csASCII, type);
}

void SetDateText(CZVVariant& out, double oleDate, bool milliseconds) {
    OleDateParts p;
    if (!OleDateToParts(oleDate, p)) {
        static const char kInvalid[] = "Invalid DateTime";
        SetNarrowText(out, kInvalid, sizeof kInvalid - 1, dtDateTime);
        return;
    }
    const SqlDateTimeParts parts = SqlPartsOf(p);
    char text[kSqlDateTimeTextSize];
    const std::size_t n = FormatSqlDateTime(parts, SqlDateTimeKind::kDateTime,
                                            milliseconds && p.millisecond != 0 ? 3 : 0, text);
    SetNarrowText(out, text, n, dtDateTime);
}

void FillVariant(CZVVariant& out, const FieldView& v, const VariantFillRules& rules) {
    if (v.dateKind) {
        // A date kept as its parts: its text made here, once.
        const SqlDateTimeParts p = UnpackDate(v.u, static_cast<std::uint64_t>(v.i));
        char text[kSqlDateTimeTextSize];
        if (v.vt == VT_DATE) {
            const bool ms = rules.milliseconds && p.nanosecond != 0;
            SetNarrowText(out, text, FormatSqlDateTime(p, SqlDateTimeKind::kDateTime, ms ? 3 : 0, text), dtDateTime);
        } else {
            SetNarrowText(out, text,
                          FormatSqlDateTime(p, static_cast<SqlDateTimeKind>(v.dateKind - 1), v.dateDigits, text),
                          dtString);
        }
        return;
    }
    switch (v.vt) {
        case VT_I1:
        case VT_I2:
        case VT_I4:
        case VT_INT:
        case VT_I8: Integer(out, static_cast<long long>(v.i)); return;
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_UINT:
        case VT_UI8: Integer(out, static_cast<unsigned long long>(v.u)); return;
        case VT_R4: Float(out, v.d, true, rules.wideFloats); return;
        case VT_R8: Float(out, v.d, false, rules.wideFloats); return;
        // Exact from the scaled integer, six decimals as "%f" writes them.
        case VT_CY: out.SetCurrency(v.i, dtNumber); return;
        case VT_DECIMAL: {
            char16_t text[kDecimalTextSize];
            const std::size_t n = FormatDecimalText(v.dec, text);
            out.SetText(reinterpret_cast<const char*>(text), static_cast<int>(n * sizeof(char16_t)), csUTF16, dtNumber);
            return;
        }
        case VT_DATE: SetDateText(out, v.d, rules.milliseconds); return;
        case VT_BSTR: {
            // As SetString keeps it: the text up to an embedded NUL.
            static const char16_t kNoText[1] = {0};
            const char16_t* text = v.text ? v.text : kNoText;
            out.SetText(reinterpret_cast<const char*>(text), static_cast<int>(TextLength(text, v.length) * 2), csUTF16,
                        dtString);
            return;
        }
        case VT_BOOL: SetNarrowText(out, v.i ? "1" : "0", 1, dtString); return;
        case VT_ERROR: SetNarrowText(out, "0", 1, dtNumber); return;
        case VT_ARRAY | VT_UI1: {
            // An empty array is an empty value, not NULL: an empty array may
            // have no data pointer.
            static const unsigned char kNoBytes[1] = {0};
            out.SetBinary(v.bytes && v.length ? v.bytes : kNoBytes, static_cast<int>(v.length), dtBinary);
            return;
        }
        case VT_EMPTY:
        case VT_NULL: Null(out, dtBinary); return;
        default: Null(out, rules.otherKindsNullType); return;
    }
}

std::u16string ValueText(const ZVAdoValue& value) {
    CZVVariant v;
    FillVariant(v, ViewOfValue(value), {/*milliseconds*/ true, /*wideFloats*/ true, /*otherKindsNullType*/ dtBinary});
    return v.IsNull() ? std::u16string() : v.GetStringValue();
}

}  // namespace zv
