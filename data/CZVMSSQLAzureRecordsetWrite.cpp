// Edits, updates, deletes and inserts a recordset's rows and writes their single-row statement texts.
//
// write side: defined in CZVMSSQLAzureRecordsetWrite.cpp. These bodies are
// placeholders from the reading side so that the library links; the writing
// side replaces every one of them.
#include "data/CZVMSSQLAzureRecordset.h"

#include "frame/CZVMSSQLAzureException.h"

namespace {
[[noreturn]] void NotBuilt(const char16_t* what) {
    throw CZVMSSQLAzureException(std::u16string(what) + u" is not available yet.", 0);
}
}  // namespace

int CZVMSSQLAzureRecordset::Edit() { NotBuilt(u"Edit"); }
int CZVMSSQLAzureRecordset::IsEditMode() { return m_nEditMode != emRead ? 1 : 0; }
int CZVMSSQLAzureRecordset::DeleteRecord() { NotBuilt(u"DeleteRecord"); }
int CZVMSSQLAzureRecordset::AddNew() { NotBuilt(u"AddNew"); }
int CZVMSSQLAzureRecordset::AddBulk(CZVVariant*) { NotBuilt(u"AddBulk"); }
int CZVMSSQLAzureRecordset::Update(int) { NotBuilt(u"Update"); }
std::u16string CZVMSSQLAzureRecordset::getDiffQuery(QUERY_TYPE) { NotBuilt(u"getDiffQuery"); }
void CZVMSSQLAzureRecordset::CreateParametr(ZVAdoParameter&, CZVVariant*, CZVField*) const { NotBuilt(u"CreateParametr"); }
DataTypeEnum CZVMSSQLAzureRecordset::SetParameterType(ZVAdoParameter&, CZVField*) const {
    NotBuilt(u"SetParameterType");
}
void CZVMSSQLAzureRecordset::UpdateEdit() { NotBuilt(u"UpdateEdit"); }
void CZVMSSQLAzureRecordset::UpdateDelete() { NotBuilt(u"UpdateDelete"); }
void CZVMSSQLAzureRecordset::UpdateAddNewParam() { NotBuilt(u"UpdateAddNewParam"); }
void CZVMSSQLAzureRecordset::UpdateAddBulk() { NotBuilt(u"UpdateAddBulk"); }
void CZVMSSQLAzureRecordset::UpdateAddNew() { NotBuilt(u"UpdateAddNew"); }
void CZVMSSQLAzureRecordset::UpdateAddBulkParam() { NotBuilt(u"UpdateAddBulkParam"); }
void CZVMSSQLAzureRecordset::SetIdentityInsertOFF() { NotBuilt(u"SetIdentityInsertOFF"); }
