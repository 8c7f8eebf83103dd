// The live table: loading its members from the catalog and changing its structure.

#include "structure/CZVMSSQLAzureTable.h"

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureField.h"
#include "structure/CZVMSSQLAzureForeignKey.h"
#include "structure/CZVMSSQLAzureIndex.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "structure/ZVStructurePending.h"

CZVMSSQLAzureTable::CZVMSSQLAzureTable() = default;
CZVMSSQLAzureTable::~CZVMSSQLAzureTable() = default;

int CZVMSSQLAzureTable::GetFieldIndexByName(std::u16string) { zv::StructureNotAvailable(u"GetFieldIndexByName"); }
int CZVMSSQLAzureTable::GetIndexIndexByName(std::u16string) { zv::StructureNotAvailable(u"GetIndexIndexByName"); }
int CZVMSSQLAzureTable::GetFieldCount() { return static_cast<int>(m_Fields.size()); }
int CZVMSSQLAzureTable::GetIndexCount() { return static_cast<int>(m_Indexes.size()); }
int CZVMSSQLAzureTable::GetForeignKeyCount() { return static_cast<int>(m_ForeignKeys.size()); }
CZVField* CZVMSSQLAzureTable::GetField(int position) { return GetMSSQLField(position); }
CZVIndex* CZVMSSQLAzureTable::GetIndex(int position) { return GetMSSQLIndex(position); }
CZVForeignKey* CZVMSSQLAzureTable::GetForeignKey(int position) { return GetMSSQLForeignKey(position); }
std::u16string CZVMSSQLAzureTable::GetFieldName(int) { zv::StructureNotAvailable(u"GetFieldName"); }
std::u16string CZVMSSQLAzureTable::GetIndexName(int) { zv::StructureNotAvailable(u"GetIndexName"); }
std::u16string CZVMSSQLAzureTable::GetForeignKeyName(int) { zv::StructureNotAvailable(u"GetForeignKeyName"); }
std::u16string CZVMSSQLAzureTable::GetTableName() { return m_strName; }
int CZVMSSQLAzureTable::SetTableName(std::u16string) { zv::StructureNotAvailable(u"SetTableName"); }
int CZVMSSQLAzureTable::AddFieldEx(CZVFieldInfo*, int) { zv::StructureNotAvailable(u"AddFieldEx"); }
int CZVMSSQLAzureTable::AddIndexEx(CZVIndexInfo*, int) { zv::StructureNotAvailable(u"AddIndexEx"); }
int CZVMSSQLAzureTable::AddForeignKeyEx(CZVForeignKeyInfo*, int) { zv::StructureNotAvailable(u"AddForeignKeyEx"); }
int CZVMSSQLAzureTable::RemoveField(int, int) { zv::StructureNotAvailable(u"RemoveField"); }
int CZVMSSQLAzureTable::RemoveField(std::u16string, int) { zv::StructureNotAvailable(u"RemoveField"); }
int CZVMSSQLAzureTable::RemoveIndex(int, int) { zv::StructureNotAvailable(u"RemoveIndex"); }
int CZVMSSQLAzureTable::RemoveIndex(std::u16string, int) { zv::StructureNotAvailable(u"RemoveIndex"); }
int CZVMSSQLAzureTable::RemoveForeignKey(int, int) { zv::StructureNotAvailable(u"RemoveForeignKey"); }
int CZVMSSQLAzureTable::RemoveForeignKey(std::u16string, int) { zv::StructureNotAvailable(u"RemoveForeignKey"); }
int CZVMSSQLAzureTable::RenameField(int, std::u16string, int) { zv::StructureNotAvailable(u"RenameField"); }
int CZVMSSQLAzureTable::RenameField(std::u16string, std::u16string, int) {
    zv::StructureNotAvailable(u"RenameField");
}
int CZVMSSQLAzureTable::ClearAll() { zv::StructureNotAvailable(u"ClearAll"); }
CZVTableInfo* CZVMSSQLAzureTable::GetTableInfo() { zv::StructureNotAvailable(u"GetTableInfo"); }
CZVDatabaseConnection* CZVMSSQLAzureTable::GetDatabaseConnection() { return m_pConnection; }
CZVTableSet* CZVMSSQLAzureTable::GetTableSet() { return m_pTableSet; }

void CZVMSSQLAzureTable::Create(CZVMSSQLAzureTableSet*, std::u16string, std::u16string, int) {
    zv::StructureNotAvailable(u"Create");
}
std::u16string CZVMSSQLAzureTable::GetSchema() { return m_strSchema; }
long CZVMSSQLAzureTable::GetTableId() { zv::StructureNotAvailable(u"GetTableId"); }
std::u16string CZVMSSQLAzureTable::GetObjectNameById(long) { zv::StructureNotAvailable(u"GetObjectNameById"); }
long CZVMSSQLAzureTable::GetFieldIdByName(std::u16string) { return 0; }
long CZVMSSQLAzureTable::GetIndexIdByName(std::u16string) { return 0; }
int CZVMSSQLAzureTable::GetForeignKeyIndex(std::u16string) { zv::StructureNotAvailable(u"GetForeignKeyIndex"); }

CZVMSSQLAzureField* CZVMSSQLAzureTable::GetMSSQLField(int position) const {
    return position >= 0 && position < static_cast<int>(m_Fields.size()) ? m_Fields[position].get() : nullptr;
}
CZVMSSQLAzureIndex* CZVMSSQLAzureTable::GetMSSQLIndex(int position) const {
    return position >= 0 && position < static_cast<int>(m_Indexes.size()) ? m_Indexes[position].get() : nullptr;
}
CZVMSSQLAzureForeignKey* CZVMSSQLAzureTable::GetMSSQLForeignKey(int position) const {
    return position >= 0 && position < static_cast<int>(m_ForeignKeys.size()) ? m_ForeignKeys[position].get()
                                                                                : nullptr;
}
std::u16string CZVMSSQLAzureTable::GetQualifiedName() const {
    return zv::BracketName(m_strSchema) + u"." + zv::BracketName(m_strName);
}

void CZVMSSQLAzureTable::CreateQueryFields() { zv::StructureNotAvailable(u"CreateQueryFields"); }
void CZVMSSQLAzureTable::CreateQueryIndexes() { zv::StructureNotAvailable(u"CreateQueryIndexes"); }
void CZVMSSQLAzureTable::CreateQueryForeign() { zv::StructureNotAvailable(u"CreateQueryForeign"); }
void CZVMSSQLAzureTable::Reload() { Create(m_pTableSet, m_strName, m_strSchema, 0); }

std::u16string CZVMSSQLAzureTable::GetInsertTriggerName() { return zv::Format(u"after_insert_%s", m_strName); }
std::u16string CZVMSSQLAzureTable::GetUpdateTriggerName() { return zv::Format(u"after_update_%s", m_strName); }
std::u16string CZVMSSQLAzureTable::GetDropTriggerName() { return zv::Format(u"after_drop_%s", m_strName); }
