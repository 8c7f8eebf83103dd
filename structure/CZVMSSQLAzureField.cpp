// The live column: its description from the catalog and the ALTER batches that change it.

#include "structure/CZVMSSQLAzureField.h"

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/ZVSqlText.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/ZVStructureBatch.h"

namespace {

using Query = CZVMSSQLAzureRecordsetQuery;

[[noreturn]] void InvalidFieldName() { throw CZVMSSQLAzureException(u"Invalid field name", 13); }

}  // namespace

CZVMSSQLAzureField::CZVMSSQLAzureField() : m_pFieldInfo(std::make_unique<CZVMSSQLAzureFieldInfo>()) {}
CZVMSSQLAzureField::~CZVMSSQLAzureField() = default;

// ---- getters ----

std::u16string CZVMSSQLAzureField::GetFieldName() { return m_pFieldInfo->GetName(); }
std::u16string CZVMSSQLAzureField::GetSQLType() { return m_pFieldInfo->GetSQLType(); }
long CZVMSSQLAzureField::GetSQLLength() { return m_pFieldInfo->GetSQLLength(); }
long CZVMSSQLAzureField::GetSQLScale() { return m_pFieldInfo->GetSQLScale(); }
CZVVariant* CZVMSSQLAzureField::GetDefault() { return m_pFieldInfo->GetDefault(); }
int CZVMSSQLAzureField::GetNullable() { return m_pFieldInfo->GetNULLable(); }
int CZVMSSQLAzureField::GetAutoIncrement() { return m_pFieldInfo->GetAutoIncrement(); }
int CZVMSSQLAzureField::GetUnsigned() { return 0; }
CZVFieldInfo* CZVMSSQLAzureField::GetFieldInfo() { return m_pFieldInfo.get(); }
CZVDatabaseConnection* CZVMSSQLAzureField::GetDatabaseConnection() { return m_pConnection; }
CZVTableSet* CZVMSSQLAzureField::GetTableSet() { return m_pTable != nullptr ? m_pTable->GetTableSet() : nullptr; }
CZVTable* CZVMSSQLAzureField::GetTable() { return m_pTable; }
std::u16string CZVMSSQLAzureField::GetSQLTypeString() { return m_pFieldInfo->BuildTypeString(); }
std::u16string CZVMSSQLAzureField::GetSQLTypeModifiers() { return m_pFieldInfo->GetSQLTypeModifiers(); }
std::u16string CZVMSSQLAzureField::GetSQLTypeValues() { return m_pFieldInfo->GetSQLTypeValues(); }
std::u16string CZVMSSQLAzureField::GetExtra() { return m_pFieldInfo->GetSQLTypeExtra(); }

void CZVMSSQLAzureField::SetComputed(int computed, std::u16string definition, int persisted) {
    m_nComputed = computed;
    m_strComputedDefinition = std::move(definition);
    m_pFieldInfo->SetComputedDefinition(computed ? m_strComputedDefinition : std::u16string(), persisted);
}

// The description carries the seed and step too, so that a table created
// from it starts and counts as this one (IDENTITY(100,5), not (1,1)).
void CZVMSSQLAzureField::SetIdentity(int identity, long seed, long increment) {
    m_pFieldInfo->SetAutoIncrementStartValue(identity ? seed : 1);
    m_pFieldInfo->SetAutoIncrementStepValue(identity ? (increment != 0 ? increment : 1) : 1);
    m_pFieldInfo->SetAutoIncrement(identity ? 1 : 0);
    m_nSeed = identity ? seed : 0;
    m_nIncrement = identity ? increment : 0;
}

// ---- filling ----

// An empty default text means the catalog has no default: the column gets
// none (a NULL value), not an empty text that would be re-created as
// DEFAULT N''. A default of an empty string comes from the catalog as ('').
void CZVMSSQLAzureField::Create(CZVMSSQLAzureTable* table, std::u16string name, std::u16string dataType,
                                std::u16string nullable, int maxLength, std::u16string defaultText, int precision,
                                int scale, int identity, long seed, long increment) {
    m_pTable = table;
    m_pConnection = table != nullptr ? table->GetMSSQLConnection() : nullptr;
    m_pFieldInfo->SetName(name);
    m_pFieldInfo->SetSrcName(name);
    m_pFieldInfo->SetSQLType(dataType);
    m_pFieldInfo->SetSrcTypeString(dataType);
    m_pFieldInfo->SetSQLLength(maxLength);
    if (defaultText.empty()) {
        m_pFieldInfo->SetDefault(static_cast<CZVVariant*>(nullptr), std::u16string());
    } else {
        m_pFieldInfo->SetDefault(defaultText, std::u16string());
    }
    m_pFieldInfo->SetSQlPrec(precision);
    m_pFieldInfo->SetSQLScale(scale);
    m_pFieldInfo->SetNULLable(nullable == u"YES" ? 1 : 0);
    SetIdentity(identity, seed, increment);
}

