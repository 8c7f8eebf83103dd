#include "connection/CZVMSSQLAzureCommand.h"

#include "ado/ZVComError.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"

CZVMSSQLAzureCommand::CZVMSSQLAzureCommand() = default;
CZVMSSQLAzureCommand::CZVMSSQLAzureCommand(const CZVMSSQLAzureCommand& other) = default;
CZVMSSQLAzureCommand& CZVMSSQLAzureCommand::operator=(const CZVMSSQLAzureCommand& other) = default;
CZVMSSQLAzureCommand::~CZVMSSQLAzureCommand() = default;

void CZVMSSQLAzureCommand::Create(CZVMSSQLAzureDatabaseConnection* connection) {
    m_pConnection = connection;
    if (connection) m_Connection = connection->GetMSSQL();
}

unsigned long CZVMSSQLAzureCommand::ExecuteSQL(std::u16string sql) {
    try {
        m_Recordset = m_Connection.Execute(std::move(sql), 0);
        if (m_Recordset.IsNull() || m_Recordset.GetState() == adStateClosed) return 0;
        const long count = m_Recordset.GetRecordCount();
        if (count != -1) return count < 0 ? 0 : static_cast<unsigned long>(count);
        unsigned long rows = 0;
        m_Recordset.MoveFirst();
        while (!m_Recordset.IsEOF()) {
            ++rows;
            m_Recordset.MoveNext();
        }
        return rows;
    } catch (const CZVComError&) {
        return 0;
    }
}

unsigned long CZVMSSQLAzureCommand::ExecuteSQL(std::u16string, CZVMSSQLAzureRecordsetQuery*, int) { return 0; }

CZVDatabaseConnection* CZVMSSQLAzureCommand::GetDatabaseConnection() { return m_pConnection; }
