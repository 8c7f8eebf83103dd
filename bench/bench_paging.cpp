// Reading a 1,000,000-row table page by page through the table-data cursor, beside a plain ODBC loop reading the same rows with one statement, and the cost of a page at the start and at the end of the table.
//
// With a server (ZV_TEST_MSSQL_HOST, ZV_TEST_MSSQL_USER, ZV_TEST_MSSQL_PASSWORD,
// ZV_TEST_MSSQL_DATABASE) the two tables are made on the first run and kept
// (zvbench_pages_single: key id; zvbench_pages_composite: key (a, b)).
// Without one, the same pages run on SQLite's ODBC driver: its provider
// session writes "select top N ..." as "select ... LIMIT N", the only part of
// the page statements SQLite does not read, and the tables are described to
// the recordset instead of read from a catalog.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ado/ZVOdbcApi.h"
#include "ado/ZVOdbcConnectionString.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "data/CZVMSSQLAzureRecordset.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "ado/ZVAdo.h"
#include "ado/ZVOdbcSession.h"
#include "bench/BenchSupport.h"
#include "tests/data/GivenTable.h"

namespace {

constexpr int kRows = 1000000;

// The rows of both tables: id 1..1,000,000, a = id / 1000, b = id % 1000, a
// name, an amount and a time stamp. The stamp is datetime2: a datetime
// column is read through convert(varchar(30), ..., 121), which costs the
// local stand-in server about 45 microseconds a value and would measure
// that function instead of the pages.
const char16_t* kFill =
    u"INSERT INTO [dbo].[%s] (id, a, b, name, amount, stamp) SELECT n, n / 1000, n %% 1000, CONCAT(N'name ', n), "
    u"CAST(n / 7.0 AS decimal(18,4)), DATEADD(second, n, CAST('2020-01-01' AS datetime2(3))) FROM (SELECT TOP (1000000) "
    u"ROW_NUMBER() OVER (ORDER BY (SELECT NULL)) AS n FROM sys.all_columns x CROSS JOIN sys.all_columns y CROSS JOIN "
    u"sys.all_columns z) r";

struct Tables {
    bool ok = false;
    std::string error;
    zvbench::ServerEnv server;
    CZVMSSQLAzureDatabaseConnectionInfo settings;
    CZVMSSQLAzureDatabaseConnection connection;

    Tables() {
        const auto given = zvbench::ServerFromEnvironment();
        if (!given) {
            error = zvbench::kNoServerConfigured;
            return;
        }
        server = *given;
        ZVMSSQLAzureInit(u"");
        settings = zvbench::SettingsFor(server, server.database);
        try {
            connection.Create(&settings);
            Make(u"zvbench_pages_single", u"PRIMARY KEY (id)");
            Make(u"zvbench_pages_composite", u"PRIMARY KEY (a, b)");
            ok = true;
        } catch (CZVException& e) {
            error = "setting up the tables failed: " + zv::ToUtf8(e.GetErrMessage());
        }
    }

    long long Count(const std::u16string& name) {
        CZVMSSQLAzureRecordsetQuery q;
        q.Create(&connection, u"SELECT COUNT_BIG(*) FROM [dbo].[" + name + u"]", 0);
        return q.GetFieldValue(0)->GetInt64();
    }

    void Make(const std::u16string& name, const std::u16string& key) {
        CZVMSSQLAzureRecordsetQuery q;
        q.Create(&connection, u"SELECT OBJECT_ID(N'[dbo].[" + name + u"]', N'U')", 0);
        if (!q.GetFieldValue(0)->IsNull() && Count(name) == kRows) return;
        connection.RunSQL(u"IF OBJECT_ID(N'[dbo].[" + name + u"]', N'U') IS NOT NULL DROP TABLE [dbo].[" + name + u"]");
        connection.RunSQL(u"CREATE TABLE [dbo].[" + name +
                          u"] (id int NOT NULL, a int NOT NULL, b int NOT NULL, name nvarchar(40) NOT NULL, "
                          u"amount decimal(18,4) NOT NULL, stamp datetime2(3) NOT NULL, " + key + u")");
        connection.RunSQL(zv::Format(kFill, name));
    }
};

Tables& Bench() {
    static Tables t;
    return t;
}

// Reads the whole table in pages of state.range(0) rows, every column of
// every row through GetFieldValue; the first and the last ten pages' opening
// times are reported (a page that seeks on the key's index costs the same at
// the end of the table as at its start).
void ReadPages(benchmark::State& state, CZVMSSQLAzureTable& table) {
    const int columns = table.GetFieldCount();
    std::vector<double> pageMs;
    for (auto _ : state) {
        pageMs.clear();
        CZVMSSQLAzureRecordset rs;
        rs.SetQuantizationParameters(static_cast<unsigned>(state.range(0)));
        long long rows = 0, bytes = 0;
        for (int more = 1; more;) {
            const auto start = std::chrono::steady_clock::now();
            more = rs.GetNextRecordset(&table, nullptr, 1);
            pageMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            for (; !rs.GetEOF(); rs.MoveNext()) {
                for (int c = 0; c < columns; ++c) bytes += rs.GetFieldValue(c)->GetLength();
                ++rows;
            }
        }
        benchmark::DoNotOptimize(bytes);
        if (rows != kRows) state.SkipWithError("the pages did not return 1,000,000 rows");
    }
    auto average = [&](std::size_t from, std::size_t to) {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) sum += pageMs[i];
        return to > from ? sum / static_cast<double>(to - from) : 0.0;
    };
    const std::size_t n = pageMs.size() > 1 ? pageMs.size() - 1 : pageMs.size();  // the last page is short
    state.counters["first_pages_ms"] = average(0, n < 10 ? n : 10);
    state.counters["last_pages_ms"] = average(n > 10 ? n - 10 : 0, n);
    state.counters["pages"] = static_cast<double>(pageMs.size());
    state.SetItemsProcessed(state.iterations() * kRows);
}

