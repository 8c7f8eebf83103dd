#pragma once

#include "frame/ZVExport.h"

class CZVDatabaseInfo;
class CZVTableInfo;
class CZVQueryInfo;
class CZVFieldInfo;
class CZVIndexInfo;
class CZVForeignKeyInfo;
class CZVFilterInfo;
class CZVFilterItemInfo;

// Makes empty descriptions for the database kind given (a DBTypes value);
// the caller owns, restores and appends them.
class ZV_EXPORT CZVClassFactory {
public:
    virtual ~CZVClassFactory();
    virtual CZVDatabaseInfo* CreateDatabaseInfo(int dbType) = 0;
    virtual CZVTableInfo* CreateTableInfo(int dbType) = 0;
    virtual CZVQueryInfo* CreateQueryInfo(int dbType) = 0;
    virtual CZVFieldInfo* CreateFieldInfo(int dbType) = 0;
    virtual CZVIndexInfo* CreateIndexInfo(int dbType) = 0;
    virtual CZVForeignKeyInfo* CreateForeignKeyInfo(int dbType) = 0;
    virtual CZVFilterInfo* CreateFilterInfo(int dbType) = 0;
    virtual CZVFilterItemInfo* CreateFilterItemInfo(int dbType) = 0;
};
