#pragma once

#include <string>
#include <vector>

#include "frame/ZVExport.h"
#include "model/CZVIndexInfo.h"

namespace zv {
// Whether two tables are of one schema (also when either is missing).
ZV_EXPORT bool SameSchema(CZVTableInfo* a, CZVTableInfo* b);
}  // namespace zv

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

    // The name the index is written with. A name read from SQL Server
    // (SetKeepName) is written as it is. Otherwise the table's name and "_"
    // go in front (unless the name already contains them) when the index
    // has no database to look in, or when it is a constraint (PRIMARY KEY,
    // UNIQUE) whose name another constraint of the schema has too, as
    // systems with per-table key names give; a plain index's name is per
    // table in SQL Server and stays. A prefix never takes a name past 128
    // characters.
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
    // The clustering as the server has it: a primary key written from this
    // description keeps it (NONCLUSTERED too) instead of becoming
    // clustered.
    void SetClusteredAsRead(int flag) {
        m_clustered = flag;
        m_clusteringKnown = 1;
    }
    int GetClusteringKnown() const { return m_clusteringKnown; }

    // 1 for a UNIQUE constraint (and the index of a primary key): written
    // as CONSTRAINT ... UNIQUE in CREATE TABLE or ALTER TABLE ... ADD, not
    // as CREATE UNIQUE INDEX.
    int GetIsConstraint() const { return m_isConstraint; }
    void SetIsConstraint(int flag) { m_isConstraint = flag; }
    // The filter of a filtered index (the WHERE condition as the server
    // wrote it); empty for none.
    std::u16string GetFilterDefinition() const { return m_filter; }
    void SetFilterDefinition(std::u16string filter) { m_filter = std::move(filter); }
    // The included (non-key) columns, by name, in index order.
    const std::vector<std::u16string>& GetIncludedColumns() const { return m_included; }
    void SetIncludedColumns(std::vector<std::u16string> columns) { m_included = std::move(columns); }
    // The name is the server's own and is written unchanged.
    int GetKeepName() const { return m_keepName; }
    void SetKeepName(int flag) { m_keepName = flag; }
    // Whether another constraint of the schema has this base name, as the
    // database's CollectObjects found it (-1 until then: GetName looks it
    // up itself, through every table).
    void SetNameClash(int clash) { m_nameClash = clash; }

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
    int m_clusteringKnown = 0;
    int m_isConstraint = 0;
    int m_keepName = 0;
    int m_nameClash = -1;
    std::u16string m_filter;
    std::vector<std::u16string> m_included;
};
