#pragma once

#include <memory>
#include <string>

#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/ZVExport.h"
#include "structure/CZVForeignKey.h"

class CZVMSSQLAzureDatabaseConnection;
class CZVMSSQLAzureTable;
class CZVMSSQLAzureForeignKeyInfo;

// One foreign-key constraint of a live table: its description read from
// the catalog by name, and its changes, which build the new constraint
// first and then drop and re-create it in one transaction.
//
// A copy clones the description, so each object owns its own.
class ZV_EXPORT CZVMSSQLAzureForeignKey : public CZVForeignKey {
public:
    CZVMSSQLAzureForeignKey();
    CZVMSSQLAzureForeignKey(const CZVMSSQLAzureForeignKey& other);
    CZVMSSQLAzureForeignKey& operator=(const CZVMSSQLAzureForeignKey& other);
    ~CZVMSSQLAzureForeignKey() override;

    std::u16string GetForeignKeyName() override;
    void SetForeignKeyName(std::u16string newName, int refresh) override;
    ForeignActions GetActionUpdate() override;
    ForeignActions GetActionDelete() override;
    void SetActionUpdate(ForeignActions action, int refresh) override;
    void SetActionDelete(ForeignActions action, int refresh) override;
    int GetFieldCount() override;
    CZVForeignKeyFieldInfo* GetForeignKeyFieldInfo(int position) override;
    CZVForeignKeyInfo* GetForeignKeyInfo() override;
    CZVDatabaseConnection* GetDatabaseConnection() override;
    CZVTableSet* GetTableSet() override;
    CZVTable* GetTable() override;

    // Binds the key to its table and reads it by name; throws "Invalid
    // foreign key name" (13) when the table has no key of that name.
    void Create(CZVMSSQLAzureTable* table, std::u16string name);
    // Create by the name that the table reports at this position.
    void Create(CZVMSSQLAzureTable* table, int position);
    // Does nothing.
    void Create(CZVMSSQLAzureTable* table, CZVMSSQLAzureRecordsetQuery* query);
    // Takes the description straight (the loaders that read many keys in
    // one statement); the key owns it from here.
    void Create(CZVMSSQLAzureTable* table, CZVMSSQLAzureForeignKeyInfo* info);

    // The schema of the referenced table (the catalog gives it; the
    // description keeps only the table's name).
    std::u16string GetReferencedSchema() const { return m_strReferencedSchema; }
    void SetReferencedSchema(std::u16string schema) { m_strReferencedSchema = std::move(schema); }

protected:
    std::unique_ptr<CZVMSSQLAzureForeignKeyInfo> m_pForeignKeyInfo;
    CZVMSSQLAzureDatabaseConnection* m_pConnection = nullptr;
    CZVMSSQLAzureTable* m_pTable = nullptr;
    CZVMSSQLAzureRecordsetQuery m_Query;
    std::u16string m_strReferencedSchema;
};
