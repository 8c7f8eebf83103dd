#include "model/CZVIndexInfo.h"

#include "frame/ZVString.h"
#include "model/CZVTableInfo.h"
#include "model/ZVColumnBinding.h"

// ---- CZVIndexFieldInfo ----

CZVIndexFieldInfo::CZVIndexFieldInfo() = default;
CZVIndexFieldInfo::CZVIndexFieldInfo(std::u16string fieldID) : m_strFieldID(std::move(fieldID)) {}
CZVIndexFieldInfo::CZVIndexFieldInfo(const CZVIndexFieldInfo& other) = default;
CZVIndexFieldInfo& CZVIndexFieldInfo::operator=(const CZVIndexFieldInfo& other) = default;
CZVIndexFieldInfo::~CZVIndexFieldInfo() = default;

std::u16string CZVIndexFieldInfo::GetFieldName() const { return FieldName; }
DBTypes CZVIndexFieldInfo::GetDBType() const { return dbNone; }
std::u16string CZVIndexFieldInfo::GetFieldID() const { return m_strFieldID; }
void CZVIndexFieldInfo::SetFieldID(std::u16string id) { m_strFieldID = std::move(id); }

// ---- CZVIndexInfo ----

CZVIndexInfo::CZVIndexInfo() = default;

CZVIndexInfo::CZVIndexInfo(const CZVIndexInfo& other) : CZVObjectInfo(other), m_pTable(nullptr) {
    for (CZVIndexFieldInfo* entry : other.fields) fields.push_back(entry->Clone());
}

CZVIndexInfo& CZVIndexInfo::operator=(const CZVIndexInfo& other) {
    if (this == &other) return *this;
    CZVObjectInfo::operator=(other);
    zv::OwnedList<CZVIndexFieldInfo> copy;
    for (CZVIndexFieldInfo* entry : other.fields) copy.push_back(entry->Clone());
    fields = std::move(copy);
    return *this;
}

CZVIndexInfo::~CZVIndexInfo() = default;

void CZVIndexInfo::SetSelected(int selected) {
    CZVObjectInfo::SetSelected(selected);
    if (m_pTable) m_pTable->UpdateSelection(selected);
}

bool CZVIndexInfo::operator==(CZVObjectInfo& other) {
    if (!m_pTable) return true;
    CZVIndexInfo* index = dynamic_cast<CZVIndexInfo*>(&other);
    if (!index) return false;
    if (index == this) return true;
    CZVTableInfo* otherTable = index->GetTable();

    for (CZVIndexFieldInfo* entry : fields) {
        CZVFieldInfo* column = m_pTable->GetFieldByID(entry->GetFieldID());
        if (!column) continue;
        if (!otherTable) return false;
        CZVFieldInfo* otherColumn = otherTable->GetFieldByName(column->GetName());
        if (!otherColumn) return false;
        CZVIndexFieldInfo* otherEntry = index->GetColumnByID(otherColumn->GetID());
        if (!otherEntry) return false;
        if (*entry != *otherEntry) return false;
    }
    for (CZVIndexFieldInfo* otherEntry : index->fields) {
        if (!otherTable) return false;
        CZVFieldInfo* otherColumn = otherTable->GetFieldByID(otherEntry->GetFieldID());
        if (!otherColumn) return false;
        CZVFieldInfo* column = m_pTable->GetFieldByName(otherColumn->GetName());
        if (!column) continue;
        CZVIndexFieldInfo* entry = GetColumnByID(column->GetID());
        if (!entry) return false;
        if (*entry != *otherEntry) return false;
    }
    return true;
}

bool CZVIndexInfo::operator!=(CZVObjectInfo& other) { return !(*this == other); }

CZVTableInfo* CZVIndexInfo::GetTable() const { return m_pTable; }
void CZVIndexInfo::SetTable(CZVTableInfo* table) { m_pTable = table; }

void CZVIndexInfo::BindColumns() {
    if (!m_pTable) return;
    for (CZVIndexFieldInfo* entry : fields) {
        CZVFieldInfo* column = m_pTable->GetFieldByName(entry->FieldName);
        if (!column) return;
        entry->SetFieldID(column->GetID());
    }
}

CZVIndexFieldInfo* CZVIndexInfo::GetColumnByPosition(int position) { return fields.At(position); }

CZVIndexFieldInfo* CZVIndexInfo::GetColumnByName(std::u16string name) {
    if (!m_pTable) return nullptr;
    CZVFieldInfo* column = m_pTable->GetFieldByName(name);
    if (!column) return nullptr;
    std::u16string id = column->GetID();
    if (id.empty()) return nullptr;
    return GetColumnByID(id);
}

CZVIndexFieldInfo* CZVIndexInfo::GetColumnByID(std::u16string id) { return zv::FindBindingByFieldID(fields, id); }
