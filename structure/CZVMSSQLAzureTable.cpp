// The live table: loading its members from the catalog and changing its structure.

#include "structure/CZVMSSQLAzureTable.h"

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureForeignKeyInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "dialect/ZVSqlText.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureField.h"
#include "structure/CZVMSSQLAzureForeignKey.h"
#include "structure/CZVMSSQLAzureIndex.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "structure/ZVCatalogQueries.h"

namespace {

using Query = CZVMSSQLAzureRecordsetQuery;

// The member checks of the Add operations, before anything is sent.
template <class Info>
void CheckMember(Info* info) {
    // Both checks run before the callers' dynamic_cast, so a null description ends with code -3
    // and one made for another database type ends with code 4. BuildAddIndexSQL,
    // BuildAddForeignKeySQL and AddFieldEx start with this call, so a rejected description never
    // reaches the server.
    if (info == nullptr) throw CZVMSSQLAzureException(-3);
    if (info->GetDBType() != dbMSSQLAzure) throw CZVMSSQLAzureException(4);
}

template <class List>
int PositionByName(const List& list, const std::u16string& name) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (zv::EqualsNoCase(list[i]->GetName(), name)) return static_cast<int>(i);
    }
    return -1;
}

// The dialect writes an index bound to table T under the name "T_<name>";
// a statement built to re-create or add an index under its server name
// keeps that name.
std::u16string KeepIndexName(std::u16string statement, const std::u16string& written, const std::u16string& wanted) {
    // The search is for the bracketed name, so a longer name that merely contains the written one
    // is left alone. With written T_IX1 and wanted IX1, the first [T_IX1] in the statement becomes
    // [IX1]. A statement without that text comes back unchanged.
    if (written == wanted) return statement;
    const std::u16string from = zv::BracketName(written);
    const std::size_t at = statement.find(from);
    if (at != std::u16string::npos) statement.replace(at, from.size(), zv::BracketName(wanted));
    return statement;
}

}  // namespace

// Constructor and destructor are defined here, where the headers of the field, index, foreign key
// and table description are included: destroying the owning unique_ptr members needs the complete
// types.
CZVMSSQLAzureTable::CZVMSSQLAzureTable() = default;
CZVMSSQLAzureTable::~CZVMSSQLAzureTable() = default;

// ---- binding and loading ----

void CZVMSSQLAzureTable::Create(CZVMSSQLAzureTableSet* tableSet, std::u16string name, std::u16string schema,
                                int namesOnly) {
    // Binds first, loads second. A null table set is accepted here and leaves the connection null,
    // which is enough for a names-only table; a full load then throws in Session(). The strings
    // arrive by value, which lets Reload pass the table's own m_strName and m_strSchema although
    // they are assigned again here.
    m_pTableSet = tableSet;
    m_pConnection = tableSet != nullptr ? tableSet->GetMSSQLConnection() : nullptr;
    m_strName = std::move(name);
    m_strSchema = std::move(schema);
    if (!m_pTableInfo) m_pTableInfo = std::make_unique<CZVMSSQLAzureTableInfo>();
    m_pTableInfo->SetTableSchema(m_strSchema);
    // Clearing destroys the member objects, so pointers obtained earlier from GetField, GetIndex
    // or GetForeignKey are dangling from here on. It happens before the connection is checked: a
    // load that throws leaves the lists empty or partly filled, not in their former state.
    m_Fields.clear();
    m_Indexes.clear();
    m_ForeignKeys.clear();
    m_Checks.clear();
    // A names-only table keeps empty member lists and has sent nothing. Its counts are 0 and
    // lookups by name give -1 until Reload runs.
    if (namesOnly) return;
    // Called only for its exception: without a connection the load stops here, before the first
    // query.
    Session();
    CreateQueryFields();
    CreateQueryIndexes();
    CreateQueryForeign();
    CreateQueryChecks();
}

void CZVMSSQLAzureTable::CreateQueryChecks() {
    m_Checks.clear();
    Query query;
    query.Create(m_pConnection, zv::catalog::CheckConstraintsSQL(m_strSchema, m_strName), Query::cadoOpenStatement);
    // The checks are kept as plain values, not as objects like the other members; GetTableInfo
    // copies the whole list into the description it builds.
    for (const zv::catalog::CheckFacts& facts : zv::catalog::ReadCheckConstraints(query))
        m_Checks.push_back({facts.name, facts.definition, facts.enabled});
}

