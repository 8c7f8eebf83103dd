#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"

#include "frame/CZVSerializer.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"

CZVMSSQLAzureDatabaseConnectionInfo::CZVMSSQLAzureDatabaseConnectionInfo() = default;

CZVMSSQLAzureDatabaseConnectionInfo::CZVMSSQLAzureDatabaseConnectionInfo(
    const CZVMSSQLAzureDatabaseConnectionInfo& other)
    : CZVDatabaseConnectionInfo(other),
      m_strCatalog(other.GetDatabaseName()),
      m_strCharSet(other.m_strCharSet),
      m_strHostName(other.m_strHostName),
      m_nHostPort(other.m_nHostPort),
      m_strAzureUserName(other.m_strAzureUserName),
      m_strConnectionStringCopy(other.GetConnectionString()),
      // The connection works on a copy of the settings: a copy without the
      // time-out would make every login wait the connection's 60 seconds
      // whatever the caller asked for.
      m_nConnectionTimeOut(other.m_nConnectionTimeOut),
      m_strAzureUserPass(other.m_strAzureUserPass),
      m_ConnectionType(other.m_ConnectionType),
      m_AuthType(other.m_AuthType),
      m_EncryptType(other.m_EncryptType),
      m_strSchema(other.m_strSchema),
      m_ConnRole(other.m_ConnRole) {}

CZVMSSQLAzureDatabaseConnectionInfo& CZVMSSQLAzureDatabaseConnectionInfo::operator=(
    const CZVMSSQLAzureDatabaseConnectionInfo& other) {
    if (this == &other) return *this;
    m_strHostName = other.m_strHostName;
    m_nHostPort = other.m_nHostPort;
    m_strCharSet = other.m_strCharSet;
    m_strAzureUserName = other.m_strAzureUserName;
    m_strAzureUserPass = other.m_strAzureUserPass;
    m_ConnectionType = other.m_ConnectionType;
    m_AuthType = other.m_AuthType;
    m_strSchema = other.m_strSchema;
    m_ConnRole = other.m_ConnRole;
    return *this;
}

CZVMSSQLAzureDatabaseConnectionInfo::~CZVMSSQLAzureDatabaseConnectionInfo() = default;

int CZVMSSQLAzureDatabaseConnectionInfo::GetTriggersVersion() { return 4; }
DBTypes CZVMSSQLAzureDatabaseConnectionInfo::GetDBType() { return dbMSSQLAzure; }
int CZVMSSQLAzureDatabaseConnectionInfo::IsFileWriter() { return 0; }
std::u16string CZVMSSQLAzureDatabaseConnectionInfo::GetDatabaseNameShort() { return GetDatabaseName(); }
std::u16string CZVMSSQLAzureDatabaseConnectionInfo::GetDatabaseName() const {
    return CZVDatabaseConnectionInfo::GetDatabaseName();
}

std::u16string CZVMSSQLAzureDatabaseConnectionInfo::GetDatabaseConnectionInfo() {
    return zv::Format(zv::LoadMessageText(104), m_strHostName, m_nHostPort, m_strAzureUserName,
                      zv::LoadMessageText(m_strAzureUserPass.empty() ? 201 : 200), GetDatabaseName(), m_strCharSet);
}

CZVDatabaseConnectionInfo* CZVMSSQLAzureDatabaseConnectionInfo::Clone() {
    return new CZVMSSQLAzureDatabaseConnectionInfo(*this);
}

void CZVMSSQLAzureDatabaseConnectionInfo::Serialize(CZVSerializer* store) {
    CZVDatabaseConnectionInfo::Serialize(store);
    store->OpenSection(u"MSSQL", 1);
    store->WriteString(u"HostName", m_strHostName, 0);
    store->WriteInt(u"HostPort", static_cast<int>(m_nHostPort));
    store->WriteString(u"CharSet", m_strCharSet, 0);
    store->WriteString(u"UserName", m_strAzureUserName, 1);
    store->WriteString(u"UserPasswd", m_strAzureUserPass, 1);
    store->WriteInt(u"ConnectionType", static_cast<int>(m_ConnectionType));
    store->WriteInt(u"AuthMode", static_cast<int>(m_AuthType));
    store->WriteString(u"Schema", m_strSchema, 0);
    store->CloseSection();
}

void CZVMSSQLAzureDatabaseConnectionInfo::UnSerialize(CZVSerializer* store) {
    CZVDatabaseConnectionInfo::UnSerialize(store);
    store->OpenSection(u"MSSQL", 0);
    m_strHostName = store->ReadString(u"HostName", u"", 0);
    m_nHostPort = store->ReadInt(u"HostPort", 0);
    m_strCharSet = store->ReadString(u"CharSet", u"", 0);
    m_strAzureUserName = store->ReadString(u"UserName", u"", 1);
    m_strAzureUserPass = store->ReadString(u"UserPasswd", u"", 1);
    m_ConnectionType = static_cast<AzureConnectionType>(store->ReadInt(u"ConnectionType", 0));
    m_AuthType = static_cast<AzureAuthType>(store->ReadInt(u"AuthMode", 0));
    m_strSchema = store->ReadString(u"Schema", u"", 0);
    if (m_strSchema.empty()) m_strSchema = u"dbo";
    store->CloseSection();
}

