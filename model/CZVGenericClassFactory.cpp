#include "model/CZVGenericClassFactory.h"

#include "model/CZVGenericInfo.h"
#include "model/CZVQueryInfo.h"

CZVGenericClassFactory::CZVGenericClassFactory() = default;
CZVGenericClassFactory::~CZVGenericClassFactory() = default;

CZVDatabaseInfo* CZVGenericClassFactory::CreateDatabaseInfo(int /*dbType*/) { return new CZVGenericDatabaseInfo(); }
CZVTableInfo* CZVGenericClassFactory::CreateTableInfo(int /*dbType*/) { return new CZVGenericTableInfo(); }
CZVQueryInfo* CZVGenericClassFactory::CreateQueryInfo(int /*dbType*/) { return new CZVQueryInfo(); }
CZVFieldInfo* CZVGenericClassFactory::CreateFieldInfo(int /*dbType*/) { return new CZVGenericFieldInfo(); }
CZVIndexInfo* CZVGenericClassFactory::CreateIndexInfo(int /*dbType*/) { return new CZVGenericIndexInfo(); }
CZVForeignKeyInfo* CZVGenericClassFactory::CreateForeignKeyInfo(int /*dbType*/) {
    return new CZVGenericForeignKeyInfo();
}
CZVFilterInfo* CZVGenericClassFactory::CreateFilterInfo(int /*dbType*/) { return new CZVGenericFilterInfo(); }
CZVFilterItemInfo* CZVGenericClassFactory::CreateFilterItemInfo(int /*dbType*/) {
    return new CZVGenericFilterItemInfo();
}
