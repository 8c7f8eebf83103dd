// The table set: listing the base tables of a schema, creating, dropping and renaming tables.

#include "structure/CZVMSSQLAzureTableSet.h"

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "structure/ZVStructurePending.h"

CZVMSSQLAzureTableSet::CZVMSSQLAzureTableSet() = default;
CZVMSSQLAzureTableSet::CZVMSSQLAzureTableSet(const CZVMSSQLAzureTableSet& other) = default;
CZVMSSQLAzureTableSet& CZVMSSQLAzureTableSet::operator=(const CZVMSSQLAzureTableSet& other) = default;
CZVMSSQLAzureTableSet::~CZVMSSQLAzureTableSet() = default;

std::u16string CZVMSSQLAzureTableSet::GetTableName() { zv::StructureNotAvailable(u"GetTableName"); }
int CZVMSSQLAzureTableSet::AddTableEx(CZVTableInfo*, int) { zv::StructureNotAvailable(u"AddTableEx"); }
int CZVMSSQLAzureTableSet::RemoveTable(int) { zv::StructureNotAvailable(u"RemoveTable"); }
int CZVMSSQLAzureTableSet::RemoveTable(std::u16string, int) { zv::StructureNotAvailable(u"RemoveTable"); }
int CZVMSSQLAzureTableSet::RenameTable(std::u16string, int) { zv::StructureNotAvailable(u"RenameTable"); }
int CZVMSSQLAzureTableSet::RenameTable(std::u16string, std::u16string, int) {
    zv::StructureNotAvailable(u"RenameTable");
}
int CZVMSSQLAzureTableSet::GetEOF() { return m_Query.GetEOF(); }
int CZVMSSQLAzureTableSet::MoveFirst() { return m_Query.MoveFirst(); }
int CZVMSSQLAzureTableSet::MoveNext() { return m_Query.MoveNext(); }
int CZVMSSQLAzureTableSet::MovePrev() { return 0; }
int CZVMSSQLAzureTableSet::MoveTo(std::u16string) { zv::StructureNotAvailable(u"MoveTo"); }
CZVDatabaseConnection* CZVMSSQLAzureTableSet::GetDatabaseConnection() { return m_pConnection; }
std::u16string CZVMSSQLAzureTableSet::CorrectName(std::u16string) { return {}; }
std::u16string CZVMSSQLAzureTableSet::GetSpecialSymbols() {
    return m_pConnection ? m_pConnection->GetSpecialSymbols() : std::u16string();
}
void CZVMSSQLAzureTableSet::Create(CZVMSSQLAzureDatabaseConnection*) { zv::StructureNotAvailable(u"Create"); }
std::u16string CZVMSSQLAzureTableSet::GetTableSchema() { zv::StructureNotAvailable(u"GetTableSchema"); }
std::u16string CZVMSSQLAzureTableSet::GetTableSchemaByTableName(std::u16string) {
    zv::StructureNotAvailable(u"GetTableSchemaByTableName");
}
std::u16string CZVMSSQLAzureTableSet::BuildAddTableSQL(CZVTableInfo*) { zv::StructureNotAvailable(u"BuildAddTableSQL"); }
std::u16string CZVMSSQLAzureTableSet::BuildAddTableSQL(CZVTableInfo*, const std::u16string&) {
    zv::StructureNotAvailable(u"BuildAddTableSQL");
}
