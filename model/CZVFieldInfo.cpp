#include "model/CZVFieldInfo.h"

#include "frame/ZVString.h"
#include "model/CZVTableInfo.h"

CZVFieldInfo::CZVFieldInfo() = default;

CZVFieldInfo::CZVFieldInfo(const CZVFieldInfo& other)
    : CZVSourceFildInfo(other),
      m_pTable(nullptr),
      m_strCollation(other.m_strCollation),
      m_nAutoIncrementStart(other.m_nAutoIncrementStart),
      m_nAutoIncrementStep(other.m_nAutoIncrementStep),
      m_strComputedDefinition(other.m_strComputedDefinition),
      m_nPersisted(other.m_nPersisted) {}

CZVFieldInfo& CZVFieldInfo::operator=(const CZVFieldInfo& other) {
    // The column stays in the table it belongs to.
    if (this != &other) {
        CZVSourceFildInfo::operator=(other);
        m_strCollation = other.m_strCollation;
        m_nAutoIncrementStart = other.m_nAutoIncrementStart;
        m_nAutoIncrementStep = other.m_nAutoIncrementStep;
        m_strComputedDefinition = other.m_strComputedDefinition;
        m_nPersisted = other.m_nPersisted;
    }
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
std::u16string CZVFieldInfo::GetCollation() const { return m_strCollation; }
void CZVFieldInfo::SetCollation(std::u16string collation) { m_strCollation = std::move(collation); }
void CZVFieldInfo::SetTypeString(std::u16string /*text*/) {}
