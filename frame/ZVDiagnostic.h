#pragma once

// One diagnostic record of a failure as the driver reported it. Kept beside
// the joined description so that callers can ask for SQLSTATE 42S02 or native
// error 208 instead of searching message text.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/ZVExport.h"

struct ZVDiagnosticRecord {
    ZVDiagnosticRecord() = default;
    ZVDiagnosticRecord(std::u16string state, long native, std::u16string text, std::u16string proc = {},
                       long lineNumber = 0, int severityClass = 0)
        : sqlState(std::move(state)),
          nativeError(native),
          message(std::move(text)),
          procedure(std::move(proc)),
          line(lineNumber),
          severity(severityClass) {}

    std::u16string sqlState;   // five characters, "" when the failure did not come from the driver
    long nativeError = 0;      // the server's error number (208: invalid object name)
    std::u16string message;    // the driver's or server's text
    std::u16string procedure;  // the server's procedure, trigger or batch name, where given
    long line = 0;             // the line within that procedure or batch, 0 when unknown
    int severity = 0;          // the server's severity (class), 0 when unknown
};

using ZVDiagnosticRecords = std::vector<ZVDiagnosticRecord>;

namespace zv {
// True when any record has this SQLSTATE (exact, or a two-character class
// such as "08" matching every 08xxx state).
ZV_EXPORT bool HasSqlState(const ZVDiagnosticRecords& records, std::u16string_view state);
// True when any record carries this native (server) error number.
ZV_EXPORT bool HasNativeError(const ZVDiagnosticRecords& records, long nativeError);
}  // namespace zv
