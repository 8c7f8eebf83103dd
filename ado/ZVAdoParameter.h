#pragma once

// ZVAdoParameter: one parameter of a command (a "?" marker of its text).
// A counted reference: copies share the parameter.

#include <memory>
#include <string>

#include "ado/ZVAdoConstants.h"
#include "ado/ZVAdoValue.h"
#include "frame/ZVExport.h"

namespace zv {
struct AdoParameterImpl;
}

class ZV_EXPORT ZVAdoParameter {
public:
    ZVAdoParameter();  // a new parameter: adEmpty, input, size 0, empty value
    ZVAdoParameter(std::u16string name, DataTypeEnum type, ParameterDirectionEnum direction, long size,
                   ZVAdoValue value = ZVAdoValue());
    static ZVAdoParameter Null();
    bool IsNull() const { return !m_impl; }

    void SetName(std::u16string name);
    std::u16string GetName() const;
    void SetType(DataTypeEnum type);
    void SetType(long type);
    DataTypeEnum GetType() const;
    void SetDirection(ParameterDirectionEnum d);
    void SetDirection(long d);
    ParameterDirectionEnum GetDirection() const;
    void SetPrecision(std::uint8_t p);
    std::uint8_t GetPrecision() const;
    void SetNumericScale(std::uint8_t s);
    std::uint8_t GetNumericScale() const;
    void SetSize(long size);
    long GetSize() const;
    void SetValue(ZVAdoValue v);
    ZVAdoValue GetValue() const;
    // Appends a chunk of text (VT_BSTR) or bytes (VT_ARRAY|VT_UI1) to the
    // value. The first chunk after SetValue or after the command ran replaces
    // the value; later chunks are added to it. Other types throw
    // CZVComError(DISP_E_TYPEMISMATCH); a chunk of the other kind than the
    // chunks before it throws too.
    void AppendChunk(const ZVAdoValue& chunk);

    bool operator==(const ZVAdoParameter& o) const { return m_impl == o.m_impl; }

    // Layer internals.
    zv::AdoParameterImpl& Impl() const;
    const std::shared_ptr<zv::AdoParameterImpl>& ImplPtr() const { return m_impl; }
    explicit ZVAdoParameter(std::shared_ptr<zv::AdoParameterImpl> impl) : m_impl(std::move(impl)) {}

private:
    std::shared_ptr<zv::AdoParameterImpl> m_impl;
};
