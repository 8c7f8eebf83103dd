// Structure statements sent as one all-or-nothing batch.

#include "structure/ZVStructureBatch.h"

#include "ado/ZVAdoConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/ZVAccessErrors.h"
#include "frame/CZVMSSQLAzureException.h"

namespace zv::structure {

std::u16string InTransaction(const std::u16string& statements) {
    return u"SET XACT_ABORT ON; BEGIN TRANSACTION; " + statements + u" COMMIT TRANSACTION; SET XACT_ABORT OFF;";
}

int RunTransaction(CZVMSSQLAzureDatabaseConnection* connection, const std::u16string& batch) {
    if (connection == nullptr) return 0;
    try {
        return connection->RunSQL(batch);
    } catch (const CZVMSSQLAzureException&) {
        try {
            connection->RunSQL(u"IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION; SET XACT_ABORT OFF;");
        } catch (const CZVMSSQLAzureException&) {
            // The first failure is the one worth reporting.
        }
        throw;
    }
}

TransactionGuard::TransactionGuard(CZVMSSQLAzureDatabaseConnection& connection) : m_connection(connection) {
    zv::AccessCall([&] {
        ZVAdoConnection session = m_connection.GetMSSQL();
        if (session.GetTransactionLevel() > 0) return;
        session.BeginTrans();
        m_owner = true;
    });
}

TransactionGuard::~TransactionGuard() {
    if (!m_owner || m_done) return;
    try {
        zv::AccessCall([&] { m_connection.GetMSSQL().RollbackTrans(); });
    } catch (...) {
        // The failure that left the scope is the one worth reporting; a
        // lost session has rolled back by itself.
    }
}

void TransactionGuard::Commit() {
    if (!m_owner || m_done) return;
    m_done = true;
    zv::AccessCall([&] { m_connection.GetMSSQL().CommitTrans(); });
}

}  // namespace zv::structure
