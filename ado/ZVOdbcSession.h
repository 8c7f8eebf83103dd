#pragma once

// One ODBC connection as a provider session: statements run on it one at a
// time and every result is read whole before the call returns.

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "ado/ZVOdbcApi.h"
#include "ado/ZVOdbcBulk.h"
#include "ado/ZVOdbcDriverTraits.h"
#include "ado/ZVProvider.h"

namespace zv {

class SessionBulkCopy;

class OdbcSession : public ProviderSession {
public:
    // Connects with an ODBC connection string as it stands (the provider
    // translates the library's connection string first). The string is not
    // kept. Throws CZVComError with the driver's diagnostics.
    // With bulkCopy the driver's bulk copy is switched on before connecting
    // (SQL_COPT_SS_BCP; only for the SQL Server drivers).
    static std::unique_ptr<OdbcSession> Connect(const std::u16string& odbcConnectionString, long loginTimeoutSeconds,
                                                bool bulkCopy = false);
    ~OdbcSession() override;

    ProviderResult Execute(const ProviderRequest& request) override;
    // A cursor on a statement handle of its own that fetches block by block
    // as it is read (FreeTDS: no other statement until it is done).
    std::unique_ptr<ProviderCursor> OpenCursor(const ProviderRequest& request) override;
    std::unique_ptr<ProviderStatement> Prepare(const ProviderRequest& request) override;
    void SetCurrentCatalog(const std::u16string& name) override;
    std::u16string GetCurrentCatalog() override;
    void BeginTransaction() override;
    void EndTransaction(bool commit) override;
    void Cancel() override;
    void Close() override;
    BulkCopyFacts BulkCopy() const override;
    std::unique_ptr<ProviderBulkCopy> OpenBulkCopy(const BulkCopyRequest& request) override;
    const OdbcDriverTraits& Traits() const;

    // Shared by the session and its prepared statements.
    struct Shared {
        SQLHDBC dbc = nullptr;
        bool open = false;
        bool lost = false;
        bool inTransaction = false;  // autocommit is off
        int streamingCursors = 0;    // cursors with results pending
        bool bulkCopyOn = false;     // the driver took SQL_COPT_SS_BCP before connecting
        // The session's bulk copy while it is open; every other statement
        // ends it first (EndBulkCopy).
        SessionBulkCopy* bulkCopy = nullptr;
        // Microsoft's bcp functions, looked up once (loaded: looked up).
        bool bcpLooked = false;
        MicrosoftBcpFunctions bcp;
        void EndBulkCopy();
        OdbcDriverTraits traits;
        std::set<SQLHSTMT> statements;
        // Guards changes of statements against Cancel from another thread.
        std::mutex statementsLock;
        void Require();  // throws when closed or lost
        // Also throws while a streaming cursor has results pending and the
        // driver allows no second active statement.
        void RequireIdle();
        ~Shared();
        // Rolls an open transaction back, disconnects and frees the handles;
        // the connection handle is freed even when the driver refuses to
        // disconnect.
        void Disconnect();
    };

private:
    OdbcSession() = default;
    std::shared_ptr<Shared> m_shared;
    SQLHSTMT m_direct = nullptr;
};


// Throws the diagnostics of a handle as CZVComError.
[[noreturn]] void ThrowOdbc(SQLSMALLINT handleType, SQLHANDLE handle, bool connecting, OdbcSession::Shared* shared,
                            const char16_t* context);
// The same for records already read from the handle.
[[noreturn]] void ThrowOdbcRecords(const std::vector<ZVDiagnosticRecord>& records, OdbcSession::Shared* shared,
                                   bool connecting = false, const char16_t* context = u"");

}  // namespace zv
