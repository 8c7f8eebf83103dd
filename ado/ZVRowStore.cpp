// The client cursor's column-wise row storage: slots, heaps and views of the values.
#include "ado/ZVRowStore.h"

#include <cstring>

#include "ado/ZVOdbcTypes.h"
#include "frame/ZVOleDate.h"

namespace zv {

namespace {

std::uint64_t Bits(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

double Real(std::uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

constexpr std::uint8_t kValue = 0, kNull = 1, kEmpty = 2;

}  // namespace

void RowStore::Reset(std::size_t columns) {
    m_cols.assign(columns, Column());
    m_rows = 0;
}

void RowStore::Clear() {
    for (auto& c : m_cols) {
        c.words.clear();
        c.state.clear();
        c.text.clear();
        c.bytes.clear();
        c.whole.clear();
    }
    m_rows = 0;
}

unsigned RowStore::StrideOf(VARTYPE vt) {
    switch (vt) {
    case VT_DECIMAL: return 3;
    case VT_BSTR:
    case VT_ARRAY | VT_UI1:
    case kPackedText:
    case kPackedDate: return 2;
    default: return 1;
    }
}

void RowStore::ToWhole(Column& c) {
    std::vector<ZVAdoValue> whole;
    whole.reserve(c.state.size());
    const std::size_t column = static_cast<std::size_t>(&c - m_cols.data());
    for (std::size_t r = 0; r < c.state.size(); ++r) whole.push_back(Value(r, column));
    c.vt = VT_VARIANT;
    c.words.clear();
    c.text.clear();
    c.bytes.clear();
    c.whole = std::move(whole);
}

void RowStore::Settle(Column& c, VARTYPE vt) {
    if (c.vt == vt || c.vt == VT_VARIANT) return;
    if (c.vt == VT_EMPTY) {
        // The first value that is neither NULL nor empty decides; the rows
        // before it hold no value and get zero words.
        c.vt = vt;
        c.stride = StrideOf(vt);
        c.words.assign(c.state.size() * c.stride, 0);
        return;
    }
    ToWhole(c);
}

void RowStore::PushWords(Column& c, std::uint64_t a, std::uint64_t b, std::uint64_t d) {
    c.words.push_back(a);
    if (c.stride > 1) c.words.push_back(b);
    if (c.stride > 2) c.words.push_back(d);
}

void RowStore::AppendValue(std::size_t column, const ZVAdoValue& v) {
    Column& c = m_cols[column];
    const VARTYPE vt = v.Type();
    if (vt == VT_EMPTY || vt == VT_NULL) {
        c.state.push_back(vt == VT_NULL ? kNull : kEmpty);
        if (c.vt == VT_VARIANT) c.whole.push_back(v);
        else if (c.vt != VT_EMPTY) PushWords(c, 0, 0, 0);
        return;
    }
    Settle(c, vt);
    c.state.push_back(kValue);
    if (c.vt == VT_VARIANT) {
        c.whole.push_back(v);
        return;
    }
    switch (vt) {
    case VT_I1: PushWords(c, static_cast<std::uint64_t>(static_cast<std::int64_t>(v.GetI1()))); break;
    case VT_I2: PushWords(c, static_cast<std::uint64_t>(static_cast<std::int64_t>(v.GetI2()))); break;
    case VT_I4:
    case VT_INT: PushWords(c, static_cast<std::uint64_t>(static_cast<std::int64_t>(v.GetI4()))); break;
    case VT_I8: PushWords(c, static_cast<std::uint64_t>(v.GetI8())); break;
    case VT_UI1: PushWords(c, v.GetUI1()); break;
    case VT_UI2: PushWords(c, v.GetUI2()); break;
    case VT_UI4:
    case VT_UINT: PushWords(c, v.GetUI4()); break;
    case VT_UI8: PushWords(c, v.GetUI8()); break;
    case VT_R4: PushWords(c, Bits(v.GetR4())); break;
    case VT_R8: PushWords(c, Bits(v.GetR8())); break;
    case VT_DATE: PushWords(c, Bits(v.GetDate())); break;
    case VT_CY: PushWords(c, static_cast<std::uint64_t>(v.GetCurrency())); break;
    case VT_BOOL: PushWords(c, v.GetBool() ? 1 : 0); break;
    case VT_ERROR: PushWords(c, static_cast<std::uint64_t>(static_cast<std::int64_t>(v.GetError()))); break;
    case VT_DECIMAL: {
        const ZVDecimal d = v.GetDecimal();
        PushWords(c, d.hi, d.lo, static_cast<std::uint64_t>(d.scale) | (d.negative ? 0x100u : 0u));
        break;
    }
    case VT_BSTR: {
        const std::u16string& s = v.StringRef();
        PushWords(c, c.text.size(), s.size());
        c.text.Append(s.data(), s.size());
        break;
    }
    case VT_ARRAY | VT_UI1: {
        const auto& b = v.BytesRef();
        PushWords(c, c.bytes.size(), b.size());
        c.bytes.Append(b.data(), b.size());
        break;
    }
    default:
        // Any other kind is kept whole.
        c.state.pop_back();
        ToWhole(c);
        c.state.push_back(kValue);
        c.whole.push_back(v);
        break;
    }
}

void RowStore::AppendRow(const std::vector<ZVAdoValue>& row) {
    for (std::size_t i = 0; i < m_cols.size(); ++i) AppendValue(i, i < row.size() ? row[i] : ZVAdoValue::Null());
    ++m_rows;
}

void RowStore::AppendFromBuffer(std::size_t column, const OdbcColumnPlan& plan, const void* data, SQLLEN indicator) {
    Column& c = m_cols[column];
    if (indicator == SQL_NULL_DATA) {
        AppendValue(column, ZVAdoValue::Null());
        return;
    }
    // The common kinds go straight from the bound buffer into the slots and
    // the heap; the rest (decimals, money, uniqueidentifiers) through a value.
    auto direct = [&](VARTYPE vt) {
        Settle(c, vt);
        if (c.vt != vt) return false;
        c.state.push_back(kValue);
        return true;
    };
    switch (plan.kind) {
    case OdbcValueKind::kInt32: {
        std::int32_t v;
        std::memcpy(&v, data, sizeof v);
        if (direct(VT_I4)) return PushWords(c, static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
        break;
    }
    case OdbcValueKind::kInt64: {
        std::int64_t v;
        std::memcpy(&v, data, sizeof v);
        if (direct(VT_I8)) return PushWords(c, static_cast<std::uint64_t>(v));
        break;
    }
    case OdbcValueKind::kDouble: {
        double v;
        std::memcpy(&v, data, sizeof v);
        if (direct(VT_R8)) return PushWords(c, Bits(v));
        break;
    }
    case OdbcValueKind::kBool:
        if (direct(VT_BOOL)) return PushWords(c, *static_cast<const unsigned char*>(data) != 0 ? 1 : 0);
        break;
    case OdbcValueKind::kText:
        if (plan.column.type != adGUID && direct(VT_BSTR)) {
            const std::size_t units = indicator < 0 ? 0 : static_cast<std::size_t>(indicator) / sizeof(char16_t);
            const std::size_t at = c.text.size();
            c.text.Append(data, units);
            return PushWords(c, at, units);
        }
        break;
    case OdbcValueKind::kDate:
    case OdbcValueKind::kTime:
    case OdbcValueKind::kDateTime2:
    case OdbcValueKind::kDateTimeOffset:
    case OdbcValueKind::kDateTime: {
        // The parts, checked, without making text or an OLE date yet.
        SqlDateTimeKind kind;
        const SqlDateTimeParts parts = DatePartsFromBuffer(plan, data, kind);
        const bool ole = plan.kind == OdbcValueKind::kDateTime;
        if (direct(ole ? kPackedDate : kPackedText)) {
            c.dateKind = static_cast<std::uint8_t>(1 + static_cast<int>(kind));
            c.dateDigits = static_cast<std::uint8_t>(ole ? 3 : plan.fractionDigits);
            const PackedDate packed = PackDate(parts);
            return PushWords(c, packed.calendar, packed.fraction);
        }
        break;
    }
    case OdbcValueKind::kBinary:
        if (direct(VT_ARRAY | VT_UI1)) {
            const std::size_t n = indicator < 0 ? 0 : static_cast<std::size_t>(indicator);
            const std::size_t at = c.bytes.size();
            c.bytes.Append(data, n);
            return PushWords(c, at, n);
        }
        break;
    default: break;
    }
    AppendValue(column, ValueFromBuffer(plan, data, indicator));
}

FieldView RowStore::View(std::size_t row, std::size_t column) const {
    const Column& c = m_cols[column];
    FieldView v;
    const std::uint8_t st = c.state[row];
    if (st != kValue) {
        v.vt = st == kNull ? VT_NULL : VT_EMPTY;
        return v;
    }
    if (c.vt == VT_VARIANT) return ViewOfValue(c.whole[row]);
    v.vt = c.vt;
    const std::uint64_t* w = c.words.data() + row * c.stride;
    switch (c.vt) {
    case VT_I1: case VT_I2: case VT_I4: case VT_INT: case VT_I8: case VT_CY: case VT_BOOL: case VT_ERROR:
        v.i = static_cast<std::int64_t>(w[0]);
        break;
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UINT: case VT_UI8: v.u = w[0]; break;
    case VT_R4: case VT_R8: case VT_DATE: v.d = Real(w[0]); break;
    case VT_DECIMAL:
        v.dec.hi = w[0];
        v.dec.lo = w[1];
        v.dec.scale = static_cast<std::uint8_t>(w[2] & 0xFF);
        v.dec.negative = (w[2] & 0x100) != 0;
        break;
    case VT_BSTR:
        v.text = c.text.data() + w[0];
        v.length = static_cast<std::size_t>(w[1]);
        break;
    case VT_ARRAY | VT_UI1:
        v.bytes = c.bytes.data() + w[0];
        v.length = static_cast<std::size_t>(w[1]);
        break;
    case kPackedText:
    case kPackedDate:
        v.vt = c.vt == kPackedText ? VT_BSTR : VT_DATE;
        v.u = w[0];
        v.i = static_cast<std::int64_t>(w[1]);
        v.dateKind = c.dateKind;
        v.dateDigits = c.dateDigits;
        break;
    default: break;
    }
    return v;
}

PackedDate PackDate(const SqlDateTimeParts& p) {
    PackedDate d;
    d.calendar = (static_cast<std::uint64_t>(static_cast<std::uint16_t>(p.year)) << 40) |
                 (static_cast<std::uint64_t>(p.month & 0xFF) << 32) | (static_cast<std::uint64_t>(p.day & 0xFF) << 24) |
                 (static_cast<std::uint64_t>(p.hour & 0xFF) << 16) | (static_cast<std::uint64_t>(p.minute & 0xFF) << 8) |
                 static_cast<std::uint64_t>(p.second & 0xFF);
    d.fraction = (static_cast<std::uint64_t>(static_cast<std::uint16_t>(p.offsetMinutes)) << 32) | p.nanosecond;
    return d;
}

SqlDateTimeParts UnpackDate(std::uint64_t calendar, std::uint64_t fraction) {
    SqlDateTimeParts p;
    p.year = static_cast<std::int16_t>(calendar >> 40);
    p.month = static_cast<int>((calendar >> 32) & 0xFF);
    p.day = static_cast<int>((calendar >> 24) & 0xFF);
    p.hour = static_cast<int>((calendar >> 16) & 0xFF);
    p.minute = static_cast<int>((calendar >> 8) & 0xFF);
    p.second = static_cast<int>(calendar & 0xFF);
    p.nanosecond = static_cast<std::uint32_t>(fraction);
    p.offsetMinutes = static_cast<std::int16_t>(fraction >> 32);
    return p;
}

namespace {

// The value of a view of a packed date: its text, or its OLE date.
ZVAdoValue PackedValue(const FieldView& v) {
    const SqlDateTimeParts p = UnpackDate(v.u, static_cast<std::uint64_t>(v.i));
    if (v.vt == VT_DATE) {
        const OleDateParts o = OlePartsOf(p);
        double d = 0;
        OleDateFromParts(o, d);  // checked when it was fetched
        return ZVAdoValue::FromDate(d);
    }
    char16_t text[kSqlDateTimeTextSize];
    const std::size_t n = FormatSqlDateTime(p, static_cast<SqlDateTimeKind>(v.dateKind - 1), v.dateDigits, text);
    return ZVAdoValue::FromString(text, n);
}

}  // namespace

ZVAdoValue ValueOfView(const FieldView& v) {
    if (v.value) return *v.value;  // a kind the view has no fields for
    if (v.dateKind) return PackedValue(v);
    switch (v.vt) {
    case VT_NULL: return ZVAdoValue::Null();
    case VT_I1: return ZVAdoValue::FromI1(static_cast<std::int8_t>(v.i));
    case VT_I2: return ZVAdoValue::FromI2(static_cast<std::int16_t>(v.i));
    case VT_I4: return ZVAdoValue::FromI4(static_cast<std::int32_t>(v.i));
    case VT_INT: return ZVAdoValue::FromInt(static_cast<std::int32_t>(v.i));
    case VT_I8: return ZVAdoValue::FromI8(v.i);
    case VT_UI1: return ZVAdoValue::FromUI1(static_cast<std::uint8_t>(v.u));
    case VT_UI2: return ZVAdoValue::FromUI2(static_cast<std::uint16_t>(v.u));
    case VT_UI4: return ZVAdoValue::FromUI4(static_cast<std::uint32_t>(v.u));
    case VT_UINT: return ZVAdoValue::FromUInt(static_cast<std::uint32_t>(v.u));
    case VT_UI8: return ZVAdoValue::FromUI8(v.u);
    case VT_R4: return ZVAdoValue::FromR4(static_cast<float>(v.d));
    case VT_R8: return ZVAdoValue::FromR8(v.d);
    case VT_DATE: return ZVAdoValue::FromDate(v.d);
    case VT_CY: return ZVAdoValue::FromCurrency(v.i);
    case VT_BOOL: return ZVAdoValue::FromBool(v.i != 0);
    case VT_ERROR: return ZVAdoValue::FromError(static_cast<HRESULT>(v.i));
    case VT_DECIMAL: return ZVAdoValue::FromDecimal(v.dec);
    case VT_BSTR: return ZVAdoValue::FromString(v.text ? v.text : u"", v.length);
    case VT_ARRAY | VT_UI1: return ZVAdoValue::FromBytes(v.bytes, v.length);
    default: return ZVAdoValue();
    }
}

FieldView ViewOfValue(const ZVAdoValue& v) {
    FieldView f;
    f.vt = v.Type();
    switch (f.vt) {
    case VT_EMPTY: case VT_NULL: break;
    case VT_I1: f.i = v.GetI1(); break;
    case VT_I2: f.i = v.GetI2(); break;
    case VT_I4: case VT_INT: f.i = v.GetI4(); break;
    case VT_I8: f.i = v.GetI8(); break;
    case VT_UI1: f.u = v.GetUI1(); break;
    case VT_UI2: f.u = v.GetUI2(); break;
    case VT_UI4: case VT_UINT: f.u = v.GetUI4(); break;
    case VT_UI8: f.u = v.GetUI8(); break;
    case VT_R4: f.d = v.GetR4(); break;
    case VT_R8: f.d = v.GetR8(); break;
    case VT_DATE: f.d = v.GetDate(); break;
    case VT_CY: f.i = v.GetCurrency(); break;
    case VT_BOOL: f.i = v.GetBool() ? 1 : 0; break;
    case VT_ERROR: f.i = v.GetError(); break;
    case VT_DECIMAL: f.dec = v.GetDecimal(); break;
    case VT_BSTR:
        f.text = v.StringRef().data();
        f.length = v.StringRef().size();
        break;
    case VT_ARRAY | VT_UI1:
        f.bytes = v.BytesRef().data();
        f.length = v.BytesRef().size();
        break;
    default: f.value = &v; break;
    }
    return f;
}

ZVAdoValue RowStore::Value(std::size_t row, std::size_t column) const { return ValueOfView(View(row, column)); }

std::vector<ZVAdoValue> RowStore::Row(std::size_t row) const {
    std::vector<ZVAdoValue> out;
    out.reserve(m_cols.size());
    for (std::size_t c = 0; c < m_cols.size(); ++c) out.push_back(Value(row, c));
    return out;
}

}  // namespace zv
