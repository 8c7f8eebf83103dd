#include "ado/ZVAdoFields.h"

#include "ado/ZVAdoImpl.h"
#include "frame/ZVString.h"

namespace {
zv::AdoRecordsetImpl& Rs(const std::shared_ptr<zv::AdoRecordsetImpl>& rs) {
    if (!rs) zv::ThrowNullObject(u"Recordset");
    rs->RequireOpen();
    return *rs;
}
}  // namespace

ZVAdoFields::ZVAdoFields(std::shared_ptr<zv::AdoRecordsetImpl> rs) : m_rs(std::move(rs)) {}

long ZVAdoFields::GetCount() const { return static_cast<long>(Rs(m_rs).columns.size()); }

ZVAdoField ZVAdoFields::GetItem(int index) const { return GetItem(static_cast<long>(index)); }

ZVAdoField ZVAdoFields::GetItem(long index) const {
    auto& rs = Rs(m_rs);
    if (index < 0 || index >= static_cast<long>(rs.columns.size()))
        zv::ThrowAdo(adErrItemNotFound,
                     zv::Format(u"Item cannot be found in the collection: there is no field at position %d.", index));
    return ZVAdoField(m_rs, index);
}

ZVAdoField ZVAdoFields::GetItem(const std::u16string& name) const {
    auto& rs = Rs(m_rs);
    const long i = rs.FindColumn(name);
    if (i < 0)
        zv::ThrowAdo(adErrItemNotFound, zv::Format(u"Item cannot be found in the collection: there is no field \"%s\".", name));
    return ZVAdoField(m_rs, i);
}

ZVAdoField ZVAdoFields::GetItem(const char16_t* name) const { return GetItem(std::u16string(name ? name : u"")); }

ZVAdoField ZVAdoFields::GetItem(const ZVAdoValue& v) const {
    if (v.Type() == VT_BSTR) return GetItem(v.StringRef());
    if (v.Type() == VT_I4 || v.Type() == VT_INT) return GetItem(static_cast<long>(v.GetI4()));
    std::int64_t i = 0;
    try {
        i = v.ToInt64();
    } catch (const CZVComError&) {
        zv::ThrowAdo(adErrItemNotFound, u"Item cannot be found in the collection: a field is found by position or name.");
    }
    return GetItem(static_cast<long>(i));
}

long ZVAdoFields::Find(const std::u16string& name) const { return Rs(m_rs).FindColumn(name); }

// ---------------------------------------------------------------- ZVAdoField

ZVAdoField::ZVAdoField(std::shared_ptr<zv::AdoRecordsetImpl> rs, long index) : m_rs(std::move(rs)), m_index(index) {}

namespace {
const zv::ProviderColumn& Col(const std::shared_ptr<zv::AdoRecordsetImpl>& rs, long index) {
    auto& r = Rs(rs);
    if (index < 0 || index >= static_cast<long>(r.columns.size()))
        zv::ThrowAdo(adErrItemNotFound, u"The field no longer exists in the recordset.");
    return r.columns[static_cast<std::size_t>(index)];
}
}  // namespace

std::u16string ZVAdoField::GetName() const { return Col(m_rs, m_index).name; }
DataTypeEnum ZVAdoField::GetType() const { return Col(m_rs, m_index).type; }
long ZVAdoField::GetDefinedSize() const { return Col(m_rs, m_index).definedSize; }
std::uint8_t ZVAdoField::GetPrecision() const { return Col(m_rs, m_index).precision; }
std::uint8_t ZVAdoField::GetNumericScale() const { return Col(m_rs, m_index).scale; }

long ZVAdoField::GetAttributes() const {
    const auto& c = Col(m_rs, m_index);
    long a = 0;
    if (c.nullable) a |= adFldIsNullable | adFldMayBeNull;
    if (c.isLong) a |= adFldLong | adFldMayDefer;
    if (c.isRowVersion) a |= adFldRowVersion | adFldFixed;
    if (c.isKey) a |= adFldKeyColumn;
    if (!c.isRowVersion && !c.isAutoIncrement) a |= adFldUpdatable;
    switch (c.type) {
    case adTinyInt: case adSmallInt: case adInteger: case adBigInt: case adSingle: case adDouble: case adCurrency:
    case adBoolean: case adDate: case adDBTimeStamp: case adGUID: case adChar: case adWChar: case adBinary:
    case adDecimal: case adNumeric:
        a |= adFldFixed;
        break;
    default: break;
    }
    return a;
}

ZVAdoValue ZVAdoField::GetValue() const {
    Col(m_rs, m_index);
    return zv::ValueOfView(m_rs->CurrentView(static_cast<std::size_t>(m_index)));
}

ZVAdoValue ZVAdoField::GetOriginalValue() const { return GetValue(); }

long ZVAdoField::GetActualSize() const {
    const ZVAdoValue v = GetValue();
    switch (v.Type()) {
    case VT_EMPTY: case VT_NULL: return 0;
    case VT_BSTR: return static_cast<long>(v.StringRef().size() * 2);
    case VT_ARRAY | VT_UI1: return static_cast<long>(v.BytesRef().size());
    default: return Col(m_rs, m_index).definedSize;
    }
}
