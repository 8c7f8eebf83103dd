// Operations of the connection that belong to the structure subsystem
// (structure reading, table and view sets, change-tracking descriptions).
// Until that subsystem provides them they fail with a clear error instead
// of answering with empty results.

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVString.h"

namespace {
[[noreturn]] void NotAvailable(const char16_t* operation) {
    throw CZVMSSQLAzureException(
        zv::Format(u"%s is not available yet in this build of the library", operation), 0);
}
}  // namespace

CZVDatabaseInfo* CZVMSSQLAzureDatabaseConnection::GetDatabaseInfo(int, int) { NotAvailable(u"GetDatabaseInfo"); }
CZVTableInfo* CZVMSSQLAzureDatabaseConnection::CreateHistoryStoreTableInfo() {
    NotAvailable(u"CreateHistoryStoreTableInfo");
}
CZVFieldInfo* CZVMSSQLAzureDatabaseConnection::CreateRecordStateFieldInfo() {
    NotAvailable(u"CreateRecordStateFieldInfo");
}
CZVFieldInfo* CZVMSSQLAzureDatabaseConnection::CreateTimeMarkFieldInfo() { NotAvailable(u"CreateTimeMarkFieldInfo"); }
CZVFieldInfo* CZVMSSQLAzureDatabaseConnection::CreateTableNameFieldInfo() {
    NotAvailable(u"CreateTableNameFieldInfo");
}
CZVFieldInfo* CZVMSSQLAzureDatabaseConnection::CreatePrimaryKeySrcDataFieldInfo() {
    NotAvailable(u"CreatePrimaryKeySrcDataFieldInfo");
}
CZVFieldInfo* CZVMSSQLAzureDatabaseConnection::CreatePrimaryKeyDestDataFieldInfo() {
    NotAvailable(u"CreatePrimaryKeyDestDataFieldInfo");
}
CZVIndexInfo* CZVMSSQLAzureDatabaseConnection::CreatePrimaryKeyIndexInfo() {
    NotAvailable(u"CreatePrimaryKeyIndexInfo");
}
CZVIndexFieldInfo* CZVMSSQLAzureDatabaseConnection::CreateIndexFieldInfo() { NotAvailable(u"CreateIndexFieldInfo"); }
CZVMSSQLAzureQuerySet* CZVMSSQLAzureDatabaseConnection::GetQuerySet() { NotAvailable(u"GetQuerySet"); }
