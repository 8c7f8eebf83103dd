// Turns access-layer values into library values and back, and normalises date texts a row stores.
#include "data/ZVValueConversion.h"

#include <cstdint>
#include <vector>

#include "ado/ZVComError.h"
#include "ado/ZVVariantFill.h"
#include "connection/ZVAccessErrors.h"
#include "dialect/ZVSqlText.h"
#include "dialect/ZVSqlTypeFacts.h"
#include "frame/CDateTimeText.h"
#include "frame/ZVString.h"

namespace zv {

namespace {

void Null(CZVVariant& out, int type) {
    // The whole value is replaced before the type is set, so nothing of the old content remains
    // and the NULL still carries a type.
    out = CZVVariant();
    out.SetType(type);
}

void Bytes(CZVVariant& out, const std::uint8_t* bytes, std::size_t length) {
    // An empty array is an empty value, not NULL: an empty array may have no
    // data pointer.
    static const unsigned char kNoBytes[1] = {0};
    out.SetBinary(bytes && length ? bytes : kNoBytes, static_cast<int>(length), dtBinary);
}

// VT_BOOL is left out on purpose: AdoValueToTypedVariant gives it a branch of its own and stores
// it as dtBoolean, not as dtNumber.
bool IsNumericType(VARTYPE vt) {
    switch (vt) {
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL: case VT_I1: case VT_UI1:
    case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
        return true;
    default:
        return false;
    }
}

// The access-layer type a number column takes, or VT_EMPTY for a type that
// is not a number column.
VARTYPE NumberType(const std::u16string& upper) {
    // The comparison is exact, so the name must be in upper case and without a length or
    // precision: DECIMAL is found, DECIMAL(10,2) is not.
    if (upper == u"BIT") return VT_BOOL;
    if (upper == u"TINYINT") return VT_UI1;
    if (upper == u"SMALLINT") return VT_I2;
    if (upper == u"INT") return VT_I4;
    if (upper == u"BIGINT") return VT_I8;
    if (upper == u"FLOAT") return VT_R8;
    if (upper == u"REAL") return VT_R4;
    if (upper == u"DECIMAL" || upper == u"NUMERIC") return VT_DECIMAL;
    // VT_CY is a fixed-point type with four decimals, the same scale as these two column types.
    if (upper == u"MONEY" || upper == u"SMALLMONEY") return VT_CY;
    return VT_EMPTY;
}

bool OneOf(const std::u16string& upper, std::initializer_list<std::u16string_view> names) {
    for (std::u16string_view n : names)
        if (upper == n) return true;
    return false;
}

// The value's text converted to vt; a text that is not such a value fails
// with the column type named.
ZVAdoValue ConvertText(CZVVariant& value, VARTYPE vt, std::u16string_view sqlType) {
    std::u16string text = value.GetStringValue();
    // Numbers of the value type may carry a decimal comma ("12,5").
    if (vt != VT_BSTR && vt != VT_DATE) text = ReplaceAll(std::move(text), u",", u".");
    try {
        return ZVAdoValue(std::move(text)).ChangeType(vt);
    } catch (const CZVComError& e) {
        // The message reads the value again because text has been moved from, and so it shows what
        // was entered, before the commas were replaced.
        const std::u16string prefix = Format(u"The value \"%s\" does not fit a %s column", value.GetStringValue(),
                                             std::u16string(sqlType));
        // No return follows, so this call has to leave by throwing.
        ThrowAccessError(e, {prefix});
    }
}

}  // namespace

void AdoValueToVariant(const FieldView& v, CZVVariant& out) {
    // Dates keep their milliseconds: a datetime key or an update's WHERE
    // without them misses the row.
    FillVariant(out, v, {/*milliseconds*/ true, /*wideFloats*/ false, /*otherKindsNullType*/ dtString});
}

void AdoValueToVariant(const ZVAdoValue& value, CZVVariant& out) { AdoValueToVariant(ViewOfValue(value), out); }

void RowVersionToVariant(const FieldView& v, CZVVariant& out) {
    // Whatever is not a byte array, NULL included, becomes a NULL typed as binary.
    if (v.vt != (VT_ARRAY | VT_UI1)) {
        Null(out, dtBinary);
        return;
    }
    static const char kHex[] = "0123456789abcdef";
    // At most 10 bytes are written, which is what the buffer holds: 2 + 2 * 10 = 22 characters.
    // The 8 bytes of a row version give 18.
    const std::size_t n = v.length < 10 ? v.length : 10;
    unsigned char text[2 + 2 * 10];
    text[0] = '0';
    text[1] = 'x';
    for (std::size_t i = 0; i < n; ++i) {
        text[2 + 2 * i] = static_cast<unsigned char>(kHex[v.bytes[i] >> 4]);
        text[3 + 2 * i] = static_cast<unsigned char>(kHex[v.bytes[i] & 0x0f]);
    }
    // The value is typed as bytes, but those bytes are the characters of the hex text: a row
    // version ending in 07 D1 is stored as 0x followed by digits ending in 07d1.
    out.SetBinary(text, static_cast<int>(2 + 2 * n), dtBinary);
}

void RowVersionToVariant(const ZVAdoValue& value, CZVVariant& out) { RowVersionToVariant(ViewOfValue(value), out); }

void DropZeroMilliseconds(CZVVariant& value) {
    if (value.IsNull()) return;
    std::u16string text = value.GetStringValue();
    // The search runs from the end, so points used as date separators do not matter when a
    // fraction follows them.
    const std::size_t point = text.rfind(u'.');
    if (point == std::u16string::npos || point == 0) return;
    // Only exactly three zeros are dropped: 10:00:00.000 loses its fraction, while .120 and
    // .0000000 stay.
    if (text.compare(point + 1, std::u16string::npos, u"000") != 0) return;
    text.erase(point);
    value.SetString(text, dtDateTime);
}

DateStoreResult NormaliseDateText(std::u16string_view text, const DateStoreRule& rule, CZVVariant& out) {
    const std::u16string trimmed = Trim(text);
    if (trimmed.empty() || EqualsNoCase(trimmed, u"infinity") || EqualsNoCase(trimmed, u"-infinity")) {
        // An empty or infinite date becomes NULL where the column allows it, otherwise the first
        // day that datetime can hold.
        if (rule.nullable) {
            Null(out, dtDateTime);
            return DateStoreResult::kNull;
        }
        out.SetString(u"1753-01-01 00:00:00", dtDateTime);
        return DateStoreResult::kStored;
    }
    CDateTimeText parsed;
    // Every refusal returns before out is written, so the caller's value is unchanged after
    // kRefused.
    if (!parsed.Parse(trimmed)) return DateStoreResult::kRefused;
    // datetime keeps milliseconds; datetime2 its full seven digits.
    const std::u16string fraction = parsed.GetFraction(rule.datetime2 ? 7 : 3);
    const std::u16string time = parsed.GetTimeText();
    // The order of the branches matters: a text without a date is settled before year, month and
    // day are checked, and impossible dates are refused before the year 1753 test. An earlier year
    // in a datetime column keeps its time but gets the date 1753-01-01; Trim removes the blank
    // left when there is no time.
    std::u16string result;
    if (!parsed.HasDate()) {
        if (!parsed.HasTime()) return DateStoreResult::kRefused;
        result = time + fraction;
    } else if (parsed.GetYear() < 1 || parsed.GetMonth() < 1 || parsed.GetDay() < 1) {
        // "2011-13-45": a date part that names no day.
        return DateStoreResult::kRefused;
    } else if (!rule.datetime2 && parsed.GetYear() < 1753) {
        // datetime starts in 1753; datetime2 reaches back to year 1.
        result = Trim(u"1753-01-01 " + time + fraction);
    } else {
        // The date is rebuilt from its parsed parts as year-month-day, whatever order the input
        // used.
        result = parsed.FormatYear(4) + u"-" + parsed.FormatMonth(2) + u"-" + parsed.FormatDay(2);
        if (parsed.HasTime()) result += u" " + time + fraction;
    }
    out.SetString(result, dtDateTime);
    return DateStoreResult::kStored;
}

namespace {

// DATETIME, SMALLDATETIME and TIME: what an OLE date holds.
bool IsOlderDateKind(const SqlTypeFacts& facts) {
    return facts.date == SqlDateKind::kDateTime || facts.date == SqlDateKind::kSmallDateTime ||
           facts.date == SqlDateKind::kTime;
}

}  // namespace

ZVAdoValue VariantToAdoValue(CZVVariant& value, std::u16string_view sqlType) {
    const std::u16string upper = ToUpper(sqlType);
    const VARTYPE number = NumberType(upper);
    // Texts, bytes, GUIDs, row versions and the older date kinds go as text
    // the server converts; the newer date kinds are not sent this way.
    const SqlTypeFacts& facts = TypeFacts(sqlType);
    const bool asText = number == VT_EMPTY &&
                        (facts.group == SqlTypeGroup::kText || facts.group == SqlTypeGroup::kBinary ||
                         facts.group == SqlTypeGroup::kGuid || facts.group == SqlTypeGroup::kRowVersion ||
                         BareTypeName(sqlType) == u"SQL_VARIANT" || IsOlderDateKind(facts));
    if (number == VT_EMPTY && !asText) return ZVAdoValue();
    if (value.IsNull()) return ZVAdoValue::Null();
    if (asText) return ZVAdoValue(value.GetStringValue());
    return ConvertText(value, number, sqlType);
}

ZVAdoValue VariantToConvertedAdoValue(CZVVariant& value, std::u16string_view sqlType) {
    if (value.IsNull()) return ZVAdoValue();
    const std::u16string upper = ToUpper(sqlType);
    const VARTYPE number = NumberType(upper);
    if (number != VT_EMPTY) return ConvertText(value, number, sqlType);
    const SqlTypeFacts& facts = TypeFacts(sqlType);
    if (IsOlderDateKind(facts) || facts.group == SqlTypeGroup::kRowVersion) return ConvertText(value, VT_DATE, sqlType);
    if (facts.group == SqlTypeGroup::kBinary) {
        int length = 0;
        const unsigned char* bytes = value.GetBinary(length);
        return ZVAdoValue::FromBytes(bytes, bytes ? static_cast<std::size_t>(length) : 0);
    }
    return ZVAdoValue(value.GetStringValue());
}

// The value's own type decides what target becomes, and no column type is consulted. Whatever type
// target had before is replaced.
void AdoValueToTypedVariant(const ZVAdoValue& value, CZVVariant& target) {
    const VARTYPE vt = value.Type();
    if (value.IsByteArray()) {
        Bytes(target, value.BytesRef().data(), value.BytesRef().size());
    } else if (IsNumericType(vt)) {
        // The number is stored as its text form but typed dtNumber, so later code can still tell
        // it from a string.
        target.SetString(value.ChangeType(VT_BSTR).GetString(), dtNumber);
    } else if (vt == VT_DATE) {
        SetDateText(target, value.GetDate(), true);
    } else if (vt == VT_BSTR) {
        target.SetString(value.StringRef(), dtString);
    } else if (vt == VT_BOOL) {
        // A bit column is a value, not a NULL.
        SetNarrowText(target, value.GetBool() ? "1" : "0", 1, dtBoolean);
    } else {
        // NULL, empty and all kinds not handled above end here as a NULL typed as text.
        Null(target, dtString);
    }
}

}  // namespace zv
