// The view set: listing the views of a schema, dropping, renaming and reading them back.

#include "structure/CZVMSSQLAzureQuerySet.h"

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "model/CZVQueryInfo.h"
#include "structure/ZVViewDefinition.h"

// Walks the views of one schema as a cursor over a catalog query and sends the statements that
// drop or rename them. Create stores the connection, takes the schema from the settings and opens
// the list; the name and movement methods then work on that open recordset. Drops and renames pick
// their schema through WorkSchema and, when asked to refresh, run Create again, which reopens the
// list. Reading a definition uses a separate query, so the position in the list is kept.
CZVQuerySet::~CZVQuerySet() = default;
std::u16string CZVQuerySet::AdjustName(std::u16string name) { return name; }

CZVMSSQLAzureQuerySet::CZVMSSQLAzureQuerySet() = default;
// Memberwise: the copy points at the same connection. The pointer is not owned, as the defaulted
// destructor leaves it alone.
CZVMSSQLAzureQuerySet::CZVMSSQLAzureQuerySet(const CZVMSSQLAzureQuerySet& other) = default;
CZVMSSQLAzureQuerySet& CZVMSSQLAzureQuerySet::operator=(const CZVMSSQLAzureQuerySet& other) = default;
CZVMSSQLAzureQuerySet::~CZVMSSQLAzureQuerySet() = default;

// In name order, as the tables are listed and as the set-based reader lists
// the views: without it the server's order varies from call to call.
std::u16string CZVMSSQLAzureQuerySet::ListSQL(const std::u16string& schema) {
    // The schema is compared as data, so it goes in as a text literal and not as a bracketed name.
    // Views whose definition the server reports as NULL, such as encrypted ones, are left out
    // because they could not be read back.
    return u"SELECT TABLE_NAME FROM INFORMATION_SCHEMA.VIEWS where not ([TABLE_NAME]= 'syssegments' or "
           u"[TABLE_NAME]='sysconstraints') AND [TABLE_SCHEMA] = " +
           zv::TextLiteral(schema, true) + u" AND [VIEW_DEFINITION] IS NOT NULL ORDER BY [TABLE_NAME]";
}

std::u16string CZVMSSQLAzureQuerySet::SettingsSchema() { return zv::SettingsSchema(m_pConnection); }

std::u16string CZVMSSQLAzureQuerySet::WorkSchema() {
    // Empty until AddQueryEx has run, so a set that was only listed works in the schema it lists.
    if (!m_strDropSchema.empty()) return m_strDropSchema;
    if (!m_strSchema.empty()) return m_strSchema;
    return SettingsSchema();
}

void CZVMSSQLAzureQuerySet::Create(CZVMSSQLAzureDatabaseConnection* connection) {
    m_pConnection = connection;
    // Needs m_pConnection, which SettingsSchema reads, so the connection is stored first.
    m_strSchema = SettingsSchema();
    m_Query.Create(connection, ListSQL(m_strSchema), CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
}

std::u16string CZVMSSQLAzureQuerySet::GetQueryName() {
    // Column 0 is TABLE_NAME, the only column ListSQL selects.
    CZVVariant* value = m_Query.GetFieldValue(0);
    return value != nullptr ? value->GetStringValue() : std::u16string();
}

int CZVMSSQLAzureQuerySet::AddQueryEx(CZVQueryInfo* info, int) {
    m_strDropSchema = SettingsSchema();
    if (info == nullptr) throw CZVMSSQLAzureException(-3);
    const DBTypes type = info->GetDBType();
    if (type != dbMSSQLAzure && type != dbSameDialect) throw CZVMSSQLAzureException(u"Error Data Base Type", 1);
    return 1;
}

int CZVMSSQLAzureQuerySet::RemoveQuery(int refresh) { return RemoveQuery(GetQueryName(), refresh); }

int CZVMSSQLAzureQuerySet::RemoveQuery(std::u16string name, int refresh) {
    if (name.empty() || m_pConnection == nullptr) return 0;
    // The result is kept before the refresh, so the caller gets the outcome of the drop and not of
    // the new listing.
    const int result =
        m_pConnection->RunSQL(u"DROP VIEW " + zv::BracketName(WorkSchema()) + u"." + zv::BracketName(name));
    if (refresh) Create(m_pConnection);
    return result;
}

int CZVMSSQLAzureQuerySet::RenameQuery(std::u16string newName, int refresh) {
    return RenameQuery(GetQueryName(), std::move(newName), refresh);
}

// The old name goes schema-qualified, so that the view of this set's schema
// is renamed and not a same-named one of the login's default schema.
int CZVMSSQLAzureQuerySet::RenameQuery(std::u16string oldName, std::u16string newName, int refresh) {
    if (m_pConnection == nullptr) return 0;
    // sp_rename takes the new name literally: brackets around it would become part of the name. So
    // [dbo].[v1] is passed for the old name but plain v2 for the new one.
    const int result = m_pConnection->RunSQL(u"exec sp_rename " + zv::TextLiteral(zv::BracketName(WorkSchema()) + u"." + zv::BracketName(oldName), true) +
                                             u" , " + zv::TextLiteral(newName, true));
    if (refresh) Create(m_pConnection);
    return result;
}

int CZVMSSQLAzureQuerySet::GetEOF() { return m_Query.GetEOF(); }
int CZVMSSQLAzureQuerySet::MoveFirst() { return m_Query.MoveFirst(); }
int CZVMSSQLAzureQuerySet::MoveNext() { return m_Query.MoveNext(); }
int CZVMSSQLAzureQuerySet::MovePrev() { return 0; }

int CZVMSSQLAzureQuerySet::MoveTo(std::u16string name) {
    if (m_Query.GetRecordCount() == 0 || !m_Query.MoveFirst()) return 0;
    while (!m_Query.GetEOF()) {
        // On a match the cursor stays on the view, ready for GetQueryDefinition; after a miss it
        // stands at the end of the list.
        if (GetQueryName() == name) return 1;
        m_Query.MoveNext();
    }
    return 0;
}

CZVDatabaseConnection* CZVMSSQLAzureQuerySet::GetDatabaseConnection() { return m_pConnection; }
std::u16string CZVMSSQLAzureQuerySet::CorrectName(std::u16string) { return {}; }
std::u16string CZVMSSQLAzureQuerySet::GetSpecialSymbols() {
    return m_pConnection != nullptr ? m_pConnection->GetSpecialSymbols() : std::u16string();
}

std::u16string CZVMSSQLAzureQuerySet::GetQueryDefinition() { return GetQueryDefinitionByQueryName(GetQueryName()); }

std::u16string CZVMSSQLAzureQuerySet::GetQueryDefinitionByQueryName(std::u16string name) {
    if (name.empty() || m_pConnection == nullptr) return {};
    // A local recordset, so that a caller looping over the list can ask for definitions without
    // moving m_Query.
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(m_pConnection, zv::ViewDefinitionSQL(m_strSchema.empty() ? SettingsSchema() : m_strSchema, name),
             CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
    // The server finds the view as its collation compares names; the view
    // of exactly this name is meant.
    CZVVariant* found = q.GetEOF() ? nullptr : q.GetFieldValue(u"name");
    if (found == nullptr || found->GetStringValue() != name) return {};
    CZVVariant* v = q.GetFieldValue(u"definition");
    return v != nullptr ? zv::ViewSelectText(v->GetStringValue()) : std::u16string();
}
