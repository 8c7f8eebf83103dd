// Fetching rows: the access layer's own per-row cost over an in-memory
// provider; 100,000 rows of mixed types read from SQLite's ODBC driver
// through the full stack (ODBC provider, query cursor and CZVVariant values)
// and through a plain ODBC fetch loop over the same driver and data; and,
// with a server (ZV_TEST_MSSQL_HOST ...), the same pair against SQL Server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "ado/ZVAdo.h"
#include "ado/ZVOdbcApi.h"
#include "ado/ZVOdbcConnectionString.h"
#include "ado/ZVOdbcSession.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"

namespace {

constexpr int kRows = 100000;

// The statement both server paths read: 100,000 rows of int, nvarchar,
// decimal, datetime, float, bit and a nullable int.
const char16_t* kServerQuery =
    u"SELECT TOP (100000) CAST(n AS int) AS id, CONCAT(N'name ', n) AS name, CAST(n / 7.0 AS decimal(18,4)) AS amount, "
    u"DATEADD(second, n, CAST('2020-01-01' AS datetime)) AS stamp, CAST(n AS float) / 3 AS ratio, CAST(n % 2 AS bit) AS flag, "
    u"CASE WHEN n % 5 = 0 THEN NULL ELSE n END AS maybe "
    u"FROM (SELECT ROW_NUMBER() OVER (ORDER BY (SELECT NULL)) AS n FROM sys.all_columns a CROSS JOIN sys.all_columns b) r";

// ------------------------------------------------------------ in memory

zv::ProviderResult MakeRows() {
    zv::ProviderResult r;
    r.hasResultSet = true;
    const std::pair<const char16_t*, DataTypeEnum> cols[] = {{u"id", adInteger},    {u"name", adVarWChar},
                                                             {u"amount", adDecimal}, {u"stamp", adDBTimeStamp},
                                                             {u"ratio", adDouble},  {u"flag", adBoolean},
                                                             {u"maybe", adInteger}};
    for (const auto& [name, type] : cols) {
        zv::ProviderColumn c;
        c.name = name;
        c.type = type;
        r.columns.push_back(c);
    }
    r.rows.reserve(kRows);
    for (int i = 1; i <= kRows; ++i) {
        ZVDecimal d;
        ZVDecimal::Parse(zv::Format(u"%d.%04d", i / 7, i % 10000), d);
        r.rows.push_back({ZVAdoValue::FromI4(i), ZVAdoValue(zv::Format(u"name %d", i)), ZVAdoValue::FromDecimal(d),
                          ZVAdoValue::FromDate(43831.0 + i / 86400.0), ZVAdoValue::FromR8(i / 3.0),
                          ZVAdoValue::FromBool(i % 2), i % 5 ? ZVAdoValue::FromI4(i) : ZVAdoValue::Null()});
    }
    return r;
}

// Answers the benchmark statement with the prepared rows and everything
// else with no result set.
class MemoryProvider : public zv::Provider {
public:
    MemoryProvider() : m_rows(MakeRows()) {}
    std::unique_ptr<zv::ProviderSession> Open(const zv::ProviderOpenRequest&) override {
        return std::make_unique<Session>(m_rows);
    }

private:
    class Session : public zv::ProviderSession {
    public:
        explicit Session(const zv::ProviderResult& rows) : m_rows(rows) {}
        zv::ProviderResult Execute(const zv::ProviderRequest& r) override {
            if (r.sql == u"SELECT * FROM bench") return m_rows;
            return {};
        }
        std::unique_ptr<zv::ProviderStatement> Prepare(const zv::ProviderRequest&) override { return nullptr; }
        void SetCurrentCatalog(const std::u16string&) override {}
        std::u16string GetCurrentCatalog() override { return u"bench"; }
        void Close() override {}