// Reads the table again under its present name and schema. All member objects are replaced, so a
// caller that was working through a field, index or key must not touch it afterwards; Recreate in
// the index code ends with this call for that reason.
void CZVMSSQLAzureTable::Reload() { Create(m_pTableSet, m_strName, m_strSchema, 0); }

CZVMSSQLAzureDatabaseConnection& CZVMSSQLAzureTable::Session() {
    // The single gate for structure changes: the statements below go through Session().RunSQL, so
    // an unbound table gives this message instead of a null dereference.
    if (m_pConnection == nullptr) {
        throw CZVMSSQLAzureException(
            zv::Format(u"Table %s is not bound to a connection: Create it with a connected table set first.", m_strName),
            0);
    }
    return *m_pConnection;
}

void CZVMSSQLAzureTable::CreateQueryFields() {
    Query query;
    query.Create(m_pConnection, zv::catalog::ColumnsSQL(GetEffectiveSchema(), m_strName), 0);
    for (const zv::catalog::ColumnFacts& facts : zv::catalog::ReadColumns(query)) {
        auto field = std::make_unique<CZVMSSQLAzureField>();
        field->Create(this, facts);
        m_Fields.push_back(std::move(field));
    }
}

void CZVMSSQLAzureTable::CreateQueryIndexes() {
    // The same list can be loaded in two ways: the first lambda goes through the server's
    // procedures, the second through the catalog views alone. Each one clears the list before it
    // fills it, so entries from an earlier run cannot remain next to the new ones.
    zv::catalog::RunByWay(
        m_pConnection,
        [&] {
            m_Indexes.clear();
            Query query;
            query.Create(m_pConnection, zv::catalog::HelpIndexSQL(GetEffectiveSchema(), m_strName), Query::cadoOpenProcedure);
            // sp_helpindex on a table without indexes gives no result set,
            // which reads as no rows.
            const int count = query.GetRecordCount();
            if (count <= 0 || !query.MoveFirst()) return;
            // The names are collected completely before any index is created, because each Create
            // by name in the loop below runs a query of its own.
            std::vector<std::pair<std::u16string, int>> names;
            for (int i = 0; i < count && !query.GetEOF(); ++i, query.MoveNext()) {
                // sp_helpindex gives the properties as one text. "nonclustered, unique, unique key
                // located on PRIMARY" contains "unique key" and yields 1, while "nonclustered,
                // unique located on PRIMARY" is a plain unique index and yields 0. The filegroup
                // name PRIMARY does not match either, since the search is for "primary key".
                const std::u16string description = zv::ToLower(zv::catalog::TextAt(query, u"index_description"));
                const int constraint = description.find(u"primary key") != std::u16string::npos ||
                                       description.find(u"unique key") != std::u16string::npos;
                // Column 0 of sp_helpindex is the index name.
                CZVVariant* name = query.GetFieldValue(0);
                names.emplace_back(name != nullptr ? name->GetStringValue() : std::u16string(), constraint);
            }
            // The procedures report neither filters nor included columns
            // nor UNIQUE constraints apart from unique indexes; the catalog
            // views, read once for the table, add them by name.
            Query views;
            views.Create(m_pConnection, zv::catalog::IndexesFromViewsSQL(m_strSchema, m_strName),
                         Query::cadoOpenStatement);
            std::vector<zv::catalog::IndexFacts> viewFacts = zv::catalog::ReadIndexesFromViews(views);
            for (const auto& [name, constraint] : names) {
                auto index = std::make_unique<CZVMSSQLAzureIndex>();
                index->Create(this, name);
                index->SetIsConstraint(constraint);
                auto* info = static_cast<CZVMSSQLAzureIndexInfo*>(index->GetIndexInfo());
                // The names are compared exactly, as both come from the server. An index without a
                // counterpart in the views keeps what the procedures reported, along with the
                // constraint flag taken from its description text.
                for (const zv::catalog::IndexFacts& facts : viewFacts) {
                    if (facts.info->GetSrcName() == info->GetSrcName()) {
                        zv::catalog::TakeViewFacts(*info, *facts.info);
                        // Either source is enough to mark a constraint. The flag is set after
                        // TakeViewFacts because SetIsConstraint writes it to the description as
                        // well as to the index, and so has the last word in both.
                        index->SetIsConstraint(facts.isConstraint || constraint);
                    }
                }
                m_Indexes.push_back(std::move(index));
            }
        },
        [&] {
            m_Indexes.clear();
            Query query;
            query.Create(m_pConnection, zv::catalog::IndexesFromViewsSQL(GetEffectiveSchema(), m_strName),
                         Query::cadoOpenStatement);
            for (zv::catalog::IndexFacts& facts : zv::catalog::ReadIndexesFromViews(query)) {
                auto index = std::make_unique<CZVMSSQLAzureIndex>();
                // release() hands the description over to the index, which deletes it later;
                // facts.info is null from here on and must not be read.
                index->Create(this, facts.info.release());
                // Must follow Create, which takes the flag from the description and would
                // overwrite a value set earlier.
                index->SetIsConstraint(facts.isConstraint);
                m_Indexes.push_back(std::move(index));
            }
        });
}

