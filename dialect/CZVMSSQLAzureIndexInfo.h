#pragma once

#include <string>

#include "frame/ZVExport.h"
#include "model/CZVIndexInfo.h"

// One column of a SQL Server index, with its order.
class ZV_EXPORT CZVMSSQLAzureIndexFieldInfo : public CZVIndexFieldInfo {
public:
    CZVMSSQLAzureIndexFieldInfo();
    CZVMSSQLAzureIndexFieldInfo(std::u16string fieldID, int order, int nullable, int subpart);
    CZVMSSQLAzureIndexFieldInfo(const CZVMSSQLAzureIndexFieldInfo& other);
    CZVMSSQLAzureIndexFieldInfo& operator=(const CZVMSSQLAzureIndexFieldInfo& other);

    CZVIndexFieldInfo* Clone() const override;
    DBTypes GetDBType() const override;
    bool operator==(CZVIndexFieldInfo& other) override;
    bool operator!=(CZVIndexFieldInfo& other) override;

    // 0 means descending, any other value ascending.
    int GetOrder() const { return m_order; }
    void SetOrder(int order) { m_order = order; }
    int GetNULLable() const { return m_nullable; }
    void SetNULLable(int nullable) { m_nullable = nullable; }
    int GetSubPart() const { return m_subpart; }
    void SetSubPart(int subpart) { m_subpart = subpart; }

private:
    int m_order = 1;
    int m_nullable = 0;
    int m_subpart = 0;
};

// A SQL Server index or PRIMARY KEY / UNIQUE constraint: writes the
// constraint clause of CREATE TABLE and the CREATE INDEX statement.
class ZV_EXPORT CZVMSSQLAzureIndexInfo : public CZVIndexInfo {
public:
    CZVMSSQLAzureIndexInfo();
    CZVMSSQLAzureIndexInfo(const CZVMSSQLAzureIndexInfo& other);
    ~CZVMSSQLAzureIndexInfo() override;

    // The table's name and "_" in front of the name, unless the name
    // already contains them.
    std::u16string GetName() const override;
    DBTypes GetDBType() const override;
    ZVTypeErrors GetCorrect() override;
    CZVObjectInfo* Clone(int n) const override;
    bool operator==(CZVObjectInfo& other) override;
    bool operator!=(CZVObjectInfo& other) override;
    void SetTable(CZVTableInfo* table) override;
    int GetPrimaryKey() const override;
    int GetUnique() const override;
    void SetPrimaryKey(int flag) override;
    void SetUnique(int flag) override;

    int GetCheck() const { return m_check; }
    int GetClustered() const { return m_clustered; }
    void SetClustered(int flag) { m_clustered = flag; }

    // [a],[b] DESC. Throws CZVMSSQLAzureException when the index has no
    // table or an entry names a column that the table does not have.
    std::u16string CreateListFields();
    // CONSTRAINT  [name]  PRIMARY KEY  CLUSTERED  (...) for CREATE TABLE;
    // a primary key becomes clustered.
    std::u16string BuildIndexInfo();
    // The CREATE INDEX (or CREATE SPATIAL INDEX) statement.
    std::u16string CreateCommandIndex();
    // Appends entries for the parenthesised column list of a definition,
    // last column first.
    void ParseIndexInfo(std::u16string& definition);

private:
    std::u16string CreateSpatialIndex();
    ZVTypeErrors CheckForUniqueName();
    std::u16string TablePrefix() const;
    std::u16string TableName() const;

    int m_primaryKey = 0;
    int m_unique = 0;
    int m_check = 0;
    int m_clustered = 0;
};
