#include "connection/CZVCommand.h"
#include "connection/CZVDatabaseConnection.h"
#include "connection/CZVRecordsetQuery.h"

CZVDatabaseConnection::~CZVDatabaseConnection() = default;
std::u16string CZVDatabaseConnection::GetDBMSVersion() { return std::u16string(); }
int CZVDatabaseConnection::RunSQL(std::u16string) { return 1; }
CZVTableInfo* CZVDatabaseConnection::CreateHistoryStoreTableInfo() { return nullptr; }
CZVFieldInfo* CZVDatabaseConnection::CreateRecordStateFieldInfo() { return nullptr; }
CZVFieldInfo* CZVDatabaseConnection::CreateTimeMarkFieldInfo() { return nullptr; }
CZVFieldInfo* CZVDatabaseConnection::CreateTableNameFieldInfo() { return nullptr; }
CZVFieldInfo* CZVDatabaseConnection::CreatePrimaryKeySrcDataFieldInfo() { return nullptr; }
CZVFieldInfo* CZVDatabaseConnection::CreatePrimaryKeyDestDataFieldInfo() { return nullptr; }
CZVIndexInfo* CZVDatabaseConnection::CreatePrimaryKeyIndexInfo() { return nullptr; }
CZVIndexFieldInfo* CZVDatabaseConnection::CreateIndexFieldInfo() { return nullptr; }

CZVCommand::~CZVCommand() = default;
CZVRecordsetQuery::~CZVRecordsetQuery() = default;