void CZVMSSQLAzureTable::CreateQueryForeign() {
    zv::catalog::RunByWay(
        m_pConnection,
        [&] {
            m_ForeignKeys.clear();
            Query query;
            query.Create(m_pConnection, zv::catalog::ForeignKeyNamesSQL(GetEffectiveSchema(), m_strName),
                         Query::cadoOpenStatement);
            const int count = query.GetRecordCount();
            if (count <= 0 || !query.MoveFirst()) return;
            // This way needs one listing for the names and then a read by name for each key. The
            // views way below gets the keys with their descriptions from one statement.
            std::vector<std::u16string> names;
            for (int i = 0; i < count && !query.GetEOF(); ++i, query.MoveNext()) {
                names.push_back(zv::catalog::TextAt(query, u"CONSTRAINT_NAME"));
            }
            for (const std::u16string& name : names) {
                auto key = std::make_unique<CZVMSSQLAzureForeignKey>();
                key->Create(this, name);
                m_ForeignKeys.push_back(std::move(key));
            }
        },
        [&] {
            m_ForeignKeys.clear();
            Query query;
            query.Create(m_pConnection, zv::catalog::ForeignKeysFromViewsSQL(GetEffectiveSchema(), m_strName),
                         Query::cadoOpenStatement);
            for (zv::catalog::ForeignKeyFacts& facts : zv::catalog::ReadForeignKeysFromViews(query)) {
                auto key = std::make_unique<CZVMSSQLAzureForeignKey>();
                // The description has room only for the referenced table's name, so its schema is
                // handed to the key separately. BuildAddForeignKeySQL takes the schema as an
                // argument of its own for the same reason.
                key->SetReferencedSchema(facts.referencedSchema);
                key->Create(this, facts.info.release());
                m_ForeignKeys.push_back(std::move(key));
            }
        });
}

// ---- members ----

int CZVMSSQLAzureTable::GetFieldCount() { return static_cast<int>(m_Fields.size()); }
int CZVMSSQLAzureTable::GetIndexCount() { return static_cast<int>(m_Indexes.size()); }
int CZVMSSQLAzureTable::GetForeignKeyCount() { return static_cast<int>(m_ForeignKeys.size()); }
CZVField* CZVMSSQLAzureTable::GetField(int position) { return GetMSSQLField(position); }
CZVIndex* CZVMSSQLAzureTable::GetIndex(int position) { return GetMSSQLIndex(position); }
CZVForeignKey* CZVMSSQLAzureTable::GetForeignKey(int position) { return GetMSSQLForeignKey(position); }

// Positions are 0-based indexes into the loaded list, unlike the field's own GetPosition, which is
// the 1-based catalog position. Any value outside the list, including the -1 of a failed name
// lookup, gives null, so lookups can be chained without a check in between.
CZVMSSQLAzureField* CZVMSSQLAzureTable::GetMSSQLField(int position) const {
    return position >= 0 && position < static_cast<int>(m_Fields.size()) ? m_Fields[position].get() : nullptr;
}
CZVMSSQLAzureIndex* CZVMSSQLAzureTable::GetMSSQLIndex(int position) const {
    return position >= 0 && position < static_cast<int>(m_Indexes.size()) ? m_Indexes[position].get() : nullptr;
}
CZVMSSQLAzureForeignKey* CZVMSSQLAzureTable::GetMSSQLForeignKey(int position) const {
    return position >= 0 && position < static_cast<int>(m_ForeignKeys.size()) ? m_ForeignKeys[position].get()
                                                                                : nullptr;
}

