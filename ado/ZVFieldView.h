#pragma once

// A field of a recordset's current row, read in place: the client cursor's
// column store hands out views, and the query cursor turns them into library
// values without making a ZVAdoValue first.

#include <cstddef>
#include <cstdint>

#include "ado/ZVAdoValue.h"
#include "frame/ZVOleDate.h"
#include "frame/ZVExport.h"

namespace zv {

// A value in the store, without copying it: text and bytes point into the
// column's heap until the store changes.
struct ZV_EXPORT FieldView {
    VARTYPE vt = VT_EMPTY;       // VT_EMPTY, VT_NULL or the value's type
    std::int64_t i = 0;          // signed integers, VT_CY (scaled), VT_BOOL (0/1), VT_ERROR
    std::uint64_t u = 0;         // unsigned integers
    double d = 0;                // VT_R4, VT_R8, VT_DATE
    ZVDecimal dec;               // VT_DECIMAL
    const char16_t* text = nullptr;
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;      // code units of text, bytes of a byte array
    const ZVAdoValue* value = nullptr;  // a value stored whole (mixed columns)
    // A date or time value kept as its parts (see PackedDate): a VT_BSTR
    // whose text is made when it is read, or a VT_DATE whose OLE date is.
    // 0 for every other view.
    std::uint8_t dateKind = 0;    // 1 + SqlDateTimeKind
    std::uint8_t dateDigits = 0;  // fraction digits of the text
};

// The parts of a date/time value in two words, as the client cursor's
// store keeps them: (year, month, day, hour, minute, second) and
// (nanoseconds, offset in minutes).
struct PackedDate {
    std::uint64_t calendar = 0;
    std::uint64_t fraction = 0;
};
ZV_EXPORT PackedDate PackDate(const SqlDateTimeParts& parts);
ZV_EXPORT SqlDateTimeParts UnpackDate(std::uint64_t calendar, std::uint64_t fraction);

// The value of a view (a copy that owns its text or bytes).
ZV_EXPORT ZVAdoValue ValueOfView(const FieldView& v);
// A view of a value (text and bytes point into it; kinds a view has no
// fields for are reached through FieldView::value).
ZV_EXPORT FieldView ViewOfValue(const ZVAdoValue& v);

}  // namespace zv
