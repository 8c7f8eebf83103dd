#include "model/CZVForeignKeyInfo.h"

#include "model/CZVDatabaseInfo.h"
#include "model/CZVTableInfo.h"
#include "model/ZVColumnBinding.h"

// ---- CZVForeignKeyFieldInfo ----

CZVForeignKeyFieldInfo::CZVForeignKeyFieldInfo() = default;
CZVForeignKeyFieldInfo::CZVForeignKeyFieldInfo(std::u16string fieldID, std::u16string referencedFieldID)
    : m_strFieldID(std::move(fieldID)), m_strReferencedFieldID(std::move(referencedFieldID)) {}
CZVForeignKeyFieldInfo::CZVForeignKeyFieldInfo(const CZVForeignKeyFieldInfo& other) = default;
CZVForeignKeyFieldInfo& CZVForeignKeyFieldInfo::operator=(const CZVForeignKeyFieldInfo& other) = default;
CZVForeignKeyFieldInfo::~CZVForeignKeyFieldInfo() = default;

DBTypes CZVForeignKeyFieldInfo::GetDBType() const { return dbNone; }

bool CZVForeignKeyFieldInfo::operator==(CZVForeignKeyFieldInfo& other) {
    return m_strFieldID == other.m_strFieldID && m_strReferencedFieldID == other.m_strReferencedFieldID;
}

bool CZVForeignKeyFieldInfo::operator!=(CZVForeignKeyFieldInfo& other) { return !(*this == other); }

std::u16string CZVForeignKeyFieldInfo::GetFieldID() const { return m_strFieldID; }
std::u16string CZVForeignKeyFieldInfo::GetReferencedFieldID() const { return m_strReferencedFieldID; }
std::u16string CZVForeignKeyFieldInfo::GetFieldName() const { return FieldName; }
std::u16string CZVForeignKeyFieldInfo::GetReferencedFieldName() const { return ReferencedFieldName; }
void CZVForeignKeyFieldInfo::SetFieldID(std::u16string id) { m_strFieldID = std::move(id); }
void CZVForeignKeyFieldInfo::SetReferencedFieldID(std::u16string id) { m_strReferencedFieldID = std::move(id); }

// ---- CZVForeignKeyInfo ----

CZVForeignKeyInfo::CZVForeignKeyInfo() = default;

CZVForeignKeyInfo::CZVForeignKeyInfo(const CZVForeignKeyInfo& other)
    : CZVObjectInfo(other),
      m_pTable(nullptr),
      m_strReferencedTable(other.m_strReferencedTable),
      m_strReferencedTableID(other.m_strReferencedTableID) {
    for (CZVForeignKeyFieldInfo* pair : other.fields) fields.push_back(pair->Clone());
}

CZVForeignKeyInfo& CZVForeignKeyInfo::operator=(const CZVForeignKeyInfo& other) {
    if (this == &other) return *this;
    CZVObjectInfo::operator=(other);
    m_strReferencedTable = other.m_strReferencedTable;
    m_strReferencedTableID = other.m_strReferencedTableID;
    zv::OwnedList<CZVForeignKeyFieldInfo> copy;
    for (CZVForeignKeyFieldInfo* pair : other.fields) copy.push_back(pair->Clone());
    fields = std::move(copy);
    return *this;
}

CZVForeignKeyInfo::~CZVForeignKeyInfo() = default;

void CZVForeignKeyInfo::SetSelected(int selected) {
    CZVObjectInfo::SetSelected(selected);
    if (m_pTable) m_pTable->UpdateSelection(selected);
}

bool CZVForeignKeyInfo::operator==(CZVObjectInfo& /*other*/) { return false; }
bool CZVForeignKeyInfo::operator!=(CZVObjectInfo& other) { return !(*this == other); }

CZVTableInfo* CZVForeignKeyInfo::GetTable() const { return m_pTable; }
void CZVForeignKeyInfo::SetTable(CZVTableInfo* table) { m_pTable = table; }

void CZVForeignKeyInfo::BindColumns() {
    if (!m_pTable) return;
    CZVDatabaseInfo* database = m_pTable->GetDatabase();
    if (!database) return;
    CZVTableInfo* referenced = database->GetTableByName(m_strReferencedTable);
    if (!referenced) return;
    m_strReferencedTableID = referenced->GetID();
    for (CZVForeignKeyFieldInfo* pair : fields) {
        CZVFieldInfo* column = m_pTable->GetFieldByName(pair->FieldName);
        CZVFieldInfo* referencedColumn = referenced->GetFieldByName(pair->ReferencedFieldName);
        if (!column || !referencedColumn) return;
        pair->SetFieldID(column->GetID());
        pair->SetReferencedFieldID(referencedColumn->GetID());
    }
}

std::u16string CZVForeignKeyInfo::GetReferencedTableID() const { return m_strReferencedTableID; }
void CZVForeignKeyInfo::SetReferencedTable(std::u16string name) { m_strReferencedTable = std::move(name); }
void CZVForeignKeyInfo::SetReferencedTableID(std::u16string id) { m_strReferencedTableID = std::move(id); }
std::u16string CZVForeignKeyInfo::GetReferencedTable() const { return m_strReferencedTable; }

CZVForeignKeyFieldInfo* CZVForeignKeyInfo::GetColumnByPosition(int position) { return fields.At(position); }

CZVForeignKeyFieldInfo* CZVForeignKeyInfo::GetColumnByName(std::u16string name) {
    if (!m_pTable) return nullptr;
    CZVFieldInfo* column = m_pTable->GetFieldByName(name);
    if (!column) return nullptr;
    std::u16string id = column->GetID();
    if (id.empty()) return nullptr;
    return GetColumnByID(id);
}

CZVForeignKeyFieldInfo* CZVForeignKeyInfo::GetColumnByID(std::u16string id) { return zv::FindBindingByFieldID(fields, id); }
