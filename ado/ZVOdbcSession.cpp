// One ODBC connection as a provider session: statements, prepared statements, parameter arrays, results, transactions.
#include "ado/ZVOdbcSession.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "ado/ZVAdoConstants.h"
#include "ado/ZVOdbcBulk.h"
#include "ado/ZVOdbcConnectionString.h"
#include "ado/ZVOdbcDiagnostics.h"
#include "ado/ZVOdbcTypes.h"
#include "ado/ZVRowStore.h"
#include "frame/ZVString.h"

namespace zv {

namespace {

SQLHENV Environment() {
    static SQLHENV env = [] {
        SQLHENV h = nullptr;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h))) return SQLHENV(nullptr);
        // ODBC 3.80: the driver manager passes the drivers' own C types
        // (SQL Server's time and datetimeoffset structures) only to an
        // application of that version. A manager that does not know it
        // gets plain 3.x.
        if (!SQL_SUCCEEDED(SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3_80), 0)))
            SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return h;
    }();
    if (!env) throw CZVComError(E_FAIL, u"The ODBC driver manager could not be initialised.");
    return env;
}

const char16_t* kLost = u"The connection to the server was lost; open the connection again.";

}  // namespace

void ThrowOdbc(SQLSMALLINT handleType, SQLHANDLE handle, bool connecting, OdbcSession::Shared* shared,
               const char16_t* context) {
    ThrowOdbcRecords(ReadDiagnostics(handleType, handle), shared, connecting, context);
}

void ThrowOdbcRecords(const std::vector<OdbcDiagRecord>& records, OdbcSession::Shared* shared, bool connecting,
                      const char16_t* context) {
    std::u16string text = JoinDiagnostics(records);
    if (IsConnectionLost(records) && shared && !connecting) {
        shared->lost = true;
        text = std::u16string(kLost) + u"\n" + text;
    }
    if (context && *context) text = std::u16string(context) + u": " + text;
    throw CZVComError(MapDiagnostics(records, connecting), text, records);
}

// ------------------------------------------------------------------ Shared

void OdbcSession::Shared::Require() {
    if (!open) throw CZVComError(AdoErrorCode(adErrObjectClosed), u"Operation is not allowed when the connection is closed.");
    if (lost) throw CZVComError(E_FAIL, kLost);
}

// A bulk copy registered with its session, so that another statement
// ends it first: between batches the driver's session is in the middle of
// a bulk load, where a statement would break the protocol.
class SessionBulkCopy final : public ProviderBulkCopy {
public:
    SessionBulkCopy(std::shared_ptr<OdbcSession::Shared> shared, std::unique_ptr<ProviderBulkCopy> inner)
        : m_shared(std::move(shared)), m_inner(std::move(inner)) {
        m_shared->bulkCopy = this;
    }
    ~SessionBulkCopy() override {
        if (m_shared->bulkCopy == this) m_shared->bulkCopy = nullptr;
    }
    bool IsOpen() const override { return m_inner->IsOpen(); }
    void SetNull(std::size_t c) override { m_inner->SetNull(c); }
    void SetInt64(std::size_t c, std::int64_t v) override { m_inner->SetInt64(c, v); }
    void SetDouble(std::size_t c, double v) override { m_inner->SetDouble(c, v); }
    void SetBit(std::size_t c, bool v) override { m_inner->SetBit(c, v); }
    void SetText(std::size_t c, std::u16string_view v) override { m_inner->SetText(c, v); }
    void SetBytes(std::size_t c, const std::uint8_t* d, std::size_t n) override { m_inner->SetBytes(c, d, n); }
    void SendRow() override {
        m_inner->SendRow();
        ++m_pending;
    }
    long Batch() override {
        m_pending = 0;
        return m_inner->Batch();
    }
    long Finish() override {
        m_pending = 0;
        if (m_shared->bulkCopy == this) m_shared->bulkCopy = nullptr;
        return m_inner->Finish();
    }
    // Before another statement: an idle copy is finished (nothing is
    // pending, its batches are committed); rows sent without a batch
    // refuse the statement instead of being committed unasked.
    void EndForStatement() {
        if (m_pending > 0)
            throw CZVComError(AdoErrorCode(adErrIllegalOperation),
                              u"The connection is sending the rows of a bulk copy; end its batch before running "
                              u"another statement.");
        m_shared->bulkCopy = nullptr;
        if (m_inner->IsOpen()) m_inner->Finish();
    }

private:
    std::shared_ptr<OdbcSession::Shared> m_shared;
    std::unique_ptr<ProviderBulkCopy> m_inner;
    long m_pending = 0;
};

void OdbcSession::Shared::EndBulkCopy() {
    if (bulkCopy) bulkCopy->EndForStatement();
}

void OdbcSession::Shared::RequireIdle() {
    Require();
    EndBulkCopy();
    if (streamingCursors > 0 && !traits.multipleActiveResults)
        throw CZVComError(AdoErrorCode(adErrIllegalOperation),
                          u"The connection is still reading the rows of a forward-only recordset; read it to its end or "
                          u"close it before running another statement (the driver allows one active result per "
                          u"connection).");
}

void OdbcSession::Shared::Disconnect() {
    if (!dbc) return;
    if (bulkCopy && open && !lost) {
        try {
            EndBulkCopy();
        } catch (...) {
            // Closing goes on; the copy's unbatched rows are not written.
        }
    }
    bulkCopy = nullptr;
    {
        std::lock_guard<std::mutex> lock(statementsLock);
        for (SQLHSTMT s : statements) SQLFreeHandle(SQL_HANDLE_STMT, s);
        statements.clear();
    }
    if (open) {
        // An open transaction is rolled back before the session goes (a
        // driver refuses to disconnect in the middle of one, SQLSTATE 25000,
        // and the connection handle would then leak).
        if (inTransaction) SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
        inTransaction = false;
        if (!SQL_SUCCEEDED(SQLDisconnect(dbc))) {
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
            SQLDisconnect(dbc);
        }
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    dbc = nullptr;
    open = false;
}

OdbcSession::Shared::~Shared() { Disconnect(); }

// ------------------------------------------------------------- statements

namespace {

SQLHSTMT AllocStatement(OdbcSession::Shared& shared) {
    shared.Require();
    SQLHSTMT h = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, shared.dbc, &h)))
        ThrowOdbc(SQL_HANDLE_DBC, shared.dbc, false, &shared, u"");
    std::lock_guard<std::mutex> lock(shared.statementsLock);
    shared.statements.insert(h);
    return h;
}

