#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/ZVAccessErrors.h"
#include "connection/ZVConnectHints.h"

#include "ado/ZVComError.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

CLogTrace CZVMSSQLAzureDatabaseConnection::m_uLog;

CZVMSSQLAzureDatabaseConnection::CZVMSSQLAzureDatabaseConnection() {
    m_Connection.SetMode(adModeReadWrite);
    m_Connection.SetConnectionTimeout(m_nConnectionTimeOut);
}

CZVMSSQLAzureDatabaseConnection::CZVMSSQLAzureDatabaseConnection(const CZVMSSQLAzureDatabaseConnection& other)
    : CZVDatabaseConnection(other),
      m_strConnectionString(other.m_strConnectionString),
      m_Connection(other.m_Connection),
      m_Recordset(other.m_Recordset),
      m_nConnectionTimeOut(other.m_nConnectionTimeOut),
      m_strText1(other.m_strText1),
      m_strText2(other.m_strText2),
      m_pConnectionInfo(other.m_pConnectionInfo ? other.m_pConnectionInfo->Clone() : nullptr),
      m_pDatabaseInfo(other.m_pDatabaseInfo),
      m_strStructureText1(other.m_strStructureText1),
      m_strStructureText2(other.m_strStructureText2),
      m_CharSet(other.m_CharSet),
      m_nVersion(other.m_nVersion) {}

CZVMSSQLAzureDatabaseConnection& CZVMSSQLAzureDatabaseConnection::operator=(
    const CZVMSSQLAzureDatabaseConnection& other) {
    if (this == &other) return *this;
    m_strConnectionString = other.m_strConnectionString;
    m_Connection = other.m_Connection;
    m_Recordset = other.m_Recordset;
    m_nConnectionTimeOut = other.m_nConnectionTimeOut;
    m_strText1 = other.m_strText1;
    m_strText2 = other.m_strText2;
    m_pConnectionInfo.reset(other.m_pConnectionInfo ? other.m_pConnectionInfo->Clone() : nullptr);
    m_pDatabaseInfo = other.m_pDatabaseInfo;
    // The sets are bound to the connection object that made them.
    m_pTableSet.reset();
    m_pQuerySet.reset();
    m_strStructureText1 = other.m_strStructureText1;
    m_strStructureText2 = other.m_strStructureText2;
    m_CharSet = other.m_CharSet;
    m_nVersion = other.m_nVersion;
    return *this;
}

CZVMSSQLAzureDatabaseConnection::~CZVMSSQLAzureDatabaseConnection() {
    // The sets may refer to this connection: release them first.
    m_pTableSet.reset();
    m_pQuerySet.reset();
    try {
        // Copies share the session; only the last one closes it.
        if (m_Connection.ImplPtr().use_count() == 1) Close();
    } catch (...) {
    }
}

std::u16string CZVMSSQLAzureDatabaseConnection::QuoteName(const std::u16string& name) {
    return zv::BracketName(name);
}

std::u16string CZVMSSQLAzureDatabaseConnection::GetSpecialSymbols() { return u"|'\"\\:/*<>"; }

