#include "dialect/CZVMSSQLAzureTableInfo.h"

#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureFilterInfo.h"
#include "dialect/CZVMSSQLAzureForeignKeyInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "frame/CZVSerializer.h"
#include "frame/ZVString.h"
#include "model/CZVDatabaseInfo.h"

CZVMSSQLAzureTableInfo::CZVMSSQLAzureTableInfo() = default;

CZVMSSQLAzureTableInfo::CZVMSSQLAzureTableInfo(const CZVMSSQLAzureTableInfo& source, int selectedOnly)
    : CZVTableInfo(source, selectedOnly), m_strTableSchema(source.m_strTableSchema), m_checks(source.m_checks) {}

CZVMSSQLAzureTableInfo::~CZVMSSQLAzureTableInfo() = default;

DBTypes CZVMSSQLAzureTableInfo::GetDBType() const { return dbMSSQLAzure; }

CZVObjectInfo* CZVMSSQLAzureTableInfo::Clone(int selectedOnly) const {
    return new CZVMSSQLAzureTableInfo(*this, selectedOnly);
}

bool CZVMSSQLAzureTableInfo::operator==(CZVObjectInfo&) { return false; }

bool CZVMSSQLAzureTableInfo::operator!=(CZVObjectInfo&) { return true; }

void CZVMSSQLAzureTableInfo::Configure(CZVTableInfo* source, DBTypes type) { CZVTableInfo::Configure(source, type); }

CZVMSSQLAzureFieldInfo* CZVMSSQLAzureTableInfo::NewFieldInfo() { return new CZVMSSQLAzureFieldInfo(); }

CZVMSSQLAzureIndexInfo* CZVMSSQLAzureTableInfo::NewIndexInfo() { return new CZVMSSQLAzureIndexInfo(); }

CZVMSSQLAzureForeignKeyInfo* CZVMSSQLAzureTableInfo::NewForeignKeyInfo() { return new CZVMSSQLAzureForeignKeyInfo(); }

CZVMSSQLAzureFilterInfo* CZVMSSQLAzureTableInfo::NewFilterInfo() { return new CZVMSSQLAzureFilterInfo(); }

std::u16string CZVMSSQLAzureTableInfo::GetTableSchema() const { return m_strTableSchema; }

void CZVMSSQLAzureTableInfo::SetTableSchema(std::u16string schema) { m_strTableSchema = std::move(schema); }

CZVFieldInfo* CZVMSSQLAzureTableInfo::GetFieldByPosition(int position) const {
    return fields.At(static_cast<long long>(position) - 1);
}

void CZVMSSQLAzureTableInfo::Serialize(CZVSerializer* store) {
    CZVTableInfo::Serialize(store);
    store->OpenSection(u"MSSQL", 1);
    store->CloseSection();
}

void CZVMSSQLAzureTableInfo::UnSerialize(CZVSerializer* store, CZVClassFactory* factory) {
    CZVTableInfo::UnSerialize(store, factory);
    store->OpenSection(u"MSSQL", 0);
    store->CloseSection();
}

ZVTypeErrors CZVMSSQLAzureTableInfo::GetCorrect() {
    CZVDatabaseInfo* database = GetDatabase();
    if (database == nullptr) return teNone;
    const std::u16string garbage = database->GetGarbageSymbols();
    if (!garbage.empty() && GetName().find_first_of(garbage) != std::u16string::npos) return teBadName;
    if (zv::ToLower(database->GetVersion()).find(u"azure") == std::u16string::npos) return teNone;
    for (CZVIndexInfo* index : indexes) {
        if (index == nullptr) continue;
        if (index->GetPrimaryKey()) return teNone;
        auto* azure = dynamic_cast<CZVMSSQLAzureIndexInfo*>(index);
        if (azure != nullptr && azure->GetClustered()) return teNone;
    }
    return teNoClusteredIndex;
}
