#include "model/CZVFieldInfo.h"

#include "frame/ZVString.h"
#include "model/CZVTableInfo.h"

CZVFieldInfo::CZVFieldInfo() = default;

CZVFieldInfo::CZVFieldInfo(const CZVFieldInfo& other) : CZVSourceFildInfo(other), m_pTable(nullptr) {}

CZVFieldInfo& CZVFieldInfo::operator=(const CZVFieldInfo& other) {
    // The column stays in the table it belongs to.
    if (this != &other) CZVSourceFildInfo::operator=(other);
    return *this;
}

CZVFieldInfo::~CZVFieldInfo() = default;

void CZVFieldInfo::SetSelected(int selected) {
    CZVSourceFildInfo::SetSelected(selected);
    if (m_pTable) m_pTable->UpdateSelection(selected);
}

void CZVFieldInfo::RefreshTypeMappedString() {
    m_strTypeMappedString = GetSQLTypeString();
    std::u16string collation = GetCollation();
    if (!collation.empty()) m_strTypeMappedString += zv::Format(u", COLLATE %s", collation);
}

CZVTableInfo* CZVFieldInfo::GetTable() const { return m_pTable; }
void CZVFieldInfo::SetTable(CZVTableInfo* table) { m_pTable = table; }
std::u16string CZVFieldInfo::GetCollation() const { return std::u16string(); }
void CZVFieldInfo::SetTypeString(std::u16string /*text*/) {}