std::u16string CZVMSSQLAzureTable::GetFieldName(int position) {
    CZVMSSQLAzureField* field = GetMSSQLField(position);
    return field != nullptr ? field->GetFieldName() : std::u16string();
}
std::u16string CZVMSSQLAzureTable::GetIndexName(int position) {
    CZVMSSQLAzureIndex* index = GetMSSQLIndex(position);
    return index != nullptr ? index->GetIndexName() : std::u16string();
}
std::u16string CZVMSSQLAzureTable::GetForeignKeyName(int position) {
    CZVMSSQLAzureForeignKey* key = GetMSSQLForeignKey(position);
    // A key without a description counts as nameless. GetForeignKeyIndex gets its names through
    // this method and so shares the check.
    return key != nullptr && key->GetForeignKeyInfo() != nullptr ? key->GetForeignKeyName() : std::u16string();
}

int CZVMSSQLAzureTable::GetFieldIndexByName(std::u16string name) {
    // Case is ignored and the first match wins. Only the loaded list is searched, so a column
    // added or renamed without refresh is not found under its new name.
    for (std::size_t i = 0; i < m_Fields.size(); ++i) {
        if (zv::EqualsNoCase(m_Fields[i]->GetFieldName(), name)) return static_cast<int>(i);
    }
    return -1;
}
int CZVMSSQLAzureTable::GetIndexIndexByName(std::u16string name) {
    for (std::size_t i = 0; i < m_Indexes.size(); ++i) {
        if (zv::EqualsNoCase(m_Indexes[i]->GetIndexName(), name)) return static_cast<int>(i);
    }
    return -1;
}
int CZVMSSQLAzureTable::GetForeignKeyIndex(std::u16string name) {
    for (std::size_t i = 0; i < m_ForeignKeys.size(); ++i) {
        if (zv::EqualsNoCase(GetForeignKeyName(static_cast<int>(i)), name)) return static_cast<int>(i);
    }
    return -1;
}

int CZVMSSQLAzureTable::OwnsIndex(const CZVMSSQLAzureIndex* index) const {
    // Compares addresses only and does not read through the given pointer. Null gives 0, because
    // the loaders put only existing objects into the list.
    for (const auto& own : m_Indexes)
        if (own.get() == index) return 1;
    return 0;
}
int CZVMSSQLAzureTable::OwnsForeignKey(const CZVMSSQLAzureForeignKey* key) const {
    for (const auto& own : m_ForeignKeys)
        if (own.get() == key) return 1;
    return 0;
}

std::u16string CZVMSSQLAzureTable::GetTableName() { return m_strName; }
std::u16string CZVMSSQLAzureTable::GetSchema() { return m_strSchema; }
CZVDatabaseConnection* CZVMSSQLAzureTable::GetDatabaseConnection() { return m_pConnection; }
CZVTableSet* CZVMSSQLAzureTable::GetTableSet() { return m_pTableSet; }
long CZVMSSQLAzureTable::GetFieldIdByName(std::u16string) { return 0; }
long CZVMSSQLAzureTable::GetIndexIdByName(std::u16string) { return 0; }

std::u16string CZVMSSQLAzureTable::GetEffectiveSchema() const { return zv::EffectiveSchema(m_strSchema); }

std::u16string CZVMSSQLAzureTable::GetQualifiedName() const {
    // Schema and table are bracketed one by one, so a dot inside a name stays part of it: table
    // a.b in schema dbo becomes [dbo].[a.b].
    return zv::BracketName(GetEffectiveSchema()) + u"." + zv::BracketName(m_strName);
}

