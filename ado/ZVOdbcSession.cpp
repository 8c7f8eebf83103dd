#include "ado/ZVOdbcSession.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "ado/ZVAdoConstants.h"
#include "ado/ZVOdbcConnectionString.h"
#include "ado/ZVOdbcDiagnostics.h"
#include "ado/ZVOdbcTypes.h"
#include "frame/ZVString.h"

namespace zv {

namespace {

SQLHENV Environment() {
    static SQLHENV env = [] {
        SQLHENV h = nullptr;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h))) return SQLHENV(nullptr);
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
    const auto records = ReadDiagnostics(handleType, handle);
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

void OdbcSession::Shared::Disconnect() {
    if (!dbc) return;
    for (SQLHSTMT s : statements) SQLFreeHandle(SQL_HANDLE_STMT, s);
    statements.clear();
    if (open) SQLDisconnect(dbc);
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
    shared.statements.insert(h);
    return h;
}

void FreeStatement(OdbcSession::Shared& shared, SQLHSTMT h) {
    if (h && shared.statements.erase(h)) SQLFreeHandle(SQL_HANDLE_STMT, h);
}

class OdbcPrepared : public ProviderStatement {
public:
    OdbcPrepared(std::shared_ptr<OdbcSession::Shared> shared, SQLHSTMT h, long timeout)
        : m_shared(std::move(shared)), m_h(h), m_timeout(timeout) {}
    ~OdbcPrepared() override { FreeStatement(*m_shared, m_h); }
    ProviderResult Execute(const std::vector<ProviderParameter>& parameters, bool wantRows) override {
        m_shared->Require();
        if (!m_shared->statements.count(m_h))
            throw CZVComError(AdoErrorCode(adErrObjectClosed), u"The prepared statement belongs to a closed connection.");
        return RunOdbcStatement(*m_shared, m_h, nullptr, parameters, wantRows, m_timeout);
    }

private:
    std::shared_ptr<OdbcSession::Shared> m_shared;
    SQLHSTMT m_h;
    long m_timeout;
};

// Resets a statement handle for its next use, whatever happened.
struct StatementReset {
    SQLHSTMT h;
    ~StatementReset() {
        SQLFreeStmt(h, SQL_CLOSE);
        SQLFreeStmt(h, SQL_UNBIND);
        SQLFreeStmt(h, SQL_RESET_PARAMS);
        SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
        SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    }
};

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
        OdbcColumnPlan plan = PlanColumn(name, sqlType, size, digits, nullable, ColumnText(h, i, SQL_DESC_TYPE_NAME));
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

// Block fetch of bounded columns.
void FetchBlocks(OdbcSession::Shared& shared, SQLHSTMT h, const std::vector<OdbcColumnPlan>& plans,
                 std::vector<ProviderRow>& rows) {
    SQLLEN rowBytes = 0;
    for (const auto& p : plans) rowBytes += p.bufferBytes + static_cast<SQLLEN>(sizeof(SQLLEN));
    SQLULEN block = static_cast<SQLULEN>(std::clamp<SQLLEN>((1 << 20) / std::max<SQLLEN>(rowBytes, 1), 1, 512));
    SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(block), 0))) block = 1;
    SQLULEN actual = 1;
    if (SQL_SUCCEEDED(SQLGetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, &actual, 0, nullptr)) && actual >= 1) block = actual;
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status(block);
    SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0);

    const std::size_t n = plans.size();
    std::vector<std::vector<std::uint8_t>> buffers(n);
    std::vector<std::vector<SQLLEN>> indicators(n);
    for (std::size_t c = 0; c < n; ++c) {
        buffers[c].assign(static_cast<std::size_t>(plans[c].bufferBytes) * block, 0);
        indicators[c].assign(block, 0);
        if (!SQL_SUCCEEDED(SQLBindCol(h, static_cast<SQLUSMALLINT>(c + 1), plans[c].cType, buffers[c].data(),
                                      plans[c].bufferBytes, indicators[c].data())))
            ThrowOdbc(SQL_HANDLE_STMT, h, false, &shared, u"");
    }
    while (true) {
        fetched = 0;
        const SQLRETURN rc = SQLFetch(h);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) ThrowOdbc(SQL_HANDLE_STMT, h, false, &shared, u"");
        if (block == 1 && fetched == 0) fetched = 1;  // drivers that ignore the fetched-rows pointer
        for (SQLULEN r = 0; r < fetched; ++r) {
            if (status[r] == SQL_ROW_ERROR) ThrowOdbc(SQL_HANDLE_STMT, h, false, &shared, u"");
            if (status[r] == SQL_ROW_NOROW) continue;
            ProviderRow row;
            row.reserve(n);
            for (std::size_t c = 0; c < n; ++c) {
                const OdbcColumnPlan& p = plans[c];
                const SQLLEN ind = indicators[c][r];
                if (ind != SQL_NULL_DATA) {
                    const SQLLEN room = p.kind == OdbcValueKind::kText   ? p.bufferBytes - 2
                                        : p.kind == OdbcValueKind::kBinary ? p.bufferBytes
                                                                           : p.bufferBytes;
                    if ((p.kind == OdbcValueKind::kText || p.kind == OdbcValueKind::kBinary) && (ind == SQL_NO_TOTAL || ind > room))
                        ThrowTruncated(p);
                }
                row.push_back(ValueFromBuffer(p, buffers[c].data() + static_cast<std::size_t>(p.bufferBytes) * r, ind));
            }
            rows.push_back(std::move(row));
        }
    }
}

