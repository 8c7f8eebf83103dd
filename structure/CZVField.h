#pragma once

#include <string>

#include "frame/ZVExport.h"

class CZVDatabaseConnection;
class CZVTableSet;
class CZVTable;
class CZVFieldInfo;
class CZVVariant;

// One live column of a table, as the host sees every driver's.
class ZV_EXPORT CZVField {
public:
    virtual ~CZVField();
    virtual std::u16string GetFieldName() = 0;
    virtual std::u16string GetSQLType() = 0;
    virtual long GetSQLLength() = 0;
    virtual long GetSQLScale() = 0;
    virtual CZVVariant* GetDefault() = 0;
    virtual int GetNullable() = 0;
    virtual int GetAutoIncrement() = 0;
    virtual int GetUnsigned() = 0;
    // Driver-specific type attributes; none here.
    virtual std::u16string GetTypeAttributes();
    virtual CZVFieldInfo* GetFieldInfo() = 0;
    virtual int SetFieldName(std::u16string newName, int refresh) = 0;
    virtual int SetDefault(CZVVariant* value, int refresh) = 0;
    virtual int SetSQLType(std::u16string type, long length, long scale, int refresh) = 0;
    // The second long is accepted for the family's signature and not used.
    virtual int SetSQLLength(long length, long unused, int refresh) = 0;
    virtual int SetNullable(int nullable, int refresh) = 0;
    // Ignores the text and answers 1.
    virtual int SetTypeAttributes(std::u16string text);
    virtual int SetFieldInfo(CZVFieldInfo* info, int refresh) = 0;
    virtual CZVDatabaseConnection* GetDatabaseConnection() = 0;
    virtual CZVTableSet* GetTableSet() = 0;
    virtual CZVTable* GetTable() = 0;
};