void FreeStatement(OdbcSession::Shared& shared, SQLHSTMT h) {
    std::lock_guard<std::mutex> lock(shared.statementsLock);
    if (h && shared.statements.erase(h)) SQLFreeHandle(SQL_HANDLE_STMT, h);
}

void SetTimeout(SQLHSTMT h, long seconds) {
    SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds < 0 ? 0 : seconds)),
                   0);
}

void BindOne(OdbcSession::Shared& shared, SQLHSTMT h, std::size_t index, OdbcParamBinding& b) {
    const SQLRETURN rc = SQLBindParameter(h, static_cast<SQLUSMALLINT>(index + 1), SQL_PARAM_INPUT, b.cType, b.sqlType,
                                          b.columnSize, b.decimalDigits, b.buffer.data(),
                                          static_cast<SQLLEN>(b.buffer.size()), &b.indicator);
    if (!SQL_SUCCEEDED(rc)) ThrowOdbc(SQL_HANDLE_STMT, h, false, &shared, u"");
}

void CheckExecuted(OdbcSession::Shared& shared, SQLHSTMT h, SQLRETURN rc) {
    if (rc == SQL_NEED_DATA) throw CZVComError(E_FAIL, u"The driver asked for parameter data that was not bound.");
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) ThrowOdbc(SQL_HANDLE_STMT, h, false, &shared, u"");
}

std::u16string ColumnText(SQLHSTMT h, SQLUSMALLINT col, SQLUSMALLINT field) {
    SQLWCHAR buf[512];
    SQLSMALLINT len = 0;
    const SQLRETURN rc = SQLColAttributeW(h, col, field, buf, sizeof buf, &len, nullptr);
    if (!SQL_SUCCEEDED(rc) || len <= 0) return u"";
    std::size_t units = static_cast<std::size_t>(len) / sizeof(SQLWCHAR);
    if (units >= 512) units = 511;
    std::u16string s = FromOdbcText(buf, units);
    if (auto z = s.find(u'\0'); z != std::u16string::npos) s.resize(z);
    return s;
}

SQLLEN ColumnNumber(SQLHSTMT h, SQLUSMALLINT col, SQLUSMALLINT field) {
    SQLLEN v = 0;
    if (!SQL_SUCCEEDED(SQLColAttributeW(h, col, field, nullptr, 0, nullptr, &v))) return 0;
    return v;
}

std::vector<OdbcColumnPlan> DescribeColumns(OdbcSession::Shared& shared, SQLHSTMT h, SQLSMALLINT count) {
    std::vector<OdbcColumnPlan> plans;
    plans.reserve(static_cast<std::size_t>(count));
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
        std::u16string name(256, u'\0');
        SQLSMALLINT nameLen = 0, sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLULEN size = 0;
        SQLRETURN rc = SQLDescribeColW(h, i, OdbcText(name), static_cast<SQLSMALLINT>(name.size()), &nameLen, &sqlType,
                                       &size, &digits, &nullable);
        if (!SQL_SUCCEEDED(rc)) ThrowOdbc(SQL_HANDLE_STMT, h, false, &shared, u"");
        if (nameLen >= static_cast<SQLSMALLINT>(name.size())) {
            name.assign(static_cast<std::size_t>(nameLen) + 1, u'\0');
            rc = SQLDescribeColW(h, i, OdbcText(name), static_cast<SQLSMALLINT>(name.size()), &nameLen, &sqlType, &size,
                                 &digits, &nullable);
            if (!SQL_SUCCEEDED(rc)) ThrowOdbc(SQL_HANDLE_STMT, h, false, &shared, u"");
        }
        name.resize(static_cast<std::size_t>(std::max<SQLSMALLINT>(nameLen, 0)));
        OdbcColumnPlan plan = PlanColumn(name, sqlType, size, digits, nullable, ColumnText(h, i, SQL_DESC_TYPE_NAME),
                                         shared.traits.serverDateTimeTypes);
        plan.column.baseTable = ColumnText(h, i, SQL_DESC_BASE_TABLE_NAME);
        if (!plan.column.baseTable.empty()) {
            plan.column.baseColumn = ColumnText(h, i, SQL_DESC_BASE_COLUMN_NAME);
            plan.column.baseSchema = ColumnText(h, i, SQL_DESC_SCHEMA_NAME);
            plan.column.baseCatalog = ColumnText(h, i, SQL_DESC_CATALOG_NAME);
        }
        plan.column.isAutoIncrement = ColumnNumber(h, i, SQL_DESC_AUTO_UNIQUE_VALUE) == SQL_TRUE;
        plans.push_back(std::move(plan));
    }
    return plans;
}

[[noreturn]] void ThrowTruncated(const OdbcColumnPlan& plan) {
    throw CZVComError(DB_E_CANTCONVERTVALUE,
                      Format(u"The driver returned a value longer than the declared size of the column \"%s\"; it was "
                             u"not read to avoid losing data.",
                             plan.column.name));
}