void ReadPaged(benchmark::State& state, const char16_t* tableName) {
    Tables& t = Bench();
    if (!t.ok) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    try {
        CZVMSSQLAzureTable table;
        table.Create(t.connection.GetTableSet(), tableName, u"dbo", 0);
        ReadPages(state, table);
    } catch (CZVException& e) {
        const std::string text = zv::ToUtf8(e.GetErrMessage());
        state.SkipWithError(text.c_str());
    }
}

void BM_PagedSingleKey(benchmark::State& state) { ReadPaged(state, u"zvbench_pages_single"); }
BENCHMARK(BM_PagedSingleKey)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PagedCompositeKey(benchmark::State& state) { ReadPaged(state, u"zvbench_pages_composite"); }
BENCHMARK(BM_PagedCompositeKey)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Reads a statement of the six bench columns with nothing but ODBC calls:
// bound columns in row arrays of 512, every row looked at.
void FetchAll(benchmark::State& state, SQLHDBC dbc, const std::u16string& statement) {
    constexpr SQLULEN kBlock = 512;
    for (auto _ : state) {
        SQLHSTMT h = nullptr;
        SQLULEN fetched = 0;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h);
        SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0);
        SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        std::u16string sql = statement;
        SQLExecDirectW(h, zv::OdbcText(sql), SQL_NTS);
        std::vector<SQLINTEGER> id(kBlock), a(kBlock), b(kBlock);
        std::vector<SQLWCHAR> name(kBlock * 41);
        std::vector<char> amount(kBlock * 64);
        std::vector<SQL_TIMESTAMP_STRUCT> stamp(kBlock);
        std::vector<SQLLEN> ind(kBlock * 6);
        SQLBindCol(h, 1, SQL_C_SLONG, id.data(), 4, &ind[0]);
        SQLBindCol(h, 2, SQL_C_SLONG, a.data(), 4, &ind[kBlock]);
        SQLBindCol(h, 3, SQL_C_SLONG, b.data(), 4, &ind[2 * kBlock]);
        SQLBindCol(h, 4, SQL_C_WCHAR, name.data(), 41 * sizeof(SQLWCHAR), &ind[3 * kBlock]);
        SQLBindCol(h, 5, SQL_C_CHAR, amount.data(), 64, &ind[4 * kBlock]);
        SQLBindCol(h, 6, SQL_C_TYPE_TIMESTAMP, stamp.data(), sizeof(SQL_TIMESTAMP_STRUCT), &ind[5 * kBlock]);
        long long rows = 0, sum = 0;
        while (SQL_SUCCEEDED(SQLFetch(h))) {
            for (SQLULEN r = 0; r < fetched; ++r) sum += id[r] + a[r] + b[r] + ind[3 * kBlock + r] + stamp[r].second;
            rows += static_cast<long long>(fetched);
        }
        benchmark::DoNotOptimize(sum);
        SQLFreeHandle(SQL_HANDLE_STMT, h);
        if (rows != kRows) state.SkipWithError("the statement did not return 1,000,000 rows");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same rows with nothing but ODBC calls and one statement.
void BM_PlainOdbcOneStatement(benchmark::State& state) {
    Tables& t = Bench();
    if (!t.ok) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    zvbench::PlainOdbc odbc(t.server);
    if (!odbc.connected) {
        state.SkipWithError("the connection failed");
        return;
    }
    FetchAll(state, odbc.dbc, u"SELECT id, a, b, name, amount, stamp FROM [dbo].[zvbench_pages_single] ORDER BY id");
}
BENCHMARK(BM_PlainOdbcOneStatement)->Unit(benchmark::kMillisecond)->Iterations(1);

