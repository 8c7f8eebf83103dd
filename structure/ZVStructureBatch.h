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

}  // namespace zv::structure