std::vector<int> CZVMSSQLAzureTable::GetRowKeyPositions() {
    // GetTableInfo builds a new description on each call, so this method also invalidates a
    // pointer that a caller still holds from an earlier one. The key found here belongs to that
    // new description.
    CZVTableInfo* info = GetTableInfo();
    CZVIndexInfo* key = info ? info->GetRowKeyIndex() : nullptr;
    std::vector<int> positions;
    if (!key) return positions;
    // The result follows the order of the key, not of the table: for columns A, B, C and a key on
    // (B, A) it is {1, 0}. An empty result means that rows cannot be addressed by a key.
    for (CZVIndexFieldInfo* column : key->fields) {
        const int found = GetFieldIndexByName(column->GetFieldName());
        // A key column the table does not list cannot find the row; the
        // table then counts as one without key.
        if (found < 0) return {};
        positions.push_back(found);
    }
    return positions;
}

// ---- descriptions ----

std::unique_ptr<CZVMSSQLAzureTableInfo> CZVMSSQLAzureTable::ColumnsDescription() {
    // Builds a separate description with the columns only. It is the base for GetTableInfo and
    // gives BuildAddIndexSQL something to bind a loose index to, without touching m_pTableInfo.
    auto info = std::make_unique<CZVMSSQLAzureTableInfo>();
    info->SetName(m_strName);
    info->SetSrcName(m_strName);
    info->SetTableSchema(m_strSchema);
    for (const auto& field : m_Fields) {
        auto* column = dynamic_cast<CZVMSSQLAzureFieldInfo*>(field->GetFieldInfo());
        // The column is cloned because the new description must not share objects with the live
        // fields, which Reload destroys.
        if (column != nullptr) info->AddField(new CZVMSSQLAzureFieldInfo(*column));
    }
    return info;
}

CZVTableInfo* CZVMSSQLAzureTable::GetTableInfo() {
    // The returned pointer belongs to the table and lasts until the next call, which may be an
    // indirect one through GetRowKeyPositions or AddForeignKeyEx. Changes made to the description
    // do not reach the live members and are lost when it is built again.
    std::unique_ptr<CZVMSSQLAzureTableInfo> info = ColumnsDescription();
    for (const auto& index : m_Indexes) {
        auto* own = dynamic_cast<CZVMSSQLAzureIndexInfo*>(index->GetIndexInfo());
        if (own != nullptr) info->AddIndex(new CZVMSSQLAzureIndexInfo(*own));
    }
    for (const auto& key : m_ForeignKeys) {
        auto* own = dynamic_cast<CZVMSSQLAzureForeignKeyInfo*>(key->GetForeignKeyInfo());
        if (own != nullptr) info->AddForeignKey(new CZVMSSQLAzureForeignKeyInfo(*own));
    }
    info->GetCheckConstraints() = m_Checks;
    // Comes after columns, indexes, keys and checks have all been added, so that the binding sees
    // the complete set.
    info->BindMembers();
    // The former description is replaced only now, so an exception while copying leaves it in
    // place.
    m_pTableInfo = std::move(info);
    return m_pTableInfo.get();
}

// ---- statements of the member changes ----

std::u16string CZVMSSQLAzureTable::BuildAddIndexSQL(CZVIndexInfo* info, int asConstraint) {
    // Only builds the text and sends nothing. CZVMSSQLAzureIndex relies on this: it prepares both
    // the drop and the add statement before it starts its transaction, so a description that
    // cannot be written costs no index.
    CheckMember(info);
    auto* azure = dynamic_cast<CZVMSSQLAzureIndexInfo*>(info);
    if (azure == nullptr) throw CZVMSSQLAzureException(4);
    // A description without a table (such as an index object's own) is
    // written for this table: a copy is bound to this table's columns.
    std::unique_ptr<CZVMSSQLAzureTableInfo> columns;
    CZVMSSQLAzureIndexInfo* bound = azure;
    std::u16string wanted;
    // The caller's description is never changed here: the binding is done on a copy. The `columns`
    // object holds that copy and is declared outside this block because `bound` is still read when
    // the statement is written below.
    if (azure->GetTable() == nullptr) {
        wanted = azure->GetName();
        columns = ColumnsDescription();
        bound = new CZVMSSQLAzureIndexInfo(*azure);
        columns->AddIndex(bound);
        bound->BindColumns();
    }
    // A primary key, or a unique index requested as a constraint, is a clause of ALTER TABLE ...
    // ADD. Any other index is a complete statement that the description writes itself.
    std::u16string sql = bound->GetPrimaryKey() || asConstraint
                             ? u"ALTER TABLE " + GetQualifiedName() + u" ADD " + bound->BuildIndexInfo()
                             : bound->CreateCommandIndex();
    // `wanted` is empty for a description that already had a table, and the name the dialect wrote
    // then stays as it is.
    if (!wanted.empty()) sql = KeepIndexName(std::move(sql), bound->GetName(), wanted);
    return sql;
}

