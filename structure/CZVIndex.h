#pragma once

#include <string>

#include "frame/ZVExport.h"

class CZVDatabaseConnection;
class CZVTableSet;
class CZVTable;
class CZVIndexInfo;
class CZVIndexFieldInfo;

// One live index of a table, as the host sees every driver's.
class ZV_EXPORT CZVIndex {
public:
    virtual ~CZVIndex();
    virtual std::u16string GetIndexName() = 0;
    virtual int GetPrimaryKey() = 0;
    virtual int GetUnique() = 0;
    virtual int GetFieldCount() = 0;
    // Null past the last column.
    virtual CZVIndexFieldInfo* GetIndexFieldInfo(int position) = 0;
    virtual CZVIndexInfo* GetIndexInfo() = 0;
    virtual int SetIndexName(std::u16string newName, int refresh) = 0;
    virtual int SetPrimaryKey(int flag, int refresh) = 0;
    virtual int SetUnique(int flag, int refresh) = 0;
    virtual CZVDatabaseConnection* GetDatabaseConnection() = 0;
    virtual CZVTableSet* GetTableSet() = 0;
    virtual CZVTable* GetTable() = 0;
};
