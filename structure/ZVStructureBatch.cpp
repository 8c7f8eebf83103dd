// Structure statements sent as one all-or-nothing batch.

#include "structure/ZVStructureBatch.h"

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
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

}  // namespace zv::structure