// One value read with SQLGetData, in chunks for text and bytes.
// One value read with SQLGetData, in chunks for text and bytes. scratch is
// the caller's chunk buffer, kept from value to value: a value that fits one
// chunk (the common case) is made straight from it.
ZVAdoValue GetDataValue(OdbcSession::Shared& shared, SQLHSTMT h, SQLUSMALLINT col, const OdbcColumnPlan& p,
                        std::vector<std::uint8_t>& scratch) {
    if (p.kind != OdbcValueKind::kText && p.kind != OdbcValueKind::kBinary) {
        std::uint8_t buf[128] = {0};
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(h, col, p.cType, buf, sizeof buf, &ind);
        if (!SQL_SUCCEEDED(rc)) ThrowOdbc(SQL_HANDLE_STMT, h, false, &shared, u"");
        return ValueFromBuffer(p, buf, ind);
    }
    const bool text = p.kind == OdbcValueKind::kText;
    const std::size_t chunk = 64 * 1024;
    if (scratch.size() < chunk + 2) scratch.resize(chunk + 2);
    // With more data to come the buffer is full (text: less its terminator).
    const std::size_t room = text ? chunk - 2 : chunk;
    std::vector<std::uint8_t> all;
    bool any = false;
    while (true) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(h, col, p.cType, scratch.data(), static_cast<SQLLEN>(chunk), &ind);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) ThrowOdbc(SQL_HANDLE_STMT, h, false, &shared, u"");
        if (ind == SQL_NULL_DATA) {
            if (!any) return ZVAdoValue::Null();
            break;
        }
        const bool last = rc == SQL_SUCCESS || (ind != SQL_NO_TOTAL && static_cast<std::size_t>(ind) <= room);
        const std::size_t got = last && ind != SQL_NO_TOTAL ? static_cast<std::size_t>(ind) : room;
        if (last && !any) return ValueFromBuffer(p, scratch.data(), static_cast<SQLLEN>(got));
        any = true;
        all.insert(all.end(), scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(got));
        if (last) break;
    }
    return ValueFromLong(p, std::move(all));
}

std::u16string InfoText(SQLHDBC dbc, SQLUSMALLINT what) {
    SQLWCHAR text[256] = {0};
    SQLSMALLINT bytes = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc, what, text, sizeof text - sizeof(SQLWCHAR), &bytes))) return u"";
    std::size_t units = bytes > 0 ? static_cast<std::size_t>(bytes) / sizeof(SQLWCHAR) : 0;
    if (units > 255) units = 255;
    std::u16string s = FromOdbcText(text, units);
    if (auto z = s.find(u'\0'); z != std::u16string::npos) s.resize(z);
    return s;
}

// A cursor over the results of an executed statement handle. Bounded
// columns are fetched in row arrays (column-wise, up to 512 rows or 1 MB a
// block) into buffers bound once per result set; a result set with a long
// column is read row by row with SQLGetData. A streaming cursor owns its
// handle and keeps the session busy while results are pending; a cursor
// that Execute reads whole borrows the session's handle.
class OdbcCursor : public ProviderCursor {
public:
    OdbcCursor(std::shared_ptr<OdbcSession::Shared> shared, SQLHSTMT h, bool streaming, bool resetParameters)
        : m_shared(std::move(shared)), m_h(h), m_streaming(streaming), m_resetParameters(resetParameters) {
        if (m_streaming) ++m_shared->streamingCursors;
    }
    ~OdbcCursor() override {
        Finish();
        if (m_streaming) FreeStatement(*m_shared, m_h);
    }
    OdbcCursor(const OdbcCursor&) = delete;
    OdbcCursor& operator=(const OdbcCursor&) = delete;
    // Keeps parameter buffers alive while the statement may still read them.
    void KeepBindings(std::vector<OdbcParamBinding> bindings) { m_bindings = std::move(bindings); }
    // After the statement ran: on the first result.
    void Start() { Settle(); }
    // A script's batch: failed statements become results of their own.
    void ContinueAfterErrors() { m_continue = true; }
    bool ContinuesAfterErrors() const { return m_continue; }
    // After SQLExecDirect returned `rc` in a script's batch: on the first
    // result, or on the failure of the first statement.
    void StartBatch(SQLRETURN rc) {
        if (rc == SQL_SUCCESS_WITH_INFO) KeepMessages();
        if (rc == SQL_ERROR) {
            FailedStatement();
            return;
        }
        Settle();
    }

    const ZVDiagnosticRecords* Failure() const override { return m_failure.empty() ? nullptr : &m_failure; }
    ZVDiagnosticRecords TakeMessages() override { return std::exchange(m_messages, {}); }

    bool AtEnd() const override { return m_end; }
    bool HasResultSet() const override { return !m_end && m_rows; }
    const std::vector<ProviderColumn>& Columns() const override { return m_columns; }
    long RowsAffected() const override { return m_end || m_rows ? -1 : m_count; }

    std::size_t Fetch(std::vector<ProviderRow>& rows, std::size_t maxRows) override {
        const std::size_t before = rows.size();
        ProviderRow row;
        auto endRow = [&] {
            rows.push_back(std::move(row));
            row = ProviderRow();
            row.reserve(m_plans.size());
        };
        row.reserve(m_plans.size());
        return Read(
            maxRows, [&] { return rows.size() - before; },
            [&](std::size_t, const OdbcColumnPlan& p, const void* data, SQLLEN ind) {
                row.push_back(ValueFromBuffer(p, data, ind));
            },
            [&](std::size_t, ZVAdoValue&& v) { row.push_back(std::move(v)); }, endRow);
    }

    std::size_t FetchInto(RowStore& store, std::size_t maxRows) override {
        const std::size_t before = store.Rows();
        return Read(
            maxRows, [&] { return store.Rows() - before; },
            [&](std::size_t c, const OdbcColumnPlan& p, const void* data, SQLLEN ind) {
                store.AppendFromBuffer(c, p, data, ind);
            },
            [&](std::size_t c, ZVAdoValue&& v) { store.AppendValue(c, v); }, [&] { store.EndRow(); });
    }

    bool NextResult() override {
        if (m_end) return false;
        Live();
        Unbind();
        m_failure.clear();
        const SQLRETURN rc = SQLMoreResults(m_h);
        if (rc == SQL_NO_DATA) {
            KeepMessages();  // a PRINT at the end of the batch comes with the end
            Finish();
            return false;
        }
        if (!SQL_SUCCEEDED(rc)) {
            if (!m_continue) Fail();
            FailedStatement();
            return !m_end;
        }
        if (rc == SQL_SUCCESS_WITH_INFO) KeepMessages();
        Settle();
        return !m_end;
    }

