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

void Float(CZVVariant& out, double value, int digits, bool wide) {
    char narrow[kNumberTextSize];
    const std::size_t n = FormatNumberText(value, digits, narrow);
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
    char text[24];
    auto put = [&text](int at, int v, int width) {
        for (int i = width - 1; i >= 0; --i, v /= 10) text[at + i] = static_cast<char>('0' + v % 10);
    };
    put(0, p.year, 4);
    text[4] = '-';
    put(5, p.month, 2);
    text[7] = '-';
    put(8, p.day, 2);
    text[10] = ' ';
    put(11, p.hour, 2);
    text[13] = ':';
    put(14, p.minute, 2);
    text[16] = ':';
    put(17, p.second, 2);
    std::size_t n = 19;
    if (milliseconds && p.millisecond != 0) {
        text[19] = '.';
        put(20, p.millisecond, 3);
        n = 23;
    }
    SetNarrowText(out, text, n, dtDateTime);
}

void FillVariant(CZVVariant& out, const FieldView& v, const VariantFillRules& rules) {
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
        case VT_R4: Float(out, static_cast<double>(static_cast<float>(v.d)), 7, rules.wideFloats); return;
        case VT_R8: Float(out, v.d, 15, rules.wideFloats); return;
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

}  // namespace zv
