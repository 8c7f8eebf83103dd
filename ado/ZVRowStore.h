#pragma once

// The client cursor's row storage: column by column, fixed-width slots (one
// to three 64-bit words a value) and one text or byte heap per column, so
// that fetching a row allocates nothing per value and a row costs little
// more than its data. Values become ZVAdoValue only when asked for; a field
// is read through a view that points into the store.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ado/ZVAdoValue.h"
#include "ado/ZVFieldView.h"
#include "ado/ZVOdbcApi.h"

namespace zv {

struct OdbcColumnPlan;

// A growing array of plain values kept with malloc and realloc: a large
// store grows in place (glibc moves mapped blocks with mremap) instead of
// being copied to fresh memory at every doubling, as std::vector does; at a
// million rows the copies and the page faults of the new memory cost more
// than the fetch itself. clear() keeps the memory for the next result.
template <typename T>
class PodArray {
public:
    PodArray() = default;
    PodArray(const PodArray& o) { Append(o.m_data, o.m_size); }
    PodArray& operator=(const PodArray& o) {
        if (this != &o) {
            m_size = 0;
            Append(o.m_data, o.m_size);
        }
        return *this;
    }
    ~PodArray() { std::free(m_data); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    void clear() { m_size = 0; }
    void push_back(T v) {
        if (m_size == m_capacity) Grow(m_size + 1);
        m_data[m_size++] = v;
    }
    void pop_back() { --m_size; }
    // New elements are zero.
    void resize(std::size_t n) {
        if (n > m_capacity) Grow(n);
        if (n > m_size) std::memset(static_cast<void*>(m_data + m_size), 0, (n - m_size) * sizeof(T));
        m_size = n;
    }
    void assign(std::size_t n, T v) {
        m_size = 0;
        resize(n);
        for (std::size_t i = 0; i < n; ++i) m_data[i] = v;
    }
    // n values from p, which need not be aligned for T.
    void Append(const void* p, std::size_t n) {
        if (n == 0) return;
        if (m_size + n > m_capacity) Grow(m_size + n);
        std::memcpy(static_cast<void*>(m_data + m_size), p, n * sizeof(T));
        m_size += n;
    }

private:
    void Grow(std::size_t need) {
        std::size_t cap = m_capacity < 64 ? 64 : m_capacity * 2;
        if (cap < need) cap = need;
        void* p = std::realloc(m_data, cap * sizeof(T));
        if (!p) throw std::bad_alloc();
        m_data = static_cast<T*>(p);
        m_capacity = cap;
    }
    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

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
    // Date and time values kept as their parts (PackedDate) and made text
    // (or an OLE date) when read: the store of a datetime2 column holds 16
    // bytes a row instead of 54 bytes of text and two words.
    static constexpr VARTYPE kPackedText = 0x0FFE;  // read as VT_BSTR
    static constexpr VARTYPE kPackedDate = 0x0FFD;  // read as VT_DATE
    struct Column {
        VARTYPE vt = VT_EMPTY;  // of every value that is not NULL; VT_VARIANT: stored whole
        std::uint8_t dateKind = 0;    // packed dates: 1 + SqlDateTimeKind
        std::uint8_t dateDigits = 0;  // and the fraction digits of their text
        unsigned stride = 1;    // words a value
        PodArray<std::uint64_t> words;
        PodArray<std::uint8_t> state;  // per row: 0 value, 1 NULL, 2 empty
        PodArray<char16_t> text;
        PodArray<std::uint8_t> bytes;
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
