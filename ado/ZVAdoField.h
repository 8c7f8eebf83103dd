#pragma once

// ZVAdoField: one column of a recordset; its value is that of the
// recordset's current row. A counted reference to the recordset's data.

#include <memory>
#include <string>

#include "ado/ZVAdoConstants.h"
#include "ado/ZVAdoValue.h"
#include "frame/ZVExport.h"

namespace zv {
class AdoRecordsetImpl;
}

class ZV_EXPORT ZVAdoField {
public:
    std::u16string GetName() const;
    DataTypeEnum GetType() const;
    long GetDefinedSize() const;       // characters or bytes; -1 for long values
    long GetActualSize() const;        // of the current value
    std::uint8_t GetPrecision() const;
    std::uint8_t GetNumericScale() const;
    long GetAttributes() const;        // FieldAttributeEnum flags
    // The value in the current row. Throws CZVComError(adErrNoCurrentRecord)
    // at BOF or EOF or on a deleted row.
    ZVAdoValue GetValue() const;
    // The value as it was read from the server.
    ZVAdoValue GetOriginalValue() const;

    // Layer internals.
    ZVAdoField(std::shared_ptr<zv::AdoRecordsetImpl> rs, long index);
    long Index() const { return m_index; }

private:
    std::shared_ptr<zv::AdoRecordsetImpl> m_rs;
    long m_index;
};
