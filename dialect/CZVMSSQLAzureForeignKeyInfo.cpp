#include "dialect/CZVMSSQLAzureForeignKeyInfo.h"

#include <vector>

#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "dialect/ZVSqlText.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVString.h"
#include "model/CZVFieldInfo.h"
#include "model/CZVIndexInfo.h"

// ---- one column pair ----

CZVMSSQLAzureForeignKeyFieldInfo::CZVMSSQLAzureForeignKeyFieldInfo() = default;

CZVMSSQLAzureForeignKeyFieldInfo::CZVMSSQLAzureForeignKeyFieldInfo(std::u16string fieldID,
                                                                   std::u16string referencedFieldID)
    : CZVForeignKeyFieldInfo(std::move(fieldID), std::move(referencedFieldID)) {}

CZVMSSQLAzureForeignKeyFieldInfo::CZVMSSQLAzureForeignKeyFieldInfo(const CZVMSSQLAzureForeignKeyFieldInfo& other) =
    default;

CZVMSSQLAzureForeignKeyFieldInfo& CZVMSSQLAzureForeignKeyFieldInfo::operator=(
    const CZVMSSQLAzureForeignKeyFieldInfo& other) = default;

CZVForeignKeyFieldInfo* CZVMSSQLAzureForeignKeyFieldInfo::Clone() const { return new CZVMSSQLAzureForeignKeyFieldInfo(*this); }

DBTypes CZVMSSQLAzureForeignKeyFieldInfo::GetDBType() const { return dbMSSQLAzure; }

// ---- the foreign key ----

namespace {

bool HasAny(const std::u16string& name, const std::u16string& symbols) {
    return !symbols.empty() && name.find_first_of(symbols) != std::u16string::npos;
}

// The next "^"-separated token from pos; empty at the end.
std::u16string NextToken(const std::u16string& text, size_t& pos) {
    if (pos >= text.size()) return std::u16string();
    size_t end = text.find(u'^', pos);
    std::u16string token = text.substr(pos, end == std::u16string::npos ? std::u16string::npos : end - pos);
    pos = end == std::u16string::npos ? text.size() : end + 1;
    return zv::Trim(token);
}

int ParsePosition(const std::u16string& token) {
    if (token.empty() || token.size() > 9) return 0;
    int n = 0;
    for (char16_t c : token) {
        if (c < u'0' || c > u'9') return 0;
        n = n * 10 + (c - u'0');
    }
    return n;
}

CZVFieldInfo* ColumnAt(CZVTableInfo* table, int position) {
    if (auto* azure = dynamic_cast<CZVMSSQLAzureTableInfo*>(table)) return azure->GetFieldByPosition(position);
    if (position < 1 || static_cast<size_t>(position) > table->fields.size()) return nullptr;
    return table->fields[static_cast<size_t>(position) - 1];
}

std::u16string SchemaOf(CZVTableInfo* table) {
    auto* azure = dynamic_cast<CZVMSSQLAzureTableInfo*>(table);
    return azure != nullptr ? azure->GetTableSchema() : std::u16string();
}

}  // namespace

CZVMSSQLAzureForeignKeyInfo::CZVMSSQLAzureForeignKeyInfo() = default;

CZVMSSQLAzureForeignKeyInfo::CZVMSSQLAzureForeignKeyInfo(const CZVMSSQLAzureForeignKeyInfo& other)
    : CZVForeignKeyInfo(other),
      m_actionUpdate(other.m_actionUpdate),
      m_actionDelete(other.m_actionDelete),
      m_constraintFields(other.m_constraintFields),
      m_referencedFields(other.m_referencedFields),
      m_enforceIntegrity(other.m_enforceIntegrity) {}

CZVMSSQLAzureForeignKeyInfo::~CZVMSSQLAzureForeignKeyInfo() = default;

DBTypes CZVMSSQLAzureForeignKeyInfo::GetDBType() const { return dbMSSQLAzure; }

CZVObjectInfo* CZVMSSQLAzureForeignKeyInfo::Clone(int) const { return new CZVMSSQLAzureForeignKeyInfo(*this); }

