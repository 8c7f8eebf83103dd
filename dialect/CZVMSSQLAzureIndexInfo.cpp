#include "dialect/CZVMSSQLAzureIndexInfo.h"

#include <vector>

#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "dialect/ZVSqlText.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVString.h"
#include "model/CZVFieldInfo.h"
#include "model/CZVForeignKeyInfo.h"

// ---- one index column ----

CZVMSSQLAzureIndexFieldInfo::CZVMSSQLAzureIndexFieldInfo() = default;

CZVMSSQLAzureIndexFieldInfo::CZVMSSQLAzureIndexFieldInfo(std::u16string fieldID, int order, int nullable, int subpart)
    : CZVIndexFieldInfo(std::move(fieldID)), m_order(order), m_nullable(nullable), m_subpart(subpart) {}

CZVMSSQLAzureIndexFieldInfo::CZVMSSQLAzureIndexFieldInfo(const CZVMSSQLAzureIndexFieldInfo& other) = default;

CZVMSSQLAzureIndexFieldInfo& CZVMSSQLAzureIndexFieldInfo::operator=(const CZVMSSQLAzureIndexFieldInfo& other) = default;

CZVIndexFieldInfo* CZVMSSQLAzureIndexFieldInfo::Clone() const { return new CZVMSSQLAzureIndexFieldInfo(*this); }

DBTypes CZVMSSQLAzureIndexFieldInfo::GetDBType() const { return dbMSSQLAzure; }

bool CZVMSSQLAzureIndexFieldInfo::operator==(CZVIndexFieldInfo& other) {
    auto* o = dynamic_cast<CZVMSSQLAzureIndexFieldInfo*>(&other);
    if (o == nullptr) return false;
    return m_order == o->m_order && m_nullable == o->m_nullable && m_subpart == o->m_subpart;
}

bool CZVMSSQLAzureIndexFieldInfo::operator!=(CZVIndexFieldInfo& other) { return !(*this == other); }

// ---- the index ----

namespace {

CZVMSSQLAzureIndexFieldInfo* AsAzureEntry(CZVIndexFieldInfo* entry) {
    return dynamic_cast<CZVMSSQLAzureIndexFieldInfo*>(entry);
}

bool HasAny(const std::u16string& name, const std::u16string& symbols) {
    return !symbols.empty() && name.find_first_of(symbols) != std::u16string::npos;
}

}  // namespace

CZVMSSQLAzureIndexInfo::CZVMSSQLAzureIndexInfo() = default;

CZVMSSQLAzureIndexInfo::CZVMSSQLAzureIndexInfo(const CZVMSSQLAzureIndexInfo& other)
    : CZVIndexInfo(other),
      m_primaryKey(other.m_primaryKey),
      m_unique(other.m_unique),
      m_check(other.m_check),
      m_clustered(other.m_clustered),
      m_clusteringKnown(other.m_clusteringKnown),
      m_isConstraint(other.m_isConstraint),
      m_keepName(other.m_keepName),
      m_filter(other.m_filter),
      m_included(other.m_included) {}

CZVMSSQLAzureIndexInfo::~CZVMSSQLAzureIndexInfo() = default;

DBTypes CZVMSSQLAzureIndexInfo::GetDBType() const { return dbMSSQLAzure; }

CZVObjectInfo* CZVMSSQLAzureIndexInfo::Clone(int) const { return new CZVMSSQLAzureIndexInfo(*this); }

void CZVMSSQLAzureIndexInfo::SetTable(CZVTableInfo* table) { CZVIndexInfo::SetTable(table); }

int CZVMSSQLAzureIndexInfo::GetPrimaryKey() const { return m_primaryKey; }
int CZVMSSQLAzureIndexInfo::GetUnique() const { return m_unique; }
void CZVMSSQLAzureIndexInfo::SetPrimaryKey(int flag) { m_primaryKey = flag; }
void CZVMSSQLAzureIndexInfo::SetUnique(int flag) { m_unique = flag; }

namespace {

constexpr std::size_t kMaxNameLength = 128;

std::u16string SchemaOfTable(CZVTableInfo* table) {
    auto* azure = dynamic_cast<CZVMSSQLAzureTableInfo*>(table);
    return azure != nullptr ? azure->GetTableSchema() : std::u16string();
}

}  // namespace

