// The connection's view set, structure reading and the history-store descriptions of change tracking.

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "structure/CZVMSSQLAzureQuerySet.h"
#include "structure/ZVChangeTracking.h"
#include "structure/ZVDatabaseReader.h"
#include "structure/ZVViewDefinition.h"

namespace {

CZVFieldInfo* HistoryColumn(const char16_t* name, const char16_t* type) {
    auto* field = new CZVMSSQLAzureFieldInfo();
    field->SetName(name);
    field->SetSQLType(type);
    field->SetNULLable(0);
    return field;
}

}  // namespace

CZVMSSQLAzureQuerySet* CZVMSSQLAzureDatabaseConnection::GetQuerySet() {
    if (!m_pQuerySet) {
        m_pQuerySet = std::make_shared<CZVMSSQLAzureQuerySet>();
        if (IsOpen()) m_pQuerySet->Create(this);
    }
    return m_pQuerySet.get();
}

CZVDatabaseInfo* CZVMSSQLAzureDatabaseConnection::GetDatabaseInfo(int withViews, int namesOnly) {
    m_pDatabaseInfo.reset();
    zv::ReadOptions options;
    options.withViews = withViews;
    options.namesOnly = namesOnly;
    m_pDatabaseInfo = zv::ReadDatabase(*this, options);
    return m_pDatabaseInfo.get();
}

CZVTableInfo* CZVMSSQLAzureDatabaseConnection::CreateHistoryStoreTableInfo() {
    auto* table = new CZVMSSQLAzureTableInfo();
    table->SetName(zv::kHistoryStoreName);
    table->SetTableSchema(zv::SettingsSchema(this));
    return table;
}

CZVFieldInfo* CZVMSSQLAzureDatabaseConnection::CreateRecordStateFieldInfo() {
    return HistoryColumn(zv::kHistoryRecordState, u"SMALLINT");
}
CZVFieldInfo* CZVMSSQLAzureDatabaseConnection::CreateTimeMarkFieldInfo() {
    return HistoryColumn(zv::kHistoryTimeMark, u"DATETIME");
}
// Room for any SQL Server name: a table whose name the column cut would
// get triggers that fail every statement on it.
CZVFieldInfo* CZVMSSQLAzureDatabaseConnection::CreateTableNameFieldInfo() {
    return HistoryColumn(zv::kHistoryTableName, u"NVARCHAR(128)");
}
CZVFieldInfo* CZVMSSQLAzureDatabaseConnection::CreatePrimaryKeySrcDataFieldInfo() {
    return HistoryColumn(zv::kHistoryKeySrc, u"NVARCHAR(400)");
}
CZVFieldInfo* CZVMSSQLAzureDatabaseConnection::CreatePrimaryKeyDestDataFieldInfo() {
    return HistoryColumn(zv::kHistoryKeyDest, u"NVARCHAR(400)");
}

CZVIndexInfo* CZVMSSQLAzureDatabaseConnection::CreatePrimaryKeyIndexInfo() {
    auto* index = new CZVMSSQLAzureIndexInfo();
    index->SetName(u"primary");
    index->SetPrimaryKey(1);
    return index;
}

CZVIndexFieldInfo* CZVMSSQLAzureDatabaseConnection::CreateIndexFieldInfo() { return new CZVMSSQLAzureIndexFieldInfo(); }
