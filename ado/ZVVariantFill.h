#pragma once

// The one conversion of an access-layer field into the library's value type,
// used by the query cursor and the table-data recordset. The two differ only
// where their callers rely on it, and say so with the rules.

#include "ado/ZVFieldView.h"
#include "frame/CZVVariant.h"
#include "frame/ZVExport.h"

namespace zv {

struct VariantFillRules {
    // Dates as "YYYY-MM-DD HH:MM:SS" and, when the time has them, ".mmm":
    // a datetime column holds milliseconds, and a page key or an update's
    // WHERE without them misses the row. Off: whole seconds.
    bool milliseconds = false;
    // Floating-point numbers as UTF-16 text (as the value type's SetDouble
    // writes them) instead of narrow US-ASCII text.
    bool wideFloats = false;
    // The data type of the NULL that a value of a kind with no library form
    // (VT_EMPTY and VT_NULL always give a binary NULL) becomes.
    int otherKindsNullType = dtBinary;
};

// Writes the library value of a field into `out` (every field of `out`
// replaced except its auxiliary bytes). Numbers become narrow decimal text,
// money six decimals exactly, decimals their exact text, texts UTF-16, bytes
// binary (an empty array an empty value, not NULL), booleans "1"/"0", a date
// outside the years 1 to 9999 "Invalid DateTime".
ZV_EXPORT void FillVariant(CZVVariant& out, const FieldView& v, const VariantFillRules& rules);

// Narrow (US-ASCII) text of a data type: integers, dates, flags.
ZV_EXPORT void SetNarrowText(CZVVariant& out, const char* text, std::size_t length, int type);

// The date text of an OLE date as the rules write it into `out`: always the
// date and the time, with milliseconds when the rules keep them.
ZV_EXPORT void SetDateText(CZVVariant& out, double oleDate, bool milliseconds);

// The text of a layer value as the library's values show it, every value
// exactly as stored: floats and reals in their shortest exact text, dates
// with their time and milliseconds ("2024-02-29 23:59:59.997", midnight
// "2024-03-01 00:00:00"), decimals with all their digits. Empty for NULL.
ZV_EXPORT std::u16string ValueText(const ZVAdoValue& value);

}  // namespace zv
