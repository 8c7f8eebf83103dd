#include "dialect/CZVMSSQLAzureClassFactory.h"

#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureFilterInfo.h"
#include "dialect/CZVMSSQLAzureForeignKeyInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureQueryInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/CZVMSSQLAzureException.h"

namespace {

void CheckType(int dbType) {
    if (dbType != dbMSSQLAzure && dbType != dbSameDialect && dbType != dbNone) {
        throw CZVMSSQLAzureException(4);
    }
}

}  // namespace

CZVMSSQLAzureClassFactory::CZVMSSQLAzureClassFactory() = default;
CZVMSSQLAzureClassFactory::~CZVMSSQLAzureClassFactory() = default;

CZVDatabaseInfo* CZVMSSQLAzureClassFactory::CreateDatabaseInfo(int dbType) {
    CheckType(dbType);
    return new CZVMSSQLAzureDatabaseInfo();
}

CZVTableInfo* CZVMSSQLAzureClassFactory::CreateTableInfo(int dbType) {
    CheckType(dbType);
    return new CZVMSSQLAzureTableInfo();
}

CZVQueryInfo* CZVMSSQLAzureClassFactory::CreateQueryInfo(int dbType) {
    CheckType(dbType);
    return new CZVMSSQLAzureQueryInfo();
}

CZVFieldInfo* CZVMSSQLAzureClassFactory::CreateFieldInfo(int dbType) {
    CheckType(dbType);
    return new CZVMSSQLAzureFieldInfo();
}

CZVIndexInfo* CZVMSSQLAzureClassFactory::CreateIndexInfo(int dbType) {
    CheckType(dbType);
    return new CZVMSSQLAzureIndexInfo();
}

CZVForeignKeyInfo* CZVMSSQLAzureClassFactory::CreateForeignKeyInfo(int dbType) {
    CheckType(dbType);
    return new CZVMSSQLAzureForeignKeyInfo();
}

CZVFilterInfo* CZVMSSQLAzureClassFactory::CreateFilterInfo(int dbType) {
    CheckType(dbType);
    return new CZVMSSQLAzureFilterInfo();
}

CZVFilterItemInfo* CZVMSSQLAzureClassFactory::CreateFilterItemInfo(int dbType) {
    CheckType(dbType);
    return new CZVMSSQLAzureFilterItemInfo();
}
