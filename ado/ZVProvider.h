#pragma once

// The provider interface under the access layer. A provider opens sessions
// with a server; a session runs statements and returns the first result set
// of each (read whole), row counts and failures. The layer's connection,
// command and recordset objects are written once over this interface; the
// ODBC provider (ado/ZVOdbcProvider.h) is the default, tests install a
// scripted one.
//
// Failures are thrown as CZVComError with an HRESULT-like code and a
// description that carries every diagnostic the server or driver gave.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ado/ZVAdoConstants.h"
#include "ado/ZVAdoValue.h"
#include "frame/ZVDiagnostic.h"
#include "frame/ZVExport.h"

namespace zv {

class RowStore;

// One column of a result set.
struct ProviderColumn {
    std::u16string name;
    DataTypeEnum type = adEmpty;
    long definedSize = 0;           // characters or bytes; -1 for long values
    std::uint8_t precision = 0;
    std::uint8_t scale = 0;
    bool nullable = true;
    bool isLong = false;            // a long value (max types, text, image, xml)
    bool isRowVersion = false;      // a timestamp/rowversion column
    bool isAutoIncrement = false;
    bool isKey = false;             // part of the base table's key, when known
    // Where the column comes from, when the driver tells (else empty).
    std::u16string baseCatalog;
    std::u16string baseSchema;
    std::u16string baseTable;
    std::u16string baseColumn;
};

using ProviderRow = std::vector<ZVAdoValue>;

// The outcome of a statement (or batch).
struct ProviderResult {
    // True when a result set came back (possibly without rows); false for
    // statements that return none (DDL, SET, most EXECs of no rows).
    bool hasResultSet = false;
    std::vector<ProviderColumn> columns;
    std::vector<ProviderRow> rows;
    // Rows affected: the count of the first statement of the batch that
    // reported one, -1 when none did (as under SET NOCOUNT ON).
    long rowsAffected = -1;
    // The count of each statement that reported one, in order (never summed:
    // a trigger's or a later statement's count is not the DELETE's).
    std::vector<long> rowCounts;
    // The results of the batch after this one, in order: each later result
    // set (read whole) and each later statement that reported a row count
    // (hasResultSet false). Filled only when rows are wanted; reached with
    // Recordset::NextRecordset.
    std::vector<ProviderResult> following;
};

// One parameter of a statement, bound to a "?" marker in order.
struct ProviderParameter {
    std::u16string name;
    DataTypeEnum type = adEmpty;
    ParameterDirectionEnum direction = adParamInput;
    long size = 0;
    std::uint8_t precision = 0;
    std::uint8_t scale = 0;
    ZVAdoValue value;
};

// How a statement is run.
struct ProviderRequest {
    std::u16string sql;
    std::vector<ProviderParameter> parameters;
    // False: the caller drops the result (adExecuteNoRecords); the provider
    // may skip reading rows but still runs the batch to its end and raises
    // its errors.
    bool wantRows = true;
    // A procedure call: sql is the procedure's name when it is not a whole
    // statement (see ZVAdoCommand::SetCommandType).
    bool storedProcedure = false;
    long timeoutSeconds = 30;  // 0: no limit
    // A script's batch (OpenCursor only): a statement that fails does not end
    // the cursor; it stands on the failure (ProviderCursor::Failure) and goes
    // on with the batch's later statements where the server does, as SQL
    // Server does after most errors. The server's messages (PRINT, RAISERROR
    // of severity 10 or less) are kept for ProviderCursor::TakeMessages.
    bool continueAfterErrors = false;
};

// A cursor over the results of one statement or batch, read as they come
// from the server. It starts on the batch's first result: a result set
// (HasResultSet) or a statement's row count; statements that report
// neither are passed over. A cursor that streams holds its session busy
// until it reaches the end of the batch or is destroyed; destroying it drops
// what was not read.
class ZV_EXPORT ProviderCursor {
public:
    virtual ~ProviderCursor() = default;
    virtual bool AtEnd() const = 0;
    virtual bool HasResultSet() const = 0;
    // The columns of the current result set (empty for a count).
    virtual const std::vector<ProviderColumn>& Columns() const = 0;
    // The count of the current result when it is a statement's count, else -1.
    virtual long RowsAffected() const = 0;
    // Appends the next rows of the current result set to rows: at least one
    // and about maxRows (whole driver blocks), 0 when the result set is done.
    virtual std::size_t Fetch(std::vector<ProviderRow>& rows, std::size_t maxRows) = 0;
    // The same into the client cursor's column store (see ado/ZVRowStore.h);
    // the default goes through Fetch.
    virtual std::size_t FetchInto(RowStore& store, std::size_t maxRows);
    // Moves to the next result, dropping unread rows; false at the end.
    virtual bool NextResult() = 0;
    // With ProviderRequest::continueAfterErrors: the records of the failed
    // statement the cursor stands on (a result of its own, or the end of the
    // current result set's rows), null otherwise.
    virtual const ZVDiagnosticRecords* Failure() const { return nullptr; }
    // With ProviderRequest::continueAfterErrors: the messages the server sent
    // since the last call, in order (informational records, SQLSTATE 01xxx).
    virtual ZVDiagnosticRecords TakeMessages() { return {}; }
    // Asks the server to stop the statement; may be called from another
    // thread while this one waits in Fetch, which then fails (HY008).
    virtual void Cancel() = 0;
};

// The whole outcome of a cursor as Execute returns it: the first result set
// whole, the counts of the statements, the later results in following (when
// rows are wanted).
ZV_EXPORT ProviderResult ReadWhole(ProviderCursor& cursor, bool wantRows);
// The results from the cursor's current one to the end, each result set
// read whole, each count as a result without rows; their counts are added
// to counts.
ZV_EXPORT std::vector<ProviderResult> ReadRest(ProviderCursor& cursor, std::vector<long>& counts);

// A cursor over a result that is already in memory (what the defaults of
// OpenCursor give for providers that only read whole results).
ZV_EXPORT std::unique_ptr<ProviderCursor> CursorOver(ProviderResult result);

// What became of one parameter set of an array execution.
enum class ParamSetStatus : std::uint8_t {
    kSucceeded = 0,
    kFailed = 1,  // the server refused this set (see ProviderArrayResult::errorText)
    kNotRun = 2,  // not run: the array stopped at an earlier failure
};

struct ProviderArrayResult {
    std::vector<ParamSetStatus> status;  // one per parameter set, in order
    long rowsAffected = -1;              // over all sets that ran, -1 when unknown
    HRESULT error = S_OK;                // the first failure's code, S_OK when none
    std::u16string errorText;            // the diagnostics of the failures
};

// A statement prepared once and run many times with new parameter values.
class ZV_EXPORT ProviderStatement {
public:
    virtual ~ProviderStatement() = default;
    // Runs with these values (same count as at preparation) and this
    // time-out in seconds (0: no limit). A provider keeps the parameters
    // bound between runs and rebinds one only when its type or size changes.
    virtual ProviderResult Execute(const std::vector<ProviderParameter>& parameters, bool wantRows,
                                   long timeoutSeconds) = 0;
    // Runs the statement once for each parameter set in one call. shape
    // gives the parameters' declared types (their values are ignored);
    // sets[i][j] is the value of parameter j in set i. Failures of single
    // sets are reported in the result, failures of the whole call thrown.
    // The default runs the sets one by one through Execute.
    virtual ProviderArrayResult ExecuteArray(const std::vector<ProviderParameter>& shape,
                                             const std::vector<std::vector<ZVAdoValue>>& sets, long timeoutSeconds);
    // Runs with these values and returns a cursor that reads the results as
    // they come. The default reads them whole through Execute.
    virtual std::unique_ptr<ProviderCursor> OpenCursor(const std::vector<ProviderParameter>& parameters,
                                                       long timeoutSeconds);
};

// Bulk copy: rows sent to one table through the driver's bulk-load
// interface (the server's bulk-load protocol) instead of statements.
//
// How a value of a column is handed to the driver: in its native binary
// form where the driver converts that without loss, else as text that the
// driver converts into the column's type.
enum class BulkValueKind : std::uint8_t {
    kInt64,   // a 64-bit integer (the tinyint ... bigint columns)
    kDouble,  // an IEEE double (float, real)
    kBit,     // one byte, 0 or 1
    kText,    // text: character columns, and decimal, money and date text
    kBytes,   // bytes of any length (binary, varbinary)
    kGuid,    // the 16 bytes of a uniqueidentifier in the server's order
};

struct BulkColumn {
    int tableColumn = 0;  // 1-based position of the column in the table
    BulkValueKind kind = BulkValueKind::kText;
};

struct BulkCopyRequest {
    std::u16string table;             // the quoted two-part name, [s].[t]
    std::vector<BulkColumn> columns;  // the columns the rows supply, in the order of SetValue
    // The bulk-load hints that keep the meaning of INSERT: triggers fire,
    // constraints are checked, NULL stays NULL (not the column default).
    bool fireTriggers = true;
    bool checkConstraints = true;
    bool keepNulls = true;
    // The rows supply the identity column's values (else the server numbers them).
    bool keepIdentity = false;
};

// What the session's driver carries through its bulk copy without loss;
// everything else goes through statements.
struct BulkCopyFacts {
    bool available = false;
    bool longValues = false;      // max types, text, ntext, image beyond a few kilobytes
    bool xml = false;
    bool dateTypes = false;       // date, time, datetime2, datetimeoffset (datetime and smalldatetime always)
    bool smallMoney = false;
};

// One bulk copy in progress. Values of the next row are set column by
// column (by position in BulkCopyRequest::columns), then SendRow; Batch
// commits the rows sent since the last batch as one transaction and returns
// how many rows the server says it stored (the caller checks it against the
// rows it sent). A refused batch throws CZVComError with
// the server's diagnostics and leaves nothing of itself; the bulk copy is
// over then (open a new one). Destroying an unfinished copy ends it; rows
// sent after the last Batch are committed only by Finish.
//
// Between batches a copy may stay open for the next batch (one INSERT BULK
// and one look at the table's columns for many batches). Any other
// statement of the session ends an open copy first (its batches are
// committed already); IsOpen then says false.
class ZV_EXPORT ProviderBulkCopy {
public:
    virtual ~ProviderBulkCopy() = default;
    virtual bool IsOpen() const = 0;
    virtual void SetNull(std::size_t column) = 0;
    virtual void SetInt64(std::size_t column, std::int64_t value) = 0;
    virtual void SetDouble(std::size_t column, double value) = 0;
    virtual void SetBit(std::size_t column, bool value) = 0;
    virtual void SetText(std::size_t column, std::u16string_view value) = 0;
    // Bytes, and the 16 bytes of a GUID.
    virtual void SetBytes(std::size_t column, const std::uint8_t* data, std::size_t length) = 0;
    virtual void SendRow() = 0;
    virtual long Batch() = 0;
    // Commits what is pending and ends the copy; the count of those rows.
    virtual long Finish() = 0;
};

// One server session. All statements of a connection run here, one at a
// time; each result is read to its end before the next statement.
class ZV_EXPORT ProviderSession {
public:
    virtual ~ProviderSession() = default;
    virtual ProviderResult Execute(const ProviderRequest& request) = 0;
    // Runs the statement and returns a cursor that reads its results as they
    // come (a forward-only recordset streams through it). While it has
    // results pending, other statements of the session fail with a clear
    // error unless the driver allows several active results (MARS). The
    // default reads the results whole through Execute.
    virtual std::unique_ptr<ProviderCursor> OpenCursor(const ProviderRequest& request);
    virtual std::unique_ptr<ProviderStatement> Prepare(const ProviderRequest& request) = 0;
    // Switches the session's current database; throws when refused.
    virtual void SetCurrentCatalog(const std::u16string& name) = 0;
    virtual std::u16string GetCurrentCatalog() = 0;
    // Transactions: BeginTransaction switches autocommit off, so that every
    // later statement of the session belongs to the transaction until
    // EndTransaction commits it (true) or rolls it back (false) and switches
    // autocommit on again. Closing a session with an open transaction rolls
    // it back. The defaults refuse (adErrFeatureNotAvailable).
    virtual void BeginTransaction();
    virtual void EndTransaction(bool commit);
    // Bulk copy through the driver: what it carries (available false when
    // it has none, the default), and a copy into one table. OpenBulkCopy
    // throws when the driver refuses to start it.
    virtual BulkCopyFacts BulkCopy() const { return {}; }
    virtual std::unique_ptr<ProviderBulkCopy> OpenBulkCopy(const BulkCopyRequest& request);
    // Stops the statement running on the session; called from another
    // thread than the one waiting for it. The default does nothing.
    virtual void Cancel() {}
    // Ends the session; an open transaction is rolled back first.
    virtual void Close() = 0;
};

// What Connection::Open passes to a provider.
struct ProviderOpenRequest {
    std::u16string connectionString;  // the sqloledb form
    std::u16string user;              // when given apart from the string
    std::u16string password;          // never logged or shown
    long loginTimeoutSeconds = 15;
    long commandTimeoutSeconds = 30;
    std::u16string initialCatalog;    // DefaultDatabase set before Open, else empty
};

class Provider {
public:
    virtual ~Provider() = default;
    virtual std::unique_ptr<ProviderSession> Open(const ProviderOpenRequest& request) = 0;
};

// The process-wide provider that ZVAdoConnection::Open uses. The default is
// the ODBC provider. Set it before opening connections (not synchronised
// with connections being opened on other threads).
ZV_EXPORT void SetDefaultProvider(std::shared_ptr<Provider> provider);
ZV_EXPORT std::shared_ptr<Provider> GetDefaultProvider();
// Back to the ODBC provider.
ZV_EXPORT void ResetDefaultProvider();

// Installs a provider for the lifetime of the guard, restoring the previous
// one afterwards.
class ZV_EXPORT ScopedDefaultProvider {
public:
    explicit ScopedDefaultProvider(std::shared_ptr<Provider> provider);
    ~ScopedDefaultProvider();
    ScopedDefaultProvider(const ScopedDefaultProvider&) = delete;
    ScopedDefaultProvider& operator=(const ScopedDefaultProvider&) = delete;

private:
    std::shared_ptr<Provider> m_previous;
};

}  // namespace zv
