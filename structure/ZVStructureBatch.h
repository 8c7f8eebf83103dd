#pragma once

// Running several structure statements as one unit: the batch text and the
// way it is sent.

#include <string>

#include "frame/ZVExport.h"

class CZVMSSQLAzureDatabaseConnection;

namespace zv::structure {

// The statements wrapped so that the server runs them in one transaction
// with XACT_ABORT on: the first failing statement rolls back all before it.
ZV_EXPORT std::u16string InTransaction(const std::u16string& statements);

// Sends a batch made by InTransaction through RunSQL and returns its result.
// When the server rejects it, the transaction is rolled back (if still
// open) and XACT_ABORT set off again before the failure is passed on.
ZV_EXPORT int RunTransaction(CZVMSSQLAzureDatabaseConnection* connection, const std::u16string& batch);

// A transaction of the connection for the lifetime of the guard: opened by
// the constructor, committed by Commit, rolled back by the destructor when
// Commit was not reached (a statement failed, an exception left the
// scope). Inside a transaction that is already open the guard joins it and
// leaves commit and rollback to its owner.
//
//   zv::structure::TransactionGuard transaction(connection);
//   connection.RunSQL(first); connection.RunSQL(second);
//   transaction.Commit();
class ZV_EXPORT TransactionGuard {
public:
    explicit TransactionGuard(CZVMSSQLAzureDatabaseConnection& connection);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;
    void Commit();

private:
    CZVMSSQLAzureDatabaseConnection& m_connection;
    bool m_owner = false;
    bool m_done = false;
};

}  // namespace zv::structure
