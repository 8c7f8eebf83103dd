// The live foreign key: its description from the catalog and its re-creation with new actions or name.

#include "structure/CZVMSSQLAzureForeignKey.h"

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "dialect/CZVMSSQLAzureForeignKeyInfo.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/ZVStructurePending.h"

CZVMSSQLAzureForeignKey::CZVMSSQLAzureForeignKey() = default;
CZVMSSQLAzureForeignKey::CZVMSSQLAzureForeignKey(const CZVMSSQLAzureForeignKey& other)
    : m_pForeignKeyInfo(other.m_pForeignKeyInfo
                            ? static_cast<CZVMSSQLAzureForeignKeyInfo*>(other.m_pForeignKeyInfo->Clone(0))
                            : nullptr),
      m_pConnection(other.m_pConnection),
      m_pTable(other.m_pTable),
      m_Query(other.m_Query),
      m_strReferencedSchema(other.m_strReferencedSchema) {}
CZVMSSQLAzureForeignKey& CZVMSSQLAzureForeignKey::operator=(const CZVMSSQLAzureForeignKey& other) {
    if (this == &other) return *this;
    m_pForeignKeyInfo.reset(other.m_pForeignKeyInfo
                                ? static_cast<CZVMSSQLAzureForeignKeyInfo*>(other.m_pForeignKeyInfo->Clone(0))
                                : nullptr);
    m_pConnection = other.m_pConnection;
    m_pTable = other.m_pTable;
    m_Query = other.m_Query;
    m_strReferencedSchema = other.m_strReferencedSchema;
    return *this;
}
CZVMSSQLAzureForeignKey::~CZVMSSQLAzureForeignKey() = default;

std::u16string CZVMSSQLAzureForeignKey::GetForeignKeyName() { zv::StructureNotAvailable(u"GetForeignKeyName"); }
void CZVMSSQLAzureForeignKey::SetForeignKeyName(std::u16string, int) { zv::StructureNotAvailable(u"SetForeignKeyName"); }
ForeignActions CZVMSSQLAzureForeignKey::GetActionUpdate() { zv::StructureNotAvailable(u"GetActionUpdate"); }
ForeignActions CZVMSSQLAzureForeignKey::GetActionDelete() { zv::StructureNotAvailable(u"GetActionDelete"); }
void CZVMSSQLAzureForeignKey::SetActionUpdate(ForeignActions, int) { zv::StructureNotAvailable(u"SetActionUpdate"); }
void CZVMSSQLAzureForeignKey::SetActionDelete(ForeignActions, int) { zv::StructureNotAvailable(u"SetActionDelete"); }
int CZVMSSQLAzureForeignKey::GetFieldCount() { zv::StructureNotAvailable(u"GetFieldCount"); }
CZVForeignKeyFieldInfo* CZVMSSQLAzureForeignKey::GetForeignKeyFieldInfo(int) {
    zv::StructureNotAvailable(u"GetForeignKeyFieldInfo");
}
CZVForeignKeyInfo* CZVMSSQLAzureForeignKey::GetForeignKeyInfo() { return m_pForeignKeyInfo.get(); }
CZVDatabaseConnection* CZVMSSQLAzureForeignKey::GetDatabaseConnection() { return m_pConnection; }
CZVTableSet* CZVMSSQLAzureForeignKey::GetTableSet() { return m_pTable ? m_pTable->GetTableSet() : nullptr; }
CZVTable* CZVMSSQLAzureForeignKey::GetTable() { return m_pTable; }
void CZVMSSQLAzureForeignKey::Create(CZVMSSQLAzureTable*, std::u16string) { zv::StructureNotAvailable(u"Create"); }
void CZVMSSQLAzureForeignKey::Create(CZVMSSQLAzureTable*, int) { zv::StructureNotAvailable(u"Create"); }
void CZVMSSQLAzureForeignKey::Create(CZVMSSQLAzureTable*, CZVMSSQLAzureRecordsetQuery*) {}
void CZVMSSQLAzureForeignKey::Create(CZVMSSQLAzureTable*, CZVMSSQLAzureForeignKeyInfo*) {
    zv::StructureNotAvailable(u"Create");
}