void CZVMSSQLAzureField::Create(CZVMSSQLAzureTable* table, std::u16string name, std::u16string dataType,
                                std::u16string nullable, int maxLength, std::u16string defaultText, int precision,
                                int scale) {
    Create(table, std::move(name), std::move(dataType), std::move(nullable), maxLength, std::move(defaultText),
           precision, scale, 0, 0, 0);
    AutoIncrementSet();
}

void CZVMSSQLAzureField::Create(CZVMSSQLAzureTable* table, const zv::catalog::ColumnFacts& facts) {
    Create(table, facts.name, facts.dataType, facts.nullable, facts.maxLength,
           facts.hasDefault ? facts.defaultText : std::u16string(), facts.precision, facts.scale, facts.identity,
           facts.seed, facts.increment);
    m_nPosition = facts.ordinal;
    SetComputed(facts.computed ? 1 : 0, facts.computedDefinition, facts.persisted);
    m_pFieldInfo->SetCollation(facts.collation);
    m_pFieldInfo->SetFractionDigits(CZVMSSQLAzureFieldInfo::HasFractionDigits(facts.dataType) ? facts.datetimePrecision
                                                                                             : -1);
    // sys.default_constraints gives the default in T-SQL on every server;
    // INFORMATION_SCHEMA's text may be in another engine's syntax.
    if (facts.hasDefaultDefinition) {
        m_pFieldInfo->SetServerDefault(facts.defaultDefinition);
        m_pFieldInfo->SetDefaultName(facts.defaultName);
    }
}

// The position is the catalog's 1-based column order (ORDINAL_POSITION,
// col_id), the one a column object keeps for its refresh.
void CZVMSSQLAzureField::Create(CZVMSSQLAzureTable* table, int position) {
    m_pTable = table;
    m_pConnection = table != nullptr ? table->GetMSSQLConnection() : nullptr;
    if (m_pTable == nullptr || m_pConnection == nullptr) InvalidFieldName();
    if (m_pConnection->GetMSSQLVersion() == 0) {
        m_Query.Create(m_pConnection,
                       u"EXEC sp_MShelpcolumns " +
                           zv::TextLiteral(zv::BracketName(table->GetSchema()) + u"." +
                                               zv::BracketName(table->GetTableName()),
                                           false),
                       Query::cadoOpenProcedure);
        const int count = m_Query.GetRecordCount();
        if (!m_Query.MoveFirst() || count <= 0) InvalidFieldName();
        for (int i = 0; i < count && !m_Query.GetEOF(); ++i, m_Query.MoveNext()) {
            if (zv::catalog::LongAt(m_Query, u"col_id") != position) continue;
            const long increment = zv::catalog::LongAt(m_Query, u"col_increment");
            if (increment > 0) SetIdentity(1, zv::catalog::LongAt(m_Query, u"col_seed"), increment);
            m_pFieldInfo->SetSQlPrec(zv::catalog::LongAt(m_Query, u"col_prec"));
            m_pFieldInfo->SetSQLScale(zv::catalog::LongAt(m_Query, u"col_scale"));
            m_pFieldInfo->SetSQLLength(zv::catalog::LongAt(m_Query, u"col_len"));
            const std::u16string type = zv::catalog::TextAt(m_Query, u"col_basetypename");
            m_pFieldInfo->SetSQLType(type);
            m_pFieldInfo->SetSrcTypeString(type);
            if (zv::catalog::IsNullAt(m_Query, u"text")) {
                m_pFieldInfo->SetDefault(static_cast<CZVVariant*>(nullptr), std::u16string());
            } else {
                m_pFieldInfo->SetDefault(zv::catalog::TextAt(m_Query, u"text"), std::u16string());
            }
            m_pFieldInfo->SetNULLable(static_cast<int>(zv::catalog::LongAt(m_Query, u"col_null")));
            const std::u16string name = zv::catalog::TextAt(m_Query, u"col_name");
            m_pFieldInfo->SetName(name);
            m_pFieldInfo->SetSrcName(name);
            m_nPosition = position;
            return;
        }
        return;
    }
    // The newer servers: the table's own column listing (schema and name),
    // which carries the identity settings and computed definitions too.
    Query query;
    query.Create(m_pConnection, zv::catalog::ColumnsSQL(table->GetSchema(), table->GetTableName()), 0);
    const std::vector<zv::catalog::ColumnFacts> rows = zv::catalog::ReadColumns(query);
    if (rows.empty()) InvalidFieldName();
    for (const zv::catalog::ColumnFacts& facts : rows) {
        if (facts.ordinal == position) {
            Create(table, facts);
            return;
        }
    }
}