// Constraint names are unique per schema in SQL Server: PK in [s1] and PK
// in [s2] do not clash.
bool zv::SameSchema(CZVTableInfo* a, CZVTableInfo* b) {
    return a == nullptr || b == nullptr || zv::EqualsNoCase(SchemaOfTable(a), SchemaOfTable(b));
}

namespace {

// Whether another table of the same schema has a constraint (primary key,
// UNIQUE constraint, foreign key) of this name.
bool ConstraintNameClashes(const CZVMSSQLAzureIndexInfo& index, CZVTableInfo* table, const std::u16string& name) {
    CZVDatabaseInfo* database = table->GetDatabase();
    const std::u16string schema = SchemaOfTable(table);
    for (CZVTableInfo* other : database->tables) {
        if (other == nullptr || other == table || !zv::EqualsNoCase(SchemaOfTable(other), schema)) continue;
        for (CZVIndexInfo* o : other->indexes) {
            auto* azure = dynamic_cast<CZVMSSQLAzureIndexInfo*>(o);
            if (azure == nullptr || azure == &index || !(azure->GetPrimaryKey() || azure->GetIsConstraint())) continue;
            if (zv::EqualsNoCase(azure->CZVIndexInfo::GetName(), name)) return true;
        }
        for (CZVForeignKeyInfo* key : other->foreignKeys) {
            if (key != nullptr && zv::EqualsNoCase(key->GetName(), name)) return true;
        }
    }
    return false;
}

}  // namespace

std::u16string CZVMSSQLAzureIndexInfo::GetName() const {
    std::u16string name = CZVIndexInfo::GetName();
    CZVTableInfo* table = GetTable();
    if (table == nullptr || m_keepName) return name;
    const std::u16string tableName = table->GetName();
    if (name.find(tableName + u"_") != std::u16string::npos) return name;
    const std::u16string prefixed = tableName + u"_" + name;
    if (prefixed.size() > kMaxNameLength) return name;
    if (table->GetDatabase() == nullptr) return prefixed;
    if (!(m_primaryKey || m_isConstraint)) return name;
    const bool clash = m_nameClash >= 0 ? m_nameClash != 0 : ConstraintNameClashes(*this, table, name);
    return clash ? prefixed : name;
}

std::u16string CZVMSSQLAzureIndexInfo::TableName() const {
    CZVTableInfo* table = GetTable();
    if (table == nullptr) {
        throw CZVMSSQLAzureException(zv::Format(u"Index %s belongs to no table.", GetName()), 0);
    }
    return table->GetName();
}

std::u16string CZVMSSQLAzureIndexInfo::TablePrefix() const {
    auto* table = dynamic_cast<CZVMSSQLAzureTableInfo*>(GetTable());
    if (table == nullptr) return std::u16string();
    const std::u16string schema = table->GetTableSchema();
    if (schema.empty()) return std::u16string();
    return zv::BracketName(schema) + u".";
}

std::u16string CZVMSSQLAzureIndexInfo::CreateListFields() {
    CZVTableInfo* table = GetTable();
    const std::u16string tableName = TableName();
    std::u16string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        CZVIndexFieldInfo* entry = fields[i];
        CZVFieldInfo* column = entry != nullptr ? table->GetFieldByID(entry->GetFieldID()) : nullptr;
        if (column == nullptr) {
            throw CZVMSSQLAzureException(
                zv::Format(u"Index %s names a column that table %s does not have (%s).", GetName(), tableName,
                           entry != nullptr ? entry->GetFieldName() : std::u16string()),
                0);
        }
        out += zv::BracketName(column->GetName());
        CZVMSSQLAzureIndexFieldInfo* azure = AsAzureEntry(entry);
        if (azure != nullptr && azure->GetOrder() == 0) out += u" DESC";
        if (i + 1 < fields.size()) out += u",";
    }
    return out;
}

std::u16string CZVMSSQLAzureIndexInfo::BuildIndexInfo() {
    std::u16string out = u"CONSTRAINT ";
    out += u" [" + zv::EscapeBracketName(GetName()) + u"] ";
    if (m_primaryKey) {
        out += u" PRIMARY KEY ";
        if (!m_clusteringKnown) m_clustered = 1;
    } else {
        out += u" UNIQUE ";
    }
    out += m_clustered ? u" CLUSTERED " : u" NONCLUSTERED ";
    out += u" (" + CreateListFields() + u")";
    return out;
}

