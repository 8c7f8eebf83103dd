#pragma once

// Diagnostic records of the ODBC driver and the HRESULT-like codes they
// become.

#include <string>
#include <vector>

#include "ado/ZVComError.h"
#include "frame/ZVDiagnostic.h"
#include "ado/ZVOdbcApi.h"

namespace zv {

using OdbcDiagRecord = ZVDiagnosticRecord;

// All diagnostic records of a handle, in order, with the server's
// procedure, line and severity where the driver reports them.
std::vector<OdbcDiagRecord> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle);

// "message [SQLSTATE 42S02, native error 208]" for each record, one per
// line; informational records (SQLSTATE 01xxx) are left out when an error
// record is present.
std::u16string JoinDiagnostics(const std::vector<OdbcDiagRecord>& records);

// The code for a failure (see docs/ODBC.md): the first error record decides.
HRESULT MapDiagnostics(const std::vector<OdbcDiagRecord>& records, bool connecting);

// True when a record says the connection is gone (SQLSTATE 08xxx).
bool IsConnectionLost(const std::vector<OdbcDiagRecord>& records);

}  // namespace zv
