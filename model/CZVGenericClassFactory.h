#pragma once

#include "frame/CZVClassFactory.h"
#include "frame/ZVExport.h"

// Makes the generic descriptions of CZVGenericInfo.h (and generic views,
// CZVQueryInfo) for every database kind asked for.
class ZV_EXPORT CZVGenericClassFactory : public CZVClassFactory {
public:
    CZVGenericClassFactory();
    ~CZVGenericClassFactory() override;

    CZVDatabaseInfo* CreateDatabaseInfo(int dbType) override;
    CZVTableInfo* CreateTableInfo(int dbType) override;
    CZVQueryInfo* CreateQueryInfo(int dbType) override;
    CZVFieldInfo* CreateFieldInfo(int dbType) override;
    CZVIndexInfo* CreateIndexInfo(int dbType) override;
    CZVForeignKeyInfo* CreateForeignKeyInfo(int dbType) override;
    CZVFilterInfo* CreateFilterInfo(int dbType) override;
    CZVFilterItemInfo* CreateFilterItemInfo(int dbType) override;
};
