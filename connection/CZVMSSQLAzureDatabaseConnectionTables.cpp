// The connection's table set: made on first use and bound to this connection.

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "structure/CZVMSSQLAzureTableSet.h"

CZVMSSQLAzureTableSet* CZVMSSQLAzureDatabaseConnection::GetTableSet() {
    if (!m_pTableSet) {
        m_pTableSet = std::make_shared<CZVMSSQLAzureTableSet>();
        // A host that creates a table straight away needs the set bound;
        // the list is opened only when there is a session to ask.
        if (IsOpen()) m_pTableSet->Create(this);
    }
    return m_pTableSet.get();
}