    private:
        const zv::ProviderResult& m_rows;
    };
    zv::ProviderResult m_rows;
};

std::shared_ptr<MemoryProvider>& Memory() {
    static auto p = std::make_shared<MemoryProvider>();
    return p;
}

// The layer alone: open (the provider hands over a copy of 100,000 rows),
// walk, read every field.
void BM_LayerFetchInMemory(benchmark::State& state) {
    zv::ScopedDefaultProvider installed(Memory());
    ZVAdoConnection c;
    c.Open(u"Data Source=memory");
    for (auto _ : state) {
        ZVAdoRecordset rs;
        rs.Open(u"SELECT * FROM bench", c, adOpenStatic, adLockReadOnly, adCmdText);
        ZVAdoFields fields = rs.GetFields();
        const long n = fields.GetCount();
        std::size_t sum = 0;
        while (!rs.IsEOF()) {
            for (long i = 0; i < n; ++i) sum += fields.GetItem(i).GetValue().Type();
            rs.MoveNext();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LayerFetchInMemory)->Unit(benchmark::kMillisecond);

CZVMSSQLAzureDatabaseConnectionInfo Settings(const std::string& host, int port, const std::string& user,
                                             const std::string& password, const std::string& database) {
    CZVMSSQLAzureDatabaseConnectionInfo s;
    s.SetHostName(zv::FromUtf8(host));
    s.SetHostPort(port);
    s.SetUserName(zv::FromUtf8(user));
    s.SetUserPass(zv::FromUtf8(password));
    s.SetDatabaseName(zv::FromUtf8(database));
    return s;
}

void WalkQueryCursor(CZVMSSQLAzureDatabaseConnection& conn, const std::u16string& sql, benchmark::State& state) {
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&conn, sql, 0);
    const int n = q.GetFieldCount();
    std::size_t sum = 0, rows = 0;
    while (!q.GetEOF()) {
        for (int i = 0; i < n; ++i) {
            CZVVariant* v = q.GetFieldValue(i);
            if (v) sum += static_cast<std::size_t>(v->GetLength());
        }
        ++rows;
        q.MoveNext();
    }
    benchmark::DoNotOptimize(sum);
    if (rows != static_cast<std::size_t>(kRows)) state.SkipWithError("the statement did not return 100,000 rows");
}

// Query cursor and CZVVariant values over the in-memory provider.
void BM_QueryCursorInMemory(benchmark::State& state) {
    ZVMSSQLAzureInit(u"");
    zv::ScopedDefaultProvider installed(Memory());
    CZVMSSQLAzureDatabaseConnectionInfo settings = Settings("memory", 1433, "u", "p", "");
    CZVMSSQLAzureDatabaseConnection conn;
    conn.Create(&settings);
    for (auto _ : state) WalkQueryCursor(conn, u"SELECT * FROM bench", state);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_QueryCursorInMemory)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ SQLite's ODBC driver

const char* kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// The statement both SQLite paths read: integers, reals, bounded text,
// small blobs and a nullable integer (every fifth row NULL).
const char16_t* kSqliteQuery = u"SELECT id, amount, name, data, maybe FROM bench ORDER BY id";

// A temporary database file with the 100,000 rows, removed at exit.
struct SqliteData {
    std::string path;
    std::u16string connectionString;
    bool ok = false;
    SqliteData() {
        struct stat st;
        if (::stat(kSqliteDriver, &st) != 0) return;
        char name[] = "/tmp/zvbench-sqlite-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) return;
        ::close(fd);
        path = name;
        connectionString = u"DRIVER={" + zv::FromUtf8(kSqliteDriver) + u"};Database=" + zv::FromUtf8(path) + u";";
        try {
            ZVAdoConnection c;
            c.SetProvider(std::make_shared<Raw>(connectionString));
            c.Open(u"", u"", u"");
            c.Execute(u"CREATE TABLE bench (id INTEGER PRIMARY KEY, amount DOUBLE, name VARCHAR(40), data VARBINARY(16), "
                      u"maybe INTEGER)",
                      adExecuteNoRecords);
            c.Execute(u"BEGIN", adExecuteNoRecords);
            ZVAdoCommand cmd;
            cmd.SetActiveConnection(c);
            cmd.SetCommandText(u"INSERT INTO bench (id, amount, name, data, maybe) VALUES (?, ?, ?, ?, ?)");
            for (DataTypeEnum t : {adInteger, adDouble, adVarWChar, adVarBinary, adInteger})
                cmd.GetParameters().Append(cmd.CreateParameter(u"", t, adParamInput, 0));
            auto p = cmd.GetParameters();
            for (int i = 1; i <= kRows; ++i) {
                const std::uint8_t bytes[8] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 0, 1,
                                               2, 3, 4, 5};
                p.GetItem(0).SetValue(ZVAdoValue::FromI4(i));
                p.GetItem(1).SetValue(ZVAdoValue::FromR8(i / 3.0));
                p.GetItem(2).SetValue(ZVAdoValue(zv::Format(u"name %d \u00e9", i)));
                p.GetItem(3).SetValue(ZVAdoValue::FromBytes(bytes, sizeof bytes));
                p.GetItem(4).SetValue(i % 5 ? ZVAdoValue::FromI4(i) : ZVAdoValue::Null());
                cmd.Execute(adExecuteNoRecords);
            }
            c.Execute(u"COMMIT", adExecuteNoRecords);
            c.Close();
            ok = true;
        } catch (...) {
        }
    }
    ~SqliteData() {
        if (!path.empty()) ::unlink(path.c_str());
    }

    // Sessions that connect with the raw ODBC string of the database.
    class Raw : public zv::Provider {
    public:
        explicit Raw(std::u16string cs) : m_cs(std::move(cs)) {}
        std::unique_ptr<zv::ProviderSession> Open(const zv::ProviderOpenRequest& r) override {
            return zv::OdbcSession::Connect(m_cs, r.loginTimeoutSeconds);
        }

    private:
        std::u16string m_cs;
    };
};

SqliteData& Sqlite() {
    static SqliteData data;
    return data;
}

// Runs the benchmark's statement on SQLite and answers the SQL Server
// statements of the connection's start (SET DATEFORMAT, DB_NAME(), the
// version probe) with no result, which SQLite cannot run.
class SqliteForServer : public zv::Provider {
public:
    explicit SqliteForServer(std::u16string cs) : m_cs(std::move(cs)) {}
    std::unique_ptr<zv::ProviderSession> Open(const zv::ProviderOpenRequest& r) override {
        return std::make_unique<Session>(zv::OdbcSession::Connect(m_cs, r.loginTimeoutSeconds));
    }

private:
    class Session : public zv::ProviderSession {
    public:
        explicit Session(std::unique_ptr<zv::OdbcSession> s) : m_s(std::move(s)) {}
        zv::ProviderResult Execute(const zv::ProviderRequest& r) override {
            if (r.sql == kSqliteQuery) return m_s->Execute(r);
            return {};
        }
        std::unique_ptr<zv::ProviderStatement> Prepare(const zv::ProviderRequest& r) override { return m_s->Prepare(r); }
        void SetCurrentCatalog(const std::u16string&) override {}
        std::u16string GetCurrentCatalog() override { return u"bench"; }
        void Close() override { m_s->Close(); }

