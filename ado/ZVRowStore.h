#pragma once

// The client cursor's row storage: column by column, fixed-width slots (one
// to three 64-bit words a value) and one text or byte heap per column, so
// that fetching a row allocates nothing per value and a row costs little
// more than its data. Values become ZVAdoValue only when asked for; a field
// is read through a view that points into the store.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ado/ZVAdoValue.h"
#include "ado/ZVFieldView.h"
#include "ado/ZVOdbcApi.h"

namespace zv {

struct OdbcColumnPlan;

class RowStore {
public:
    // Starts over for a result of `columns` columns, all empty.
    void Reset(std::size_t columns);
    void Clear();
    std::size_t Rows() const { return m_rows; }
    std::size_t Columns() const { return m_cols.size(); }

    // Appends a row of values (one per column).
    void AppendRow(const std::vector<ZVAdoValue>& row);
    // Appends the value of one column of the row being added, straight from
    // a bound ODBC buffer; EndRow completes the row.
    void AppendFromBuffer(std::size_t column, const OdbcColumnPlan& plan, const void* data, SQLLEN indicator);
    void AppendValue(std::size_t column, const ZVAdoValue& value);
    void EndRow() { ++m_rows; }

    FieldView View(std::size_t row, std::size_t column) const;
    ZVAdoValue Value(std::size_t row, std::size_t column) const;
    std::vector<ZVAdoValue> Row(std::size_t row) const;

private:
    struct Column {
        VARTYPE vt = VT_EMPTY;  // of every value that is not NULL; VT_VARIANT: stored whole
        unsigned stride = 1;    // words a value
        std::vector<std::uint64_t> words;
        std::vector<std::uint8_t> state;  // per row: 0 value, 1 NULL, 2 empty
        std::vector<char16_t> text;
        std::vector<std::uint8_t> bytes;
        std::vector<ZVAdoValue> whole;
    };
    static unsigned StrideOf(VARTYPE vt);
    // Makes the column take values of type vt (a column that meets a second
    // type keeps its values whole from then on).
    void Settle(Column& c, VARTYPE vt);
    void ToWhole(Column& c);
    void PushWords(Column& c, std::uint64_t a, std::uint64_t b = 0, std::uint64_t d = 0);

    std::vector<Column> m_cols;
    std::size_t m_rows = 0;
};


}  // namespace zv