// One value read with SQLGetData, in chunks for text and bytes.
ZVAdoValue GetDataValue(OdbcSession::Shared& shared, SQLHSTMT h, SQLUSMALLINT col, const OdbcColumnPlan& p) {
    if (p.kind != OdbcValueKind::kText && p.kind != OdbcValueKind::kBinary) {
        std::uint8_t buf[128] = {0};
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(h, col, p.cType, buf, sizeof buf, &ind);
        if (!SQL_SUCCEEDED(rc)) ThrowOdbc(SQL_HANDLE_STMT, h, false, &shared, u"");
        return ValueFromBuffer(p, buf, ind);
    }
    const bool text = p.kind == OdbcValueKind::kText;
    const std::size_t chunk = 64 * 1024;
    std::vector<std::uint8_t> all;
    std::vector<std::uint8_t> buf(chunk + 2);
    bool any = false;
    while (true) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(h, col, p.cType, buf.data(), static_cast<SQLLEN>(chunk), &ind);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) ThrowOdbc(SQL_HANDLE_STMT, h, false, &shared, u"");
        if (ind == SQL_NULL_DATA) {
            if (!any) return ZVAdoValue::Null();
            break;
        }
        any = true;
        // With more data to come the buffer is full (text: less its terminator).
        const std::size_t room = text ? chunk - 2 : chunk;
        std::size_t got;
        if (ind == SQL_NO_TOTAL || static_cast<std::size_t>(ind) > room) {
            got = room;
        } else {
            got = static_cast<std::size_t>(ind);
        }
        all.insert(all.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got));
        if (rc == SQL_SUCCESS || (ind != SQL_NO_TOTAL && static_cast<std::size_t>(ind) <= room)) break;
    }
    return ValueFromLong(p, std::move(all));
}

void FetchRowByRow(OdbcSession::Shared& shared, SQLHSTMT h, const std::vector<OdbcColumnPlan>& plans,
                   std::vector<ProviderRow>& rows) {
    while (true) {
        const SQLRETURN rc = SQLFetch(h);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) ThrowOdbc(SQL_HANDLE_STMT, h, false, &shared, u"");
        ProviderRow row;
        row.reserve(plans.size());
        for (std::size_t c = 0; c < plans.size(); ++c)
            row.push_back(GetDataValue(shared, h, static_cast<SQLUSMALLINT>(c + 1), plans[c]));
        rows.push_back(std::move(row));
    }
}

}  // namespace

ProviderResult RunOdbcStatement(OdbcSession::Shared& shared, SQLHSTMT h, const std::u16string* directSql,
                                const std::vector<ProviderParameter>& parameters, bool wantRows, long timeoutSeconds) {
    shared.Require();
    StatementReset reset{h};
    SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds < 0 ? 0 : timeoutSeconds)), 0);

    std::vector<OdbcParamBinding> bindings;
    bindings.reserve(parameters.size());
    for (const auto& p : parameters) bindings.push_back(BindingFor(p, shared.unlimitedLength));
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        auto& b = bindings[i];
        const SQLRETURN rc = SQLBindParameter(h, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, b.cType, b.sqlType,
                                              b.columnSize, b.decimalDigits, b.buffer.data(),
                                              static_cast<SQLLEN>(b.buffer.size()), &b.indicator);
        if (!SQL_SUCCEEDED(rc)) ThrowOdbc(SQL_HANDLE_STMT, h, false, &shared, u"");
    }

    SQLRETURN rc = directSql ? SQLExecDirectW(h, const_cast<SQLWCHAR*>(OdbcText(*directSql)), SQL_NTS) : SQLExecute(h);
    if (rc == SQL_NEED_DATA) throw CZVComError(E_FAIL, u"The driver asked for parameter data that was not bound.");
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) ThrowOdbc(SQL_HANDLE_STMT, h, false, &shared, u"");

    ProviderResult result;
    long affected = -1;
    while (true) {
        SQLSMALLINT cols = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(h, &cols))) ThrowOdbc(SQL_HANDLE_STMT, h, false, &shared, u"");
        if (cols > 0) {
            if (!result.hasResultSet && wantRows) {
                const auto plans = DescribeColumns(shared, h, cols);
                const bool anyLong = std::any_of(plans.begin(), plans.end(), [](const OdbcColumnPlan& p) { return p.bufferBytes == 0; });
                if (anyLong) FetchRowByRow(shared, h, plans, result.rows);
                else FetchBlocks(shared, h, plans, result.rows);
                SQLFreeStmt(h, SQL_UNBIND);
                SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
                SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
                SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
                result.columns.reserve(plans.size());
                for (const auto& p : plans) result.columns.push_back(p.column);
                result.hasResultSet = true;
            }
        } else {
            SQLLEN count = -1;
            if (SQL_SUCCEEDED(SQLRowCount(h, &count)) && count >= 0) affected = (affected < 0 ? 0 : affected) + static_cast<long>(count);
        }
        rc = SQLMoreResults(h);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) ThrowOdbc(SQL_HANDLE_STMT, h, false, &shared, u"");
    }
    result.rowsAffected = affected;
    return result;
}

