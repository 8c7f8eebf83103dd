#pragma once

#include <string>

#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/ZVExport.h"
#include "structure/CZVTableSet.h"

class CZVMSSQLAzureDatabaseConnection;
class CZVTableInfo;

// The base tables of one schema of the connected database, in ascending
// name order, and the place where whole tables are created, dropped and
// renamed.
//
//   CZVMSSQLAzureTableSet* set = connection.GetTableSet();
//   set->Create(&connection);
//   for (set->MoveFirst(); !set->GetEOF(); set->MoveNext()) use(set->GetTableName());
//   set->AddTableEx(tableInfo, 1);
//
// Every statement names its table as [schema].[table], so a same-named table
// of another schema is never touched.
class ZV_EXPORT CZVMSSQLAzureTableSet : public CZVTableSet {
public:
    CZVMSSQLAzureTableSet();
    CZVMSSQLAzureTableSet(const CZVMSSQLAzureTableSet& other);
    CZVMSSQLAzureTableSet& operator=(const CZVMSSQLAzureTableSet& other);
    ~CZVMSSQLAzureTableSet() override;

    std::u16string GetTableName() override;
    // Creates the table in one batch that runs inside a transaction with
    // XACT_ABORT on: a failing batch leaves no part of the table behind.
    int AddTableEx(CZVTableInfo* info, int refresh) override;
    int RemoveTable(int refresh) override;
    int RemoveTable(std::u16string name, int refresh) override;
    int RenameTable(std::u16string newName, int refresh) override;
    int RenameTable(std::u16string oldName, std::u16string newName, int refresh) override;
    int GetEOF() override;
    int MoveFirst() override;
    int MoveNext() override;
    // Does not move; answers 0.
    int MovePrev() override;
    int MoveTo(std::u16string name) override;
    CZVDatabaseConnection* GetDatabaseConnection() override;

    // Always the empty string.
    virtual std::u16string CorrectName(std::u16string name);
    // The characters that table names may not contain (the connection's).
    virtual std::u16string GetSpecialSymbols();

    // (Re)opens the list of the settings' schema on this connection.
    void Create(CZVMSSQLAzureDatabaseConnection* connection);
    // Reads the schema from the connection settings again and keeps it.
    std::u16string GetTableSchema();
    // The schema of the first base table with exactly this name in any
    // schema; empty when there is none.
    std::u16string GetTableSchemaByTableName(std::u16string name);
    // The connection this set works on (the typed form).
    CZVMSSQLAzureDatabaseConnection* GetMSSQLConnection() const { return m_pConnection; }

    // The batch that AddTableEx sends for this description in the set's
    // schema, without sending it (for previews). Throws as AddTableEx does
    // for a description it would refuse.
    std::u16string BuildAddTableSQL(CZVTableInfo* info);
    // The same for a given schema, with no connection at all.
    static std::u16string BuildAddTableSQL(CZVTableInfo* info, const std::u16string& schema);

    // The pieces of a table's creation, each a run of statements ending in
    // ";". With keysInline the foreign keys are clauses of CREATE TABLE
    // (the table's referenced tables must exist); otherwise `keys` adds
    // them with ALTER TABLE ... ADD CONSTRAINT, to be run once every table
    // exists (self and cyclic references). A selected key whose clause
    // cannot be built (a referenced table or column outside the
    // description) throws CZVMSSQLAzureException: it is never left out.
    struct TableStatements {
        std::u16string createTable;  // CREATE TABLE with keys, UNIQUE and CHECK constraints
        std::u16string indexes;      // CREATE INDEX statements
        std::u16string checkStates;  // NOCHECK of the disabled CHECK constraints
        std::u16string keys;         // ALTER TABLE ... ADD CONSTRAINT (not inline only)
        std::u16string keyStates;    // CHECK / NOCHECK CONSTRAINT of the foreign keys
    };
    static TableStatements BuildTableStatements(CZVTableInfo* info, const std::u16string& schema, bool keysInline);

protected:
    // The connection; throws when the set was never bound to one.
    CZVMSSQLAzureDatabaseConnection& Session();

    CZVMSSQLAzureDatabaseConnection* m_pConnection = nullptr;
    CZVMSSQLAzureRecordsetQuery m_Query;
    std::u16string m_strSchema = u"dbo";
};
