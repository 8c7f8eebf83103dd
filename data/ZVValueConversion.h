#pragma once

// The conversions of the table-data cursor between access-layer values and
// the library's value type, and the normalisation of values the host stores
// into a row. Every rule works on one value and keeps no state.

#include <string>
#include <string_view>

#include "ado/ZVAdoValue.h"
#include "ado/ZVFieldView.h"
#include "frame/CZVVariant.h"
#include "frame/ZVExport.h"

namespace zv {

// A column value as the library's value: integers, floats, exact decimals
// and currency as number text, text as UTF-16, byte arrays as bytes, dates
// as "YYYY-MM-DD HH:MM:SS" with ".mmm" when the time has milliseconds.
// VT_EMPTY and VT_NULL give NULL typed binary; a type without a rule
// (VT_DISPATCH, VT_UNKNOWN, ...) gives NULL typed text. out is filled in
// place (its buffer is reused).
ZV_EXPORT void AdoValueToVariant(const FieldView& value, CZVVariant& out);
ZV_EXPORT void AdoValueToVariant(const ZVAdoValue& value, CZVVariant& out);

// A row version (a byte array of at most 10 bytes are used) as the narrow
// text "0x" and two lower-case hex digits per byte, typed binary.
ZV_EXPORT void RowVersionToVariant(const FieldView& value, CZVVariant& out);
ZV_EXPORT void RowVersionToVariant(const ZVAdoValue& value, CZVVariant& out);

// A datetime text whose fraction is exactly ".000" loses it
// ("2011-05-04 13:07:09.000" becomes "2011-05-04 13:07:09"), typed date.
ZV_EXPORT void DropZeroMilliseconds(CZVVariant& value);

// The text a datetime or datetime2 column stores for a host's value.
enum class DateStoreResult { kStored, kNull, kRefused };
struct DateStoreRule {
    bool datetime2 = false;  // datetime2: seven fraction digits, no 1753 floor
    bool nullable = true;
};
// Writes into out the value to store (wide text, typed date) for the text:
// an empty text, "infinity" or "-infinity" gives NULL for a nullable column
// and "1753-01-01 00:00:00" otherwise; a date as "YYYY-MM-DD hh:mm:ss" with
// its fraction cut to 3 (datetime) or 7 (datetime2) digits and any zone
// dropped; a datetime before 1753 keeps its time on 1753-01-01; a time alone
// stays a time. Text that is not a date is refused.
ZV_EXPORT DateStoreResult NormaliseDateText(std::u16string_view text, const DateStoreRule& rule, CZVVariant& out);

// A value as the access-layer value for a column of the SQL type (case
// ignored): BIT a boolean, TINYINT an unsigned 8-bit, SMALLINT a 16-bit, INT
// a 32-bit, BIGINT a 64-bit integer, FLOAT a double, REAL a float, DECIMAL
// and NUMERIC an exact decimal, MONEY and SMALLMONEY exact currency; the
// date, text, binary and variant types their wide text. NULL gives VT_NULL;
// an unknown type VT_EMPTY. Throws CZVMSSQLAzureException when the text is
// not a number of the type.
ZV_EXPORT ZVAdoValue VariantToAdoValue(CZVVariant& value, std::u16string_view sqlType);

// The same through the access layer's type conversion of the value's wide
// text: numbers as above, the date types an OLE date, BINARY, VARBINARY and
// IMAGE the value's bytes, anything else text. NULL gives VT_EMPTY.
ZV_EXPORT ZVAdoValue VariantToConvertedAdoValue(CZVVariant& value, std::u16string_view sqlType);

// A column value read into a target as the generic types see it: a byte
// array typed binary, numbers as text typed number, a date typed date,
// text typed text; anything else NULL typed text.
ZV_EXPORT void AdoValueToTypedVariant(const ZVAdoValue& value, CZVVariant& target);

}  // namespace zv