    void Cancel() override {
        if (!m_end) SQLCancel(m_h);
    }

private:
    // Reads whole driver blocks (at least one row, about maxRows) or, with a
    // long column, rows one by one; done() counts the rows taken so far.
    template <class Done, class Buffered, class Whole, class EndRow>
    std::size_t Read(std::size_t maxRows, Done&& done, Buffered&& buffered, Whole&& whole, EndRow&& endRow) {
        if (!HasResultSet() || m_rowsDone) return 0;
        Live();
        if (maxRows == 0) maxRows = 1;
        if (m_long) {
            while (done() < maxRows && FetchOneRow(whole, endRow)) {
            }
        } else {
            while ((done() == 0 || done() + m_block <= maxRows) && FetchOneBlock(buffered, endRow)) {
            }
        }
        return done();
    }
    void Live() {
        if (m_shared->lost) m_shared->Require();
        if (!m_shared->statements.count(m_h))
            throw CZVComError(AdoErrorCode(adErrObjectClosed), u"The result belongs to a closed connection.");
    }
    // A script's batch: the cursor stands on the failed statement, unless
    // the session is gone (then nothing more can come and it is thrown).
    void FailedStatement() {
        auto records = ReadDiagnostics(SQL_HANDLE_STMT, m_h);
        if (IsConnectionLost(records) || records.empty()) Fail(records);
        m_failure = std::move(records);
        m_rows = false;
        m_rowsDone = true;
        m_count = -1;
        m_columns.clear();
    }
    // Informational records after a call that succeeded with them: the
    // server's PRINT and low-severity RAISERROR texts.
    void KeepMessages() {
        if (!m_continue) return;
        for (auto& r : ReadDiagnostics(SQL_HANDLE_STMT, m_h))
            if (r.sqlState.rfind(u"01", 0) == 0) m_messages.push_back(std::move(r));
    }
    [[noreturn]] void Fail(const std::vector<OdbcDiagRecord>& records) {
        Finish();
        ThrowOdbcRecords(records, m_shared.get());
    }
    [[noreturn]] void Fail() {
        try {
            ThrowOdbc(SQL_HANDLE_STMT, m_h, false, m_shared.get(), u"");
        } catch (...) {
            Finish();
            throw;
        }
    }
    // On the next result that is a result set or a count; statements that
    // report neither are passed over.
    void Settle() {
        while (true) {
            SQLSMALLINT cols = 0;
            if (!SQL_SUCCEEDED(SQLNumResultCols(m_h, &cols))) Fail();
            if (cols > 0) {
                BeginResultSet(cols);
                return;
            }
            SQLLEN count = -1;
            if (SQL_SUCCEEDED(SQLRowCount(m_h, &count)) && count >= 0) {
                m_rows = false;
                m_count = static_cast<long>(count);
                m_columns.clear();
                return;
            }
            const SQLRETURN rc = SQLMoreResults(m_h);
            if (rc == SQL_NO_DATA) {
                KeepMessages();
                Finish();
                return;
            }
            if (!SQL_SUCCEEDED(rc)) {
                if (!m_continue) Fail();
                FailedStatement();
                return;
            }
            if (rc == SQL_SUCCESS_WITH_INFO) KeepMessages();
        }
    }
    void BeginResultSet(SQLSMALLINT cols) {
        m_plans = DescribeColumns(*m_shared, m_h, cols);
        m_columns.clear();
        m_columns.reserve(m_plans.size());
        for (const auto& p : m_plans) m_columns.push_back(p.column);
        m_rows = true;
        m_rowsDone = false;
        m_long = std::any_of(m_plans.begin(), m_plans.end(), [](const OdbcColumnPlan& p) { return p.bufferBytes == 0; });
        if (!m_long) BindBlock();
    }
    void BindBlock() {
        SQLLEN rowBytes = 0;
        for (const auto& p : m_plans) rowBytes += p.bufferBytes + static_cast<SQLLEN>(sizeof(SQLLEN));
        SQLULEN block = static_cast<SQLULEN>(std::clamp<SQLLEN>((1 << 20) / std::max<SQLLEN>(rowBytes, 1), 1, 512));
        SQLSetStmtAttr(m_h, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
        if (!SQL_SUCCEEDED(SQLSetStmtAttr(m_h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(block), 0))) block = 1;
        SQLULEN actual = 1;
        if (SQL_SUCCEEDED(SQLGetStmtAttr(m_h, SQL_ATTR_ROW_ARRAY_SIZE, &actual, 0, nullptr)) && actual >= 1) block = actual;
        m_block = block;
        m_status.assign(block, 0);
        SQLSetStmtAttr(m_h, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0);
        SQLSetStmtAttr(m_h, SQL_ATTR_ROW_STATUS_PTR, m_status.data(), 0);
        const std::size_t n = m_plans.size();
        m_buffers.resize(n);
        m_indicators.resize(n);
        for (std::size_t c = 0; c < n; ++c) {
            m_buffers[c].assign(static_cast<std::size_t>(m_plans[c].bufferBytes) * block, 0);
            m_indicators[c].assign(block, 0);
            if (!SQL_SUCCEEDED(SQLBindCol(m_h, static_cast<SQLUSMALLINT>(c + 1), m_plans[c].cType, m_buffers[c].data(),
                                          m_plans[c].bufferBytes, m_indicators[c].data())))
                Fail();
        }
    }
    void Unbind() {
        if (!m_rows || m_long) return;
        SQLFreeStmt(m_h, SQL_UNBIND);
        SQLSetStmtAttr(m_h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
        SQLSetStmtAttr(m_h, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(m_h, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    }
    // One driver block; value(c, plan, buffer, indicator) takes each value
    // of a row in column order, endRow() completes it.
    template <class Value, class EndRow>
    bool FetchOneBlock(Value&& value, EndRow&& endRow) {
        m_fetched = 0;
        const SQLRETURN rc = SQLFetch(m_h);
        if (rc == SQL_NO_DATA) {
            KeepMessages();
            m_rowsDone = true;
            return false;
        }
        if (!SQL_SUCCEEDED(rc)) return FailedFetch();
        if (rc == SQL_SUCCESS_WITH_INFO) KeepMessages();
        if (m_block == 1 && m_fetched == 0) m_fetched = 1;  // drivers that ignore the fetched-rows pointer
        const std::size_t n = m_plans.size();
        for (SQLULEN r = 0; r < m_fetched; ++r) {
            if (m_status[r] == SQL_ROW_ERROR) Fail();
            if (m_status[r] == SQL_ROW_NOROW) continue;
            for (std::size_t c = 0; c < n; ++c) {
                const OdbcColumnPlan& p = m_plans[c];
                const SQLLEN ind = m_indicators[c][r];
                const bool text = p.kind == OdbcValueKind::kText || p.kind == OdbcValueKind::kDateText;
                if (ind != SQL_NULL_DATA && (text || p.kind == OdbcValueKind::kBinary)) {
                    const SQLLEN room = text ? p.bufferBytes - 2 : p.bufferBytes;
                    if (ind == SQL_NO_TOTAL || ind > room) ThrowTruncated(p);
                }
                value(c, p, m_buffers[c].data() + static_cast<std::size_t>(p.bufferBytes) * r, ind);
            }
            endRow();
        }
        return true;
    }
    // A fetch that failed (a conversion error in the tenth row): thrown, or
    // in a script's batch the end of this result set's rows with the failure.
    bool FailedFetch() {
        if (!m_continue) Fail();
        auto records = ReadDiagnostics(SQL_HANDLE_STMT, m_h);
        if (IsConnectionLost(records) || records.empty()) Fail(records);
        m_failure = std::move(records);
        m_rowsDone = true;
        return false;
    }
    // One row read with SQLGetData; value(c, v) takes each value.
    template <class Value, class EndRow>
    bool FetchOneRow(Value&& value, EndRow&& endRow) {
        const SQLRETURN rc = SQLFetch(m_h);
        if (rc == SQL_NO_DATA) {
            KeepMessages();
            m_rowsDone = true;
            return false;
        }
        if (!SQL_SUCCEEDED(rc)) return FailedFetch();
        if (rc == SQL_SUCCESS_WITH_INFO) KeepMessages();
        for (std::size_t c = 0; c < m_plans.size(); ++c)
            value(c, GetDataValue(*m_shared, m_h, static_cast<SQLUSMALLINT>(c + 1), m_plans[c], m_scratch));
        endRow();
        return true;
    }
    // The end of the batch (or of reading): the handle is reset for its next
    // use and the session is free again.
    void Finish() {
        if (m_finished) return;
        m_finished = true;
        m_end = true;
        m_rows = false;
        if (m_shared->statements.count(m_h)) {
            SQLFreeStmt(m_h, SQL_CLOSE);
            SQLFreeStmt(m_h, SQL_UNBIND);
            if (m_resetParameters) SQLFreeStmt(m_h, SQL_RESET_PARAMS);
            SQLSetStmtAttr(m_h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
            SQLSetStmtAttr(m_h, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
            SQLSetStmtAttr(m_h, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        }
        if (m_streaming) --m_shared->streamingCursors;
    }

    std::shared_ptr<OdbcSession::Shared> m_shared;
    SQLHSTMT m_h;
    bool m_streaming;
    bool m_resetParameters;
    bool m_end = false;
    bool m_finished = false;
    bool m_rows = false;      // the current result is a result set
    bool m_rowsDone = false;  // and its rows are all read
    bool m_long = false;      // read row by row
    bool m_continue = false;  // a script's batch: failed statements are results (Failure)
    ZVDiagnosticRecords m_failure;
    ZVDiagnosticRecords m_messages;
    long m_count = -1;
    std::vector<OdbcColumnPlan> m_plans;
    std::vector<ProviderColumn> m_columns;
    SQLULEN m_block = 1;
    SQLULEN m_fetched = 0;
    std::vector<SQLUSMALLINT> m_status;
    std::vector<std::vector<std::uint8_t>> m_buffers;
    std::vector<std::vector<SQLLEN>> m_indicators;
    std::vector<OdbcParamBinding> m_bindings;
    std::vector<std::uint8_t> m_scratch;  // SQLGetData chunks
};

// A statement prepared once. Its parameters are bound on the first run and
// then written in place: FreeTDS unprepares and prepares a statement again
// whenever a parameter is bound anew, two round trips a run instead of one.
class OdbcPrepared : public ProviderStatement {
public:
    OdbcPrepared(std::shared_ptr<OdbcSession::Shared> shared, SQLHSTMT h) : m_shared(std::move(shared)), m_h(h) {}
    ~OdbcPrepared() override { FreeStatement(*m_shared, m_h); }

    ProviderResult Execute(const std::vector<ProviderParameter>& parameters, bool wantRows, long timeoutSeconds) override {
        OdbcCursor cursor(m_shared, m_h, false, false);
        Run(cursor, parameters, timeoutSeconds);
        return ReadWhole(cursor, wantRows);
    }

    std::unique_ptr<ProviderCursor> OpenCursor(const std::vector<ProviderParameter>& parameters,
                                               long timeoutSeconds) override {
        // The prepared handle stays with the statement: the rows are read
        // whole, the statement streams only through OdbcSession::OpenCursor.
        return CursorOver(Execute(parameters, true, timeoutSeconds));
    }

    ProviderArrayResult ExecuteArray(const std::vector<ProviderParameter>& shape,
                                     const std::vector<std::vector<ZVAdoValue>>& sets, long timeoutSeconds) override;

private:
    void Require() {
        m_shared->RequireIdle();
        if (!m_shared->statements.count(m_h))
            throw CZVComError(AdoErrorCode(adErrObjectClosed), u"The prepared statement belongs to a closed connection.");
    }
    void Run(OdbcCursor& cursor, const std::vector<ProviderParameter>& parameters, long timeoutSeconds) {
        Require();
        Timeout(timeoutSeconds);
        if (m_bound.size() != parameters.size()) Unbind(parameters.size());
        for (std::size_t i = 0; i < parameters.size(); ++i) Write(i, parameters[i]);
        CheckExecuted(*m_shared, m_h, SQLExecute(m_h));
        cursor.Start();
    }
    void Timeout(long seconds) {
        if (seconds == m_timeout) return;
        SetTimeout(m_h, seconds);
        m_timeout = seconds;
    }
    void Unbind(std::size_t count) {
        SQLFreeStmt(m_h, SQL_RESET_PARAMS);
        m_bound.clear();
        m_bound.resize(count);
        m_valid.assign(count, false);
    }
    // The value of one parameter: in place when the binding fits, else bound
    // anew (a type or size change).
    void Write(std::size_t i, const ProviderParameter& p) {
        OdbcParamBinding& cur = m_bound[i];
        if (m_valid[i] && p.value.IsEmptyOrNull()) {
            cur.indicator = SQL_NULL_DATA;  // NULL fits any binding
            return;
        }
        OdbcParamBinding b = BindingFor(p, m_shared->traits.unlimitedLength);
        if (m_valid[i] && b.cType == cur.cType && b.sqlType == cur.sqlType && b.columnSize == cur.columnSize &&
            b.decimalDigits == cur.decimalDigits && b.buffer.size() <= cur.buffer.size()) {
            std::memcpy(cur.buffer.data(), b.buffer.data(), b.buffer.size());
            cur.indicator = b.indicator;
            return;
        }
        cur = std::move(b);
        // Room for every value of the bound size, so that the next short
        // text or byte value is written in place.
        if (cur.sqlType == SQL_WVARCHAR && cur.columnSize > 0)
            cur.buffer.resize(std::max<std::size_t>(cur.buffer.size(), (cur.columnSize + 1) * sizeof(SQLWCHAR)));
        else if (cur.sqlType == SQL_VARBINARY && cur.columnSize > 0)
            cur.buffer.resize(std::max<std::size_t>(cur.buffer.size(), cur.columnSize));
        m_valid[i] = false;
        BindOne(*m_shared, m_h, i, cur);
        m_valid[i] = true;
    }

    std::shared_ptr<OdbcSession::Shared> m_shared;
    SQLHSTMT m_h;
    long m_timeout = -1;
    std::vector<OdbcParamBinding> m_bound;  // sized once per parameter count: the driver keeps their addresses
    std::vector<bool> m_valid;
};

ProviderArrayResult OdbcPrepared::ExecuteArray(const std::vector<ProviderParameter>& shape,
                                               const std::vector<std::vector<ZVAdoValue>>& sets, long timeoutSeconds) {
    Require();
    ProviderArrayResult out;
    out.status.assign(sets.size(), ParamSetStatus::kNotRun);
    if (sets.empty()) return out;
    if (!m_shared->traits.parameterArrays) return ProviderStatement::ExecuteArray(shape, sets, timeoutSeconds);
    Timeout(timeoutSeconds);
    std::vector<OdbcArrayBinding> columns;
    columns.reserve(shape.size());
    for (std::size_t j = 0; j < shape.size(); ++j)
        columns.push_back(ArrayBindingFor(shape[j], sets, j, m_shared->traits.unlimitedLength));

    // The single-set bindings are gone once the array is bound; the next
    // Execute binds again.
    Unbind(shape.size());
    const SQLULEN n = sets.size();
    std::vector<SQLUSMALLINT> status(n, SQL_PARAM_DIAG_UNAVAILABLE);
    SQLULEN processed = 0;
    struct ArrayReset {
        SQLHSTMT h;
        ~ArrayReset() {
            SQLFreeStmt(h, SQL_CLOSE);
            SQLFreeStmt(h, SQL_RESET_PARAMS);
            SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
            SQLSetStmtAttr(h, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
            SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
        }
    } reset{m_h};
    auto attr = [&](SQLINTEGER a, SQLPOINTER v) {
        if (!SQL_SUCCEEDED(SQLSetStmtAttr(m_h, a, v, 0))) ThrowOdbc(SQL_HANDLE_STMT, m_h, false, m_shared.get(), u"");
    };
    attr(SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN));
    attr(SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(n));
    attr(SQL_ATTR_PARAM_STATUS_PTR, status.data());
    attr(SQL_ATTR_PARAMS_PROCESSED_PTR, &processed);
    for (std::size_t j = 0; j < columns.size(); ++j) {
        auto& c = columns[j];
        const SQLRETURN rc = SQLBindParameter(m_h, static_cast<SQLUSMALLINT>(j + 1), SQL_PARAM_INPUT, c.cType, c.sqlType,
                                              c.columnSize, c.decimalDigits, c.buffer.data(), c.elementBytes,
                                              c.indicators.data());
        if (!SQL_SUCCEEDED(rc)) ThrowOdbc(SQL_HANDLE_STMT, m_h, false, m_shared.get(), u"");
    }

    // A failing set does not stop the others: its status says so, and the
    // diagnostics of the call (FreeTDS reports them with
    // SQL_SUCCESS_WITH_INFO, Microsoft's driver also on later results) are
    // collected for it.
    std::vector<OdbcDiagRecord> records;
    auto note = [&](SQLRETURN rc) {
        if (rc == SQL_SUCCESS || rc == SQL_NO_DATA || rc == SQL_INVALID_HANDLE) return;
        auto more = ReadDiagnostics(SQL_HANDLE_STMT, m_h);
        if (IsConnectionLost(more)) ThrowOdbc(SQL_HANDLE_STMT, m_h, false, m_shared.get(), u"");
        records.insert(records.end(), more.begin(), more.end());
    };
    SQLRETURN rc = SQLExecute(m_h);
    if (rc == SQL_NEED_DATA) throw CZVComError(E_FAIL, u"The driver asked for parameter data that was not bound.");
    const bool anyRun = processed > 0 || std::any_of(status.begin(), status.end(), [](SQLUSMALLINT s) {
                            return s == SQL_PARAM_SUCCESS || s == SQL_PARAM_SUCCESS_WITH_INFO || s == SQL_PARAM_ERROR;
                        });
    if (rc == SQL_ERROR && !anyRun) ThrowOdbc(SQL_HANDLE_STMT, m_h, false, m_shared.get(), u"");
    bool failed = rc == SQL_ERROR;
    note(rc);
    while (rc != SQL_NO_DATA && rc != SQL_INVALID_HANDLE) {
        SQLLEN count = -1;
        if (SQL_SUCCEEDED(SQLRowCount(m_h, &count)) && count >= 0)
            out.rowsAffected = (out.rowsAffected < 0 ? 0 : out.rowsAffected) + static_cast<long>(count);
        rc = SQLMoreResults(m_h);
        if (rc == SQL_ERROR) failed = true;
        note(rc);
    }
    for (SQLUSMALLINT st : status)
        if (st == SQL_PARAM_ERROR) failed = true;
    if (failed) {
        out.error = MapDiagnostics(records, false);
        out.errorText = JoinDiagnostics(records);
        if (out.errorText.empty()) out.errorText = u"The driver reported a failed parameter set without diagnostics.";
    }
    for (SQLULEN i = 0; i < n; ++i) {
        switch (status[i]) {
        case SQL_PARAM_SUCCESS:
        case SQL_PARAM_SUCCESS_WITH_INFO: out.status[i] = ParamSetStatus::kSucceeded; break;
        case SQL_PARAM_ERROR: out.status[i] = ParamSetStatus::kFailed; break;
        case SQL_PARAM_UNUSED: out.status[i] = ParamSetStatus::kNotRun; break;
        default:
            // SQL_PARAM_DIAG_UNAVAILABLE: the driver keeps no status per set.
            // Such drivers (SQLite's) stop at the first failing set, which
            // is then the last one processed.
            if (processed == 0) out.status[i] = failed ? ParamSetStatus::kFailed : ParamSetStatus::kSucceeded;
            else if (i >= processed) out.status[i] = ParamSetStatus::kNotRun;
            else if (failed && i + 1 == processed) out.status[i] = ParamSetStatus::kFailed;
            else out.status[i] = ParamSetStatus::kSucceeded;
            break;
        }
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- session

std::unique_ptr<OdbcSession> OdbcSession::Connect(const std::u16string& connectionString, long loginTimeoutSeconds,
                                                  bool bulkCopy) {
    SQLHENV env = Environment();
    auto shared = std::make_shared<Shared>();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &shared->dbc))) {
        shared->dbc = nullptr;
        ThrowOdbc(SQL_HANDLE_ENV, env, true, nullptr, u"");
    }
    if (loginTimeoutSeconds > 0)
        SQLSetConnectAttr(shared->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
    // A driver that refuses it simply has no bulk copy on this session.
    if (bulkCopy)
        shared->bulkCopyOn = SQL_SUCCEEDED(SQLSetConnectAttr(
            shared->dbc, kSqlCoptSsBcp, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(1)), SQL_IS_INTEGER));
    std::u16string cs = connectionString;
    SQLWCHAR out[1024];
    SQLSMALLINT outLen = 0;
    const SQLRETURN rc = SQLDriverConnectW(shared->dbc, nullptr, OdbcText(cs), SQL_NTS, out, 1024, &outLen,
                                           SQL_DRIVER_NOPROMPT);
    std::fill(cs.begin(), cs.end(), u'\0');
    std::memset(out, 0, sizeof out);
    if (!SQL_SUCCEEDED(rc)) ThrowOdbc(SQL_HANDLE_DBC, shared->dbc, true, nullptr, u"");
    shared->open = true;
    shared->traits = TraitsForDriver(InfoText(shared->dbc, SQL_DRIVER_NAME), InfoText(shared->dbc, SQL_DRIVER_VER),
                                     InfoText(shared->dbc, SQL_DBMS_NAME));
    std::unique_ptr<OdbcSession> s(new OdbcSession());
    s->m_shared = std::move(shared);
    s->m_direct = AllocStatement(*s->m_shared);
    return s;
}

OdbcSession::~OdbcSession() = default;  // the shared part disconnects with its last user

namespace {

// Binds the parameters of a direct statement and runs it on the handle;
// the cursor resets the handle whatever happens.
void RunDirect(OdbcSession::Shared& shared, SQLHSTMT h, OdbcCursor& cursor, const std::u16string& sql,
               const std::vector<ProviderParameter>& parameters, long timeoutSeconds) {
    SetTimeout(h, timeoutSeconds);
    std::vector<OdbcParamBinding> bindings;
    bindings.reserve(parameters.size());
    for (const auto& p : parameters) bindings.push_back(BindingFor(p, shared.traits.unlimitedLength));
    for (std::size_t i = 0; i < bindings.size(); ++i) BindOne(shared, h, i, bindings[i]);
    cursor.KeepBindings(std::move(bindings));
    const SQLRETURN rc = SQLExecDirectW(h, const_cast<SQLWCHAR*>(OdbcText(sql)), SQL_NTS);
    if (cursor.ContinuesAfterErrors() && (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_ERROR)) {
        cursor.StartBatch(rc);
        return;
    }
    CheckExecuted(shared, h, rc);
    cursor.Start();
}

}  // namespace

ProviderResult OdbcSession::Execute(const ProviderRequest& request) {
    m_shared->RequireIdle();
    OdbcCursor cursor(m_shared, m_direct, false, true);
    RunDirect(*m_shared, m_direct, cursor, request.sql, request.parameters, request.timeoutSeconds);
    return ReadWhole(cursor, request.wantRows);
}

std::unique_ptr<ProviderCursor> OdbcSession::OpenCursor(const ProviderRequest& request) {
    m_shared->RequireIdle();
    SQLHSTMT h = AllocStatement(*m_shared);
    auto cursor = std::make_unique<OdbcCursor>(m_shared, h, true, true);
    if (request.continueAfterErrors) cursor->ContinueAfterErrors();
    RunDirect(*m_shared, h, *cursor, request.sql, request.parameters, request.timeoutSeconds);
    return cursor;
}

std::unique_ptr<ProviderStatement> OdbcSession::Prepare(const ProviderRequest& request) {
    m_shared->EndBulkCopy();
    SQLHSTMT h = AllocStatement(*m_shared);
    std::u16string sql = request.sql;
    if (!SQL_SUCCEEDED(SQLPrepareW(h, OdbcText(sql), SQL_NTS))) {
        try {
            ThrowOdbc(SQL_HANDLE_STMT, h, false, m_shared.get(), u"");
        } catch (...) {
            FreeStatement(*m_shared, h);
            throw;
        }
    }
    return std::make_unique<OdbcPrepared>(m_shared, h);
}

void OdbcSession::SetCurrentCatalog(const std::u16string& name) {
    m_shared->RequireIdle();
    std::u16string n = name;
    if (!SQL_SUCCEEDED(SQLSetConnectAttrW(m_shared->dbc, SQL_ATTR_CURRENT_CATALOG, OdbcText(n),
                                          static_cast<SQLINTEGER>(n.size() * sizeof(SQLWCHAR)))))
        ThrowOdbc(SQL_HANDLE_DBC, m_shared->dbc, false, m_shared.get(),
                  Format(u"The database could not be changed to \"%s\"", name).c_str());
}

std::u16string OdbcSession::GetCurrentCatalog() {
    m_shared->Require();
    SQLWCHAR buf[512] = {0};
    SQLINTEGER len = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttrW(m_shared->dbc, SQL_ATTR_CURRENT_CATALOG, buf, sizeof buf - sizeof(SQLWCHAR), &len)))
        ThrowOdbc(SQL_HANDLE_DBC, m_shared->dbc, false, m_shared.get(), u"");
    std::size_t units = len > 0 ? static_cast<std::size_t>(len) / sizeof(SQLWCHAR) : 0;
    if (units > 511) units = 511;
    std::u16string s = FromOdbcText(buf, units);
    if (auto z = s.find(u'\0'); z != std::u16string::npos) s.resize(z);
    return s;
}

void OdbcSession::BeginTransaction() {
    m_shared->RequireIdle();
    if (m_shared->inTransaction)
        throw CZVComError(AdoErrorCode(adErrIllegalOperation),
                          u"A transaction is already open on this connection; nested transactions are not supported.");
    if (!SQL_SUCCEEDED(SQLSetConnectAttrW(m_shared->dbc, SQL_ATTR_AUTOCOMMIT,
                                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)),
                                          SQL_IS_UINTEGER)))
        ThrowOdbc(SQL_HANDLE_DBC, m_shared->dbc, false, m_shared.get(), u"The transaction could not be started");
    m_shared->inTransaction = true;
}

void OdbcSession::EndTransaction(bool commit) {
    m_shared->RequireIdle();
    if (!m_shared->inTransaction)
        throw CZVComError(AdoErrorCode(adErrIllegalOperation), u"No transaction is open on this connection.");
    SQLHDBC dbc = m_shared->dbc;
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    std::vector<OdbcDiagRecord> failure;
    if (!SQL_SUCCEEDED(rc)) {
        // Nothing of a failed commit stays pending: it is rolled back.
        failure = ReadDiagnostics(SQL_HANDLE_DBC, dbc);
        SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    }
    m_shared->inTransaction = false;
    const SQLRETURN on = SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT,
                                            reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON)),
                                            SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc)) {
        if (IsConnectionLost(failure)) m_shared->lost = true;
        throw CZVComError(MapDiagnostics(failure, false),
                          std::u16string(commit ? u"The transaction could not be committed and was rolled back: "
                                                : u"The transaction could not be rolled back: ") +
                              JoinDiagnostics(failure),
                          failure);
    }
    if (!SQL_SUCCEEDED(on)) ThrowOdbc(SQL_HANDLE_DBC, dbc, false, m_shared.get(), u"Autocommit could not be switched on again");
}

