// The live index: its description from the catalog and its re-creation with new properties.

#include "structure/CZVMSSQLAzureIndex.h"

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/ZVStructurePending.h"

CZVMSSQLAzureIndex::CZVMSSQLAzureIndex() : m_pIndexInfo(std::make_unique<CZVMSSQLAzureIndexInfo>()) {}
CZVMSSQLAzureIndex::~CZVMSSQLAzureIndex() = default;

std::u16string CZVMSSQLAzureIndex::GetIndexName() { return m_pIndexInfo->GetName(); }
int CZVMSSQLAzureIndex::GetPrimaryKey() { return m_pIndexInfo->GetPrimaryKey(); }
int CZVMSSQLAzureIndex::GetUnique() { return m_pIndexInfo->GetUnique(); }
int CZVMSSQLAzureIndex::GetFieldCount() { zv::StructureNotAvailable(u"GetFieldCount"); }
CZVIndexFieldInfo* CZVMSSQLAzureIndex::GetIndexFieldInfo(int) { zv::StructureNotAvailable(u"GetIndexFieldInfo"); }
CZVIndexInfo* CZVMSSQLAzureIndex::GetIndexInfo() { return m_pIndexInfo.get(); }
int CZVMSSQLAzureIndex::SetIndexName(std::u16string, int) { zv::StructureNotAvailable(u"SetIndexName"); }
int CZVMSSQLAzureIndex::SetPrimaryKey(int, int) { zv::StructureNotAvailable(u"SetPrimaryKey"); }
int CZVMSSQLAzureIndex::SetUnique(int, int) { zv::StructureNotAvailable(u"SetUnique"); }
CZVDatabaseConnection* CZVMSSQLAzureIndex::GetDatabaseConnection() { return m_pConnection; }
CZVTableSet* CZVMSSQLAzureIndex::GetTableSet() { return m_pTable ? m_pTable->GetTableSet() : nullptr; }
CZVTable* CZVMSSQLAzureIndex::GetTable() { return m_pTable; }
void CZVMSSQLAzureIndex::Create(CZVMSSQLAzureTable*, std::u16string) { zv::StructureNotAvailable(u"Create"); }
void CZVMSSQLAzureIndex::Create(CZVMSSQLAzureTable*, CZVMSSQLAzureIndexInfo*) { zv::StructureNotAvailable(u"Create"); }