std::u16string CZVMSSQLAzureDatabaseConnectionInfo::GetHostName() const { return m_strHostName; }
void CZVMSSQLAzureDatabaseConnectionInfo::SetHostName(std::u16string host) { m_strHostName = std::move(host); }
void CZVMSSQLAzureDatabaseConnectionInfo::SetDataHost(std::u16string host) { SetHostName(std::move(host)); }
long CZVMSSQLAzureDatabaseConnectionInfo::GetHostPort() const { return m_nHostPort; }
void CZVMSSQLAzureDatabaseConnectionInfo::SetHostPort(long port) { m_nHostPort = port; }
std::u16string CZVMSSQLAzureDatabaseConnectionInfo::GetCharSet() const { return m_strCharSet; }
void CZVMSSQLAzureDatabaseConnectionInfo::SetCharSet(std::u16string charset) { m_strCharSet = std::move(charset); }
std::u16string CZVMSSQLAzureDatabaseConnectionInfo::GetUserName() const { return m_strAzureUserName; }
void CZVMSSQLAzureDatabaseConnectionInfo::SetUserName(std::u16string name) { m_strAzureUserName = std::move(name); }
std::u16string CZVMSSQLAzureDatabaseConnectionInfo::GetUserPass() const { return m_strAzureUserPass; }
void CZVMSSQLAzureDatabaseConnectionInfo::SetUserPass(std::u16string password) {
    m_strAzureUserPass = std::move(password);
}
AzureConnectionType CZVMSSQLAzureDatabaseConnectionInfo::GetConnectionType() const { return m_ConnectionType; }
void CZVMSSQLAzureDatabaseConnectionInfo::SetConnectionType(AzureConnectionType type) { m_ConnectionType = type; }
AzureAuthType CZVMSSQLAzureDatabaseConnectionInfo::GetAuthType() const { return m_AuthType; }
void CZVMSSQLAzureDatabaseConnectionInfo::SetAuthType(AzureAuthType type) { m_AuthType = type; }
AzureEncryptType CZVMSSQLAzureDatabaseConnectionInfo::GetEncryptType() const { return m_EncryptType; }
void CZVMSSQLAzureDatabaseConnectionInfo::SetEncryptType(AzureEncryptType type) { m_EncryptType = type; }
std::u16string CZVMSSQLAzureDatabaseConnectionInfo::GetSchema() const { return m_strSchema; }
void CZVMSSQLAzureDatabaseConnectionInfo::SetSchema(std::u16string schema) { m_strSchema = std::move(schema); }
CZVMSSQLAzureDatabaseConnectionInfo::ConnectionRole CZVMSSQLAzureDatabaseConnectionInfo::ConnRole() const {
    return m_ConnRole;
}
void CZVMSSQLAzureDatabaseConnectionInfo::ConnRole(ConnectionRole role) { m_ConnRole = role; }
void CZVMSSQLAzureDatabaseConnectionInfo::SetDBName(std::u16string catalog) { m_strCatalog = std::move(catalog); }
std::u16string CZVMSSQLAzureDatabaseConnectionInfo::GetDBName() const { return m_strCatalog; }
void CZVMSSQLAzureDatabaseConnectionInfo::SetConnectionTimeOut(int seconds) { m_nConnectionTimeOut = seconds; }
int CZVMSSQLAzureDatabaseConnectionInfo::GetConnectionTimeOut() const { return m_nConnectionTimeOut; }
std::u16string CZVMSSQLAzureDatabaseConnectionInfo::GetConnectionStringCopy() const {
    return m_strConnectionStringCopy;
}

std::u16string CZVMSSQLAzureDatabaseConnectionInfo::QuoteValue(const std::u16string& value) {
    // Leading or trailing blanks would be trimmed by the reader of the
    // string, so such a value is quoted as well.
    const bool edgeBlank = !value.empty() && (zv::Trim(value).size() != value.size());
    if (value.find_first_of(u";'\"") == std::u16string::npos && !edgeBlank) return value;
    return u"\"" + zv::ReplaceAll(value, u"\"", u"\"\"") + u"\"";
}

std::u16string CZVMSSQLAzureDatabaseConnectionInfo::GetConnectionString() const {
    std::u16string dataSource = m_strHostName;
    if (m_ConnectionType == actTcpIp) dataSource += zv::Format(u",%d", m_nHostPort);
    dataSource = QuoteValue(dataSource);
    const std::u16string user = QuoteValue(m_strAzureUserName);
    const std::u16string password = QuoteValue(m_strAzureUserPass);

    std::u16string result;
    if (m_EncryptType == aetEncrypt || m_EncryptType == aetNoEncrypt) {
        const bool encrypt = m_EncryptType == aetEncrypt;
        if (m_strCatalog.empty())
            result = zv::Format(u"Provider=sqloledb; Data Source= %s; Database=master; User ID= %s; Password= %s "
                                u";Trusted_Connection=No",
                                dataSource, user, password);
        else
            result = zv::Format(u"Provider=sqloledb; Data Source= %s; Initial Catalog = %s; User ID= %s; "
                                u"Password= %s ;Trusted_Connection=No",
                                dataSource, QuoteValue(m_strCatalog), user, password);
        if (encrypt) result += u"; Encrypt=yes";
    }
    switch (m_ConnectionType) {
        case actDefaultLibrary: break;
        case actSpx: result += u";Network Library=dbmsspxn;"; break;
        case actNamedPipes: result += u";Network Library=dbnmpntw;"; break;
        default: result += u";Network Library=dbmssocn;"; break;
    }
    return result;
}
