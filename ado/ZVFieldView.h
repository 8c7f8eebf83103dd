#pragma once

// A field of a recordset's current row, read in place: the client cursor's
// column store hands out views, and the query cursor turns them into library
// values without making a ZVAdoValue first.

#include <cstddef>
#include <cstdint>

#include "ado/ZVAdoValue.h"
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
};

// The value of a view (a copy that owns its text or bytes).
ZV_EXPORT ZVAdoValue ValueOfView(const FieldView& v);
// A view of a value (text and bytes point into it; kinds a view has no
// fields for are reached through FieldView::value).
ZV_EXPORT FieldView ViewOfValue(const ZVAdoValue& v);

}  // namespace zv