void OdbcSession::Cancel() {
    // From another thread: the statement that runs (or streams) stops, and
    // its caller gets SQLSTATE HY008. An idle statement is not affected.
    std::lock_guard<std::mutex> lock(m_shared->statementsLock);
    for (SQLHSTMT h : m_shared->statements) SQLCancel(h);
}

const OdbcDriverTraits& OdbcSession::Traits() const { return m_shared->traits; }

BulkCopyFacts OdbcSession::BulkCopy() const {
    if (!m_shared->bulkCopyOn || m_shared->traits.bulkApi == OdbcBulkApi::kNone) return {};
    if (m_shared->traits.bulkApi == OdbcBulkApi::kExportedFunctions) {
        if (!m_shared->bcpLooked) {
            m_shared->bcp = LoadMicrosoftBcp(m_shared->traits.driverName);
            m_shared->bcpLooked = true;
        }
        if (!m_shared->bcp.init) return {};
    }
    return m_shared->traits.bulk;
}

std::unique_ptr<ProviderBulkCopy> OdbcSession::OpenBulkCopy(const BulkCopyRequest& request) {
    m_shared->RequireIdle();
    if (!BulkCopy().available)
        throw CZVComError(AdoErrorCode(adErrFeatureNotAvailable), u"The driver's bulk copy is not available on this connection.");
    std::shared_ptr<Shared> shared = m_shared;
    auto thrower = [shared](const char16_t* context) {
        ThrowOdbc(SQL_HANDLE_DBC, shared->dbc, false, shared.get(), context);
    };
    std::unique_ptr<BcpCalls> calls;
    if (m_shared->traits.bulkApi == OdbcBulkApi::kConnectAttributes) {
        calls = FreeTdsBcpCalls(m_shared->dbc, thrower);
    } else {
        // Microsoft's functions take the driver's own connection handle, not
        // the driver manager's.
        SQLULEN driverDbc = 0;
        if (!SQL_SUCCEEDED(SQLGetInfoW(m_shared->dbc, SQL_DRIVER_HDBC, &driverDbc, sizeof driverDbc, nullptr)))
            ThrowOdbc(SQL_HANDLE_DBC, m_shared->dbc, false, m_shared.get(), u"The driver's connection handle is not known");
        calls = MicrosoftBcpCalls(reinterpret_cast<void*>(driverDbc), m_shared->bcp, thrower);
    }
    return std::make_unique<SessionBulkCopy>(m_shared, OpenOdbcBulkCopy(std::move(calls), request));
}

void OdbcSession::Close() {
    if (!m_shared) return;
    m_direct = nullptr;
    m_shared->Disconnect();
}

}  // namespace zv