void CZVMSSQLAzureField::Create(CZVMSSQLAzureTable* table, std::u16string name) {
    if (table == nullptr) InvalidFieldName();
    CZVMSSQLAzureField* known = table->GetMSSQLField(table->GetFieldIndexByName(name));
    if (known == nullptr) InvalidFieldName();
    // GetFieldIndexByName counts from 0; the catalog order from 1.
    const int position = known->GetPosition() > 0 ? known->GetPosition() : table->GetFieldIndexByName(name) + 1;
    Create(table, position);
}

void CZVMSSQLAzureField::AutoIncrementSet() {
    if (m_pConnection == nullptr || m_pTable == nullptr) return;
    if (m_pConnection->GetMSSQLVersion() != 0) {
        const std::u16string table = zv::catalog::ObjectNameLiteral(m_pTable->GetSchema(), m_pTable->GetTableName());
        Query query;
        query.Create(m_pConnection,
                     zv::Format(u"SELECT [name],[is_identity],CONVERT(bigint, IDENT_SEED(%s)) AS [seed_value],"
                                u"CONVERT(bigint, IDENT_INCR(%s)) AS [increment_value] FROM sys.identity_columns "
                                u"where ([object_id] = %s AND [name] = N'%s')",
                                table, table, zv::Format(u"%d", GetObjectId()), zv::EscapeLiteral(GetFieldName())),
                     Query::cadoOpenStatement);
        if ((query.GetBOF() && query.GetEOF()) || !query.MoveFirst() || query.GetRecordCount() == 0 ||
            zv::catalog::LongAt(query, u"is_identity") == 0) {
            SetIdentity(0, 0, 0);
            return;
        }
        SetIdentity(1, zv::catalog::LongAt(query, u"seed_value"), zv::catalog::LongAt(query, u"increment_value"));
        return;
    }
    m_Query.Create(m_pConnection,
                   u"EXEC sp_MShelpcolumns " + zv::catalog::ObjectNameLiteral(m_pTable->GetSchema(), m_pTable->GetTableName()),
                   Query::cadoOpenProcedure);
    m_Query.SetFilter(u"col_name", GetFieldName());
    if (!m_Query.MoveFirst() || m_Query.GetRecordCount() == 0) InvalidFieldName();
    const long increment = zv::catalog::LongAt(m_Query, u"col_increment");
    if (increment > 0) SetIdentity(1, zv::catalog::LongAt(m_Query, u"col_seed"), increment);
}

long CZVMSSQLAzureField::GetObjectId() {
    if (m_pTable == nullptr) return 0;
    Query query;
    query.Create(m_pConnection,
                 u"SELECT [name],[object_id] FROM sys.objects WHERE [type] = 'u' AND ([object_id] = OBJECT_ID(" +
                     zv::catalog::ObjectNameLiteral(m_pTable->GetSchema(), m_pTable->GetTableName()) +
                     u")) ORDER By [name]",
                 Query::cadoOpenStatement);
    if (!query.MoveFirst() || query.GetRecordCount() == 0) return 0;
    return zv::catalog::LongAt(query, u"object_id");
}

// ---- changes ----

