#pragma once

#include <string>

#include "connection/CZVDatabaseConnectionInfo.h"
#include "frame/ZVExport.h"

// Network library of the connection.
enum AzureConnectionType : int {
    actTcpIp = 1,            // "host,port" with the TCP/IP library
    actDefaultLibrary = 2,   // host alone, the provider's default library
    actSpx = 3,              // SPX/IPX
    actNamedPipes = 4,       // named pipes
};

// How the login is made; the connection string always carries user and password.
enum AzureAuthType : int {
    aatSqlServer = 1,
};

// Whether the connection is encrypted.
enum AzureEncryptType : int {
    aetEncrypt = 1,
    aetNoEncrypt = 2,
};

// Settings of a connection to a SQL Azure or SQL Server database: host,
// port, network library, encryption, login, database and schema. Builds the
// connection string, a short information text and the store entries.
//
// The password is never part of the information text; in the settings store
// the login name and password are written with the store's protected flag.
class ZV_EXPORT CZVMSSQLAzureDatabaseConnectionInfo : public CZVDatabaseConnectionInfo {
public:
    // Role of this connection in a transfer; the values are the host's.
    enum ConnectionRole : int {
        crNone = 0,
        crSource = 1,
        crDestination = 2,
    };

    CZVMSSQLAzureDatabaseConnectionInfo();
    // Full copy; the source's generic database name becomes the catalog of
    // the copy (so a clone connects straight into that database).
    CZVMSSQLAzureDatabaseConnectionInfo(const CZVMSSQLAzureDatabaseConnectionInfo& other);
    // Partial copy: server, login, character set, types, schema and role;
    // not the generic part, the catalog, the encryption or the time-out.
    CZVMSSQLAzureDatabaseConnectionInfo& operator=(const CZVMSSQLAzureDatabaseConnectionInfo& other);
    using CZVDatabaseConnectionInfo::operator=;
    ~CZVMSSQLAzureDatabaseConnectionInfo() override;

    int GetTriggersVersion() override;
    DBTypes GetDBType() override;
    int IsFileWriter() override;
    std::u16string GetDatabaseNameShort() override;
    std::u16string GetDatabaseConnectionInfo() override;
    CZVDatabaseConnectionInfo* Clone() override;
    void Serialize(CZVSerializer* store) override;
    void UnSerialize(CZVSerializer* store) override;

    std::u16string GetHostName() const;
    void SetHostName(std::u16string host);
    void SetDataHost(std::u16string host);
    long GetHostPort() const;
    void SetHostPort(long port);
    std::u16string GetCharSet() const;
    void SetCharSet(std::u16string charset);
    std::u16string GetUserName() const;
    void SetUserName(std::u16string name);
    std::u16string GetUserPass() const;
    void SetUserPass(std::u16string password);
    AzureConnectionType GetConnectionType() const;
    void SetConnectionType(AzureConnectionType type);
    AzureAuthType GetAuthType() const;
    void SetAuthType(AzureAuthType type);
    AzureEncryptType GetEncryptType() const;
    void SetEncryptType(AzureEncryptType type);
    std::u16string GetSchema() const;
    void SetSchema(std::u16string schema);
    ConnectionRole ConnRole() const;
    void ConnRole(ConnectionRole role);
    // The database named in the connection string (empty: "master").
    void SetDBName(std::u16string catalog);
    std::u16string GetDBName() const;
    // Login time-out in seconds for the connection (0: the connection's own).
    void SetConnectionTimeOut(int seconds);
    int GetConnectionTimeOut() const;
    // The connection string of the source this object was copied from.
    std::u16string GetConnectionStringCopy() const;

    std::u16string GetDatabaseName() const;
    // The OLE DB connection string (provider sqloledb). It carries the
    // password: never log or show it.
    std::u16string GetConnectionString() const;

    // A connection-string value as inserted into the string: enclosed in
    // double quotes (inner ones doubled) when it holds ; ' or ", or starts
    // or ends with a blank.
    static std::u16string QuoteValue(const std::u16string& value);

private:
    std::u16string m_strCatalog;
    std::u16string m_strCharSet = u"UTF8";
    std::u16string m_strHostName;
    long m_nHostPort = 1433;
    std::u16string m_strAzureUserName;
    std::u16string m_strConnectionStringCopy;
    int m_nConnectionTimeOut = 0;
    std::u16string m_strAzureUserPass;
    AzureConnectionType m_ConnectionType = actTcpIp;
    AzureAuthType m_AuthType = aatSqlServer;
    AzureEncryptType m_EncryptType = aetEncrypt;
    std::u16string m_strSchema;
    ConnectionRole m_ConnRole = crNone;
};