std::u16string CZVMSSQLAzureIndexInfo::CreateCommandIndex() {
    CZVTableInfo* table = GetTable();
    const std::u16string tableName = TableName();
    for (CZVIndexFieldInfo* entry : fields) {
        CZVFieldInfo* column = entry != nullptr ? table->GetFieldByID(entry->GetFieldID()) : nullptr;
        if (column == nullptr) continue;  // reported by CreateListFields below
        const std::u16string type = column->GetSQLType();
        if (zv::EqualsNoCase(type, u"GEOMETRY") || zv::EqualsNoCase(type, u"GEOGRAPHY")) return CreateSpatialIndex();
    }
    std::u16string out = u" CREATE ";
    if (m_unique) out += u" UNIQUE ";
    out += m_clustered ? u" CLUSTERED " : u" NONCLUSTERED ";
    out += u" INDEX ";
    out += zv::BracketName(GetName());
    out += u" ON ";
    out += TablePrefix() + zv::BracketName(tableName);
    out += u" (" + CreateListFields() + u")";
    if (!m_included.empty()) {
        std::u16string list;
        for (const std::u16string& name : m_included) {
            CZVFieldInfo* column = table->GetFieldByName(name);
            if (column == nullptr) {
                throw CZVMSSQLAzureException(
                    zv::Format(u"Index %s includes a column that table %s does not have (%s).", GetName(), tableName,
                               name),
                    0);
            }
            if (!list.empty()) list += u",";
            list += zv::BracketName(column->GetName());
        }
        out += u" INCLUDE (" + list + u")";
    }
    if (!m_filter.empty()) out += u" WHERE " + zv::CheckedExpression(m_filter, u"the filter of index " + GetName());
    out += u";";
    return out;
}

std::u16string CZVMSSQLAzureIndexInfo::CreateSpatialIndex() {
    const std::u16string tableName = TableName();
    std::u16string out = u" CREATE SPATIAL INDEX ";
    out += zv::BracketName(GetName());
    out += u" ON ";
    out += TablePrefix() + zv::BracketName(tableName);
    out += u" (" + CreateListFields() + u")";
    // The bounding box belongs to the GEOMETRY grid; SQL Server rejects it
    // for a GEOGRAPHY column, whose grid covers the whole globe.
    bool geometry = false;
    CZVTableInfo* table = GetTable();
    for (CZVIndexFieldInfo* entry : fields) {
        CZVFieldInfo* column = entry != nullptr ? table->GetFieldByID(entry->GetFieldID()) : nullptr;
        if (column != nullptr && zv::EqualsNoCase(column->GetSQLType(), u"GEOMETRY")) geometry = true;
    }
    out += geometry ? u" WITH ( BOUNDING_BOX = ( 0, 0, 500, 200 ) );" : u";";
    return out;
}

void CZVMSSQLAzureIndexInfo::ParseIndexInfo(std::u16string& definition) {
    if (definition.empty()) return;
    // sp_helpindex lists keys as "a, b(-)": "(-)" after a name marks a
    // descending column and is not the list's closing parenthesis.
    auto isDescMarker = [&](size_t i) {
        return i >= 2 && definition[i] == u')' && definition[i - 1] == u'-' && definition[i - 2] == u'(';
    };
    size_t close = std::u16string::npos;
    for (size_t i = definition.size(); i-- > 0;) {
        if (definition[i] == u')' && !isDescMarker(i)) {
            close = i;
            break;
        }
    }
    // Without a closing parenthesis the whole text is the list.
    size_t start = close == std::u16string::npos ? definition.size() : close;
    bool quoted = false;
    bool descending = false;
    std::u16string name;
    auto append = [&]() {
        // Blanks around a quoted name ("a, \"b\"") are removed before its
        // quotes, so that the quotes come off too.
        std::u16string n = zv::Trim(name);
        size_t a = n.find_first_not_of(u'"');
        n = a == std::u16string::npos ? std::u16string() : n.substr(a);
        size_t b = n.find_last_not_of(u'"');
        n = b == std::u16string::npos ? std::u16string() : n.substr(0, b + 1);
        n = zv::Trim(n);
        if (!n.empty()) {
            auto* entry = new CZVMSSQLAzureIndexFieldInfo();
            entry->FieldName = n;
            if (descending) entry->SetOrder(0);
            fields.push_back(entry);
        }
        name.clear();
        quoted = false;
        descending = false;
    };
    for (size_t i = start; i-- > 0;) {
        const char16_t c = definition[i];
        if (!quoted && isDescMarker(i) && zv::Trim(name).empty()) {
            descending = true;
            i -= 2;
            continue;
        }
        if (c == u'"') {
            quoted = !quoted;
            name.insert(name.begin(), c);
        } else if (c == u',' || (c == u'(' && !quoted)) {
            append();
            if (c == u'(') return;
        } else {
            name.insert(name.begin(), c);
        }
    }
    // Reached the start of the text without an opening parenthesis.
    append();
}