// ------------------------------------------------------------ SQLite's ODBC driver


// "select top N rest" as SQLite writes it: "select rest LIMIT N".
std::u16string WithLimit(const std::u16string& sql) {
    static const std::u16string kTop = u"select top ";
    if (sql.compare(0, kTop.size(), kTop) != 0) return sql;
    const std::size_t end = sql.find(u' ', kTop.size());
    return u"select" + sql.substr(end) + u" LIMIT " + sql.substr(kTop.size(), end - kTop.size());
}

// A temporary SQLite file with both tables of 1,000,000 rows, removed at
// exit, and a connection to it through the library.
struct SqliteTables {
    zvbench::SqliteFile file{"zvbench-paging"};
    const std::u16string& connectionString = file.connectionString;
    bool ok = false;
    std::string error = "SQLite ODBC driver not installed (Debian package libsqliteodbc)";
    CZVMSSQLAzureDatabaseConnection connection;
    std::unique_ptr<zv::ScopedDefaultProvider> installed;

    SqliteTables() {
        if (!file.ok) return;
        try {
            ZVMSSQLAzureInit(u"");
            installed = std::make_unique<zv::ScopedDefaultProvider>(
                std::make_shared<zvbench::SqliteAsServer>(
                    connectionString, zv::FromUtf8(file.path),
                    [](const std::u16string& sql) -> std::optional<std::u16string> {
                        if (sql.find(u"bench_") == std::u16string::npos) return std::nullopt;
                        return WithLimit(sql);
                    }));
            CZVMSSQLAzureDatabaseConnectionInfo settings;
            settings.SetHostName(u"sqlite");
            settings.SetUserName(u"u");
            settings.SetUserPass(u"p");
            connection.Create(&settings);
            for (const char16_t* key : {u"bench_single|PRIMARY KEY (id)", u"bench_composite|PRIMARY KEY (a, b)"}) {
                const std::u16string k = key;
                const std::u16string table = k.substr(0, k.find(u'|'));
                connection.RunSQL(u"CREATE TABLE dbo." + table +
                                  u" (id INTEGER NOT NULL, a INTEGER NOT NULL, b INTEGER NOT NULL, name VARCHAR(40) NOT "
                                  u"NULL, amount DECIMAL(18,4) NOT NULL, stamp TIMESTAMP NOT NULL, " +
                                  k.substr(k.find(u'|') + 1) + u")");
                connection.RunSQL(u"INSERT INTO dbo." + table +
                                  u" WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000000) "
                                  u"SELECT n, n / 1000, n % 1000, 'name ' || n, round(n / 7.0, 4), "
                                  u"datetime('2020-01-01', '+' || n || ' seconds') FROM c");
            }
            ok = true;
        } catch (CZVException& e) {
            error = "setting up the SQLite tables failed: " + zv::ToUtf8(e.GetErrMessage());
        }
    }
};

SqliteTables& Sqlite() {
    static SqliteTables t;
    return t;
}

const std::vector<zvtest::ColumnSpec> kBenchColumns{{u"id", u"int", 0, 0},           {u"a", u"int", 0, 0},
                                                    {u"b", u"int", 0, 0},            {u"name", u"varchar", 40, 0},
                                                    {u"amount", u"decimal", 18, 0, 0, 4}, {u"stamp", u"datetime2", 0, 0}};

void ReadSqlitePaged(benchmark::State& state, const char16_t* name, std::vector<std::u16string> key) {
    SqliteTables& t = Sqlite();
    if (!t.ok) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    zvtest::GivenTable table(&t.connection, u"dbo", name, kBenchColumns, {{std::move(key)}});
    ReadPages(state, table);
}

void BM_SqlitePagedSingleKey(benchmark::State& state) { ReadSqlitePaged(state, u"bench_single", {u"id"}); }
BENCHMARK(BM_SqlitePagedSingleKey)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SqlitePagedCompositeKey(benchmark::State& state) { ReadSqlitePaged(state, u"bench_composite", {u"a", u"b"}); }
BENCHMARK(BM_SqlitePagedCompositeKey)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SqlitePlainOdbcOneStatement(benchmark::State& state) {
    SqliteTables& t = Sqlite();
    if (!t.ok) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    zvbench::PlainOdbc odbc(t.connectionString);
    if (!odbc.connected) {
        state.SkipWithError("the connection failed");
        return;
    }
    FetchAll(state, odbc.dbc, u"SELECT id, a, b, name, amount, stamp FROM bench_single ORDER BY id");
}
BENCHMARK(BM_SqlitePlainOdbcOneStatement)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
