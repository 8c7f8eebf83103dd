#pragma once

// What the benchmarks share: the server the tests are given (ZV_TEST_MSSQL_*),
// a bare ODBC connection (to that server made the way the library's provider
// makes its own, or from any connection string) for the plain ODBC loops the
// library is measured against, and a temporary database file for SQLite's
// ODBC driver, the pair that needs no server.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ado/ZVOdbcApi.h"
#include "ado/ZVOdbcConnectionString.h"
#include "ado/ZVOdbcSession.h"
#include "ado/ZVProvider.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/ZVString.h"
#include "tests/support/ServerSettings.h"

namespace zvbench {

using zvtest::kNoServerConfigured;
using zvtest::ServerEnv;
using zvtest::ServerFromEnvironment;
using zvtest::SettingsFor;

// A bare ODBC connection: environment and connection handles, released
// when it goes.
struct PlainOdbc {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    bool connected = false;

    explicit PlainOdbc(const std::u16string& connectionString) { Connect(connectionString); }

    // The configured server, reached as the library's provider reaches it.
    explicit PlainOdbc(const ServerEnv& s) {
        zv::ProviderOpenRequest request;
        request.connectionString = zv::FromUtf8("Data Source=" + s.host + "," + std::to_string(s.port) +
                                                ";Initial Catalog=" + s.database + ";Encrypt=yes");
        request.user = zv::FromUtf8(s.user);
        request.password = zv::FromUtf8(s.password);
        zv::OdbcTlsOptions tls = zv::ResolveOdbcTlsOptions();
        if (s.trustCertificate) tls.trustServerCertificate = true;
        const zv::OdbcConnectRecipe recipe = zv::TranslateForDriver(request, zv::ResolveOdbcDriver(), tls);
        // FreeTDS takes the certificate settings from a configuration file;
        // the library's own one stays in place for its connections.
        const char* previous = std::getenv("FREETDSCONF");
        const std::string kept = previous ? previous : "";
        std::string conf;
        if (!recipe.freetdsConf.empty()) {
            char name[] = "/tmp/zvbench-XXXXXX";
            const int fd = ::mkstemp(name);
            if (fd < 0) return;
            const bool written = ::write(fd, recipe.freetdsConf.data(), recipe.freetdsConf.size()) ==
                                 static_cast<ssize_t>(recipe.freetdsConf.size());
            ::close(fd);
            conf = name;
            if (!written) {
                ::unlink(name);
                return;
            }
            ::setenv("FREETDSCONF", name, 1);
        }
        Connect(recipe.connectionString);
        if (!conf.empty()) {
            if (previous) ::setenv("FREETDSCONF", kept.c_str(), 1);
            else ::unsetenv("FREETDSCONF");
            ::unlink(conf.c_str());
        }
    }
    ~PlainOdbc() {
        if (connected) SQLDisconnect(dbc);
        if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    PlainOdbc(const PlainOdbc&) = delete;
    PlainOdbc& operator=(const PlainOdbc&) = delete;

    static constexpr SQLULEN kBlock = 512;
    // Runs a statement that fetches row arrays of kBlock rows, the number
    // fetched each time written to `fetched`.
    SQLHSTMT RunBlocks(const std::u16string& statement, SQLULEN& fetched) const {
        SQLHSTMT h = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h);
        SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0);
        SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        std::u16string sql = statement;
        SQLExecDirectW(h, zv::OdbcText(sql), SQL_NTS);
        return h;
    }

private:
    void Connect(std::u16string connectionString) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        connected = SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, zv::OdbcText(connectionString), SQL_NTS, nullptr, 0,
                                                    nullptr, SQL_DRIVER_NOPROMPT));
    }
};

// Debian's SQLite ODBC driver (package libsqliteodbc).
inline constexpr const char* kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// A new empty SQLite database file, removed when this goes, and the
// connection string that opens it. `ok` is false when the driver is not
// installed or the file cannot be made.
struct SqliteFile {
    std::string path;
    std::u16string connectionString;
    bool ok = false;

