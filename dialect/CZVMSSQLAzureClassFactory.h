#pragma once

#include "frame/CZVClassFactory.h"
#include "frame/ZVExport.h"

// Makes empty SQL Server descriptions. Accepts the SQL Server kind (20),
// the kinds it shares its dialect with (8) and the generic kind (0); any
// other kind throws CZVMSSQLAzureException (wrong database type).
class ZV_EXPORT CZVMSSQLAzureClassFactory : public CZVClassFactory {
public:
    CZVMSSQLAzureClassFactory();
    ~CZVMSSQLAzureClassFactory() override;

    CZVDatabaseInfo* CreateDatabaseInfo(int dbType) override;
    CZVTableInfo* CreateTableInfo(int dbType) override;
    CZVQueryInfo* CreateQueryInfo(int dbType) override;
    CZVFieldInfo* CreateFieldInfo(int dbType) override;
    CZVIndexInfo* CreateIndexInfo(int dbType) override;
    CZVForeignKeyInfo* CreateForeignKeyInfo(int dbType) override;
    CZVFilterInfo* CreateFilterInfo(int dbType) override;
    CZVFilterItemInfo* CreateFilterItemInfo(int dbType) override;
};
