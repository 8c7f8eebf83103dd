// The live column: its description from the catalog and the ALTER batches that change it.

#include "structure/CZVMSSQLAzureField.h"

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/ZVStructurePending.h"

CZVMSSQLAzureField::CZVMSSQLAzureField() : m_pFieldInfo(std::make_unique<CZVMSSQLAzureFieldInfo>()) {}
CZVMSSQLAzureField::~CZVMSSQLAzureField() = default;

std::u16string CZVMSSQLAzureField::GetFieldName() { return m_pFieldInfo->GetName(); }
std::u16string CZVMSSQLAzureField::GetSQLType() { return m_pFieldInfo->GetSQLType(); }
long CZVMSSQLAzureField::GetSQLLength() { return m_pFieldInfo->GetSQLLength(); }
long CZVMSSQLAzureField::GetSQLScale() { return m_pFieldInfo->GetSQLScale(); }
CZVVariant* CZVMSSQLAzureField::GetDefault() { return m_pFieldInfo->GetDefault(); }
int CZVMSSQLAzureField::GetNullable() { return m_pFieldInfo->GetNULLable(); }
int CZVMSSQLAzureField::GetAutoIncrement() { return m_pFieldInfo->GetAutoIncrement(); }
int CZVMSSQLAzureField::GetUnsigned() { return 0; }
CZVFieldInfo* CZVMSSQLAzureField::GetFieldInfo() { return m_pFieldInfo.get(); }
int CZVMSSQLAzureField::SetFieldName(std::u16string, int) { zv::StructureNotAvailable(u"SetFieldName"); }
int CZVMSSQLAzureField::SetDefault(CZVVariant*, int) { zv::StructureNotAvailable(u"SetDefault"); }
int CZVMSSQLAzureField::SetSQLType(std::u16string, long, long, int) { zv::StructureNotAvailable(u"SetSQLType"); }
int CZVMSSQLAzureField::SetSQLLength(long, long, int) { zv::StructureNotAvailable(u"SetSQLLength"); }
int CZVMSSQLAzureField::SetNullable(int, int) { zv::StructureNotAvailable(u"SetNullable"); }
int CZVMSSQLAzureField::SetFieldInfo(CZVFieldInfo*, int) { zv::StructureNotAvailable(u"SetFieldInfo"); }
CZVDatabaseConnection* CZVMSSQLAzureField::GetDatabaseConnection() { return m_pConnection; }
CZVTableSet* CZVMSSQLAzureField::GetTableSet() { return m_pTable ? m_pTable->GetTableSet() : nullptr; }
CZVTable* CZVMSSQLAzureField::GetTable() { return m_pTable; }

void CZVMSSQLAzureField::Create(CZVMSSQLAzureTable*, std::u16string, std::u16string, std::u16string, int,
                                std::u16string, int, int, int, long, long) {
    zv::StructureNotAvailable(u"Create");
}
void CZVMSSQLAzureField::Create(CZVMSSQLAzureTable*, std::u16string, std::u16string, std::u16string, int,
                                std::u16string, int, int) {
    zv::StructureNotAvailable(u"Create");
}
void CZVMSSQLAzureField::Create(CZVMSSQLAzureTable*, int) { zv::StructureNotAvailable(u"Create"); }
void CZVMSSQLAzureField::Create(CZVMSSQLAzureTable*, std::u16string) { zv::StructureNotAvailable(u"Create"); }
void CZVMSSQLAzureField::AutoIncrementSet() { zv::StructureNotAvailable(u"AutoIncrementSet"); }
std::u16string CZVMSSQLAzureField::GetSQLTypeString() { return m_pFieldInfo->BuildTypeString(); }
std::u16string CZVMSSQLAzureField::GetSQLTypeModifiers() { return m_pFieldInfo->GetSQLTypeModifiers(); }
std::u16string CZVMSSQLAzureField::GetSQLTypeValues() { return m_pFieldInfo->GetSQLTypeValues(); }
std::u16string CZVMSSQLAzureField::GetExtra() { return m_pFieldInfo->GetSQLTypeExtra(); }
long CZVMSSQLAzureField::GetObjectId() { zv::StructureNotAvailable(u"GetObjectId"); }
void CZVMSSQLAzureField::SetComputed(int computed, std::u16string definition) {
    m_nComputed = computed;
    m_strComputedDefinition = std::move(definition);
}
std::u16string CZVMSSQLAzureField::MakeChangeFieldQuery(CZVMSSQLAzureTable*, CZVMSSQLAzureField*, std::u16string,
                                                        std::u16string, std::u16string, std::u16string,
                                                        std::u16string, std::u16string, long, long, CZVVariant*) {
    zv::StructureNotAvailable(u"MakeChangeFieldQuery");
}
int CZVMSSQLAzureField::RunChange(const std::u16string&, int) { zv::StructureNotAvailable(u"RunChange"); }