std::u16string CZVMSSQLAzureTable::BuildDropIndexSQL(const std::u16string& name, int asConstraint) {
    // SQL Server refuses DROP INDEX for an index that backs a PRIMARY KEY or UNIQUE constraint, so
    // the caller has to know which kind it is. Neither form ends with a semicolon; Recreate in the
    // index code adds the separator itself.
    if (asConstraint) return u"ALTER TABLE " + GetQualifiedName() + u" DROP CONSTRAINT " + zv::BracketName(name);
    return u"DROP INDEX " + zv::BracketName(name) + u" ON " + GetQualifiedName();
}

std::u16string CZVMSSQLAzureTable::BuildAddForeignKeySQL(CZVForeignKeyInfo* info,
                                                         const std::u16string& referencedSchema) {
    CheckMember(info);
    auto* azure = dynamic_cast<CZVMSSQLAzureForeignKeyInfo*>(info);
    if (azure == nullptr) throw CZVMSSQLAzureException(4);
    // The description writes its own clause when it can. An empty answer leads to the fallback
    // below, which is also the only place where referencedSchema is used.
    std::u16string clause = azure->MSSQLBuildQuery();
    if (clause.empty()) {
        // Not bound to a database description (a key read from the catalog,
        // or made by the host for this table): written from its names.
        if (azure->fields.size() == 0 || azure->GetReferencedTable().empty()) {
            throw CZVMSSQLAzureException(
                zv::Format(u"Foreign key %s names no columns or no referenced table.", azure->GetName()), 0);
        }
        std::u16string own, referenced;
        // Both lists grow in the same pass, because SQL pairs the columns by position: the pairs a
        // to x and b to y give a,b on the own side and x,y on the referenced side.
        for (CZVForeignKeyFieldInfo* pair : azure->fields) {
            if (!own.empty()) {
                own += u",";
                referenced += u",";
            }
            own += zv::QuotedName(pair->GetFieldName());
            referenced += zv::QuotedName(pair->GetReferencedFieldName());
        }
        // Without a given schema the referenced table is looked for in this table's own schema.
        const std::u16string schema = referencedSchema.empty() ? m_strSchema : referencedSchema;
        clause = u"CONSTRAINT " + zv::BracketName(azure->GetName()) + u" " +
                 zv::Format(u"FOREIGN KEY (%s) REFERENCES %s ( %s ) ON UPDATE %s ON DELETE %s", own,
                            zv::QuotedName(schema) + u"." + zv::QuotedName(azure->GetReferencedTable()), referenced,
                            azure->SetAction(azure->GetActionUpdate()), azure->SetAction(azure->GetActionDelete()));
    }
    return u"ALTER TABLE " + GetQualifiedName() + u" ADD " + clause + u" ";
}

std::u16string CZVMSSQLAzureTable::BuildDropForeignKeySQL(const std::u16string& name) {
    return u"ALTER TABLE " + GetQualifiedName() + u" DROP CONSTRAINT " + zv::BracketName(name);
}

// ---- structure changes ----

