// Bodies of the live-object interfaces: destructors and the defaults a driver may keep.

#include "structure/CZVField.h"
#include "structure/CZVForeignKey.h"
#include "structure/CZVIndex.h"
#include "structure/CZVTable.h"
#include "structure/CZVTableSet.h"

CZVTableSet::~CZVTableSet() = default;
std::u16string CZVTableSet::AdjustName(std::u16string name) { return name; }

CZVTable::~CZVTable() = default;
int CZVTable::IsExistTrigger(std::u16string&) { return 0; }
void CZVTable::CreateInsertTrigger(std::u16string&, int) {}
void CZVTable::CreateUpdateTrigger(std::u16string&, int) {}
void CZVTable::CreateDeleteTrigger(std::u16string&, int) {}
void CZVTable::DropTrigger(std::u16string&) {}

CZVField::~CZVField() = default;
std::u16string CZVField::GetTypeAttributes() { return {}; }
int CZVField::SetTypeAttributes(std::u16string) { return 1; }

CZVIndex::~CZVIndex() = default;
CZVForeignKey::~CZVForeignKey() = default;
