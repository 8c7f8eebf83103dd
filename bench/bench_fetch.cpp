// Fetching rows: the access layer's own per-row cost over an in-memory
// provider; 100,000 rows of mixed types read from SQLite's ODBC driver
// through the full stack (ODBC provider, query cursor and CZVVariant values)
// and through a plain ODBC fetch loop over the same driver and data; and,
// with a server (ZV_TEST_MSSQL_HOST ...), the same pair against SQL Server.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <vector>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "ado/ZVAdo.h"
#include "ado/ZVOdbcApi.h"
#include "ado/ZVOdbcConnectionString.h"
#include "ado/ZVOdbcSession.h"
#include "bench/BenchSupport.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"

namespace {

// Times reading rows through four kinds of source (memory, SQLite, the library and plain ODBC on a
// server) and then inserting them. Each source sits behind a function holding a static object,
// Memory(), Sqlite() or Connections(), which is built on first use before any timed loop and then
// shared by later benchmarks. A benchmark checks that its source is usable, skips with a message
// if not, and otherwise drains the whole result on each iteration, folding what it read into a
// value the optimizer must keep. The query cursor, plain ODBC and server reads also compare the
// row count with the expected one, so a short result is never reported as a fast one. The server
// benchmarks add heap figures taken from differences of the process-wide allocator count.
constexpr int kRows = 100000;

// The statement both server paths read: 100,000 rows of int, nvarchar,
// decimal, datetime, float, bit, a nullable int and a datetime2.
const char16_t* kServerQuery =
    u"SELECT TOP (100000) CAST(n AS int) AS id, CAST(CONCAT(N'name ', n) AS nvarchar(40)) AS name, CAST(n / 7.0 AS decimal(18,4)) AS amount, "
    u"DATEADD(second, n, CAST('2020-01-01' AS datetime)) AS stamp, CAST(n AS float) / 3 AS ratio, CAST(n % 2 AS bit) AS flag, "
    u"CASE WHEN n % 5 = 0 THEN NULL ELSE n END AS maybe, DATEADD(microsecond, n, CAST('2020-01-01' AS datetime2(7))) AS moment "
    u"FROM (SELECT ROW_NUMBER() OVER (ORDER BY (SELECT NULL)) AS n FROM sys.all_columns a CROSS JOIN sys.all_columns b) r";

// ------------------------------------------------------------ in memory

zv::ProviderResult MakeRows() {
    zv::ProviderResult r;
    r.hasResultSet = true;
    const std::pair<const char16_t*, DataTypeEnum> cols[] = {{u"id", adInteger},    {u"name", adVarWChar},
                                                             {u"amount", adDecimal}, {u"stamp", adDBTimeStamp},
                                                             {u"ratio", adDouble},  {u"flag", adBoolean},
                                                             {u"maybe", adInteger}};
    // The order here must match the order of the values pushed for each row below, because the two
    // are paired by position alone.
    for (const auto& [name, type] : cols) {
        zv::ProviderColumn c;
        c.name = name;
        c.type = type;
        r.columns.push_back(c);
    }
    r.rows.reserve(kRows);
    for (int i = 1; i <= kRows; ++i) {
        ZVDecimal d;
        // The text has four decimals in every row: i = 12345 gives 12345 / 7 = 1763 and 12345 %
        // 10000 = 2345, so "1763.2345". The zero padding keeps i = 7 at "1.0007".
        ZVDecimal::Parse(zv::Format(u"%d.%04d", i / 7, i % 10000), d);
        // The date advances by 1/86400 of a day, one second, per row. The last column is NULL when
        // i is a multiple of 5, which makes 20,000 NULLs in 100,000 rows.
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
        // The session gets a reference to m_rows and no copy, so the provider has to outlive the
        // sessions it opens. Memory() ensures that by holding one until the program ends.
        return std::make_unique<Session>(m_rows);
    }

private:
    class Session : public zv::ProviderSession {
    public:
        explicit Session(const zv::ProviderResult& rows) : m_rows(rows) {}
        zv::ProviderResult Execute(const zv::ProviderRequest& r) override {
            // The text is compared exactly. A statement spelled differently gets the empty default
            // result, which is also what the connection's own statements receive. Returning m_rows
            // by value copies all the rows on every execution, and that copy is part of the
            // measured time.
            if (r.sql == u"SELECT * FROM bench") return m_rows;
            return {};
        }
        // No prepared form exists here, so rows come out of Execute only.
        std::unique_ptr<zv::ProviderStatement> Prepare(const zv::ProviderRequest&) override { return nullptr; }
        void SetCurrentCatalog(const std::u16string&) override {}
        std::u16string GetCurrentCatalog() override { return u"bench"; }
        void Close() override {}

    private:
        const zv::ProviderResult& m_rows;
    };
    zv::ProviderResult m_rows;
};

// The rows are generated on the first call. Both in-memory benchmarks call this before their loop,
// so the generation is not timed, and the second one reuses the same provider.
std::shared_ptr<MemoryProvider>& Memory() {
    static auto p = std::make_shared<MemoryProvider>();
    return p;
}

// The layer alone: open (the provider hands over a copy of 100,000 rows),
// walk, read every field.
void BM_LayerFetchInMemory(benchmark::State& state) {
    // Declared before the connection so that it is in place when Open runs and is destroyed only
    // after the connection is gone.
    zv::ScopedDefaultProvider installed(Memory());
    ZVAdoConnection c;
    c.Open(u"Data Source=memory");
    for (auto _ : state) {
        ZVAdoRecordset rs;
        rs.Open(u"SELECT * FROM bench", c, adOpenStatic, adLockReadOnly, adCmdText);
        // Fetched once per recordset and used for every row: after MoveNext the same object yields
        // the values of the new current row.
        ZVAdoFields fields = rs.GetFields();
        const long n = fields.GetCount();
        std::size_t sum = 0;
        while (!rs.IsEOF()) {
            // Adding up the type codes forces every value to be fetched. The sum itself means
            // nothing and exists only to be handed to DoNotOptimize.
            for (long i = 0; i < n; ++i) sum += fields.GetItem(i).GetValue().Type();
            rs.MoveNext();
        }
        benchmark::DoNotOptimize(sum);
    }
    // Counting rows as items makes the report show rows per second, comparable between benchmarks
    // whatever their iteration count.
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_LayerFetchInMemory)->Unit(benchmark::kMillisecond);

// Converts the UTF-8 texts to the UTF-16 the settings take. Create receives the address of the
// result, so callers keep it in a local variable beside the connection.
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

// Opens a query cursor, reads every field of every row and checks the count. The cursor is created
// and destroyed inside the call, so both are part of each timed iteration.
void WalkQueryCursor(CZVMSSQLAzureDatabaseConnection& conn, const std::u16string& sql, benchmark::State& state) {
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&conn, sql, 0);
    const int n = q.GetFieldCount();
    std::size_t sum = 0, rows = 0;
    while (!q.GetEOF()) {
        for (int i = 0; i < n; ++i) {
            CZVVariant* v = q.GetFieldValue(i);
            // The pointer may be null, in which case the field adds nothing to the sum.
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
    // These values only fill the settings: MemoryProvider::Open ignores its request, so no host or
    // login is ever used.
    CZVMSSQLAzureDatabaseConnectionInfo settings = Settings("memory", 1433, "u", "p", "");
    CZVMSSQLAzureDatabaseConnection conn;
    conn.Create(&settings);
    for (auto _ : state) WalkQueryCursor(conn, u"SELECT * FROM bench", state);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_QueryCursorInMemory)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ SQLite's ODBC driver


// The statement both SQLite paths read: integers, reals, bounded text,
// small blobs and a nullable integer (every fifth row NULL).
const char16_t* kSqliteQuery = u"SELECT id, amount, name, data, maybe FROM bench ORDER BY id";

// A temporary database file with the 100,000 rows, removed at exit.
struct SqliteData {
    zvbench::SqliteFile file{"zvbench-sqlite"};
    // Refers into file, so file has to be declared, and thereby constructed, first.
    const std::u16string& connectionString = file.connectionString;
    // Becomes true only as the last step of the constructor. An unusable file or an exception at
    // any point leaves it false, and the benchmarks then skip.
    bool ok = false;
    SqliteData() {
        if (!file.ok) return;
        try {
            ZVAdoConnection c;
            // Set on this connection alone, without touching the default provider. Raw carries the
            // complete connection string, which is why Open gets empty texts.
            c.SetProvider(std::make_shared<Raw>(connectionString));
            c.Open(u"", u"", u"");
            c.Execute(u"CREATE TABLE bench (id INTEGER PRIMARY KEY, amount DOUBLE, name VARCHAR(40), data VARBINARY(16), "
                      u"maybe INTEGER)",
                      adExecuteNoRecords);
            // One transaction around all the inserts. Without it SQLite would commit every row on
            // its own, and filling the table would take far longer.
            c.Execute(u"BEGIN", adExecuteNoRecords);
            ZVAdoCommand cmd;
            cmd.SetActiveConnection(c);
            cmd.SetCommandText(u"INSERT INTO bench (id, amount, name, data, maybe) VALUES (?, ?, ?, ?, ?)");
            // One parameter per question mark, in the order of the column list. The markers have
            // no names, so position is the only link.
            for (DataTypeEnum t : {adInteger, adDouble, adVarWChar, adVarBinary, adInteger})
                cmd.GetParameters().Append(cmd.CreateParameter(u"", t, adParamInput, 0));
            auto p = cmd.GetParameters();
            for (int i = 1; i <= kRows; ++i) {
                // The first two bytes are the low 16 bits of i, low byte first: i = 1000 gives 232
                // and 3. Higher bits are dropped, so rows 1 and 65537 hold the same blob.
                const std::uint8_t bytes[8] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 0, 1,
                                               2, 3, 4, 5};
                p.GetItem(0).SetValue(ZVAdoValue::FromI4(i));
                p.GetItem(1).SetValue(ZVAdoValue::FromR8(i / 3.0));
                // The accented letter puts a character outside ASCII in every row, so the text
                // conversions on the way cannot be plain byte widening.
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
    // Sessions that connect with the raw ODBC string of the database.
    class Raw : public zv::Provider {
    public:
        explicit Raw(std::u16string cs) : m_cs(std::move(cs)) {}
        std::unique_ptr<zv::ProviderSession> Open(const zv::ProviderOpenRequest& r) override {
            // Of the request only the login timeout is used. The connection string is the one
            // given at construction.
            return zv::OdbcSession::Connect(m_cs, r.loginTimeoutSeconds);
        }

    private:
        std::u16string m_cs;
    };
};

// The first call creates and fills the database. Both SQLite benchmarks call it ahead of their
// loops, so they read the same data and neither times the filling.
SqliteData& Sqlite() {
    static SqliteData data;
    return data;
}

void BM_SqliteFullStack(benchmark::State& state) {
    if (!Sqlite().ok) {
        state.SkipWithError("SQLite ODBC driver not installed (Debian package libsqliteodbc)");
        return;
    }
    ZVMSSQLAzureInit(u"");
    // The benchmark's statement runs on SQLite; the SQL Server statements of
    // the connection's start get no result.
    zv::ScopedDefaultProvider installed(std::make_shared<zvbench::SqliteAsServer>(
        Sqlite().connectionString, u"", [](const std::u16string& sql) -> std::optional<std::u16string> {
            // Compares the text itself, not the pointer, so the query has to arrive here unchanged
            // to be run.
            if (sql != kSqliteQuery) return std::nullopt;
            return sql;
        }));
    CZVMSSQLAzureDatabaseConnectionInfo settings = Settings("sqlite", 1433, "u", "p", "");
    CZVMSSQLAzureDatabaseConnection conn;
    // The connection is made once, outside the loop; the iterations measure only the query and the
    // walk over its rows.
    conn.Create(&settings);
    for (auto _ : state) WalkQueryCursor(conn, kSqliteQuery, state);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqliteFullStack)->Unit(benchmark::kMillisecond);

// The same rows with nothing but ODBC calls: bound columns in row arrays,
// every value looked at once.
void BM_SqlitePlainOdbc(benchmark::State& state) {
    if (!Sqlite().ok) {
        state.SkipWithError("SQLite ODBC driver not installed (Debian package libsqliteodbc)");
        return;
    }
    zvbench::PlainOdbc odbc(Sqlite().connectionString);
    if (!odbc.connected) {
        state.SkipWithError("the connection failed");
        return;
    }
    constexpr SQLULEN kBlock = zvbench::PlainOdbc::kBlock;
    for (auto _ : state) {
        // SQLFetch updates this with the number of rows in the block just read, so it must stay
        // alive as long as the statement is being fetched from.
        SQLULEN fetched = 0;
        SQLHSTMT h = odbc.RunBlocks(kSqliteQuery, fetched);
        std::vector<SQLINTEGER> id(kBlock), maybe(kBlock);
        std::vector<double> amount(kBlock);
        // Each row gets 41 units: the 40 characters of the column and the terminator the driver
        // writes.
        std::vector<SQLWCHAR> name(kBlock * 41);
        std::vector<std::uint8_t> data(kBlock * 16);
        // One array holds the length indicators of all five columns, in stretches of kBlock. Row r
        // of column c is at (c - 1) * kBlock + r, so row 7 of column 3 is at 2 * kBlock + 7.
        std::vector<SQLLEN> ind(kBlock * 5);
        // The driver keeps these addresses and writes through them on every SQLFetch. The vectors
        // must therefore not be resized while the statement is open. The buffer length given for
        // each column is also the distance between its rows.
        SQLBindCol(h, 1, SQL_C_SLONG, id.data(), 4, &ind[0]);
        SQLBindCol(h, 2, SQL_C_DOUBLE, amount.data(), 8, &ind[kBlock]);
        SQLBindCol(h, 3, SQL_C_WCHAR, name.data(), 41 * sizeof(SQLWCHAR), &ind[2 * kBlock]);
        SQLBindCol(h, 4, SQL_C_BINARY, data.data(), 16, &ind[3 * kBlock]);
        SQLBindCol(h, 5, SQL_C_SLONG, maybe.data(), 4, &ind[4 * kBlock]);
        // Every column copied into owned values and all rows kept, as the
        // client cursor keeps them.
        struct Row {
            std::int32_t id;
            double amount;
            std::u16string name;
            std::vector<std::uint8_t> data;
            bool maybeNull;
            std::int32_t maybe;
        };
        std::vector<Row> kept;
        std::size_t rows = 0;
        // Ends at the end of the data and equally on an error. An error part way shows up as a
        // wrong row count after the loop.
        while (SQL_SUCCEEDED(SQLFetch(h))) {
            // The last block can be shorter than kBlock, and entries past fetched are left over
            // from the block before.
            for (SQLULEN r = 0; r < fetched; ++r) {
                Row& o = kept.emplace_back();
                o.id = id[r];
                o.amount = amount[r];
                // The indicator is a length in bytes, or negative for NULL. "name 7 é" has 8
                // characters, so 16 bytes, and dividing by the unit size gives 8 again. NULL and
                // empty text both leave the string empty.
                if (ind[2 * kBlock + r] > 0)
                    o.name.assign(reinterpret_cast<const char16_t*>(&name[r * 41]),
                                  static_cast<std::size_t>(ind[2 * kBlock + r]) / sizeof(SQLWCHAR));
                if (ind[3 * kBlock + r] > 0)
                    o.data.assign(&data[r * 16], &data[r * 16] + ind[3 * kBlock + r]);
                // For a NULL the driver leaves the value buffer as it was, so maybe[r] can be a
                // number from an earlier block. It counts only when maybeNull is false.
                o.maybeNull = ind[4 * kBlock + r] == SQL_NULL_DATA;
                o.maybe = maybe[r];
            }
            rows += fetched;
        }
        benchmark::DoNotOptimize(kept.data());
        // Freed while the bound vectors still exist, so the statement never holds addresses of
        // released memory. The call sits inside the timed iteration.
        SQLFreeHandle(SQL_HANDLE_STMT, h);
        if (rows != static_cast<std::size_t>(kRows)) state.SkipWithError("the statement did not return 100,000 rows");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SqlitePlainOdbc)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ a server

// The benchmark's seven columns, n rows, built by the statement itself.
std::u16string ServerQuery(long n) {
    std::u16string q = kServerQuery;
    // Replaces the count in the statement text: n = 10000 gives TOP (10000). The searched text has
    // to match kServerQuery to the letter; otherwise nothing is replaced and the row count check
    // in ReadBenchmark fails for other sizes.
    return zv::ReplaceAll(q, u"TOP (100000)", zv::Format(u"TOP (%d)", static_cast<int>(n)));
}

// Heap bytes handed out and not returned (glibc's count).
long HeapInUse() {
    // Covers the whole process, not one object, so callers take a reading before and after a step
    // and use the difference.
    const auto m = mallinfo2();
    return static_cast<long>(m.uordblks + m.hblkhd);  // large blocks are mapped apart
}

// One library connection and one plain ODBC connection for the whole run.
struct ServerConnections {
    // True only once both connections are up. Until then error holds the reason, which the server
    // benchmarks pass on when they skip.
    bool ok = false;
    std::string error;
    CZVMSSQLAzureDatabaseConnection library;
    std::unique_ptr<zvbench::PlainOdbc> plain;
};

ServerConnections& Connections() {
    // The lambda runs once per process. A failure is remembered like a success, so the remaining
    // server benchmarks skip with the same message and do not try to connect again.
    static ServerConnections c = [] {
        ServerConnections out;
        const auto given = zvbench::ServerFromEnvironment();
        if (!given) {
            out.error = zvbench::kNoServerConfigured;
            return out;
        }
        const zvbench::ServerEnv& s = *given;
        ZVMSSQLAzureInit(u"");  // the private FreeTDS configuration
        // Process-wide and given as 1 or -1, never 0. It is set ahead of the library's connection.
        ZVSetOdbcTrustServerCertificate(s.trustCertificate ? 1 : -1);
        CZVMSSQLAzureDatabaseConnectionInfo settings = zvbench::SettingsFor(s, s.database);
        try {
            out.library.Create(&settings);
        } catch (...) {
            out.error = "the library's connection failed";
            return out;
        }
        out.plain = std::make_unique<zvbench::PlainOdbc>(s);
        if (!out.plain->connected) {
            out.error = "the plain ODBC connection failed";
            return out;
        }
        out.ok = true;
        return out;
    }();
    return c;
}

// What a client cursor keeps of a row, as owned C++ values.
struct OwnedRow {
    std::int32_t id = 0;
    std::u16string name;
    // Kept as text, because the plain loop fetches the decimal as characters.
    std::string amount;
    SQL_TIMESTAMP_STRUCT stamp{};
    double ratio = 0;
    bool flag = false;
    // While this is true, maybe holds no meaningful value.
    bool maybeNull = true;
    std::int32_t maybe = 0;
    SQL_TIMESTAMP_STRUCT moment{};
};

// The fair plain loop: block fetch, every column copied into owned values;
// kept for the whole result (as a client cursor does) or dropped after each
// block (as a forward-only reader does). Returns the rows.
std::size_t PlainServerLoop(const zvbench::PlainOdbc& odbc, const std::u16string& sql, bool keep, long& heapGrowth) {
    constexpr SQLULEN kBlock = zvbench::PlainOdbc::kBlock;
    // Read before the statement and the buffers exist, so their memory counts towards the growth
    // as well as the rows.
    const long before = HeapInUse();
    long peak = before;
    SQLULEN fetched = 0;
    SQLHSTMT h = odbc.RunBlocks(sql, fetched);
    std::vector<SQLINTEGER> id(kBlock), maybe(kBlock);
    std::vector<SQLWCHAR> name(kBlock * 41);
    // 64 characters per row leave ample room for a decimal(18,4): 18 digits, sign, point and
    // terminator.
    std::vector<char> amount(kBlock * 64);
    std::vector<SQL_TIMESTAMP_STRUCT> stamp(kBlock);
    std::vector<double> ratio(kBlock);
    // Bytes and not vector<bool>, which packs its elements into bits and has no array the driver
    // could write to.
    std::vector<unsigned char> flag(kBlock);
    std::vector<SQL_TIMESTAMP_STRUCT> moment(kBlock);
    std::vector<SQLLEN> ind(kBlock * 8);
    SQLBindCol(h, 1, SQL_C_SLONG, id.data(), 4, &ind[0]);
    SQLBindCol(h, 2, SQL_C_WCHAR, name.data(), 41 * sizeof(SQLWCHAR), &ind[kBlock]);
    SQLBindCol(h, 3, SQL_C_CHAR, amount.data(), 64, &ind[2 * kBlock]);
    SQLBindCol(h, 4, SQL_C_TYPE_TIMESTAMP, stamp.data(), sizeof(SQL_TIMESTAMP_STRUCT), &ind[3 * kBlock]);
    SQLBindCol(h, 5, SQL_C_DOUBLE, ratio.data(), 8, &ind[4 * kBlock]);
    SQLBindCol(h, 6, SQL_C_BIT, flag.data(), 1, &ind[5 * kBlock]);
    SQLBindCol(h, 7, SQL_C_SLONG, maybe.data(), 4, &ind[6 * kBlock]);
    SQLBindCol(h, 8, SQL_C_TYPE_TIMESTAMP, moment.data(), sizeof(SQL_TIMESTAMP_STRUCT), &ind[7 * kBlock]);
    std::vector<OwnedRow> rows;
    std::size_t count = 0;
    while (SQL_SUCCEEDED(SQLFetch(h))) {
        // Without keep, the previous block's rows and their strings are released here, so at most
        // one block of rows is held. The vector keeps its capacity, and the copying per row is the
        // same in both modes.
        if (!keep) rows.clear();
        for (SQLULEN r = 0; r < fetched; ++r) {
            OwnedRow& o = rows.emplace_back();
            o.id = id[r];
            // NULL is tested explicitly because its negative indicator would turn into a huge
            // length in the cast. An empty text passes with length 0.
            if (ind[kBlock + r] != SQL_NULL_DATA)
                o.name.assign(reinterpret_cast<const char16_t*>(&name[r * 41]),
                              static_cast<std::size_t>(ind[kBlock + r]) / sizeof(SQLWCHAR));
            // The bytes are characters here, so the length needs no division as it does for the
            // name.
            if (ind[2 * kBlock + r] != SQL_NULL_DATA)
                o.amount.assign(&amount[r * 64], static_cast<std::size_t>(ind[2 * kBlock + r]));
            o.stamp = stamp[r];
            o.ratio = ratio[r];
            o.flag = flag[r] != 0;
            o.maybeNull = ind[6 * kBlock + r] == SQL_NULL_DATA;
            o.maybe = maybe[r];
            o.moment = moment[r];
        }
        count += fetched;
        // Samples the heap about once every 16,384 rows rather than at each block. The count grows
        // by at most kBlock, so the remainder falls below kBlock just after a multiple is reached:
        // with blocks of 1,000, 16,000 is passed over and 17,000, remainder 616, is sampled.
        if (count % 16384 < kBlock) peak = std::max(peak, HeapInUse());
    }
    // A last reading while the rows and buffers are still alive, which also covers results too
    // short to reach a sample in the loop.
    peak = std::max(peak, HeapInUse());
    heapGrowth = peak - before;
    benchmark::DoNotOptimize(rows.data());
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    return count;
}

void Report(benchmark::State& state, long rows, long heapGrowth) {
    state.SetItemsProcessed(state.iterations() * rows);
    // With 25,000,000 bytes of growth over 100,000 rows this reports 250 bytes per row and a peak
    // of 25, a megabyte being a million bytes.
    state.counters["heap_bytes_per_row"] = static_cast<double>(heapGrowth) / static_cast<double>(rows);
    state.counters["heap_peak_MB"] = static_cast<double>(heapGrowth) / 1e6;
}

// Runs read(connections, statement, heap growth) once per iteration over
// the benchmark's statement of state.range(0) rows; read returns the rows.
template <class Read>
void ReadBenchmark(benchmark::State& state, Read&& read) {
    auto& c = Connections();
    if (!c.ok) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    const long n = state.range(0);
    const std::u16string sql = ServerQuery(n);
    // Each iteration overwrites this, so the report shows the growth of the last one and not a sum
    // or an average.
    long growth = 0;
    for (auto _ : state)
        if (read(c, sql, growth) != n) state.SkipWithError("the statement returned another number of rows");
    Report(state, n, growth);
}

// The query cursor: the whole result in the client cursor, every field read
// as a CZVVariant.
void BM_ServerQueryCursor(benchmark::State& state) {
    ReadBenchmark(state, [](ServerConnections& c, const std::u16string& sql, long& growth) {
        const long before = HeapInUse();
        CZVMSSQLAzureRecordsetQuery q;
        q.Create(&c.library, sql, 0);
        // Taken right after Create, when the cursor already holds the result, and before any field
        // is read, so values made while reading are not counted.
        growth = HeapInUse() - before;
        const int fields = q.GetFieldCount();
        std::size_t sum = 0;
        long rows = 0;
        for (; !q.GetEOF(); q.MoveNext(), ++rows)
            for (int i = 0; i < fields; ++i)
                if (CZVVariant* v = q.GetFieldValue(i)) sum += static_cast<std::size_t>(v->GetLength());
        benchmark::DoNotOptimize(sum);
        return rows;
    });
}
BENCHMARK(BM_ServerQueryCursor)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The forward-only recordset: rows streamed, every field read as a layer value.
void BM_ServerForwardOnly(benchmark::State& state) {
    ReadBenchmark(state, [](ServerConnections& c, const std::u16string& sql, long& growth) {
        const long before = HeapInUse();
        long peak = before;
        ZVAdoRecordset rs;
        // Runs on the library's own connection but leaves out the query cursor and CZVVariant, so
        // only the layer beneath them is measured.
        rs.Open(sql, c.library.GetMSSQL(), adOpenForwardOnly, adLockReadOnly, adCmdText);
        const long fields = rs.GetFields().GetCount();
        std::size_t sum = 0;
        long rows = 0;
        for (; !rs.IsEOF(); rs.MoveNext(), ++rows) {
            for (long i = 0; i < fields; ++i) sum += rs.GetValueRef(i).Type();
            // The first sample falls on row 0, so even the 10,000-row run, which never reaches row
            // 16,384, has one reading with the recordset open.
            if (rows % 16384 == 0) peak = std::max(peak, HeapInUse());
        }
        growth = peak - before;
        benchmark::DoNotOptimize(sum);
        return rows;
    });
}
BENCHMARK(BM_ServerForwardOnly)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Counterpart of BM_ServerQueryCursor: all rows stay in memory until the end, so time and heap can
// be set against the client cursor.
void BM_ServerPlainOdbcKept(benchmark::State& state) {
    ReadBenchmark(state, [](ServerConnections& c, const std::u16string& sql, long& growth) {
        return static_cast<long>(PlainServerLoop(*c.plain, sql, true, growth));
    });
}
BENCHMARK(BM_ServerPlainOdbcKept)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Counterpart of BM_ServerForwardOnly: the rows of a block are dropped before the next block is
// copied.
void BM_ServerPlainOdbcStreamed(benchmark::State& state) {
    ReadBenchmark(state, [](ServerConnections& c, const std::u16string& sql, long& growth) {
        return static_cast<long>(PlainServerLoop(*c.plain, sql, false, growth));
    });
}
BENCHMARK(BM_ServerPlainOdbcStreamed)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ inserts

constexpr int kInsertRows = 100000;

// The process id keeps runs on the same database apart: process 4711 uses
// [dbo].[zvbench_insert_4711]. It is an ordinary table, since a temporary one would be invisible
// to the separate plain ODBC connection.
std::u16string InsertTable() { return zv::Format(u"[dbo].[zvbench_insert_%d]", static_cast<int>(getpid())); }

void FreshTable(ZVAdoConnection& c, const std::u16string& table) {
    // Removes the table of the previous iteration, whose name is the same throughout the process,
    // so every iteration starts with no rows.
    c.Execute(u"IF OBJECT_ID(N'" + table + u"') IS NOT NULL DROP TABLE " + table, adExecuteNoRecords);
    c.Execute(u"CREATE TABLE " + table + u" (id int NOT NULL, name nvarchar(40) NULL, amount float NULL)",
              adExecuteNoRecords);
}

// Runs insert(table) once per iteration into a fresh table and drops it.
template <class Insert>
void InsertBenchmark(benchmark::State& state, Insert&& insert) {
    auto& c = Connections();
    if (!c.ok) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    ZVAdoConnection conn = c.library.GetMSSQL();
    const std::u16string table = InsertTable();
    for (auto _ : state) {
        // Dropping and creating the table stays out of the timing; only the insert callback is
        // measured.
        state.PauseTiming();
        FreshTable(conn, table);
        state.ResumeTiming();
        if (!insert(c, conn, table)) state.SkipWithError("an insert failed");
    }
    conn.Execute(u"DROP TABLE " + table, adExecuteNoRecords);
    state.SetItemsProcessed(state.iterations() * kInsertRows);
}

ZVAdoCommand InsertCommand(ZVAdoConnection& conn, const std::u16string& table) {
    ZVAdoCommand cmd;
    cmd.SetActiveConnection(conn);
    cmd.SetCommandText(u"INSERT INTO " + table + u" (id, name, amount) VALUES (?, ?, ?)");
    // Parameters are matched to the question marks by position, so they must be appended in the
    // order id, name, amount. The names do not affect the binding.
    auto p = cmd.GetParameters();
    p.Append(cmd.CreateParameter(u"id", adInteger, adParamInput, 4));
    p.Append(cmd.CreateParameter(u"name", adVarWChar, adParamInput, 40));
    p.Append(cmd.CreateParameter(u"amount", adDouble, adParamInput, 8));
    return cmd;
}

// 100,000 single-row inserts through a prepared command.
void BM_ServerInsertPrepared(benchmark::State& state) {
    InsertBenchmark(state, [](ServerConnections&, ZVAdoConnection& conn, const std::u16string& table) {
        ZVAdoCommand cmd = InsertCommand(conn, table);
        auto p = cmd.GetParameters();
        for (int i = 0; i < kInsertRows; ++i) {
            // The same three parameters are refilled for each row, so the command is built only
            // once per iteration. Ids run from 0 to 99,999.
            p.GetItem(0).SetValue(ZVAdoValue(i));
            p.GetItem(1).SetValue(ZVAdoValue(zv::Format(u"name %d", i)));
            p.GetItem(2).SetValue(ZVAdoValue(i / 4.0));
            cmd.Execute(adExecuteNoRecords);
        }
        return true;
    });
}
// Wall-clock time is used because the client mostly waits for the server, which CPU time would
// leave out. One iteration already covers 100,000 executions.
BENCHMARK(BM_ServerInsertPrepared)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rows through array execution in sets of 1,000.
void BM_ServerInsertArray(benchmark::State& state) {
    InsertBenchmark(state, [](ServerConnections&, ZVAdoConnection& conn, const std::u16string& table) {
        ZVAdoCommand cmd = InsertCommand(conn, table);
        std::vector<std::vector<ZVAdoValue>> sets;
        bool ok = true;
        for (int i = 0; i < kInsertRows; ++i) {
            sets.push_back({ZVAdoValue(i), ZVAdoValue(zv::Format(u"name %d", i)), ZVAdoValue(i / 4.0)});
            // Sends a set when it reaches 1,000 rows or the rows run out. 100,000 rows make 100
            // full sets; the second condition matters once kInsertRows is no multiple of 1,000.
            if (sets.size() == 1000 || i + 1 == kInsertRows) {
                // One failed set makes the result false for good, while the sets after it are
                // still sent.
                ok &= cmd.ExecuteArray(sets).error == S_OK;
                sets.clear();
            }
        }
        return ok;
    });
}
BENCHMARK(BM_ServerInsertArray)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same single-row inserts with plain ODBC calls: prepared once, bound
// once, SQLExecute per row.
void BM_ServerInsertPlainOdbc(benchmark::State& state) {
    InsertBenchmark(state, [](ServerConnections& c, ZVAdoConnection&, const std::u16string& table) {
        SQLHSTMT h = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, c.plain->dbc, &h);
        std::u16string sql = u"INSERT INTO " + table + u" (id, name, amount) VALUES (?, ?, ?)";
        SQLPrepareW(h, zv::OdbcText(sql), SQL_NTS);
        SQLINTEGER id = 0;
        SQLWCHAR name[41] = {0};
        double amount = 0;
        // The lengths of the integer and the double never change; nameInd is set again for each
        // row.
        SQLLEN idInd = 4, nameInd = 0, amountInd = 8;
        // Binding stores addresses, not values. Every SQLExecute reads the variables as they are
        // at that moment, so the loop only assigns to them, and they must live until the statement
        // is freed.
        SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &id, 4, &idInd);
        SQLBindParameter(h, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 40, 0, name, sizeof name, &nameInd);
        SQLBindParameter(h, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_FLOAT, 53, 0, &amount, 8, &amountInd);
        bool ok = true;
        for (int i = 0; i < kInsertRows; ++i) {
            id = i;
            const std::u16string text = zv::Format(u"name %d", i);
            // No terminator is copied, as nameInd tells the driver where the text ends. The
            // longest, "name 99999", is 10 characters or 20 bytes, well inside the 41 units.
            std::copy(text.begin(), text.end(), reinterpret_cast<char16_t*>(name));
            nameInd = static_cast<SQLLEN>(text.size() * sizeof(SQLWCHAR));
            amount = i / 4.0;
            // A failed row is remembered without stopping the loop, and InsertBenchmark then marks
            // the run as failed.
            ok &= SQL_SUCCEEDED(SQLExecute(h));
        }
        SQLFreeHandle(SQL_HANDLE_STMT, h);
        return ok;
    });
}
BENCHMARK(BM_ServerInsertPlainOdbc)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The sources are built only when a benchmark asks for them, so a run filtered to the in-memory
// ones needs neither the SQLite driver nor a server.
BENCHMARK_MAIN();
