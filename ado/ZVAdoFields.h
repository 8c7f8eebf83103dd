#pragma once

// ZVAdoFields: the columns of a recordset. A counted reference to the
// recordset's data.

#include <memory>
#include <string>

#include "ado/ZVAdoField.h"
#include "frame/ZVExport.h"

class ZV_EXPORT ZVAdoFields {
public:
    long GetCount() const;
    // By 0-based position or by name (without regard to case). An unknown
    // one throws CZVComError(adErrItemNotFound).
    ZVAdoField GetItem(int index) const;
    ZVAdoField GetItem(long index) const;
    ZVAdoField GetItem(const std::u16string& name) const;
    ZVAdoField GetItem(const char16_t* name) const;
    ZVAdoField GetItem(const ZVAdoValue& indexOrName) const;
    // The position of a name, or -1.
    long Find(const std::u16string& name) const;

    // Layer internals.
    explicit ZVAdoFields(std::shared_ptr<zv::AdoRecordsetImpl> rs);

private:
    std::shared_ptr<zv::AdoRecordsetImpl> m_rs;
};