bool CZVMSSQLAzureForeignKeyInfo::operator==(CZVObjectInfo&) { return false; }

bool CZVMSSQLAzureForeignKeyInfo::operator!=(CZVObjectInfo&) { return true; }

ForeignActions CZVMSSQLAzureForeignKeyInfo::GetActionUpdate() const { return m_actionUpdate; }
ForeignActions CZVMSSQLAzureForeignKeyInfo::GetActionDelete() const { return m_actionDelete; }
void CZVMSSQLAzureForeignKeyInfo::SetActionUpdate(ForeignActions action) { m_actionUpdate = action; }
void CZVMSSQLAzureForeignKeyInfo::SetActionDelete(ForeignActions action) { m_actionDelete = action; }

ForeignActions CZVMSSQLAzureForeignKeyInfo::GetAction(int code) {
    switch (code) {
    case 0: return faCascade;
    case 1: return faNoAction;
    case 2: return faSetNull;
    case 3: return faSetDefault;
    default: return faNoAction;
    }
}

std::u16string CZVMSSQLAzureForeignKeyInfo::SetAction(ForeignActions action) {
    switch (action) {
    case faCascade: return u"CASCADE";
    case faSetNull: return u"SET NULL";
    case faSetDefault: return u"SET DEFAULT";
    default: return u"NO ACTION";
    }
}

void CZVMSSQLAzureForeignKeyInfo::SetConstraintFields(std::u16string& positions) { m_constraintFields = positions; }

void CZVMSSQLAzureForeignKeyInfo::SetReferencedFields(std::u16string& positions) { m_referencedFields = positions; }

void CZVMSSQLAzureForeignKeyInfo::SetFieldsForConstraint(CZVMSSQLAzureDatabaseInfo* database) {
    CZVTableInfo* table = GetTable();
    if (table == nullptr || database == nullptr) return;
    CZVTableInfo* referenced = database->GetTableBySrcName(GetReferencedTable());
    // The referenced table is not described: no pair can be made.
    if (referenced == nullptr) return;
    size_t p1 = 0, p2 = 0;
    for (;;) {
        const std::u16string own = NextToken(m_constraintFields, p1);
        const std::u16string ref = NextToken(m_referencedFields, p2);
        if (own.empty() && ref.empty()) break;
        if (own.empty() || ref.empty()) {
            throw CZVMSSQLAzureException(
                zv::Format(u"Foreign key %s: the column lists %s and %s differ in length.", GetName(),
                           m_constraintFields, m_referencedFields),
                0);
        }
        CZVFieldInfo* column = ColumnAt(table, ParsePosition(own));
        CZVFieldInfo* refColumn = ColumnAt(referenced, ParsePosition(ref));
        if (column == nullptr || refColumn == nullptr) {
            throw CZVMSSQLAzureException(
                zv::Format(u"Foreign key %s: column position %s of %s or %s of %s does not exist.", GetName(), own,
                           table->GetName(), ref, referenced->GetName()),
                0);
        }
        auto* pair = new CZVMSSQLAzureForeignKeyFieldInfo();
        pair->FieldName = column->GetSrcName();
        pair->ReferencedFieldName = refColumn->GetSrcName();
        fields.push_back(pair);
    }
}