// ALTER COLUMN is written only when the type, length or nullability is
// asked for, and carries just the type and NULL / NOT NULL: SQL Server
// refuses DEFAULT and IDENTITY there, and an ALTER COLUMN on a key column
// fails (5074), so a rename or a new default must not send one. A default
// is replaced by dropping the column's default constraint and adding the
// new one; a rename is sp_rename with the COLUMN type.
std::u16string CZVMSSQLAzureField::MakeChangeFieldQuery(CZVMSSQLAzureTable* table, CZVMSSQLAzureField* field,
                                                        std::u16string newName, std::u16string newType,
                                                        std::u16string /*typeModifiers*/, std::u16string typeValues,
                                                        std::u16string nullable, std::u16string /*extra*/,
                                                        long length, long /*unused*/, CZVVariant* defaultValue) {
    const std::u16string tableName = table->GetQualifiedName();
    const std::u16string columnName = field->GetFieldName();
    CZVMSSQLAzureFieldInfo copy(*field->m_pFieldInfo);
    if (!newType.empty()) copy.SetSQLType(newType);
    if (length != 0) copy.SetSQLLength(length);
    if (!typeValues.empty()) copy.SetSQLTypeValues(typeValues);

    std::u16string sql;
    if (!newType.empty() || length != 0 || !nullable.empty()) {
        const std::u16string nullWord =
            !nullable.empty() ? (zv::EqualsNoCase(zv::Trim(nullable), u"NULL") ? u"NULL" : u"NOT NULL")
                              : (copy.GetNULLable() ? u"NULL" : u"NOT NULL");
        sql += u" ALTER TABLE " + tableName + u" ALTER COLUMN " + zv::BracketName(columnName) +
               zv::ToUpper(copy.BuildTypeString()) + u" " + nullWord + u" ; ";
    }
    if (copy.HaveDefault() && defaultValue != nullptr) {
        const std::u16string object = zv::catalog::ObjectNameLiteral(table->GetSchema(), table->GetTableName());
        sql += u"DECLARE @zv_default sysname; SELECT @zv_default = sysdefaults.name FROM sys.default_constraints AS "
               u"sysdefaults JOIN sys.columns AS syscolumns ON syscolumns.object_id = sysdefaults.parent_object_id "
               u"AND syscolumns.column_id = sysdefaults.parent_column_id WHERE sysdefaults.parent_object_id = "
               u"OBJECT_ID(" + object + u") AND syscolumns.name = " + zv::TextLiteral(columnName, true) +
               u"; IF @zv_default IS NOT NULL BEGIN DECLARE @zv_drop nvarchar(max) = N'ALTER TABLE " +
               zv::EscapeLiteral(tableName) + u" DROP CONSTRAINT ' + QUOTENAME(@zv_default); EXEC (@zv_drop); END; ";
        if (!defaultValue->IsNull()) {
            sql += u"ALTER TABLE " + tableName + u" ADD DEFAULT " +
                   FormatSQLValue(defaultValue, copy.GetSQLType(), 1) + u" FOR " + zv::BracketName(columnName) + u"; ";
        }
    }
    if (!newName.empty() && !zv::EqualsNoCase(newName, copy.GetName())) {
        sql += u"EXEC sp_rename " +
               zv::TextLiteral(tableName + u"." + zv::BracketName(columnName), true) + u", " +
               zv::TextLiteral(newName, true) + u", N'COLUMN'; ";
    }
    return sql;
}

int CZVMSSQLAzureField::RunChange(const std::u16string& sql, int refresh) {
    if (m_pConnection == nullptr || m_pTable == nullptr) return 0;
    // Nothing asked for (a rename to the same name): nothing is sent. A
    // change is several statements (type, default, rename): they run in one
    // transaction, so a refusal part-way leaves the column as it was.
    int result = 1;
    if (!sql.empty()) {
        zv::structure::TransactionGuard transaction(*m_pConnection);
        result = m_pConnection->RunSQL(sql);
        if (result) transaction.Commit();
    }
    if (refresh) Create(m_pTable, m_nPosition);
    return result;
}

int CZVMSSQLAzureField::SetFieldName(std::u16string newName, int refresh) {
    return RunChange(MakeChangeFieldQuery(m_pTable, this, std::move(newName), {}, {}, {}, {}, {}, 0, 0, nullptr),
                     refresh);
}

int CZVMSSQLAzureField::SetDefault(CZVVariant* value, int refresh) {
    return RunChange(MakeChangeFieldQuery(m_pTable, this, {}, {}, {}, {}, {}, {}, 0, 0, value), refresh);
}

// The type changes and the nullability stays what it is.
int CZVMSSQLAzureField::SetSQLType(std::u16string type, long length, long scale, int refresh) {
    m_pFieldInfo->SetSQLType(type);
    m_pFieldInfo->SetSQLLength(length);
    m_pFieldInfo->SetSQLScale(scale);
    return RunChange(MakeChangeFieldQuery(m_pTable, this, m_pFieldInfo->GetName(), m_pFieldInfo->GetSQLType(), {},
                                          m_pFieldInfo->GetSQLTypeValues(), {}, {}, m_pFieldInfo->GetSQLLength(), 0,
                                          nullptr),
                     refresh);
}

int CZVMSSQLAzureField::SetSQLLength(long length, long, int refresh) {
    return RunChange(MakeChangeFieldQuery(m_pTable, this, {}, {}, {}, {}, {}, {}, length, 0, nullptr), refresh);
}

int CZVMSSQLAzureField::SetNullable(int nullable, int refresh) {
    return RunChange(
        MakeChangeFieldQuery(m_pTable, this, {}, {}, {}, {}, nullable ? u"NULL" : u"NOT NULL", {}, 0, 0, nullptr),
        refresh);
}

int CZVMSSQLAzureField::SetFieldInfo(CZVFieldInfo* info, int refresh) {
    if (info == nullptr) throw CZVMSSQLAzureException(-3);
    auto* column = dynamic_cast<CZVMSSQLAzureFieldInfo*>(info);
    if (info->GetDBType() != dbMSSQLAzure || column == nullptr) throw CZVMSSQLAzureException(4);
    return RunChange(MakeChangeFieldQuery(m_pTable, this, column->GetName(), column->GetSQLType(), {},
                                          column->GetSQLTypeValues(), column->GetNULLable() ? u"NULL" : u"NOT NULL",
                                          {}, column->GetSQLLength(), 0, column->GetDefault()),
                     refresh);
}
