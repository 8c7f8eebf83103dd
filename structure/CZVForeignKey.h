#pragma once

#include <string>

#include "frame/ZVExport.h"
#include "model/CZVObjectInfo.h"

class CZVDatabaseConnection;
class CZVTableSet;
class CZVTable;
class CZVForeignKeyInfo;
class CZVForeignKeyFieldInfo;

// One live foreign-key constraint of a table, as the host sees every
// driver's.
class ZV_EXPORT CZVForeignKey {
public:
    virtual ~CZVForeignKey();
    virtual std::u16string GetForeignKeyName() = 0;
    virtual void SetForeignKeyName(std::u16string newName, int refresh) = 0;
    virtual ForeignActions GetActionUpdate() = 0;
    virtual ForeignActions GetActionDelete() = 0;
    virtual void SetActionUpdate(ForeignActions action, int refresh) = 0;
    virtual void SetActionDelete(ForeignActions action, int refresh) = 0;
    virtual int GetFieldCount() = 0;
    // Null past the last column pair.
    virtual CZVForeignKeyFieldInfo* GetForeignKeyFieldInfo(int position) = 0;
    virtual CZVForeignKeyInfo* GetForeignKeyInfo() = 0;
    virtual CZVDatabaseConnection* GetDatabaseConnection() = 0;
    virtual CZVTableSet* GetTableSet() = 0;
    virtual CZVTable* GetTable() = 0;
};