std::u16string CZVMSSQLAzureForeignKeyInfo::MSSQLBuildQuery() {
    CZVTableInfo* table = GetTable();
    if (table == nullptr) return std::u16string();
    CZVDatabaseInfo* database = table->GetDatabase();
    if (database == nullptr) return std::u16string();
    CZVTableInfo* referenced = database->GetTableByID(GetReferencedTableID());
    if (referenced == nullptr || fields.empty()) return std::u16string();
    std::u16string own, ref;
    for (CZVForeignKeyFieldInfo* pair : fields) {
        if (pair == nullptr) return std::u16string();
        CZVFieldInfo* column = table->GetFieldByID(pair->GetFieldID());
        CZVFieldInfo* refColumn = referenced->GetFieldByID(pair->GetReferencedFieldID());
        if (column == nullptr || refColumn == nullptr || !refColumn->GetSelected()) return std::u16string();
        if (!own.empty()) {
            own += u",";
            ref += u",";
        }
        own += zv::QuotedName(column->GetName());
        ref += zv::QuotedName(refColumn->GetName());
    }
    // The referenced table is named with its own schema, when it has one.
    const std::u16string schema = SchemaOf(referenced);
    std::u16string target = zv::QuotedName(referenced->GetName());
    if (!schema.empty()) target = zv::QuotedName(schema) + u"." + target;
    std::u16string clause = zv::Format(u"FOREIGN KEY (%s) REFERENCES %s ( %s ) ON UPDATE %s ON DELETE %s", own, target,
                                       ref, SetAction(m_actionUpdate), SetAction(m_actionDelete));
    return u"CONSTRAINT [" + zv::EscapeBracketName(GetName()) + u"] " + clause;
}

ZVTypeErrors CZVMSSQLAzureForeignKeyInfo::GetCorrect() {
    CZVTableInfo* table = GetTable();
    if (table == nullptr) return CheckForUniqueName();
    CZVDatabaseInfo* database = table->GetDatabase();
    if (database != nullptr) {
        CZVTableInfo* referenced = database->GetTableByID(GetReferencedTableID());
        if (GetSelected() && (referenced == nullptr || fields.empty())) return teForeignKeyColumns;
        for (CZVForeignKeyFieldInfo* pair : fields) {
            CZVFieldInfo* column = pair != nullptr ? table->GetFieldByID(pair->GetFieldID()) : nullptr;
            CZVFieldInfo* refColumn = (pair != nullptr && referenced != nullptr)
                                          ? referenced->GetFieldByID(pair->GetReferencedFieldID())
                                          : nullptr;
            if (GetSelected() && (column == nullptr || refColumn == nullptr)) return teForeignKeyColumns;
            if ((GetSelected() && column != nullptr && !column->GetSelected()) ||
                (refColumn != nullptr && !refColumn->GetSelected())) {
                return teForeignKeyColumns;
            }
            if (column == nullptr || refColumn == nullptr) continue;
            if (!zv::EqualsNoCase(column->GetSQLType(), refColumn->GetSQLType())) return teForeignKeyTypeMismatch;
            bool covered = false;
            for (CZVIndexInfo* index : referenced->indexes) {
                if (index != nullptr && index->GetSelected() && (index->GetPrimaryKey() || index->GetUnique()) &&
                    index->GetColumnByID(refColumn->GetID()) != nullptr) {
                    covered = true;
                    break;
                }
            }
            if (!covered) return teForeignKeyNoKey;
        }
        if (HasAny(GetName(), database->GetGarbageSymbols())) return teBadName;
    }
    // A key to its own table (an employee's manager) and keys that form a
    // cycle between tables are valid in SQL Server: the tables are created
    // first and such keys added afterwards (zv::structure::CreateStructure),
    // so neither is refused here.
    return CheckForUniqueName();
}

ZVTypeErrors CZVMSSQLAzureForeignKeyInfo::CheckForUniqueName() {
    CZVTableInfo* table = GetTable();
    if (table == nullptr) return teNone;
    auto* database = dynamic_cast<CZVMSSQLAzureDatabaseInfo*>(table->GetDatabase());
    if (database == nullptr) return teNone;
    const std::u16string name = GetName();
    const std::vector<CZVForeignKeyInfo*> keys = database->GetLiveCollectedForeignKeys();
    for (size_t i = keys.size(); i-- > 0;) {
        if (keys[i] != this) continue;
        for (size_t k = i; k-- > 0;) {
            CZVForeignKeyInfo* other = keys[k];
            if (other != nullptr && other->GetSelected() && zv::SameSchema(other->GetTable(), table) &&
                zv::EqualsNoCase(other->GetName(), name)) {
                return teDuplicateName;
            }
        }
        break;
    }
    return teNone;
}
