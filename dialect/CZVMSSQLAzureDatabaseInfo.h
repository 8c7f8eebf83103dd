#pragma once

#include <string>
#include <vector>

#include "frame/ZVExport.h"
#include "model/CZVDatabaseInfo.h"

class CZVMSSQLAzureTableInfo;

// A sequence of a schema (CREATE SEQUENCE), kept so that the defaults that
// draw from it (NEXT VALUE FOR) can be created with their tables. The
// numbers are kept as the server's texts.
struct ZVSequenceInfo {
    std::u16string schema;
    std::u16string name;
    std::u16string type = u"bigint";
    std::u16string start;
    std::u16string increment;
    std::u16string minimum;
    std::u16string maximum;
    int cycle = 0;
    int cache = -1;  // -1 the server's default, 0 NO CACHE, otherwise the size
};

namespace zv {
// CREATE SEQUENCE [schema].[name] AS [type] START WITH ... for a sequence;
// throws CZVMSSQLAzureException when a number is not a plain integer or the
// type is no type name.
ZV_EXPORT std::u16string CreateSequenceSQL(const ZVSequenceInfo& sequence);
}  // namespace zv

// A SQL Server database description: SQL Server tables, and the collected
// indexes and foreign keys against which constraint names are checked for
// uniqueness across the database.
class ZV_EXPORT CZVMSSQLAzureDatabaseInfo : public CZVDatabaseInfo {
public:
    CZVMSSQLAzureDatabaseInfo();
    // Deep copy (only the selected objects when selectedOnly is non-zero);
    // collects every index and foreign key of the copied tables.
    CZVMSSQLAzureDatabaseInfo(const CZVMSSQLAzureDatabaseInfo& source, int selectedOnly = 0);
    // Deep copy as the copy constructor; the collected lists hold this
    // database's own members afterwards.
    CZVMSSQLAzureDatabaseInfo& operator=(const CZVMSSQLAzureDatabaseInfo& source);
    ~CZVMSSQLAzureDatabaseInfo() override;

    DBTypes GetDBType() const override;
    // A database description is always correct.
    ZVTypeErrors GetCorrect() override;
    CZVObjectInfo* Clone(int selectedOnly) const override;
    bool operator==(CZVObjectInfo& other) override;
    bool operator!=(CZVObjectInfo& other) override;
    int GetHaveTriggers() const override;
    int GetHaveBidirectional() const override;

    std::vector<std::u16string>* GetSupportedCharSets();
    // Always an empty list.
    std::vector<std::u16string>* GetSupportedTableTypes();

    // Rebuilds the collected lists: the primary-key index of each table and
    // every foreign key, in table order.
    void CollectObjects();
    const std::vector<CZVIndexInfo*>& GetCollectedIndexes() const { return m_collectedIndexes; }
    const std::vector<CZVForeignKeyInfo*>& GetCollectedForeignKeys() const { return m_collectedForeignKeys; }
    // The collected lists, in their order, without the entries that no table
    // of the database holds any more (removed or deleted since they were
    // collected); the uniqueness checks read these.
    std::vector<CZVIndexInfo*> GetLiveCollectedIndexes() const;
    std::vector<CZVForeignKeyInfo*> GetLiveCollectedForeignKeys() const;

    // The sequences of the described schemas.
    std::vector<ZVSequenceInfo>& GetSequences() { return m_sequences; }
    // The database's default collation as read (empty when not known).
    std::u16string GetCollation() const { return m_strCollation; }
    void SetCollation(std::u16string collation) { m_strCollation = std::move(collation); }

protected:
    CZVMSSQLAzureTableInfo* NewTableInfo();
    // Tells every PRIMARY KEY and UNIQUE constraint whether another
    // constraint of its schema has its name (one pass over the tables, so
    // that naming the constraints costs no pass each).
    void MarkConstraintNameClashes();
    // Collects every index and every foreign key of the tables.
    void CollectAll();

private:
    std::vector<std::u16string> m_supportedTableTypes;
    std::vector<std::u16string> m_supportedCharSets;
    std::vector<CZVIndexInfo*> m_collectedIndexes;           // not owned
    std::vector<CZVForeignKeyInfo*> m_collectedForeignKeys;  // not owned
    std::vector<ZVSequenceInfo> m_sequences;
    std::u16string m_strCollation;
};