// ---------------------------------------------------------------- session

std::unique_ptr<OdbcSession> OdbcSession::Connect(const std::u16string& connectionString, long loginTimeoutSeconds) {
    SQLHENV env = Environment();
    auto shared = std::make_shared<Shared>();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &shared->dbc))) {
        shared->dbc = nullptr;
        ThrowOdbc(SQL_HANDLE_ENV, env, true, nullptr, u"");
    }
    if (loginTimeoutSeconds > 0)
        SQLSetConnectAttr(shared->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
    std::u16string cs = connectionString;
    SQLWCHAR out[1024];
    SQLSMALLINT outLen = 0;
    const SQLRETURN rc = SQLDriverConnectW(shared->dbc, nullptr, OdbcText(cs), SQL_NTS, out, 1024, &outLen,
                                           SQL_DRIVER_NOPROMPT);
    std::fill(cs.begin(), cs.end(), u'\0');
    std::memset(out, 0, sizeof out);
    if (!SQL_SUCCEEDED(rc)) ThrowOdbc(SQL_HANDLE_DBC, shared->dbc, true, nullptr, u"");
    shared->open = true;
    SQLWCHAR driverName[256] = {0};
    SQLSMALLINT driverNameBytes = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(shared->dbc, SQL_DRIVER_NAME, driverName, sizeof driverName - sizeof(SQLWCHAR),
                                  &driverNameBytes))) {
        std::size_t units = driverNameBytes > 0 ? static_cast<std::size_t>(driverNameBytes) / sizeof(SQLWCHAR) : 0;
        if (units > 255) units = 255;
        shared->unlimitedLength = DriverChoiceFor(FromOdbcText(driverName, units)).microsoft;
    }
    std::unique_ptr<OdbcSession> s(new OdbcSession());
    s->m_shared = std::move(shared);
    s->m_direct = AllocStatement(*s->m_shared);
    return s;
}

OdbcSession::~OdbcSession() = default;  // the shared part disconnects with its last user

ProviderResult OdbcSession::Execute(const ProviderRequest& request) {
    m_shared->Require();
    return RunOdbcStatement(*m_shared, m_direct, &request.sql, request.parameters, request.wantRows,
                            request.timeoutSeconds);
}

std::unique_ptr<ProviderStatement> OdbcSession::Prepare(const ProviderRequest& request) {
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
    return std::make_unique<OdbcPrepared>(m_shared, h, request.timeoutSeconds);
}

void OdbcSession::SetCurrentCatalog(const std::u16string& name) {
    m_shared->Require();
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

std::vector<std::u16string> OdbcSession::KeyColumns(const std::u16string& catalog, const std::u16string& schema,
                                                    const std::u16string& table) {
    SQLHSTMT h = AllocStatement(*m_shared);
    struct Free {
        Shared& s;
        SQLHSTMT h;
        ~Free() { FreeStatement(s, h); }
    } guard{*m_shared, h};
    std::u16string c = catalog, s = schema, t = table;
    if (!SQL_SUCCEEDED(SQLPrimaryKeysW(h, c.empty() ? nullptr : OdbcText(c), c.empty() ? 0 : SQL_NTS,
                                       s.empty() ? nullptr : OdbcText(s), s.empty() ? 0 : SQL_NTS, OdbcText(t), SQL_NTS)))
        return {};
    std::vector<std::pair<SQLSMALLINT, std::u16string>> keys;
    while (SQL_SUCCEEDED(SQLFetch(h))) {
        SQLWCHAR name[258] = {0};
        SQLLEN ind = 0;
        SQLSMALLINT seq = 0;
        SQLLEN seqInd = 0;
        if (!SQL_SUCCEEDED(SQLGetData(h, 4, SQL_C_WCHAR, name, sizeof name, &ind)) || ind == SQL_NULL_DATA) continue;
        SQLGetData(h, 5, SQL_C_SSHORT, &seq, 0, &seqInd);
        std::size_t units = ind > 0 ? static_cast<std::size_t>(ind) / sizeof(SQLWCHAR) : 0;
        if (units > 256) units = 256;
        keys.emplace_back(seq, FromOdbcText(name, units));
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::u16string> out;
    for (auto& k : keys) out.push_back(std::move(k.second));
    return out;
}

void OdbcSession::Close() {
    if (!m_shared) return;
    m_direct = nullptr;
    m_shared->Disconnect();
}

}  // namespace zv