ZVTypeErrors CZVMSSQLAzureIndexInfo::GetCorrect() {
    CZVTableInfo* table = GetTable();
    if (table == nullptr) return CheckForUniqueName();
    if (GetSelected()) {
        for (CZVIndexFieldInfo* entry : fields) {
            CZVFieldInfo* column = entry != nullptr ? table->GetFieldByID(entry->GetFieldID()) : nullptr;
            // An entry that names no column of the table cannot be created.
            if (column == nullptr || !column->GetSelected()) return teIndexColumns;
        }
    }
    if (fields.empty()) return teIndexColumns;
    CZVDatabaseInfo* database = table->GetDatabase();
    if (database != nullptr && HasAny(GetName(), database->GetGarbageSymbols())) return teBadName;
    if (!m_filter.empty() && !zv::IsSingleExpression(m_filter)) return teBadExpression;
    for (const std::u16string& name : m_included) {
        CZVFieldInfo* column = table->GetFieldByName(name);
        if (column == nullptr || !column->GetSelected()) return teIndexColumns;
    }
    for (CZVIndexFieldInfo* entry : fields) {
        CZVFieldInfo* column = entry != nullptr ? table->GetFieldByID(entry->GetFieldID()) : nullptr;
        if (column == nullptr) continue;
        const std::u16string type = column->GetSQLType();
        if (type == u"TEXT" || type == u"NTEXT" || type == u"IMAGE") return teIndexOnLargeObject;
        if (m_primaryKey && column->GetNULLable()) return teIndexColumns;
    }
    return CheckForUniqueName();
}

ZVTypeErrors CZVMSSQLAzureIndexInfo::CheckForUniqueName() {
    CZVTableInfo* table = GetTable();
    if (table == nullptr) return teNone;
    auto* database = dynamic_cast<CZVMSSQLAzureDatabaseInfo*>(table->GetDatabase());
    if (database == nullptr) return teNone;
    const std::u16string name = GetName();
    const std::vector<CZVIndexInfo*> indexes = database->GetLiveCollectedIndexes();
    for (size_t i = indexes.size(); i-- > 0;) {
        if (indexes[i] != this) continue;
        for (size_t k = i; k-- > 0;) {
            CZVIndexInfo* other = indexes[k];
            if (other != nullptr && other->GetSelected() && zv::SameSchema(other->GetTable(), table) &&
                zv::EqualsNoCase(other->GetName(), name)) {
                return teDuplicateName;
            }
        }
        break;
    }
    for (CZVForeignKeyInfo* key : database->GetLiveCollectedForeignKeys()) {
        if (key != nullptr && key->GetSelected() && zv::SameSchema(key->GetTable(), table) &&
            zv::EqualsNoCase(key->GetName(), name)) {
            return teDuplicateName;
        }
    }
    return teNone;
}

bool CZVMSSQLAzureIndexInfo::operator==(CZVObjectInfo& other) {
    if (!CZVIndexInfo::operator==(other)) return false;
    if (other.GetDBType() != dbMSSQLAzure) return false;
    auto* o = dynamic_cast<CZVMSSQLAzureIndexInfo*>(&other);
    if (o == nullptr) return false;
    return m_primaryKey == o->m_primaryKey && m_unique == o->m_unique && m_check == o->m_check &&
           m_clustered == o->m_clustered;
}

bool CZVMSSQLAzureIndexInfo::operator!=(CZVObjectInfo& other) { return !(*this == other); }
