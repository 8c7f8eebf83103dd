#pragma once

#include <string>

#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/ZVExport.h"
#include "structure/CZVQuerySet.h"

class CZVMSSQLAzureDatabaseConnection;

// The views of the settings' schema, and the place where they are dropped,
// renamed and read back as SELECT text.
//
//   CZVMSSQLAzureQuerySet* views = connection.GetQuerySet();
//   views->Create(&connection);
//   for (; !views->GetEOF(); views->MoveNext()) use(views->GetQueryName(), views->GetQueryDefinition());
//
// Every statement names the view as [schema].[view].
class ZV_EXPORT CZVMSSQLAzureQuerySet : public CZVQuerySet {
public:
    CZVMSSQLAzureQuerySet();
    CZVMSSQLAzureQuerySet(const CZVMSSQLAzureQuerySet& other);
    CZVMSSQLAzureQuerySet& operator=(const CZVMSSQLAzureQuerySet& other);
    ~CZVMSSQLAzureQuerySet() override;

    std::u16string GetQueryName() override;
    // Checks the description's database type and remembers the settings'
    // schema for drops; creates nothing (CZVMSSQLAzureQuery::Write does).
    int AddQueryEx(CZVQueryInfo* info, int flag) override;
    int RemoveQuery(int refresh) override;
    // DROP VIEW [schema].[name]; 0 for an empty name (nothing sent).
    int RemoveQuery(std::u16string name, int refresh) override;
    int RenameQuery(std::u16string newName, int refresh) override;
    int RenameQuery(std::u16string oldName, std::u16string newName, int refresh) override;
    int GetEOF() override;
    int MoveFirst() override;
    int MoveNext() override;
    // Does not move; answers 0.
    int MovePrev() override;
    // Case-sensitive.
    int MoveTo(std::u16string name) override;
    CZVDatabaseConnection* GetDatabaseConnection() override;

    // Always the empty string.
    virtual std::u16string CorrectName(std::u16string name);
    virtual std::u16string GetSpecialSymbols();

    // (Re)opens the list of the settings' schema on this connection.
    void Create(CZVMSSQLAzureDatabaseConnection* connection);
    // The SELECT text of the view at the cursor, read whole.
    std::u16string GetQueryDefinition();
    // The SELECT text of the view of this name in the set's schema; empty
    // when there is no such view.
    std::u16string GetQueryDefinitionByQueryName(std::u16string name);

    // The statement that lists the views of a schema.
    static std::u16string ListSQL(const std::u16string& schema);

protected:
    // The schema drops and renames work in: the one AddQueryEx recorded,
    // else the listed one, else the settings'.
    std::u16string WorkSchema();
    std::u16string SettingsSchema();

    CZVMSSQLAzureDatabaseConnection* m_pConnection = nullptr;
    CZVMSSQLAzureRecordsetQuery m_Query;
    std::u16string m_strSchema;
    std::u16string m_strDropSchema;
};
