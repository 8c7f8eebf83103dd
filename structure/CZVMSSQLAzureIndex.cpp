// The live index: its description from the catalog and its re-creation with new properties.

#include "structure/CZVMSSQLAzureIndex.h"

#include <functional>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/ZVCatalogQueries.h"
#include "structure/ZVStructureBatch.h"

namespace {

using Query = CZVMSSQLAzureRecordsetQuery;

// Re-creates the index with one change made to a copy of its description.
// Both statements are built before anything is sent (a description that
// cannot be written leaves the old index in place) and run in one
// transaction. The table reloads afterwards, which replaces the index
// objects, so nothing of `index` is used after the statement ran.
int Recreate(CZVMSSQLAzureIndex& index, CZVMSSQLAzureTable* table,
             const std::function<void(CZVMSSQLAzureIndexInfo&)>& change) {
    if (table == nullptr) throw CZVMSSQLAzureException(u"The index belongs to no table.", 0);
    auto* own = static_cast<CZVMSSQLAzureIndexInfo*>(index.GetIndexInfo());
    CZVMSSQLAzureIndexInfo changed(*own);
    change(changed);
    const int wasConstraint = index.GetIsConstraint() || own->GetPrimaryKey();
    // A UNIQUE constraint stays a constraint while it stays unique.
    const int staysConstraint = index.GetIsConstraint() && !own->GetPrimaryKey() && changed.GetUnique();
    const std::u16string drop = table->BuildDropIndexSQL(own->GetName(), wasConstraint);
    std::u16string add = table->BuildAddIndexSQL(&changed, staysConstraint);
    if (add.empty() || add.back() != u';') add += u";";
    zv::structure::RunTransaction(table->GetMSSQLConnection(), zv::structure::InTransaction(drop + u"; " + add));
    table->Reload();
    return 1;
}

}  // namespace

CZVMSSQLAzureIndex::CZVMSSQLAzureIndex() : m_pIndexInfo(std::make_unique<CZVMSSQLAzureIndexInfo>()) {}
CZVMSSQLAzureIndex::~CZVMSSQLAzureIndex() = default;

std::u16string CZVMSSQLAzureIndex::GetIndexName() { return m_pIndexInfo->GetName(); }
int CZVMSSQLAzureIndex::GetPrimaryKey() { return m_pIndexInfo->GetPrimaryKey(); }
int CZVMSSQLAzureIndex::GetUnique() { return m_pIndexInfo->GetUnique(); }
int CZVMSSQLAzureIndex::GetFieldCount() { return static_cast<int>(m_pIndexInfo->fields.size()); }
CZVIndexFieldInfo* CZVMSSQLAzureIndex::GetIndexFieldInfo(int position) {
    return m_pIndexInfo->GetColumnByPosition(position);
}
CZVIndexInfo* CZVMSSQLAzureIndex::GetIndexInfo() { return m_pIndexInfo.get(); }
CZVDatabaseConnection* CZVMSSQLAzureIndex::GetDatabaseConnection() { return m_pConnection; }
CZVTableSet* CZVMSSQLAzureIndex::GetTableSet() { return m_pTable != nullptr ? m_pTable->GetTableSet() : nullptr; }
CZVTable* CZVMSSQLAzureIndex::GetTable() { return m_pTable; }

int CZVMSSQLAzureIndex::SetIndexName(std::u16string newName, int) {
    return Recreate(*this, m_pTable, [&](CZVMSSQLAzureIndexInfo& d) {
        d.SetName(newName);
        d.SetSrcName(newName);
    });
}
int CZVMSSQLAzureIndex::SetPrimaryKey(int flag, int) {
    return Recreate(*this, m_pTable, [&](CZVMSSQLAzureIndexInfo& d) { d.SetPrimaryKey(flag); });
}
int CZVMSSQLAzureIndex::SetUnique(int flag, int) {
    return Recreate(*this, m_pTable, [&](CZVMSSQLAzureIndexInfo& d) { d.SetUnique(flag); });
}

// The description knows it too, so that a table created from it makes the
// constraint again and not a unique index.
void CZVMSSQLAzureIndex::SetIsConstraint(int flag) {
    m_nIsConstraint = flag;
    m_pIndexInfo->SetIsConstraint(flag);
}

void CZVMSSQLAzureIndex::Create(CZVMSSQLAzureTable* table, CZVMSSQLAzureIndexInfo* info) {
    m_pTable = table;
    m_pConnection = table != nullptr ? table->GetMSSQLConnection() : nullptr;
    m_pIndexInfo.reset(info != nullptr ? info : new CZVMSSQLAzureIndexInfo());
    m_nIsConstraint = m_pIndexInfo->GetIsConstraint();
}

void CZVMSSQLAzureIndex::Create(CZVMSSQLAzureTable* table, std::u16string name) {
    m_pTable = table;
    m_pConnection = table->GetMSSQLConnection();
    m_Query.Create(m_pConnection, zv::catalog::IndexRowsetSQL(table->GetSchema(), table->GetTableName()),
                   Query::cadoOpenProcedure);
    if (m_Query.GetRecordCount() == 0) throw CZVMSSQLAzureException(u"Invalid index name", 13);
    m_Query.SetFilter(u"INDEX_NAME = '" + zv::EscapeLiteral(name) + u"'");
    m_pIndexInfo = std::make_unique<CZVMSSQLAzureIndexInfo>();
    const int count = m_Query.GetRecordCount();
    // A filtered listing without rows leaves the empty description; it is
    // not read as if it had a first row.
    if (count <= 0 || !m_Query.MoveFirst() || m_Query.GetEOF()) return;
    const std::u16string serverName = zv::catalog::TextAt(m_Query, u"INDEX_NAME");
    m_pIndexInfo->SetName(serverName);
    m_pIndexInfo->SetSrcName(serverName);
    for (int i = 0; i < count && !m_Query.GetEOF(); ++i, m_Query.MoveNext()) {
        auto* entry = new CZVMSSQLAzureIndexFieldInfo();
        entry->FieldName = zv::catalog::TextAt(m_Query, u"COLUMN_NAME");
        // COLLATION 2 (DB_COLLATION_DESC) marks a descending key column.
        entry->SetOrder(zv::catalog::LongAt(m_Query, u"COLLATION") == 2 ? 0 : 1);
        m_pIndexInfo->fields.push_back(entry);
    }
    m_Query.MoveFirst();
    m_pIndexInfo->SetUnique(zv::catalog::LongAt(m_Query, u"UNIQUE") != 0 ? 1 : 0);
    m_pIndexInfo->SetPrimaryKey(zv::catalog::LongAt(m_Query, u"PRIMARY_KEY") != 0 ? 1 : 0);
    m_pIndexInfo->SetClusteredAsRead(zv::catalog::LongAt(m_Query, u"CLUSTERED") != 0 ? 1 : 0);
    m_pIndexInfo->SetKeepName(1);
}
