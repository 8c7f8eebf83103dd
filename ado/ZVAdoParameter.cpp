#include "ado/ZVAdoParameter.h"

#include "ado/ZVAdoImpl.h"
#include "ado/ZVAdoParameters.h"
#include "frame/ZVString.h"

ZVAdoParameter::ZVAdoParameter() : m_impl(std::make_shared<zv::AdoParameterImpl>()) {}

ZVAdoParameter::ZVAdoParameter(std::u16string name, DataTypeEnum type, ParameterDirectionEnum direction, long size,
                               ZVAdoValue value)
    : ZVAdoParameter() {
    m_impl->p.name = std::move(name);
    m_impl->p.type = type;
    m_impl->p.direction = direction;
    m_impl->p.size = size;
    m_impl->p.value = std::move(value);
}

ZVAdoParameter ZVAdoParameter::Null() {
    ZVAdoParameter p;
    p.m_impl.reset();
    return p;
}

zv::AdoParameterImpl& ZVAdoParameter::Impl() const {
    if (!m_impl) zv::ThrowNullObject(u"Parameter");
    return *m_impl;
}

void ZVAdoParameter::SetName(std::u16string name) { Impl().p.name = std::move(name); }
std::u16string ZVAdoParameter::GetName() const { return Impl().p.name; }
void ZVAdoParameter::SetType(DataTypeEnum type) { Impl().p.type = type; }
void ZVAdoParameter::SetType(long type) { Impl().p.type = static_cast<DataTypeEnum>(type); }
DataTypeEnum ZVAdoParameter::GetType() const { return Impl().p.type; }
void ZVAdoParameter::SetDirection(ParameterDirectionEnum d) { SetDirection(static_cast<long>(d)); }
void ZVAdoParameter::SetDirection(long d) {
    if (d < adParamUnknown || d > adParamReturnValue) zv::ThrowAdo(adErrInvalidArgument, u"Unknown parameter direction.");
    Impl().p.direction = static_cast<ParameterDirectionEnum>(d);
}
ParameterDirectionEnum ZVAdoParameter::GetDirection() const { return Impl().p.direction; }
void ZVAdoParameter::SetPrecision(std::uint8_t p) { Impl().p.precision = p; }
std::uint8_t ZVAdoParameter::GetPrecision() const { return Impl().p.precision; }
void ZVAdoParameter::SetNumericScale(std::uint8_t s) { Impl().p.scale = s; }
std::uint8_t ZVAdoParameter::GetNumericScale() const { return Impl().p.scale; }
void ZVAdoParameter::SetSize(long size) {
    if (size < 0) zv::ThrowAdo(adErrInvalidArgument, u"A parameter size cannot be negative.");
    Impl().p.size = size;
}
long ZVAdoParameter::GetSize() const { return Impl().p.size; }
void ZVAdoParameter::SetValue(ZVAdoValue v) {
    auto& p = Impl();
    p.p.value = std::move(v);
    p.chunkRestarts = true;
}
ZVAdoValue ZVAdoParameter::GetValue() const { return Impl().p.value; }

void ZVAdoParameter::AppendChunk(const ZVAdoValue& chunk) {
    auto& p = Impl();
    const bool text = chunk.Type() == VT_BSTR;
    const bool bytes = chunk.IsByteArray();
    if (!text && !bytes)
        throw CZVComError(DISP_E_TYPEMISMATCH,
                          zv::Format(u"AppendChunk takes text or a byte array, not %s.", zv::VarTypeName(chunk.Type())));
    if (p.chunkRestarts) {
        p.p.value = chunk;
        p.chunkRestarts = false;
        return;
    }
    if (text && p.p.value.Type() == VT_BSTR) {
        p.p.value = ZVAdoValue(p.p.value.StringRef() + chunk.StringRef());
    } else if (bytes && p.p.value.IsByteArray()) {
        std::vector<std::uint8_t> all = p.p.value.BytesRef();
        all.insert(all.end(), chunk.BytesRef().begin(), chunk.BytesRef().end());
        p.p.value = ZVAdoValue::FromBytes(std::move(all));
    } else {
        throw CZVComError(DISP_E_TYPEMISMATCH, u"AppendChunk cannot mix text and byte chunks in one value.");
    }
}

// ------------------------------------------------------------ ZVAdoParameters

ZVAdoParameters::ZVAdoParameters(std::shared_ptr<zv::AdoCommandImpl> command) : m_command(std::move(command)) {}

namespace {
zv::AdoCommandImpl& Cmd(const std::shared_ptr<zv::AdoCommandImpl>& c) {
    if (!c) zv::ThrowNullObject(u"Parameters");
    return *c;
}
}  // namespace

void ZVAdoParameters::Append(const ZVAdoParameter& p) {
    auto& c = Cmd(m_command);
    if (p.IsNull()) zv::ThrowNullObject(u"Parameter");
    for (const auto& q : c.parameters)
        if (q == p.ImplPtr()) zv::ThrowAdo(adErrIllegalOperation, u"The parameter is already in the collection.");
    c.parameters.push_back(p.ImplPtr());
}

namespace {
long IndexOfName(const zv::AdoCommandImpl& c, const std::u16string& name) {
    for (std::size_t i = 0; i < c.parameters.size(); ++i)
        if (zv::EqualsNoCase(c.parameters[i]->p.name, name)) return static_cast<long>(i);
    return -1;
}
long CheckIndex(const zv::AdoCommandImpl& c, long index) {
    if (index < 0 || index >= static_cast<long>(c.parameters.size()))
        zv::ThrowAdo(adErrItemNotFound, zv::Format(u"No parameter at position %d.", index));
    return index;
}
long CheckName(const zv::AdoCommandImpl& c, const std::u16string& name) {
    const long i = IndexOfName(c, name);
    if (i < 0) zv::ThrowAdo(adErrItemNotFound, zv::Format(u"No parameter named \"%s\".", name));
    return i;
}
}  // namespace

void ZVAdoParameters::Delete(int index) { Delete(static_cast<long>(index)); }
void ZVAdoParameters::Delete(long index) {
    auto& c = Cmd(m_command);
    c.parameters.erase(c.parameters.begin() + CheckIndex(c, index));
}
void ZVAdoParameters::Delete(std::u16string name) {
    auto& c = Cmd(m_command);
    c.parameters.erase(c.parameters.begin() + CheckName(c, name));
}
long ZVAdoParameters::GetCount() const { return static_cast<long>(Cmd(m_command).parameters.size()); }
ZVAdoParameter ZVAdoParameters::GetItem(int index) const { return GetItem(static_cast<long>(index)); }
ZVAdoParameter ZVAdoParameters::GetItem(long index) const {
    auto& c = Cmd(m_command);
    return ZVAdoParameter(c.parameters[CheckIndex(c, index)]);
}
ZVAdoParameter ZVAdoParameters::GetItem(std::u16string name) const {
    auto& c = Cmd(m_command);
    return ZVAdoParameter(c.parameters[CheckName(c, name)]);
}
ZVAdoParameter ZVAdoParameters::GetItem(const char16_t* name) const { return GetItem(std::u16string(name ? name : u"")); }
ZVAdoParameter ZVAdoParameters::GetItem(const ZVAdoValue& v) const {
    if (v.Type() == VT_BSTR) return GetItem(v.GetString());
    try {
        return GetItem(static_cast<long>(v.ToInt64()));
    } catch (const CZVComError&) {
        zv::ThrowAdo(adErrItemNotFound, u"A parameter is found by its position or its name.");
    }
}
void ZVAdoParameters::Clear() { Cmd(m_command).parameters.clear(); }
