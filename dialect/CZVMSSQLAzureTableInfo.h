#pragma once

#include <string>
#include <vector>

#include "frame/ZVExport.h"
#include "model/CZVTableInfo.h"

class CZVMSSQLAzureFieldInfo;
class CZVMSSQLAzureIndexInfo;
class CZVMSSQLAzureForeignKeyInfo;
class CZVMSSQLAzureFilterInfo;

// A CHECK constraint of a table: its name as the server has it, its
// condition as the server wrote it, and whether it is enforced.
struct ZVCheckConstraint {
    std::u16string name;
    std::u16string definition;
    int enabled = 1;
};

// A SQL Server table description: SQL Server members, the table's schema,
// and the rule that a table on an Azure server needs a primary key or a
// clustered index.
class ZV_EXPORT CZVMSSQLAzureTableInfo : public CZVTableInfo {
public:
    CZVMSSQLAzureTableInfo();
    CZVMSSQLAzureTableInfo(const CZVMSSQLAzureTableInfo& source, int selectedOnly = 0);
    ~CZVMSSQLAzureTableInfo() override;

    DBTypes GetDBType() const override;
    ZVTypeErrors GetCorrect() override;
    void Serialize(CZVSerializer* store) override;
    void UnSerialize(CZVSerializer* store, CZVClassFactory* factory) override;
    CZVObjectInfo* Clone(int selectedOnly) const override;
    bool operator==(CZVObjectInfo& other) override;
    bool operator!=(CZVObjectInfo& other) override;
    void Configure(CZVTableInfo* source, DBTypes type) override;

    // New empty SQL Server members, owned by the caller.
    CZVMSSQLAzureFieldInfo* NewFieldInfo();
    CZVMSSQLAzureIndexInfo* NewIndexInfo();
    CZVMSSQLAzureFilterInfo* NewFilterInfo();

    std::u16string GetTableSchema() const;
    void SetTableSchema(std::u16string schema);
    // The column at a 1-based position; null outside the list.
    CZVFieldInfo* GetFieldByPosition(int position) const;

    // The table's CHECK constraints, in catalog order.
    std::vector<ZVCheckConstraint>& GetCheckConstraints() { return m_checks; }
    const std::vector<ZVCheckConstraint>& GetCheckConstraints() const { return m_checks; }

protected:
    CZVMSSQLAzureForeignKeyInfo* NewForeignKeyInfo();

private:
    std::u16string m_strTableSchema;
    std::vector<ZVCheckConstraint> m_checks;
};
