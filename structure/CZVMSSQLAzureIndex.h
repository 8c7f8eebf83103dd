#pragma once

#include <memory>
#include <string>

#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/ZVExport.h"
#include "structure/CZVIndex.h"

class CZVMSSQLAzureDatabaseConnection;
class CZVMSSQLAzureTable;
class CZVMSSQLAzureIndexInfo;

// One index (or PRIMARY KEY / UNIQUE constraint) of a live table: its
// description read from the catalog by name, and its changes, which build
// the new statement first and then drop and re-create the index in one
// transaction.
class ZV_EXPORT CZVMSSQLAzureIndex : public CZVIndex {
public:
    CZVMSSQLAzureIndex();
    CZVMSSQLAzureIndex(const CZVMSSQLAzureIndex&) = delete;
    CZVMSSQLAzureIndex& operator=(const CZVMSSQLAzureIndex&) = delete;
    ~CZVMSSQLAzureIndex() override;

    std::u16string GetIndexName() override;
    int GetPrimaryKey() override;
    int GetUnique() override;
    int GetFieldCount() override;
    CZVIndexFieldInfo* GetIndexFieldInfo(int position) override;
    CZVIndexInfo* GetIndexInfo() override;
    int SetIndexName(std::u16string newName, int refresh) override;
    int SetPrimaryKey(int flag, int refresh) override;
    int SetUnique(int flag, int refresh) override;
    CZVDatabaseConnection* GetDatabaseConnection() override;
    CZVTableSet* GetTableSet() override;
    CZVTable* GetTable() override;

    // Binds the index to its table and reads it by name. Throws "Invalid
    // index name" (13) when the table has no index at all; a name that
    // matches none of them leaves an empty description.
    void Create(CZVMSSQLAzureTable* table, std::u16string name);
    // Takes the description straight (the loaders that read many indexes in
    // one statement); the index owns it from here.
    void Create(CZVMSSQLAzureTable* table, CZVMSSQLAzureIndexInfo* info);

    // 1 when the index backs a PRIMARY KEY or UNIQUE constraint (dropped and
    // added with ALTER TABLE ... DROP/ADD CONSTRAINT, never DROP INDEX).
    int GetIsConstraint() const { return m_nIsConstraint; }
    void SetIsConstraint(int flag);

protected:
    CZVMSSQLAzureDatabaseConnection* m_pConnection = nullptr;
    CZVMSSQLAzureTable* m_pTable = nullptr;
    CZVMSSQLAzureRecordsetQuery m_Query;
    std::unique_ptr<CZVMSSQLAzureIndexInfo> m_pIndexInfo;
    int m_nIsConstraint = 0;
};
