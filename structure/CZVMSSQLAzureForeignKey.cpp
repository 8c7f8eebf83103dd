// The live foreign key: its description from the catalog and its re-creation with new actions or name.

#include "structure/CZVMSSQLAzureForeignKey.h"

#include <functional>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "dialect/CZVMSSQLAzureForeignKeyInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/ZVCatalogQueries.h"
#include "structure/ZVStructureBatch.h"

namespace {

using Query = CZVMSSQLAzureRecordsetQuery;

[[noreturn]] void InvalidForeignKeyName() { throw CZVMSSQLAzureException(u"Invalid foreign key name", 13); }

CZVMSSQLAzureForeignKeyInfo* CloneOf(const std::unique_ptr<CZVMSSQLAzureForeignKeyInfo>& info) {
    return info ? new CZVMSSQLAzureForeignKeyInfo(*info) : nullptr;
}

}  // namespace

CZVMSSQLAzureForeignKey::CZVMSSQLAzureForeignKey() = default;

// A copy owns a clone of the description: two objects never delete one.
CZVMSSQLAzureForeignKey::CZVMSSQLAzureForeignKey(const CZVMSSQLAzureForeignKey& other)
    : CZVForeignKey(other),
      m_pForeignKeyInfo(CloneOf(other.m_pForeignKeyInfo)),
      m_pConnection(other.m_pConnection),
      m_pTable(other.m_pTable),
      m_Query(other.m_Query),
      m_strReferencedSchema(other.m_strReferencedSchema) {}

CZVMSSQLAzureForeignKey& CZVMSSQLAzureForeignKey::operator=(const CZVMSSQLAzureForeignKey& other) {
    if (this == &other) return *this;
    m_pForeignKeyInfo.reset(CloneOf(other.m_pForeignKeyInfo));
    m_pConnection = other.m_pConnection;
    m_pTable = other.m_pTable;
    m_Query = other.m_Query;
    m_strReferencedSchema = other.m_strReferencedSchema;
    return *this;
}

CZVMSSQLAzureForeignKey::~CZVMSSQLAzureForeignKey() = default;

// A key without a description (never bound) answers with empty values.
std::u16string CZVMSSQLAzureForeignKey::GetForeignKeyName() {
    return m_pForeignKeyInfo ? m_pForeignKeyInfo->GetName() : std::u16string();
}
ForeignActions CZVMSSQLAzureForeignKey::GetActionUpdate() {
    return m_pForeignKeyInfo ? m_pForeignKeyInfo->GetActionUpdate() : faNoAction;
}
ForeignActions CZVMSSQLAzureForeignKey::GetActionDelete() {
    return m_pForeignKeyInfo ? m_pForeignKeyInfo->GetActionDelete() : faNoAction;
}
int CZVMSSQLAzureForeignKey::GetFieldCount() {
    return m_pForeignKeyInfo ? static_cast<int>(m_pForeignKeyInfo->fields.size()) : 0;
}
CZVForeignKeyFieldInfo* CZVMSSQLAzureForeignKey::GetForeignKeyFieldInfo(int position) {
    return m_pForeignKeyInfo ? m_pForeignKeyInfo->GetColumnByPosition(position) : nullptr;
}
CZVForeignKeyInfo* CZVMSSQLAzureForeignKey::GetForeignKeyInfo() { return m_pForeignKeyInfo.get(); }
CZVDatabaseConnection* CZVMSSQLAzureForeignKey::GetDatabaseConnection() { return m_pConnection; }
CZVTableSet* CZVMSSQLAzureForeignKey::GetTableSet() { return m_pTable != nullptr ? m_pTable->GetTableSet() : nullptr; }
CZVTable* CZVMSSQLAzureForeignKey::GetTable() { return m_pTable; }

namespace {

// Re-creates the key with one change made to a copy of its description:
// the new constraint is built before anything is sent, then the drop and
// the add run in one transaction; a disabled key stays disabled. The
// table reloads afterwards, which replaces the key objects it owns; a key
// the host made itself binds again when asked to refresh.
void Recreate(CZVMSSQLAzureForeignKey& key, CZVMSSQLAzureTable* table, int refresh,
              const std::function<void(CZVMSSQLAzureForeignKeyInfo&)>& change) {
    auto* own = static_cast<CZVMSSQLAzureForeignKeyInfo*>(key.GetForeignKeyInfo());
    if (table == nullptr || own == nullptr) throw CZVMSSQLAzureException(u"The foreign key is not bound to a table.", 0);
    CZVMSSQLAzureForeignKeyInfo changed(*own);
    change(changed);
    const std::u16string drop = table->BuildDropForeignKeySQL(own->GetName());
    std::u16string add = table->BuildAddForeignKeySQL(&changed, key.GetReferencedSchema());
    if (!changed.GetEnforceIntegrity()) {
        add += u"; ALTER TABLE " + table->GetQualifiedName() + u" NOCHECK CONSTRAINT " +
               zv::BracketName(changed.GetName());
    }
    const bool owned = table->OwnsForeignKey(&key) != 0;
    const std::u16string newName = changed.GetName();
    zv::structure::RunTransaction(table->GetMSSQLConnection(), zv::structure::InTransaction(drop + u"; " + add + u";"));
    table->Reload();
    if (!owned && refresh) key.Create(table, newName);
}

}  // namespace