    explicit SqliteFile(const char* prefix) {
        struct stat st;
        if (::stat(kSqliteDriver, &st) != 0) return;
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) return;
        ::close(fd);
        path = pattern;
        connectionString = u"DRIVER={" + zv::FromUtf8(kSqliteDriver) + u"};Database=" + zv::FromUtf8(path) + u";";
        ok = true;
    }
    ~SqliteFile() {
        if (!path.empty()) ::unlink(path.c_str());
    }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;
};

// A provider that lets the full stack read a SQLite file as if it were the
// server: `statementFor` gives the statement SQLite runs for one the stack
// sends, or nothing for the SQL Server statements of the connection's start
// (SET DATEFORMAT, DB_NAME(), the version probe), which then give no result.
// A non-empty `attachFile` is attached as "dbo", so that [dbo].[name] reads
// as on the server.
class SqliteAsServer : public zv::Provider {
public:
    using StatementFor = std::function<std::optional<std::u16string>(const std::u16string&)>;
    SqliteAsServer(std::u16string connectionString, std::u16string attachFile, StatementFor statementFor)
        : m_cs(std::move(connectionString)), m_file(std::move(attachFile)), m_statementFor(std::move(statementFor)) {}

    std::unique_ptr<zv::ProviderSession> Open(const zv::ProviderOpenRequest& r) override {
        auto s = zv::OdbcSession::Connect(m_cs, r.loginTimeoutSeconds);
        if (!m_file.empty()) {
            zv::ProviderRequest attach;
            attach.sql = u"ATTACH DATABASE '" + m_file + u"' AS dbo";
            attach.wantRows = false;
            s->Execute(attach);
        }
        return std::make_unique<Session>(std::move(s), m_statementFor);
    }

private:
    class Session : public zv::ProviderSession {
    public:
        Session(std::unique_ptr<zv::OdbcSession> s, StatementFor statementFor)
            : m_s(std::move(s)), m_statementFor(std::move(statementFor)) {}
        zv::ProviderResult Execute(const zv::ProviderRequest& r) override {
            const std::optional<std::u16string> sql = m_statementFor(r.sql);
            if (!sql) return {};
            zv::ProviderRequest run = r;
            run.sql = *sql;
            return m_s->Execute(run);
        }
        std::unique_ptr<zv::ProviderStatement> Prepare(const zv::ProviderRequest& r) override { return m_s->Prepare(r); }
        void SetCurrentCatalog(const std::u16string&) override {}
        std::u16string GetCurrentCatalog() override { return u"bench"; }
        void Close() override { m_s->Close(); }

    private:
        std::unique_ptr<zv::OdbcSession> m_s;
        StatementFor m_statementFor;
    };
    std::u16string m_cs;
    std::u16string m_file;
    StatementFor m_statementFor;
};

// A table of the benchmark's own on the library's connection: created from
// a CREATE TABLE template with one %s for its name, emptied between runs,
// counted, and dropped whatever happened.
struct ScratchTable {
    CZVMSSQLAzureDatabaseConnection& connection;
    std::u16string name;

    ScratchTable(CZVMSSQLAzureDatabaseConnection& c, std::u16string n) : connection(c), name(std::move(n)) {}
    ScratchTable(const ScratchTable&) = delete;
    ScratchTable& operator=(const ScratchTable&) = delete;
    void Create(const char16_t* createTemplate) {
        connection.RunSQL(zv::Format(u"IF OBJECT_ID(N'[dbo].[%s]') IS NOT NULL DROP TABLE [dbo].[%s]", name, name));
        connection.RunSQL(zv::Format(createTemplate, name));
    }
    ~ScratchTable() {
        try {
            if (connection.IsOpen()) connection.RunSQL(zv::Format(u"DROP TABLE [dbo].[%s]", name));
        } catch (...) {
        }
    }
    void Empty() { connection.RunSQL(zv::Format(u"TRUNCATE TABLE [dbo].[%s]", name)); }
    long Count() {
        CZVMSSQLAzureRecordsetQuery q;
        q.Create(&connection, zv::Format(u"SELECT COUNT(*) FROM [dbo].[%s]", name), 0);
        return q.GetFieldValue(0)->GetLong();
    }
};

}  // namespace zvbench
