#pragma once

#include <string>

#include "ado/ZVAdoConnection.h"
#include "ado/ZVAdoRecordset.h"
#include "connection/CZVCommand.h"
#include "frame/ZVExport.h"

class CZVMSSQLAzureDatabaseConnection;
class CZVMSSQLAzureRecordsetQuery;

// Runs single statements on a connection and counts the rows they return.
class ZV_EXPORT CZVMSSQLAzureCommand : public CZVCommand {
public:
    CZVMSSQLAzureCommand();
    CZVMSSQLAzureCommand(const CZVMSSQLAzureCommand& other);
    CZVMSSQLAzureCommand& operator=(const CZVMSSQLAzureCommand& other);
    ~CZVMSSQLAzureCommand() override;

    // Binds the command to the connection's session.
    void Create(CZVMSSQLAzureDatabaseConnection* connection);
    // The number of rows the statement returned; 0 when it returned none
    // or failed (failures are not reported).
    unsigned long ExecuteSQL(std::u16string sql) override;
    // Kept for hosts; does nothing and returns 0.
    unsigned long ExecuteSQL(std::u16string sql, CZVMSSQLAzureRecordsetQuery* query, int flag);
    CZVDatabaseConnection* GetDatabaseConnection() override;

private:
    ZVAdoConnection m_Connection;
    ZVAdoRecordset m_Recordset;
    CZVMSSQLAzureDatabaseConnection* m_pConnection = nullptr;
};
