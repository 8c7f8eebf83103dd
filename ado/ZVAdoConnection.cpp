#include "ado/ZVAdoConnection.h"

#include "ado/ZVAdoImpl.h"
#include "ado/ZVAdoRecordset.h"
#include "ado/ZVConnectionString.h"
#include "frame/ZVString.h"

namespace zv {

void ThrowAdo(ErrorValueEnum e, const std::u16string& description) { throw CZVComError(AdoErrorCode(e), description); }

void ThrowNullObject(const char16_t* what) {
    throw CZVComError(E_POINTER, Format(u"The %s object does not exist (null reference).", what));
}

ProviderSession& AdoConnectionImpl::Session() {
    if (!session) ThrowAdo(adErrObjectClosed, u"Operation is not allowed when the connection is closed.");
    return *session;
}

}  // namespace zv

ZVAdoConnection::ZVAdoConnection() : m_impl(std::make_shared<zv::AdoConnectionImpl>()) {}
ZVAdoConnection::ZVAdoConnection(std::shared_ptr<zv::AdoConnectionImpl> impl) : m_impl(std::move(impl)) {}
ZVAdoConnection ZVAdoConnection::Null() { return ZVAdoConnection(std::shared_ptr<zv::AdoConnectionImpl>()); }

zv::AdoConnectionImpl& ZVAdoConnection::Impl() const {
    if (!m_impl) zv::ThrowNullObject(u"Connection");
    return *m_impl;
}

void ZVAdoConnection::Open(std::u16string connectionString, std::u16string user, std::u16string password, long) {
    auto& c = Impl();
    if (c.IsOpen()) zv::ThrowAdo(adErrObjectOpen, u"Operation is not allowed when the connection is open.");
    if (!connectionString.empty()) c.connectionString = std::move(connectionString);
    c.user = std::move(user);
    // The password lives only until the login is done, succeeded or not:
    // the request's copy, the argument and the stored connection string's
    // password entry are wiped then (a later Open supplies it again, as
    // ADO's default "Persist Security Info=False" asks).
    struct Wipe {
        std::u16string& s;
        ~Wipe() {
            std::fill(s.begin(), s.end(), u'\0');
            s.clear();
        }
    };
    Wipe wipeArgument{password};
    zv::ProviderOpenRequest request;
    Wipe wipeRequest{request.password};
    Wipe wipeRequestString{request.connectionString};
    auto forget = [&c] {
        std::u16string masked = zv::MaskConnectionStringPassword(c.connectionString);
        std::fill(c.connectionString.begin(), c.connectionString.end(), u'\0');
        c.connectionString = std::move(masked);
    };
    try {
        auto provider = c.provider ? c.provider : zv::GetDefaultProvider();
        if (!provider) zv::ThrowAdo(adErrProviderNotFound, u"No data provider is installed.");
        request.connectionString = c.connectionString;
        request.user = c.user;
        request.password = password;
        request.loginTimeoutSeconds = c.connectionTimeout;
        request.commandTimeoutSeconds = c.commandTimeout;
        request.initialCatalog = c.defaultDatabase;
        auto session = provider->Open(request);
        if (!session) zv::ThrowAdo(adErrInvalidConnection, u"The provider opened no session.");
        c.session = std::move(session);
        ++c.generation;
    } catch (...) {
        forget();
        throw;
    }
    forget();
}

void ZVAdoConnection::Close() {
    auto& c = Impl();
    if (!c.IsOpen()) zv::ThrowAdo(adErrObjectClosed, u"Operation is not allowed when the connection is closed.");
    auto session = std::move(c.session);
    ++c.generation;
    // The session rolls an open transaction back before it disconnects.
    c.transactionLevel = 0;
    session->Close();
}

long ZVAdoConnection::BeginTrans() {
    auto& c = Impl();
    auto& session = c.Session();
    if (c.transactionLevel > 0)
        zv::ThrowAdo(adErrIllegalOperation,
                     u"A transaction is already open on this connection; nested transactions are not supported.");
    session.BeginTransaction();
    c.transactionLevel = 1;
    return c.transactionLevel;
}

void ZVAdoConnection::CommitTrans() { EndTrans(true); }
void ZVAdoConnection::RollbackTrans() { EndTrans(false); }

void ZVAdoConnection::EndTrans(bool commit) {
    auto& c = Impl();
    auto& session = c.Session();
    if (c.transactionLevel == 0) zv::ThrowAdo(adErrIllegalOperation, u"No transaction is open on this connection.");
    // The transaction is over whatever the server answers: a failed commit
    // has been rolled back by the session.
    c.transactionLevel = 0;
    session.EndTransaction(commit);
}

long ZVAdoConnection::GetTransactionLevel() const { return Impl().transactionLevel; }