int CZVMSSQLAzureTable::AddFieldEx(CZVFieldInfo* info, int refresh) {
    CheckMember(info);
    auto* column = dynamic_cast<CZVMSSQLAzureFieldInfo*>(info);
    if (column == nullptr) throw CZVMSSQLAzureException(4);
    if (column->GetComputed()) {
        // A computed column is its expression alone.
        Session().RunSQL(u"ALTER TABLE " + GetQualifiedName() + u" ADD " + zv::QuotedName(column->GetName()) + u" " +
                         column->GetSQLTypeString());
        if (refresh) Reload();
        return 1;
    }
    // The word is always written out, so the result does not depend on the session's or database's
    // default for new columns. SQL Server refuses a NOT NULL column on a table that has rows
    // unless a default, an identity or the like supplies the values.
    const std::u16string nullWord = column->GetNULLable() ? u"NULL" : u"NOT NULL";
    std::u16string defaultWord;
    if (column->HaveDefault()) {
        CZVVariant* value = column->GetDefault();
        // An expression takes precedence over a plain value. If there is neither, a nullable
        // column gets DEFAULT NULL, while a NOT NULL column gets no default clause, since NULL
        // could never be stored in it.
        if (!column->GetDefaultExpression().empty()) {
            defaultWord = u"DEFAULT " + zv::CheckedExpression(column->GetDefaultExpression(),
                                                              u"the default of column " + column->GetName());
        } else if (value != nullptr && !value->IsNull()) {
            defaultWord = u"DEFAULT " + FormatSQLValue(value, column->GetSQLType(), 1);
        } else if (column->GetNULLable()) {
            defaultWord = u"DEFAULT NULL";
        }
    }
    // The collation where the column has its own (a case-sensitive key).
    std::u16string type = column->BuildTypeString();
    if (!column->GetCollation().empty()) {
        // COLLATE takes a bare name that cannot be quoted or passed as a literal, so the text is
        // checked before it becomes part of the statement.
        if (!zv::IsPlainIdentifier(column->GetCollation()))
            throw CZVMSSQLAzureException(u"The collation of column " + column->GetName() + u" is no collation name", 0);
        // Appended to the type so that it stands directly after it and before the NULL word.
        type += u" COLLATE " + column->GetCollation();
    }
    // Parts that do not apply are empty strings and leave only extra spaces in the statement.
    Session().RunSQL(zv::Format(u"ALTER TABLE %s ADD %s %s %s %s %s", GetQualifiedName(),
                                     zv::QuotedName(column->GetName()), type, nullWord, defaultWord,
                                     column->GetSQLTypeExtra()));
    if (refresh) Reload();
    return 1;
}

int CZVMSSQLAzureTable::AddIndexEx(CZVIndexInfo* info, int refresh) {
    // With 0 as the second argument only a primary key is added through ALTER TABLE; a unique
    // description is written as a unique index.
    Session().RunSQL(BuildAddIndexSQL(info, 0));
    if (refresh) Reload();
    return 1;
}

int CZVMSSQLAzureTable::AddForeignKeyEx(CZVForeignKeyInfo* info, int refresh) {
    const int result = Session().RunSQL(BuildAddForeignKeySQL(info, std::u16string()));
    // The static_cast relies on BuildAddForeignKeySQL, which has already thrown for any other
    // type. The description receives a copy, so the caller's object is not tied to it.
    if (result) GetTableInfo()->AddForeignKey(new CZVMSSQLAzureForeignKeyInfo(*static_cast<CZVMSSQLAzureForeignKeyInfo*>(info)));
    if (refresh) Reload();
    return result;
}

int CZVMSSQLAzureTable::RemoveField(int position, int refresh) {
    // A position outside the list returns 0 without sending anything. The overload by name does no
    // such check and leaves an unknown column to the server.
    if (GetMSSQLField(position) == nullptr) return 0;
    return RemoveField(GetFieldName(position), refresh);
}

int CZVMSSQLAzureTable::RemoveField(std::u16string name, int refresh) {
    Session().RunSQL(u"ALTER TABLE " + GetQualifiedName() + u" DROP COLUMN " + zv::QuotedName(name));
    // Without refresh the loaded list still contains the dropped column, and positions keep
    // counting it until the next Reload.
    if (refresh) Reload();
    return 1;
}

int CZVMSSQLAzureTable::RemoveIndex(int position, int refresh) {
    if (GetMSSQLIndex(position) == nullptr) return 0;
    return RemoveIndex(GetIndexName(position), refresh);
}

int CZVMSSQLAzureTable::RemoveIndex(std::u16string name, int refresh) {
    // The loaded list decides which DROP form is used. A name that is not in it gives position -1,
    // hence a null index, and is sent as DROP INDEX; a constraint created since the last load is
    // therefore not recognised as one.
    CZVMSSQLAzureIndex* index = GetMSSQLIndex(GetIndexIndexByName(name));
    const int asConstraint = index != nullptr && (index->GetIsConstraint() || index->GetPrimaryKey());
    Session().RunSQL(BuildDropIndexSQL(name, asConstraint));
    if (refresh) Reload();
    return 1;
}