    private:
        std::unique_ptr<zv::OdbcSession> m_s;
    };
    std::u16string m_cs;
};

void BM_SqliteFullStack(benchmark::State& state) {
    if (!Sqlite().ok) {
        state.SkipWithError("SQLite ODBC driver not installed (Debian package libsqliteodbc)");
        return;
    }
    ZVMSSQLAzureInit(u"");
    zv::ScopedDefaultProvider installed(std::make_shared<SqliteForServer>(Sqlite().connectionString));
    CZVMSSQLAzureDatabaseConnectionInfo settings = Settings("sqlite", 1433, "u", "p", "");
    CZVMSSQLAzureDatabaseConnection conn;
    conn.Create(&settings);
    for (auto _ : state) WalkQueryCursor(conn, kSqliteQuery, state);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqliteFullStack)->Unit(benchmark::kMillisecond);

// A plain ODBC connection for the comparison loops: environment and
// connection handles, released when it goes.
struct PlainOdbc {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    bool connected = false;

    explicit PlainOdbc(const std::u16string& connectionString) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        std::u16string cs = connectionString;
        connected = SQL_SUCCEEDED(
            SQLDriverConnectW(dbc, nullptr, zv::OdbcText(cs), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
    }
    ~PlainOdbc() {
        if (connected) SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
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
};

// The same rows with nothing but ODBC calls: bound columns in row arrays,
// every value looked at once.
void BM_SqlitePlainOdbc(benchmark::State& state) {
    if (!Sqlite().ok) {
        state.SkipWithError("SQLite ODBC driver not installed (Debian package libsqliteodbc)");
        return;
    }
    PlainOdbc odbc(Sqlite().connectionString);
    if (!odbc.connected) {
        state.SkipWithError("the connection failed");
        return;
    }
    constexpr SQLULEN kBlock = PlainOdbc::kBlock;
    for (auto _ : state) {
        SQLULEN fetched = 0;
        SQLHSTMT h = odbc.RunBlocks(kSqliteQuery, fetched);
        std::vector<SQLINTEGER> id(kBlock), maybe(kBlock);
        std::vector<double> amount(kBlock);
        std::vector<SQLWCHAR> name(kBlock * 41);
        std::vector<std::uint8_t> data(kBlock * 16);
        std::vector<SQLLEN> ind(kBlock * 5);
        SQLBindCol(h, 1, SQL_C_SLONG, id.data(), 4, &ind[0]);
        SQLBindCol(h, 2, SQL_C_DOUBLE, amount.data(), 8, &ind[kBlock]);
        SQLBindCol(h, 3, SQL_C_WCHAR, name.data(), 41 * sizeof(SQLWCHAR), &ind[2 * kBlock]);
        SQLBindCol(h, 4, SQL_C_BINARY, data.data(), 16, &ind[3 * kBlock]);
        SQLBindCol(h, 5, SQL_C_SLONG, maybe.data(), 4, &ind[4 * kBlock]);
        std::size_t rows = 0;
        long long sum = 0;
        while (SQL_SUCCEEDED(SQLFetch(h))) {
            for (SQLULEN r = 0; r < fetched; ++r)
                sum += id[r] + static_cast<long long>(amount[r]) + ind[2 * kBlock + r] + ind[3 * kBlock + r] +
                       (ind[4 * kBlock + r] == SQL_NULL_DATA ? 0 : maybe[r]);
            rows += fetched;
        }
        benchmark::DoNotOptimize(sum);
        SQLFreeHandle(SQL_HANDLE_STMT, h);
        if (rows != static_cast<std::size_t>(kRows)) state.SkipWithError("the statement did not return 100,000 rows");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqlitePlainOdbc)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ a server

struct Server {
    std::string host, user, password, database = "master";
    int port = 1433;
    bool trust = false;
};

bool ServerFromEnvironment(Server& s) {
    const char* host = std::getenv("ZV_TEST_MSSQL_HOST");
    if (!host || !*host) return false;
    s.host = host;
    if (const char* v = std::getenv("ZV_TEST_MSSQL_PORT")) s.port = std::atoi(v);
    if (const char* v = std::getenv("ZV_TEST_MSSQL_USER")) s.user = v;
    if (const char* v = std::getenv("ZV_TEST_MSSQL_PASSWORD")) s.password = v;
    if (const char* v = std::getenv("ZV_TEST_MSSQL_DATABASE"); v && *v) s.database = v;
    if (const char* v = std::getenv("ZV_TEST_MSSQL_TRUST_CERT")) s.trust = std::string(v) == "1";
    return true;
}

const char* kNoServer = "no SQL Server configured: set ZV_TEST_MSSQL_HOST, ZV_TEST_MSSQL_USER and ZV_TEST_MSSQL_PASSWORD";

void BM_ServerFullStack(benchmark::State& state) {
    Server s;
    if (!ServerFromEnvironment(s)) {
        state.SkipWithError(kNoServer);
        return;
    }
    ZVMSSQLAzureInit(u"");
    ZVSetOdbcTrustServerCertificate(s.trust ? 1 : -1);
    CZVMSSQLAzureDatabaseConnectionInfo settings = Settings(s.host, s.port, s.user, s.password, s.database);
    CZVMSSQLAzureDatabaseConnection conn;
    try {
        conn.Create(&settings);
    } catch (...) {
        state.SkipWithError("the connection failed");
        return;
    }
    for (auto _ : state) WalkQueryCursor(conn, kServerQuery, state);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ServerFullStack)->Unit(benchmark::kMillisecond);

// The same rows with nothing but ODBC calls: bound columns in row arrays.
void BM_ServerPlainOdbc(benchmark::State& state) {
    Server s;
    if (!ServerFromEnvironment(s)) {
        state.SkipWithError(kNoServer);
        return;
    }
    zv::ProviderOpenRequest request;
    request.connectionString = zv::FromUtf8("Data Source=" + s.host + "," + std::to_string(s.port) +
                                            ";Initial Catalog=" + s.database + ";Encrypt=yes");
    request.user = zv::FromUtf8(s.user);
    request.password = zv::FromUtf8(s.password);
    zv::OdbcTlsOptions tls = zv::ResolveOdbcTlsOptions();
    if (s.trust) tls.trustServerCertificate = true;
    zv::OdbcConnectRecipe recipe = zv::TranslateForDriver(request, zv::ResolveOdbcDriver(), tls);
    std::string confPath;
    if (!recipe.freetdsConf.empty()) {
        char name[] = "/tmp/zvbench-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0 || ::write(fd, recipe.freetdsConf.data(), recipe.freetdsConf.size()) < 0) {
            state.SkipWithError("cannot write the FreeTDS configuration");
            return;
        }
        ::close(fd);
        confPath = name;
        ::setenv("FREETDSCONF", name, 1);
    }
    PlainOdbc odbc(recipe.connectionString);
    if (!confPath.empty()) {
        ::unsetenv("FREETDSCONF");
        ::unlink(confPath.c_str());
    }
    if (!odbc.connected) {
        state.SkipWithError("the connection failed");
        return;
    }
    constexpr SQLULEN kBlock = PlainOdbc::kBlock;
    for (auto _ : state) {
        SQLULEN fetched = 0;
        SQLHSTMT h = odbc.RunBlocks(kServerQuery, fetched);
        std::vector<SQLINTEGER> id(kBlock), maybe(kBlock);
        std::vector<SQLWCHAR> name(kBlock * 41);
        std::vector<char> amount(kBlock * 64);
        std::vector<SQL_TIMESTAMP_STRUCT> stamp(kBlock);
        std::vector<double> ratio(kBlock);
        std::vector<unsigned char> flag(kBlock);
        std::vector<SQLLEN> ind(kBlock * 7);
        SQLBindCol(h, 1, SQL_C_SLONG, id.data(), 4, &ind[0]);
        SQLBindCol(h, 2, SQL_C_WCHAR, name.data(), 41 * sizeof(SQLWCHAR), &ind[kBlock]);
        SQLBindCol(h, 3, SQL_C_CHAR, amount.data(), 64, &ind[2 * kBlock]);
        SQLBindCol(h, 4, SQL_C_TYPE_TIMESTAMP, stamp.data(), sizeof(SQL_TIMESTAMP_STRUCT), &ind[3 * kBlock]);
        SQLBindCol(h, 5, SQL_C_DOUBLE, ratio.data(), 8, &ind[4 * kBlock]);
        SQLBindCol(h, 6, SQL_C_BIT, flag.data(), 1, &ind[5 * kBlock]);
        SQLBindCol(h, 7, SQL_C_SLONG, maybe.data(), 4, &ind[6 * kBlock]);
        std::size_t rows = 0;
        long long sum = 0;
        while (SQL_SUCCEEDED(SQLFetch(h))) {
            for (SQLULEN r = 0; r < fetched; ++r) sum += id[r] + flag[r];
            rows += fetched;
        }
        benchmark::DoNotOptimize(sum);
        SQLFreeHandle(SQL_HANDLE_STMT, h);
        if (rows != static_cast<std::size_t>(kRows)) state.SkipWithError("the statement did not return 100,000 rows");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ServerPlainOdbc)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
