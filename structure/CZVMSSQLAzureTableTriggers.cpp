// Change-tracking triggers of the live table (placeholder until the tracking work lands).

#include "structure/CZVMSSQLAzureTable.h"
#include "structure/ZVStructurePending.h"

int CZVMSSQLAzureTable::IsExistTrigger(std::u16string&) { zv::StructureNotAvailable(u"IsExistTrigger"); }
void CZVMSSQLAzureTable::CreateInsertTrigger(std::u16string&, int) { zv::StructureNotAvailable(u"CreateInsertTrigger"); }
void CZVMSSQLAzureTable::CreateUpdateTrigger(std::u16string&, int) { zv::StructureNotAvailable(u"CreateUpdateTrigger"); }
void CZVMSSQLAzureTable::CreateDeleteTrigger(std::u16string&, int) { zv::StructureNotAvailable(u"CreateDeleteTrigger"); }
void CZVMSSQLAzureTable::DropTrigger(std::u16string&) { zv::StructureNotAvailable(u"DropTrigger"); }
