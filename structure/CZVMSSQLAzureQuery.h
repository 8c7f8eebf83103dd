#pragma once

#include <cstdint>
#include <string>

#include "frame/ZVExport.h"
#include "structure/CZVQuery.h"

class CZVMSSQLAzureDatabaseConnection;
class CZVMSSQLAzureQueryInfo;
class CZVQueryInfo;

// One view to create on the server from its description:
//
//   CZVMSSQLAzureQuery view(&info);
//   view.SetDBConnection(&connection);
//   view.Write();   // CREATE VIEW [schema].[name] AS (SELECT ...)
class ZV_EXPORT CZVMSSQLAzureQuery : public CZVQuery {
public:
    CZVMSSQLAzureQuery();
    // Keeps a copy of the description.
    explicit CZVMSSQLAzureQuery(CZVMSSQLAzureQueryInfo* info);
    CZVMSSQLAzureQuery(const CZVMSSQLAzureQuery& other);
    CZVMSSQLAzureQuery& operator=(const CZVMSSQLAzureQuery& other);
    ~CZVMSSQLAzureQuery() override;

    CZVQueryInfo* GetQueryInfo() override;
    // CREATE VIEW [schema].[name] AS (select) in the settings' schema, the
    // SELECT built from the description's statement trees, or its SQL text
    // when it has no trees. Throws when there is no connection or no SELECT.
    void Write() override;
    void SetDBConnection(CZVDatabaseConnection* connection) override;

    // A new description with this name and SELECT text (the connection is
    // not kept: Write uses the one SetDBConnection gave).
    void Create(CZVMSSQLAzureDatabaseConnection* connection, std::u16string name, std::u16string sql);
    std::int16_t GetCountParams() const { return m_nCountParams; }

    // The statement Write sends for a description in a schema.
    static std::u16string BuildCreateSQL(CZVQueryInfo* info, const std::u16string& schema);

protected:
    CZVDatabaseConnection* m_pConnection = nullptr;
    CZVQueryInfo* m_pQueryInfo = nullptr;  // owned
    std::int16_t m_nCountParams = 0;
};
