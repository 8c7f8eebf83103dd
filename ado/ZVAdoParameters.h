#pragma once

// ZVAdoParameters: the ordered parameters of a command. A counted
// reference to the command's collection.

#include <memory>
#include <string>

#include "ado/ZVAdoParameter.h"
#include "frame/ZVExport.h"

namespace zv {
class AdoCommandImpl;
}

class ZV_EXPORT ZVAdoParameters {
public:
    // Appends a parameter (shared, not copied: later changes of the
    // parameter are seen by the command). A null parameter throws E_POINTER.
    void Append(const ZVAdoParameter& p);
    // Removes the parameter at the index or of the name.
    void Delete(int index);
    void Delete(long index);
    void Delete(std::u16string name);
    long GetCount() const;
    // By 0-based position or by name (without regard to case); an unknown
    // one throws CZVComError(adErrItemNotFound).
    ZVAdoParameter GetItem(int index) const;
    ZVAdoParameter GetItem(long index) const;
    ZVAdoParameter GetItem(const char16_t* name) const;
    ZVAdoParameter GetItem(std::u16string name) const;
    ZVAdoParameter GetItem(const ZVAdoValue& indexOrName) const;
    void Clear();

    // Layer internals.
    explicit ZVAdoParameters(std::shared_ptr<zv::AdoCommandImpl> command);

private:
    std::shared_ptr<zv::AdoCommandImpl> m_command;
};
