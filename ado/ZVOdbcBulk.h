#pragma once

// Bulk copy through an ODBC driver. Both SQL Server drivers implement the
// same bcp calls (init, control, bind, colptr, sendrow, batch, done), reached
// differently: FreeTDS's driver as connection attributes 1500 + n set with a
// pointer to the call's arguments, Microsoft's driver as exported bcp_*
// functions on its own connection handle. BcpCalls is that set of calls;
// OdbcBulkCopy writes the rows through it, whichever driver it is.
//
// Every column is bound once with a 4-byte length prefix in front of its
// value (-1 for NULL); a value longer than the column's buffer moves the
// column to a larger buffer (colptr).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ado/ZVOdbcApi.h"
#include "ado/ZVOdbcDriverTraits.h"
#include "ado/ZVProvider.h"
#include "frame/ZVExport.h"

namespace zv {

// Host types of the bcp calls (the same numbers in both drivers).
enum BcpHostType : int {
    kBcpChar = 0x2F,      // narrow text in the client character set (UTF-8)
    kBcpNChar = 0xEF,     // UTF-16 text (Microsoft's driver)
    kBcpBinary = 0x2D,
    kBcpBit = 0x32,
    kBcpInt8 = 0x7F,
    kBcpFloat8 = 0x3E,
    kBcpUniqueId = 0x24,
};

inline constexpr int kBcpVarLenData = -10;  // SQL_VARLEN_DATA: the length comes from the prefix

// The driver's bcp calls. Each returns false (or -1 for the counts) on
// failure, with the diagnostics on the connection handle.
class ZV_EXPORT BcpCalls {
public:
    virtual ~BcpCalls() = default;
    virtual bool Init(const std::u16string& table) = 0;
    // The bulk-load hints as one text ("FIRE_TRIGGERS,CHECK_CONSTRAINTS").
    virtual bool Hints(const std::u16string& hints) = 0;
    virtual bool KeepIdentity() = 0;
    // NULL values stay NULL instead of taking the column default; false when
    // the driver has no such option (the KEEP_NULLS hint then says it).
    virtual bool KeepNulls() = 0;
    virtual bool Bind(const std::uint8_t* data, int prefixLength, int dataLength, int hostType, int tableColumn) = 0;
    virtual bool ColPtr(const std::uint8_t* data, int tableColumn) = 0;
    virtual bool SendRow() = 0;
    virtual int Batch() = 0;
    virtual int Done() = 0;
    // Whether Done must still be called after a failed batch (Microsoft's
    // driver frees the copy there; FreeTDS's has already ended it and would
    // send a stray end of message).
    virtual bool DoneAfterFailure() const = 0;
    // KEEP_NULLS goes in the hints (FreeTDS has no option for it).
    virtual bool KeepNullsAsHint() const = 0;
    // How text is bound: UTF-8 (FreeTDS, whose client character set is
    // UTF-8) or UTF-16 (Microsoft's driver).
    virtual bool Utf16Text() const = 0;
    // The driver's diagnostics of the last failed call.
    virtual void ThrowLast(const char16_t* context) = 0;
};

// FreeTDS's calls through SQLSetConnectAttr on the driver manager's handle.
ZV_EXPORT std::unique_ptr<BcpCalls> FreeTdsBcpCalls(SQLHDBC dbc, std::function<void(const char16_t*)> thrower);

// Microsoft's exported functions, found in the loaded driver library, on
// the driver's own connection handle (SQL_DRIVER_HDBC). Null when the
// driver library or a function is not found.
struct MicrosoftBcpFunctions {
    using Init = SQLRETURN (*)(void*, const SQLWCHAR*, const SQLWCHAR*, const SQLWCHAR*, int);
    using Control = SQLRETURN (*)(void*, int, void*);
    using Bind = SQLRETURN (*)(void*, const std::uint8_t*, int, std::int32_t, const std::uint8_t*, int, int, int);
    using ColPtr = SQLRETURN (*)(void*, const std::uint8_t*, int);
    using SendRow = SQLRETURN (*)(void*);
    using Count = std::int32_t (*)(void*);
    Init init = nullptr;
    Control control = nullptr;
    Bind bind = nullptr;
    ColPtr colptr = nullptr;
    SendRow sendrow = nullptr;
    Count batch = nullptr;
    Count done = nullptr;
};
// The functions of the driver library (its file name as SQL_DRIVER_NAME
// gives it, already loaded by the driver manager); all null when missing.
ZV_EXPORT MicrosoftBcpFunctions LoadMicrosoftBcp(const std::u16string& driverLibrary);
ZV_EXPORT std::unique_ptr<BcpCalls> MicrosoftBcpCalls(void* driverDbc, const MicrosoftBcpFunctions& functions,
                                                      std::function<void(const char16_t*)> thrower);

// A bulk copy over the calls; opens it (init, hints, binds) on construction.
ZV_EXPORT std::unique_ptr<ProviderBulkCopy> OpenOdbcBulkCopy(std::unique_ptr<BcpCalls> calls,
                                                             const BulkCopyRequest& request);

}  // namespace zv
