#pragma once

// ZVAdoConnection: one session with a server through the current provider
// (see ado/ZVProvider.h). A counted reference: copies share the connection.
// A default-constructed object is a new, closed connection; Null() gives an
// empty reference on which every operation throws CZVComError(E_POINTER).

#include <memory>
#include <string>
#include <vector>

#include "ado/ZVAdoConstants.h"
#include "ado/ZVAdoValue.h"
#include "ado/ZVProvider.h"
#include "frame/ZVExport.h"

class ZVAdoRecordset;

namespace zv {
class AdoConnectionImpl;
class Provider;
class ProviderCursor;
}  // namespace zv

class ZV_EXPORT ZVAdoConnection {
public:
    ZVAdoConnection();
    static ZVAdoConnection Null();
    bool IsNull() const { return !m_impl; }

    // Opens the session: the connection string (the sqloledb form of the
    // connection settings), user and password (either may be empty when the
    // string carries them) and options (0). Throws CZVComError on failure.
    void Open(std::u16string connectionString = u"", std::u16string user = u"", std::u16string password = u"",
              long options = 0);
    void Close();
    long GetState() const;  // adStateOpen or adStateClosed

    // Runs a statement. With adExecuteNoRecords the result is not kept and a
    // null recordset reference comes back; otherwise a recordset holding the
    // first result set of the statement (closed when it returned none).
    // Errors anywhere in the batch are thrown.
    ZVAdoRecordset Execute(std::u16string sql, long options = 0);
    // The same, giving the number of rows the statement affected: the count
    // of the batch's first statement that reported one (-1 when none did,
    // as under SET NOCOUNT ON). Counts are never summed over a batch; each
    // statement's count is in GetLastRowCounts().
    ZVAdoRecordset Execute(std::u16string sql, long* recordsAffected, long options);
    // The row count of each statement of the last Execute on this
    // connection (Connection::Execute or Command::Execute), in order; only
    // statements that reported one.
    std::vector<long> GetLastRowCounts() const;
    // Runs a script's batch and gives a cursor over its results in the
    // server's order: result sets (rows read as they come), statements' row
    // counts, and failed statements as results of their own
    // (ProviderCursor::Failure), after which the batch goes on where the
    // server goes on; the server's messages come from TakeMessages. A lost
    // session is thrown. The session is busy until the cursor reaches the
    // end of the batch or is destroyed.
    std::unique_ptr<zv::ProviderCursor> ExecuteScript(std::u16string sql);

    // Transactions, as ADO names them. BeginTrans switches autocommit off:
    // every later statement of the connection (prepared ones included)
    // belongs to the transaction until CommitTrans or RollbackTrans, which
    // switch autocommit on again. BeginTrans returns the nesting level (1);
    // a nested BeginTrans is refused (adErrIllegalOperation), as SQL
    // Server's OLE DB providers refuse it, and so are CommitTrans and
    // RollbackTrans without an open transaction. A commit that fails is
    // rolled back and thrown. Close (or the last reference going) with an
    // open transaction rolls it back before disconnecting.
    //
    //   conn.BeginTrans();
    //   try { conn.Execute(u"INSERT ...", adExecuteNoRecords); conn.CommitTrans(); }
    //   catch (...) { conn.RollbackTrans(); throw; }
    long BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    long GetTransactionLevel() const;  // 0 or 1

    // The driver's bulk copy (see ado/ZVProvider.h): what it carries
    // (available false when the connection is closed or the driver has
    // none) and a copy into one table of the connection's database.
    zv::BulkCopyFacts GetBulkCopyFacts() const;
    std::unique_ptr<zv::ProviderBulkCopy> OpenBulkCopy(const zv::BulkCopyRequest& request);

    // Stops the statement that runs on this connection: call it from
    // another thread than the one waiting in Execute, Open or MoveNext,
    // which then fails with DB_E_ABORTLIMITREACHED (cancelled, SQLSTATE
    // HY008). Nothing happens when nothing runs. The connection stays open.
    void Cancel();

    void SetConnectionString(std::u16string s);
    std::u16string GetConnectionString() const;  // without the password
    void SetMode(long mode);
    long GetMode() const;
    void SetConnectionTimeout(long seconds);
    long GetConnectionTimeout() const;  // default 15
    void SetCommandTimeout(long seconds);
    long GetCommandTimeout() const;     // default 30; 0 waits without end
    void SetCursorLocation(long location);
    long GetCursorLocation() const;     // default adUseServer
    // The current database; setting it on an open connection switches the
    // session's catalog and throws CZVComError when the server refuses.
    void SetDefaultDatabase(std::u16string name);
    std::u16string GetDefaultDatabase() const;

    // Uses this provider instead of the process-wide default for the next
    // Open (for tests and special set-ups).
    void SetProvider(std::shared_ptr<zv::Provider> provider);

    bool operator==(const ZVAdoConnection& o) const { return m_impl == o.m_impl; }

    // Layer internals.
    explicit ZVAdoConnection(std::shared_ptr<zv::AdoConnectionImpl> impl);
    zv::AdoConnectionImpl& Impl() const;  // throws E_POINTER when null
    const std::shared_ptr<zv::AdoConnectionImpl>& ImplPtr() const { return m_impl; }

private:
    void EndTrans(bool commit);
    std::shared_ptr<zv::AdoConnectionImpl> m_impl;
};
