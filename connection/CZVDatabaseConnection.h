#pragma once

#include <string>

#include "frame/ZVExport.h"

class CZVDatabaseConnectionInfo;
class CZVDatabaseInfo;
class CZVTableInfo;
class CZVFieldInfo;
class CZVIndexInfo;
class CZVIndexFieldInfo;

// An open connection to a database, as the host sees every driver's.
class ZV_EXPORT CZVDatabaseConnection {
public:
    virtual ~CZVDatabaseConnection();
    // Characters that object names may not contain.
    virtual std::u16string GetSpecialSymbols() = 0;
    virtual void SelectDB(std::u16string name) = 0;
    virtual void NewDB(std::u16string name) = 0;
    virtual void DeleteDB(std::u16string name, int flag) = 0;
    virtual int ExistDB(std::u16string name) = 0;
    // The structure of the connected database; owned by the connection and
    // valid until the next call.
    virtual CZVDatabaseInfo* GetDatabaseInfo(int withViews, int namesOnly) = 0;
    // The kept settings (owned by the connection).
    virtual CZVDatabaseConnectionInfo* GetDatabaseConnectionInfo() = 0;
    virtual std::u16string GetConnectionString() = 0;
    virtual std::u16string GetDBMSVersion();
    virtual int RunSQL(std::u16string sql);
    // Factories of the change-tracking history-store descriptions; each
    // returns a new description owned by the caller (null here).
    virtual CZVTableInfo* CreateHistoryStoreTableInfo();
    virtual CZVFieldInfo* CreateRecordStateFieldInfo();
    virtual CZVFieldInfo* CreateTimeMarkFieldInfo();
    virtual CZVFieldInfo* CreateTableNameFieldInfo();
    virtual CZVFieldInfo* CreatePrimaryKeySrcDataFieldInfo();
    virtual CZVFieldInfo* CreatePrimaryKeyDestDataFieldInfo();
    virtual CZVIndexInfo* CreatePrimaryKeyIndexInfo();
    virtual CZVIndexFieldInfo* CreateIndexFieldInfo();
};