void CZVMSSQLAzureForeignKey::SetForeignKeyName(std::u16string newName, int refresh) {
    Recreate(*this, m_pTable, refresh, [&](CZVMSSQLAzureForeignKeyInfo& d) {
        d.SetName(newName);
        d.SetSrcName(newName);
    });
}
void CZVMSSQLAzureForeignKey::SetActionUpdate(ForeignActions action, int refresh) {
    Recreate(*this, m_pTable, refresh, [&](CZVMSSQLAzureForeignKeyInfo& d) { d.SetActionUpdate(action); });
}
void CZVMSSQLAzureForeignKey::SetActionDelete(ForeignActions action, int refresh) {
    Recreate(*this, m_pTable, refresh, [&](CZVMSSQLAzureForeignKeyInfo& d) { d.SetActionDelete(action); });
}

void CZVMSSQLAzureForeignKey::Create(CZVMSSQLAzureTable* table, CZVMSSQLAzureForeignKeyInfo* info) {
    m_pTable = table;
    m_pConnection = table != nullptr ? table->GetMSSQLConnection() : nullptr;
    m_pForeignKeyInfo.reset(info);
}

void CZVMSSQLAzureForeignKey::Create(CZVMSSQLAzureTable* table, int position) {
    if (table == nullptr || table->GetMSSQLForeignKey(position) == nullptr) InvalidForeignKeyName();
    Create(table, table->GetForeignKeyName(position));
}

void CZVMSSQLAzureForeignKey::Create(CZVMSSQLAzureTable*, CZVMSSQLAzureRecordsetQuery*) {}

void CZVMSSQLAzureForeignKey::Create(CZVMSSQLAzureTable* table, std::u16string name) {
    if (table == nullptr) InvalidForeignKeyName();
    m_pTable = table;
    m_pConnection = table->GetMSSQLConnection();
    m_Query.Create(m_pConnection, zv::catalog::ForeignKeyColumnsSQL(table->GetSchema(), table->GetTableName()),
                   Query::cadoOpenProcedure);
    if (m_Query.GetRecordCount() == 0) InvalidForeignKeyName();
    m_Query.SetFilter(u"FK_NAME = '" + zv::EscapeLiteral(name) + u"'");
    const int count = m_Query.GetRecordCount();
    if (count <= 0 || !m_Query.MoveFirst() || m_Query.GetEOF()) InvalidForeignKeyName();
    auto info = std::make_unique<CZVMSSQLAzureForeignKeyInfo>();
    info->SetSrcName(name);
    info->SetName(name);
    info->SetActionDelete(info->GetAction(static_cast<int>(zv::catalog::LongAt(m_Query, u"DELETE_RULE"))));
    info->SetActionUpdate(info->GetAction(static_cast<int>(zv::catalog::LongAt(m_Query, u"UPDATE_RULE"))));
    info->SetReferencedTable(zv::catalog::TextAt(m_Query, u"PKTABLE_NAME"));
    m_strReferencedSchema = zv::catalog::TextAt(m_Query, u"PKTABLE_OWNER");
    for (int i = 0; i < count && !m_Query.GetEOF(); ++i, m_Query.MoveNext()) {
        auto* pair = new CZVMSSQLAzureForeignKeyFieldInfo();
        pair->FieldName = zv::catalog::TextAt(m_Query, u"FKCOLUMN_NAME");
        pair->ReferencedFieldName = zv::catalog::TextAt(m_Query, u"PKCOLUMN_NAME");
        info->fields.push_back(pair);
    }
    Query constraints;
    constraints.Create(m_pConnection, zv::catalog::HelpConstraintSQL(table->GetSchema(), table->GetTableName()),
                       Query::cadoOpenProcedure);
    constraints.SetFilter(u"constraint_name", name);
    // A constraint the listing does not show is taken as enforced, which is
    // what SQL Server makes of a key created without NOCHECK.
    int enforced = 1;
    if (constraints.GetRecordCount() > 0 && constraints.MoveFirst() && !constraints.GetEOF()) {
        enforced = zv::catalog::TextAt(constraints, u"status_enabled") == u"Enabled" ? 1 : 0;
    }
    info->SetEnforceIntegrity(enforced);
    m_pForeignKeyInfo = std::move(info);
}
