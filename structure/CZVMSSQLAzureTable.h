#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/ZVExport.h"
#include "structure/CZVTable.h"

class CZVMSSQLAzureDatabaseConnection;
class CZVMSSQLAzureTableSet;
class CZVMSSQLAzureField;
class CZVMSSQLAzureIndex;
class CZVMSSQLAzureForeignKey;
class CZVMSSQLAzureTableInfo;

// One existing table of the connected database: its columns, indexes and
// foreign keys read from the catalog into live member objects, the table's
// description on request, and the statements that change the table.
//
//   CZVMSSQLAzureTable table;
//   table.Create(connection.GetTableSet(), u"Orders", u"sales", 0);
//   CZVTableInfo* info = table.GetTableInfo();
//
// Every statement names the table as [schema].[table]. A position or name
// that the table does not have gives the failure result (null, an empty
// name, -1 or 0) or a CZVMSSQLAzureException, never an access outside the
// member lists. Every reload replaces the member objects: pointers taken
// before it are invalid afterwards.
class ZV_EXPORT CZVMSSQLAzureTable : public CZVTable {
public:
    CZVMSSQLAzureTable();
    CZVMSSQLAzureTable(const CZVMSSQLAzureTable&) = delete;
    CZVMSSQLAzureTable& operator=(const CZVMSSQLAzureTable&) = delete;
    ~CZVMSSQLAzureTable() override;

    int GetFieldIndexByName(std::u16string name) override;
    int GetIndexIndexByName(std::u16string name) override;
    int GetFieldCount() override;
    int GetIndexCount() override;
    int GetForeignKeyCount() override;
    CZVField* GetField(int position) override;
    CZVIndex* GetIndex(int position) override;
    CZVForeignKey* GetForeignKey(int position) override;
    std::u16string GetFieldName(int position) override;
    std::u16string GetIndexName(int position) override;
    std::u16string GetForeignKeyName(int position) override;
    std::u16string GetTableName() override;
    // Renames the table in its schema and reloads it; 0 when the server did
    // not rename it.
    int SetTableName(std::u16string newName) override;
    int AddFieldEx(CZVFieldInfo* info, int refresh) override;
    int AddIndexEx(CZVIndexInfo* info, int refresh) override;
    int AddForeignKeyEx(CZVForeignKeyInfo* info, int refresh) override;
    int RemoveField(int position, int refresh) override;
    int RemoveField(std::u16string name, int refresh) override;
    int RemoveIndex(int position, int refresh) override;
    int RemoveIndex(std::u16string name, int refresh) override;
    int RemoveForeignKey(int position, int refresh) override;
    int RemoveForeignKey(std::u16string name, int refresh) override;
    int RenameField(int position, std::u16string newName, int refresh) override;
    int RenameField(std::u16string oldName, std::u16string newName, int refresh) override;
    int ClearAll() override;
    // A fresh description of the loaded table, owned by the table and valid
    // until the next call or the table's destruction.
    CZVTableInfo* GetTableInfo() override;
    CZVDatabaseConnection* GetDatabaseConnection() override;
    CZVTableSet* GetTableSet() override;

    // Change-tracking triggers (structure/CZVMSSQLAzureTableTriggers.cpp).
    int IsExistTrigger(std::u16string& name) override;
    void CreateInsertTrigger(std::u16string& name, int alter) override;
    void CreateUpdateTrigger(std::u16string& name, int alter) override;
    void CreateDeleteTrigger(std::u16string& name, int alter) override;
    void DropTrigger(std::u16string& name) override;

    // Binds the table to a set and, unless namesOnly is set, loads its
    // columns, indexes and foreign keys. Calling it again reloads.
    void Create(CZVMSSQLAzureTableSet* tableSet, std::u16string name, std::u16string schema, int namesOnly);
    std::u16string GetSchema();
    // The object id of the user table [schema].[name]; 0 when there is none.
    long GetTableId();
    // The name of the catalog object with this id; empty when there is none.
    std::u16string GetObjectNameById(long id);
    // Both answer 0 for every name.
    long GetFieldIdByName(std::u16string name);
    long GetIndexIdByName(std::u16string name);
    // Position of the foreign key with this name (any case); -1 when absent.
    int GetForeignKeyIndex(std::u16string name);

    // The typed connection, table set and members (null outside the lists).
    CZVMSSQLAzureDatabaseConnection* GetMSSQLConnection() const { return m_pConnection; }
    CZVMSSQLAzureTableSet* GetMSSQLTableSet() const { return m_pTableSet; }
    CZVMSSQLAzureField* GetMSSQLField(int position) const;
    CZVMSSQLAzureIndex* GetMSSQLIndex(int position) const;
    CZVMSSQLAzureForeignKey* GetMSSQLForeignKey(int position) const;
    // The table's identity, which every statement about its rows asks for:
    // its schema (dbo when none is set), [schema].[name] with each part
    // bracketed, and the positions of its row key's columns in key order
    // (primary key, else first unique index; empty when it has neither or
    // a key column is not among the loaded columns).
    std::u16string GetEffectiveSchema() const;
    std::u16string GetQualifiedName() const;
    std::vector<int> GetRowKeyPositions();

    // Statement texts of the member changes, built without sending them.
    // An index description without a table is written for this table; a
    // PRIMARY KEY (or, with asConstraint, a UNIQUE constraint) is added and
    // dropped with ALTER TABLE ... ADD/DROP CONSTRAINT, never as an index.
    std::u16string BuildAddIndexSQL(CZVIndexInfo* info, int asConstraint);
    std::u16string BuildDropIndexSQL(const std::u16string& name, int asConstraint);
    // The ADD statement of a foreign key; a description that is not bound to
    // a database description is written from its column names, with the
    // referenced table in referencedSchema (this table's when empty). Throws
    // when the key has no columns or no referenced table.
    std::u16string BuildAddForeignKeySQL(CZVForeignKeyInfo* info, const std::u16string& referencedSchema);
    std::u16string BuildDropForeignKeySQL(const std::u16string& name);
    // 1 when the object is one of this table's members.
    int OwnsIndex(const CZVMSSQLAzureIndex* index) const;
    int OwnsForeignKey(const CZVMSSQLAzureForeignKey* key) const;
    // Create again with the current set, name and schema.
    void Reload();

protected:
    void CreateQueryFields();
    void CreateQueryIndexes();
    void CreateQueryForeign();
    // The table's CHECK constraints (catalog views, on every server).
    void CreateQueryChecks();
    // The connection; throws when the table was never bound to one.
    CZVMSSQLAzureDatabaseConnection& Session();
    // A fresh SQL Server description of the loaded columns (no indexes or
    // keys), for binding a member description that has no table.
    std::unique_ptr<CZVMSSQLAzureTableInfo> ColumnsDescription();

    // Names of the change-tracking triggers (after_insert_<table> ...).
    std::u16string GetInsertTriggerName();
    std::u16string GetUpdateTriggerName();
    std::u16string GetDropTriggerName();

    CZVMSSQLAzureDatabaseConnection* m_pConnection = nullptr;
    CZVMSSQLAzureTableSet* m_pTableSet = nullptr;
    std::vector<std::unique_ptr<CZVMSSQLAzureField>> m_Fields;
    std::vector<std::unique_ptr<CZVMSSQLAzureIndex>> m_Indexes;
    std::vector<std::unique_ptr<CZVMSSQLAzureForeignKey>> m_ForeignKeys;
    std::vector<ZVCheckConstraint> m_Checks;
    std::unique_ptr<CZVMSSQLAzureTableInfo> m_pTableInfo;
    std::u16string m_strName;
    std::u16string m_strSchema;
};
