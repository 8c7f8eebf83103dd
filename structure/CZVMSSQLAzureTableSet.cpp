// The table set: listing the base tables of a schema, creating, dropping and renaming tables.

#include "dialect/ZVSqlText.h"
#include "structure/CZVMSSQLAzureTableSet.h"

#include <vector>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "dialect/CZVMSSQLAzureForeignKeyInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "dialect/ZVSqlText.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "model/CZVFieldInfo.h"
#include "structure/ZVCatalogQueries.h"
#include "structure/ZVStructureBatch.h"

namespace {

[[noreturn]] void WrongDatabaseType() { throw CZVMSSQLAzureException(u"Error Data Base Type", 1); }

// A member passes when it is a SQL Server member, or when the whole
// description declares itself of the same dialect.
void CheckMemberType(DBTypes memberType, bool sameDialect) {
    if (memberType != dbMSSQLAzure && !sameDialect) WrongDatabaseType();
}

// Gives the description's SQL Server table the schema the batch creates it
// in for as long as the batch is being built, so that CREATE INDEX names the
// same [schema].[table] as CREATE TABLE (an index written for a description
// of schema "sales" must not land on a table created in "dbo").
class SchemaOverride {
public:
    SchemaOverride(CZVTableInfo* info, const std::u16string& schema)
        : m_table(dynamic_cast<CZVMSSQLAzureTableInfo*>(info)) {
        if (m_table == nullptr) return;
        m_previous = m_table->GetTableSchema();
        m_table->SetTableSchema(schema);
    }
    ~SchemaOverride() {
        if (m_table != nullptr) m_table->SetTableSchema(m_previous);
    }
    SchemaOverride(const SchemaOverride&) = delete;
    SchemaOverride& operator=(const SchemaOverride&) = delete;

private:
    CZVMSSQLAzureTableInfo* m_table;
    std::u16string m_previous;
};

std::u16string Join(const std::vector<std::u16string>& parts, std::u16string_view separator) {
    std::u16string out;
    for (const std::u16string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

}  // namespace

CZVMSSQLAzureTableSet::CZVMSSQLAzureTableSet() = default;
CZVMSSQLAzureTableSet::CZVMSSQLAzureTableSet(const CZVMSSQLAzureTableSet& other) = default;
CZVMSSQLAzureTableSet& CZVMSSQLAzureTableSet::operator=(const CZVMSSQLAzureTableSet& other) = default;
CZVMSSQLAzureTableSet::~CZVMSSQLAzureTableSet() = default;

CZVMSSQLAzureDatabaseConnection& CZVMSSQLAzureTableSet::Session() {
    if (m_pConnection == nullptr) {
        throw CZVMSSQLAzureException(u"The table set is not bound to a connection: Create it with one first.", 0);
    }
    return *m_pConnection;
}

void CZVMSSQLAzureTableSet::Create(CZVMSSQLAzureDatabaseConnection* connection) {
    m_pConnection = connection;
    Session();
    GetTableSchema();
    m_Query.Create(connection, zv::catalog::TableListSQL(m_strSchema), CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
}

std::u16string CZVMSSQLAzureTableSet::GetTableSchema() {
    if (m_pConnection != nullptr) {
        if (auto* settings =
                dynamic_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(m_pConnection->GetDatabaseConnectionInfo())) {
            // Settings made in code leave the schema empty (only restoring
            // them fills in "dbo"); an empty schema would list no table and
            // write "DROP TABLE [].[T]".
            m_strSchema = zv::EffectiveSchema(settings->GetSchema());
        }
    }
    return m_strSchema;
}

std::u16string CZVMSSQLAzureTableSet::GetTableSchemaByTableName(std::u16string name) {
    CZVMSSQLAzureRecordsetQuery query;
    query.Create(&Session(), zv::catalog::AllSchemasTableListSQL(), CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
    const int count = query.GetRecordCount();
    if (count < 1 || !query.MoveFirst()) return {};
    for (int i = 0; i < count && !query.GetEOF(); ++i, query.MoveNext()) {
        CZVVariant* table = query.GetFieldValue(0);
        if (table != nullptr && table->GetStringValue() == name) {
            CZVVariant* schema = query.GetFieldValue(1);
            return schema != nullptr ? schema->GetStringValue() : std::u16string();
        }
    }
    return {};
}

std::u16string CZVMSSQLAzureTableSet::GetTableName() {
    CZVVariant* value = m_Query.GetFieldValue(0);
    return value != nullptr ? value->GetStringValue() : std::u16string();
}

int CZVMSSQLAzureTableSet::GetEOF() { return m_Query.GetEOF(); }
int CZVMSSQLAzureTableSet::MoveFirst() { return m_Query.MoveFirst(); }
int CZVMSSQLAzureTableSet::MoveNext() { return m_Query.MoveNext(); }
int CZVMSSQLAzureTableSet::MovePrev() { return 0; }

int CZVMSSQLAzureTableSet::MoveTo(std::u16string name) {
    if (m_Query.GetRecordCount() == 0) return 0;
    if (!m_Query.MoveFirst()) return 0;
    while (!m_Query.GetEOF()) {
        if (zv::EqualsNoCase(GetTableName(), name)) return 1;
        m_Query.MoveNext();
    }
    return 0;
}

CZVDatabaseConnection* CZVMSSQLAzureTableSet::GetDatabaseConnection() { return m_pConnection; }
std::u16string CZVMSSQLAzureTableSet::CorrectName(std::u16string) { return {}; }
std::u16string CZVMSSQLAzureTableSet::GetSpecialSymbols() {
    return m_pConnection != nullptr ? m_pConnection->GetSpecialSymbols() : std::u16string();
}

int CZVMSSQLAzureTableSet::RemoveTable(int refresh) { return RemoveTable(GetTableName(), refresh); }

int CZVMSSQLAzureTableSet::RemoveTable(std::u16string name, int refresh) {
    if (name.empty()) return 0;
    const int result = Session().RunSQL(u"DROP TABLE " + zv::BracketName(m_strSchema) + u"." + zv::BracketName(name));
    if (refresh) Create(m_pConnection);
    return result;
}

int CZVMSSQLAzureTableSet::RenameTable(std::u16string newName, int refresh) {
    return RenameTable(GetTableName(), std::move(newName), refresh);
}

// The old name goes schema-qualified, so that the table of this set's schema
// is renamed and not a same-named one that the login's default schema holds.
int CZVMSSQLAzureTableSet::RenameTable(std::u16string oldName, std::u16string newName, int refresh) {
    const int result = Session().RunSQL(u"exec sp_rename " + zv::catalog::ObjectNameLiteral(m_strSchema, oldName) +
                                             u" , " + zv::TextLiteral(newName, true));
    if (refresh) Create(m_pConnection);
    return result;
}

std::u16string CZVMSSQLAzureTableSet::BuildAddTableSQL(CZVTableInfo* info) {
    return BuildAddTableSQL(info, GetTableSchema());
}

std::u16string CZVMSSQLAzureTableSet::BuildAddTableSQL(CZVTableInfo* info, const std::u16string& schema) {
    const TableStatements parts = BuildTableStatements(info, schema, true);
    // XACT_ABORT inside one transaction: a failing CREATE INDEX or CHECK
    // rolls back the CREATE TABLE before it, so nothing half-made remains.
    return zv::structure::InTransaction(parts.createTable + parts.indexes + parts.checkStates + parts.keyStates);
}

CZVMSSQLAzureTableSet::TableStatements CZVMSSQLAzureTableSet::BuildTableStatements(CZVTableInfo* info,
                                                                                   const std::u16string& schema,
                                                                                   bool keysInline) {
    if (info == nullptr) throw CZVMSSQLAzureException(-3);
    if (info->fields.size() == 0) throw CZVMSSQLAzureException(u"No fields in table", 2);
    const DBTypes tableType = info->GetDBType();
    if (tableType != dbMSSQLAzure && tableType != dbSameDialect) WrongDatabaseType();
    const bool sameDialect = tableType == dbSameDialect;
    SchemaOverride schemaForIndexes(info, schema);

    // Every clause is collected first and joined afterwards, so separators
    // stand only between clauses that were actually written.
    std::vector<std::u16string> columns;
    for (CZVFieldInfo* field : info->fields) {
        if (field == nullptr || !field->GetSelected()) continue;
        CheckMemberType(field->GetDBType(), sameDialect);
        columns.push_back(zv::Format(u"%s %s ", zv::BracketName(field->GetName()), field->GetSQLTypeString()));
    }
    std::u16string columnList = Join(columns, u",");

    TableStatements out;
    for (CZVIndexInfo* index : info->indexes) {
        if (index == nullptr) continue;
        CheckMemberType(index->GetDBType(), sameDialect);
        auto* azure = dynamic_cast<CZVMSSQLAzureIndexInfo*>(index);
        if (!index->GetSelected()) continue;
        if (azure == nullptr) WrongDatabaseType();
        // A UNIQUE constraint stays a constraint (not a unique index), as
        // a primary key is one.
        if (index->GetPrimaryKey()) {
            columnList += u" " + azure->BuildIndexInfo();
        } else if (azure->GetIsConstraint() && azure->GetUnique()) {
            columnList += u", " + azure->BuildIndexInfo();
        } else {
            out.indexes += azure->CreateCommandIndex();
        }
    }

    const std::u16string prefix = schema.empty() ? std::u16string() : zv::BracketName(schema) + u".";
    const std::u16string fullName = prefix + zv::BracketName(info->GetName());
    if (auto* azureTable = dynamic_cast<CZVMSSQLAzureTableInfo*>(info)) {
        for (const ZVCheckConstraint& check : azureTable->GetCheckConstraints()) {
            columnList += u", CONSTRAINT " + zv::BracketName(check.name) + u" CHECK (" +
                          zv::CheckedExpression(check.definition, u"the check " + check.name) + u")";
            if (!check.enabled) {
                out.checkStates += u" ALTER TABLE " + fullName + u" NOCHECK CONSTRAINT " + zv::BracketName(check.name) + u";";
            }
        }
    }
    for (CZVForeignKeyInfo* key : info->foreignKeys) {
        if (key == nullptr || !key->GetSelected()) continue;
        CheckMemberType(key->GetDBType(), sameDialect);
        auto* azure = dynamic_cast<CZVMSSQLAzureForeignKeyInfo*>(key);
        if (azure == nullptr) WrongDatabaseType();
        const std::u16string clause = azure->MSSQLBuildQuery();
        if (clause.empty()) {
            throw CZVMSSQLAzureException(
                zv::Format(u"The foreign key %s of table %s cannot be created: its referenced table or columns are not "
                           u"in the description.",
                           key->GetName(), info->GetName()),
                1);
        }
        if (keysInline) {
            columnList += u"," + clause;
        } else {
            out.keys += u" ALTER TABLE " + fullName + u" ADD " + clause + u";";
        }
        out.keyStates += u" ALTER TABLE " + fullName +
                         (azure->GetEnforceIntegrity() ? u" CHECK CONSTRAINT " : u" NOCHECK CONSTRAINT ") +
                         zv::BracketName(key->GetName()) + u";";
    }
    out.createTable = zv::Format(u"CREATE TABLE %s (%s); ", fullName, columnList);
    return out;
}

int CZVMSSQLAzureTableSet::AddTableEx(CZVTableInfo* info, int refresh) {
    const std::u16string batch = BuildAddTableSQL(info);
    if (zv::structure::RunTransaction(&Session(), batch) == 0) {
        throw CZVMSSQLAzureException(u"Error in creating MS SQL Table", 1);
    }
    if (refresh) Create(m_pConnection);
    return 1;
}
