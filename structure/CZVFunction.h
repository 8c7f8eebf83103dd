#pragma once

#include <string>

#include "frame/ZVExport.h"

class CZVDatabaseConnection;

// A user function to create under a name, as the host sees every driver's.
class ZV_EXPORT CZVFunction {
public:
    CZVFunction();
    virtual ~CZVFunction();
    virtual void Write() = 0;
    virtual void SetDBConnection(CZVDatabaseConnection* connection) = 0;

    std::u16string GetName() const { return m_strName; }
    void SetName(std::u16string name) { m_strName = std::move(name); }
    // Kept for the host and copied with the object; the library reads it nowhere.
    int GetValue() const { return m_nValue; }
    void SetValue(int value) { m_nValue = value; }

protected:
    std::u16string m_strName;
    int m_nValue = 0;
};