int CZVMSSQLAzureTable::RemoveForeignKey(int position, int refresh) {
    if (GetMSSQLForeignKey(position) == nullptr) return 0;
    return RemoveForeignKey(GetForeignKeyName(position), refresh);
}

int CZVMSSQLAzureTable::RemoveForeignKey(std::u16string name, int refresh) {
    const int result = Session().RunSQL(BuildDropForeignKeySQL(name));
    // The reload does not depend on the result, so the list shows the server's state even when the
    // statement reported 0.
    if (refresh) Reload();
    return result;
}

int CZVMSSQLAzureTable::RenameField(int position, std::u16string newName, int refresh) {
    CZVMSSQLAzureField* field = GetMSSQLField(position);
    if (field == nullptr) return 0;
    return field->SetFieldName(std::move(newName), refresh);
}

int CZVMSSQLAzureTable::RenameField(std::u16string oldName, std::u16string newName, int refresh) {
    // An unknown old name becomes position -1, for which the other overload returns 0 without
    // sending a statement.
    return RenameField(GetFieldIndexByName(oldName), std::move(newName), refresh);
}

// The table is renamed in its own schema (the set may list another one),
// and the rename's result is reported: a refused rename leaves the table
// bound to its old name.
int CZVMSSQLAzureTable::SetTableName(std::u16string newName) {
    // sp_rename takes the old name qualified but the new one bare: a schema or brackets in the
    // second argument would become part of the table's name. That is why newName goes in as a
    // plain text literal.
    const int result = Session().RunSQL(u"exec sp_rename " + zv::catalog::ObjectNameLiteral(GetEffectiveSchema(), m_strName) +
                                             u" , " + zv::TextLiteral(newName, true));
    if (!result) return 0;
    // The set's listing still has the old name, so it is opened again before the table reloads
    // itself under the new one.
    if (m_pTableSet != nullptr) m_pTableSet->Create(m_pConnection);
    Create(m_pTableSet, std::move(newName), m_strSchema, 0);
    return 1;
}

// TRUNCATE removes all rows without firing delete triggers and sets an identity back to its seed.
// SQL Server refuses it while a foreign key of another table references this one.
int CZVMSSQLAzureTable::ClearAll() { return Session().RunSQL(u"TRUNCATE TABLE " + GetQualifiedName()); }

// ---- catalog lookups ----

long CZVMSSQLAzureTable::GetTableId() {
    Query query;
    query.Create(m_pConnection,
                 u"SELECT [name] , id FROM sysobjects where xtype = 'U' AND id = OBJECT_ID(" +
                     zv::catalog::ObjectNameLiteral(GetEffectiveSchema(), m_strName) + u")",
                 Query::cadoOpenStatement);
    // BOF and EOF together mark an empty recordset. The query admits user tables only (xtype 'U'),
    // so a view of this name gives 0 just like a missing table.
    if (query.GetBOF() && query.GetEOF()) return 0;
    if (query.GetRecordCount() != 1 || !query.MoveFirst()) return 0;
    return zv::catalog::LongAt(query, u"id");
}

std::u16string CZVMSSQLAzureTable::GetObjectNameById(long id) {
    Query query;
    // Unlike GetTableId there is no filter on the type, so the id of a view, a constraint or
    // another object gives its name too. The name comes without its schema, and an unknown id
    // gives an empty string.
    query.Create(m_pConnection, zv::Format(u"SELECT [name] , id from sysobjects  WHERE ( id = %d )", id),
                 Query::cadoOpenStatement);
    if (query.GetBOF() && query.GetEOF()) return {};
    if (query.GetRecordCount() <= 0 || !query.MoveFirst()) return {};
    return zv::catalog::TextAt(query, u"name");
}

// ---- trigger names ----

std::u16string CZVMSSQLAzureTable::GetInsertTriggerName() { return zv::Format(u"after_insert_%s", m_strName); }
// Trigger names are derived from the current table name on each call, so Orders gives
// after_update_Orders and a renamed table gives a different name. The result is bare, without
// schema or brackets; code that puts it into a statement has to add them.
std::u16string CZVMSSQLAzureTable::GetUpdateTriggerName() { return zv::Format(u"after_update_%s", m_strName); }
std::u16string CZVMSSQLAzureTable::GetDropTriggerName() { return zv::Format(u"after_drop_%s", m_strName); }
