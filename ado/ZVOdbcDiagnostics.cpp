// Reading, joining and mapping the ODBC driver's diagnostic records.
#include "ado/ZVOdbcDiagnostics.h"

#include <algorithm>

#include "ado/ZVAdoConstants.h"
#include "frame/ZVString.h"

namespace zv {

namespace {

// SQL Server's driver-specific diagnostic fields, which both FreeTDS and
// Microsoft's driver answer. They are not in unixODBC's headers.
constexpr SQLSMALLINT kDiagSeverity = -1151;
constexpr SQLSMALLINT kDiagProcName = -1153;
constexpr SQLSMALLINT kDiagLine = -1154;

// A numeric field that one driver writes as SQLUSMALLINT (the line) and
// another as SQLINTEGER: the value is read in the width the driver reports.
long NumericDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field) {
    union {
        SQLINTEGER wide;
        SQLUSMALLINT narrow;
    } value{};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagFieldW(handleType, handle, record, field, &value, sizeof value, &length);
    if (!SQL_SUCCEEDED(rc)) return 0;
    return length == static_cast<SQLSMALLINT>(sizeof(SQLUSMALLINT)) ? value.narrow : value.wide;
}

std::u16string TextDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field) {
    SQLWCHAR buffer[260] = {0};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagFieldW(handleType, handle, record, field, buffer, sizeof buffer, &length);
    if (!SQL_SUCCEEDED(rc) || length <= 0) return {};
    const auto units = std::min<std::size_t>(static_cast<std::size_t>(length) / sizeof(SQLWCHAR), 259);
    return FromOdbcText(buffer, units);
}

}  // namespace

std::vector<OdbcDiagRecord> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<OdbcDiagRecord> out;
    if (!handle) return out;
    for (SQLSMALLINT i = 1; i < 64; ++i) {
        SQLWCHAR state[6] = {0};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        std::u16string message(512, u'\0');
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, OdbcText(message),
                                      static_cast<SQLSMALLINT>(message.size()), &length);
        if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc)) break;
        if (length >= static_cast<SQLSMALLINT>(message.size())) {
            message.assign(static_cast<std::size_t>(length) + 1, u'\0');
            rc = SQLGetDiagRecW(handleType, handle, i, state, &native, OdbcText(message),
                                static_cast<SQLSMALLINT>(message.size()), &length);
            if (!SQL_SUCCEEDED(rc)) break;
        }
        message.resize(static_cast<std::size_t>(length < 0 ? 0 : length));
        while (!message.empty() && (message.back() == u'\n' || message.back() == u'\r' || message.back() == u'\0'))
            message.pop_back();
        OdbcDiagRecord r;
        r.sqlState = FromOdbcText(state, 5);
        r.nativeError = native;
        r.message = std::move(message);
        // Only the SQL Server drivers know these fields; others (SQLite's)
        // refuse them and the record keeps its defaults.
        r.procedure = TextDiagField(handleType, handle, i, kDiagProcName);
        r.line = NumericDiagField(handleType, handle, i, kDiagLine);
        r.severity = static_cast<int>(NumericDiagField(handleType, handle, i, kDiagSeverity));
        out.push_back(std::move(r));
    }
    return out;
}

namespace {
bool IsInfo(const OdbcDiagRecord& r) { return r.sqlState.rfind(u"01", 0) == 0; }
}  // namespace

std::u16string JoinDiagnostics(const std::vector<OdbcDiagRecord>& records) {
    bool anyError = false;
    for (const auto& r : records) anyError = anyError || !IsInfo(r);
    std::u16string out;
    for (const auto& r : records) {
        if (anyError && IsInfo(r)) continue;
        if (!out.empty()) out += u"\n";
        out += Format(u"%s [SQLSTATE %s, native error %d]", r.message, r.sqlState, r.nativeError);
    }
    if (out.empty()) out = u"The ODBC driver reported a failure without a diagnostic record.";
    return out;
}

bool IsConnectionLost(const std::vector<OdbcDiagRecord>& records) {
    for (const auto& r : records)
        if (r.sqlState.rfind(u"08", 0) == 0) return true;
    return false;
}

HRESULT MapDiagnostics(const std::vector<OdbcDiagRecord>& records, bool connecting) {
    const OdbcDiagRecord* first = nullptr;
    for (const auto& r : records)
        if (!IsInfo(r)) {
            first = &r;
            break;
        }
    if (!first) return E_FAIL;
    const std::u16string& s = first->sqlState;
    auto starts = [&](const char16_t* p) { return s.rfind(p, 0) == 0; };
    if (s == u"IM002" || s == u"IM003" || s == u"IM004" || s == u"IM005") return AdoErrorCode(adErrProviderNotFound);
    if (starts(u"28")) return DB_SEC_E_AUTH_FAILED;
    if (starts(u"08")) return E_FAIL;
    if (s == u"HYT00" || s == u"HYT01") return connecting ? E_FAIL : DB_E_ABORTLIMITREACHED;
    if (s == u"HY008") return DB_E_ABORTLIMITREACHED;
    if (starts(u"23")) return DB_E_INTEGRITYVIOLATION;
    if (starts(u"22")) return DB_E_CANTCONVERTVALUE;
    if (starts(u"42") || starts(u"37") || starts(u"40") || starts(u"3D") || starts(u"25") || starts(u"24"))
        return DB_E_ERRORSINCOMMAND;
    if (connecting) return E_FAIL;
    // Other server messages (SQLSTATE HY000 or S-codes with a server error number).
    if (first->nativeError > 0) return DB_E_ERRORSINCOMMAND;
    return E_FAIL;
}

}  // namespace zv