void ZVAdoConnection::Cancel() {
    auto& c = Impl();
    if (auto* session = c.session.get()) session->Cancel();
}

std::vector<long> ZVAdoConnection::GetLastRowCounts() const { return Impl().lastRowCounts; }

long ZVAdoConnection::GetState() const { return Impl().IsOpen() ? adStateOpen : adStateClosed; }

ZVAdoRecordset ZVAdoConnection::Execute(std::u16string sql, long options) { return Execute(std::move(sql), nullptr, options); }

ZVAdoRecordset ZVAdoConnection::Execute(std::u16string sql, long* recordsAffected, long options) {
    auto& c = Impl();
    if (options < 0) options = 0;
    const bool noRecords = (options & adExecuteNoRecords) != 0;
    const long type = zv::CommandTypeOf(options, adCmdText);
    zv::ProviderRequest request;
    request.sql = zv::StatementFor(sql, type, 0);
    request.wantRows = !noRecords;
    request.storedProcedure = type == adCmdStoredProc;
    request.timeoutSeconds = c.commandTimeout;
    c.lastRowCounts.clear();
    if (noRecords) {
        zv::ProviderResult result = c.Session().Execute(request);
        c.lastRowCounts = result.rowCounts;
        if (recordsAffected) *recordsAffected = result.rowsAffected;
        return ZVAdoRecordset::Null();
    }
    // The first result set goes straight into the recordset's column store.
    auto cursor = c.Session().OpenCursor(request);
    auto rs = zv::RecordsetFromResult(m_impl, sql, type, zv::ProviderResult());
    rs->LoadFrom(*cursor);
    if (recordsAffected) *recordsAffected = c.lastRowCounts.empty() ? -1 : c.lastRowCounts.front();
    return ZVAdoRecordset(rs);
}

std::unique_ptr<zv::ProviderCursor> ZVAdoConnection::ExecuteScript(std::u16string sql) {
    auto& c = Impl();
    zv::ProviderRequest request;
    request.sql = std::move(sql);
    request.timeoutSeconds = c.commandTimeout;
    request.continueAfterErrors = true;
    c.lastRowCounts.clear();
    return c.Session().OpenCursor(request);
}

void ZVAdoConnection::SetConnectionString(std::u16string s) {
    auto& c = Impl();
    if (c.IsOpen()) zv::ThrowAdo(adErrObjectOpen, u"Operation is not allowed when the connection is open.");
    c.connectionString = std::move(s);
}
std::u16string ZVAdoConnection::GetConnectionString() const { return zv::MaskConnectionStringPassword(Impl().connectionString); }
void ZVAdoConnection::SetMode(long mode) { Impl().mode = mode; }
long ZVAdoConnection::GetMode() const { return Impl().mode; }
void ZVAdoConnection::SetConnectionTimeout(long seconds) {
    if (seconds < 0) zv::ThrowAdo(adErrInvalidArgument, u"The connection time-out cannot be negative.");
    Impl().connectionTimeout = seconds;
}
long ZVAdoConnection::GetConnectionTimeout() const { return Impl().connectionTimeout; }
void ZVAdoConnection::SetCommandTimeout(long seconds) {
    if (seconds < 0) zv::ThrowAdo(adErrInvalidArgument, u"The command time-out cannot be negative.");
    Impl().commandTimeout = seconds;
}
long ZVAdoConnection::GetCommandTimeout() const { return Impl().commandTimeout; }
void ZVAdoConnection::SetCursorLocation(long location) {
    if (location != adUseNone && location != adUseServer && location != adUseClient)
        zv::ThrowAdo(adErrInvalidArgument, u"Unknown cursor location.");
    Impl().cursorLocation = location;
}
long ZVAdoConnection::GetCursorLocation() const { return Impl().cursorLocation; }

void ZVAdoConnection::SetDefaultDatabase(std::u16string name) {
    auto& c = Impl();
    if (c.IsOpen()) c.session->SetCurrentCatalog(name);
    c.defaultDatabase = std::move(name);
}

std::u16string ZVAdoConnection::GetDefaultDatabase() const {
    auto& c = Impl();
    if (c.IsOpen()) return c.session->GetCurrentCatalog();
    return c.defaultDatabase;
}

void ZVAdoConnection::SetProvider(std::shared_ptr<zv::Provider> provider) { Impl().provider = std::move(provider); }

zv::BulkCopyFacts ZVAdoConnection::GetBulkCopyFacts() const {
    zv::AdoConnectionImpl& c = Impl();
    return c.IsOpen() ? c.session->BulkCopy() : zv::BulkCopyFacts{};
}

std::unique_ptr<zv::ProviderBulkCopy> ZVAdoConnection::OpenBulkCopy(const zv::BulkCopyRequest& request) {
    return Impl().Session().OpenBulkCopy(request);
}