void CZVMSSQLAzureDatabaseConnection::Create(CZVDatabaseConnectionInfo* settings) {
    auto* azure = dynamic_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(settings);
    if (!settings || settings->GetDBType() != dbMSSQLAzure || !azure) throw CZVMSSQLAzureException();
    m_CharSet = csUTF8;
    m_BulkLoadState = BulkLoadState();
    if (azure->GetConnectionTimeOut() > 0) m_Connection.SetConnectionTimeout(azure->GetConnectionTimeOut());
    try {
        m_Connection.Open(azure->GetConnectionString(), azure->GetUserName(), azure->GetUserPass(), 0);
    } catch (const CZVComError& e) {
        std::u16string hint = zv::TlsFailureHint(*azure, e);
        if (hint.empty()) hint = zv::ReachFailureHint(*azure, e);
        zv::ThrowAccessError(e, {u"", true, hint});
    }

    const std::u16string database = azure->GetDatabaseName();
    if (!database.empty() && ExistDB(database)) {
        SelectDB(database);
        // SQL Azure refuses to switch databases within a session: a
        // connection opened into master would stay there. Check where the
        // session is and open it again into the database when needed.
        std::u16string current;
        {
            CZVMSSQLAzureRecordsetQuery query;
            query.Create(this, u"SELECT DB_NAME()", CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
            if (CZVVariant* v = query.GetFieldValue(0)) current = v->GetStringValue();
        }
        if (!zv::EqualsNoCase(current, database)) {
            CZVMSSQLAzureDatabaseConnectionInfo into(*azure);  // catalog := the database
            into.SetDBName(database);
            try {
                m_Connection.Close();
                m_Connection.Open(into.GetConnectionString(), into.GetUserName(), into.GetUserPass(), 0);
            } catch (const CZVComError& e) {
                const std::u16string context = u"Cannot open the database " + QuoteName(database);
                zv::ThrowAccessError(e, {context, true, u""});
            }
            CZVMSSQLAzureRecordsetQuery query;
            query.Create(this, u"SELECT DB_NAME()", CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
            CZVVariant* v = query.GetFieldValue(0);
            if (!v || !zv::EqualsNoCase(v->GetStringValue(), database))
                throw CZVMSSQLAzureException(
                    zv::Format(u"Cannot open the database %s: the server kept the session in another database",
                               QuoteName(database)),
                    0);
        }
    }
    if (!m_pConnectionInfo) m_pConnectionInfo.reset(settings->Clone());
    RunSQL(u"SET DATEFORMAT ymd");
    CreateGetVersion();
}

void CZVMSSQLAzureDatabaseConnection::Close() {
    m_BulkLoadState = BulkLoadState();
    try {
        if (!m_Connection.IsNull() && m_Connection.GetState() != adStateClosed) m_Connection.Close();
    } catch (const CZVComError& e) {
        zv::ThrowAccessError(e);
    }
}

int CZVMSSQLAzureDatabaseConnection::IsOpen() {
    try {
        return !m_Connection.IsNull() && m_Connection.GetState() != adStateClosed ? 1 : 0;
    } catch (const CZVComError&) {
        return 0;
    }
}

ZVAdoConnection CZVMSSQLAzureDatabaseConnection::GetMSSQL() { return m_Connection; }

CZVDatabaseConnectionInfo* CZVMSSQLAzureDatabaseConnection::GetDatabaseConnectionInfo() {
    return m_pConnectionInfo.get();
}

void CZVMSSQLAzureDatabaseConnection::SetConnectionInfo(CZVDatabaseConnectionInfo& settings) {
    m_pConnectionInfo.reset(settings.Clone());
}

std::u16string CZVMSSQLAzureDatabaseConnection::GetConnectionString() { return m_strConnectionString; }

int CZVMSSQLAzureDatabaseConnection::ExistDB(std::u16string name) {
    try {
        CZVMSSQLAzureRecordsetQuery query;
        query.Create(this,
                     zv::Format(u"select * from sys.databases where name = N'%s'", zv::EscapeLiteral(name)),
                     CZVMSSQLAzureRecordsetQuery::cadoOpenDefault);
        return query.GetRecordCount() != 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void CZVMSSQLAzureDatabaseConnection::NewDB(std::u16string name) {
    try {
        m_Connection.Execute(u"CREATE DATABASE " + QuoteName(name), adExecuteNoRecords);
    } catch (const CZVComError& e) {
        zv::ThrowAccessError(e);
    }
}

void CZVMSSQLAzureDatabaseConnection::DeleteDB(std::u16string name, int) {
    try {
        m_Connection.Execute(u"DROP DATABASE " + QuoteName(name), 0);
    } catch (const CZVComError& e) {
        zv::ThrowAccessError(e);
    }
}

void CZVMSSQLAzureDatabaseConnection::SelectDB(std::u16string name) {
    try {
        m_Connection.SetDefaultDatabase(name);
    } catch (const CZVComError&) {
        // A refused switch leaves the session where it is.
    }
}

int CZVMSSQLAzureDatabaseConnection::RunSQL(std::u16string sql) {
    if (!IsOpen()) return 0;
    try {
        ZVAdoRecordset result = m_Connection.Execute(std::move(sql), adExecuteNoRecords);
        return result.IsNull() ? 1 : 0;
    } catch (const CZVComError& e) {
        zv::ThrowAccessError(e, {u"", false, u""});
    }
}

std::u16string CZVMSSQLAzureDatabaseConnection::GetDBMSVersion() {
    CZVMSSQLAzureRecordsetQuery query;
    query.Create(this, u"SELECT @@Version", CZVMSSQLAzureRecordsetQuery::cadoOpenDefault);
    CZVVariant* v = query.GetFieldValue(0);
    if (!v) return std::u16string();
    std::u16string text = v->GetStringValue();
    if (text.size() > 26) text.resize(26);
    return text;
}

void CZVMSSQLAzureDatabaseConnection::CreateGetVersion() {
    m_nVersion = 1;
    try {
        // Only whether the view can be queried matters: the rows are not read.
        m_Connection.Execute(u" select * from sys.columns", adExecuteNoRecords);
    } catch (const CZVComError&) {
        m_nVersion = 0;
    }
}

int CZVMSSQLAzureDatabaseConnection::GetMSSQLVersion() { return m_nVersion; }
CharSets CZVMSSQLAzureDatabaseConnection::GetCharSet() { return m_CharSet; }
void CZVMSSQLAzureDatabaseConnection::CreateGetLowerCaseTableNames() {}
int CZVMSSQLAzureDatabaseConnection::GetLowerCaseTableNames() { return 0; }

std::u16string CZVMSSQLAzureDatabaseConnection::IntToStr(int value) { return zv::Format(u"%d", value); }
std::u16string CZVMSSQLAzureDatabaseConnection::LongToStr(long value) { return zv::Format(u"%ld", value); }
