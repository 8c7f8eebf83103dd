// Reading a whole database's structure: statements sent and time, table by table against set-based.
//
// Needs a server (the ZV_TEST_MSSQL_* variables of the server tests). The
// first run builds the schema zvbench_structure: ZV_BENCH_TABLES tables
// (2000 by default) of 10 columns, 2 indexes, 1 foreign key and 1 trigger
// each, and ZV_BENCH_VIEWS views (100); later runs reuse it. Each benchmark
// reports the statements one reading sends and the time it would take over
// a link with 20 ms round trips (statements x 20 ms + the measured time).
//
//   ZV_TEST_MSSQL_HOST=localhost ... ./bench_structure_read

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "ado/ZVProvider.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/ZVDatabaseReader.h"

namespace {

// A fixed name, so that a later run finds the schema an earlier one built.
const char16_t kSchema[] = u"zvbench_structure";

// Counts the statements (and other round trips) of every session it opens.
class CountingProvider : public zv::Provider {
public:
    explicit CountingProvider(std::shared_ptr<zv::Provider> inner) : m_inner(std::move(inner)) {}
    // One total for all sessions and statements. They hold references to it, so this provider has
    // to outlive everything it has opened. It only grows; readers take the difference between two
    // values.
    long count = 0;

    std::unique_ptr<zv::ProviderSession> Open(const zv::ProviderOpenRequest& request) override {
        return std::make_unique<Session>(m_inner->Open(request), count);
    }

private:
    // Wraps a prepared statement so that each execution is counted in the provider's total. The
    // count goes up before the call is forwarded, so an execution that fails is counted too.
    class Statement : public zv::ProviderStatement {
    public:
        Statement(std::unique_ptr<zv::ProviderStatement> inner, long& count) : m_inner(std::move(inner)), m_count(count) {}
        zv::ProviderResult Execute(const std::vector<zv::ProviderParameter>& p, bool wantRows, long t) override {
            ++m_count;
            return m_inner->Execute(p, wantRows, t);
        }
        zv::ProviderArrayResult ExecuteArray(const std::vector<zv::ProviderParameter>& shape,
                                             const std::vector<std::vector<ZVAdoValue>>& sets, long t) override {
            // An array execution counts as one, however many parameter sets it carries.
            ++m_count;
            return m_inner->ExecuteArray(shape, sets, t);
        }
        std::unique_ptr<zv::ProviderCursor> OpenCursor(const std::vector<zv::ProviderParameter>& p, long t) override {
            ++m_count;
            return m_inner->OpenCursor(p, t);
        }

    private:
        std::unique_ptr<zv::ProviderStatement> m_inner;
        long& m_count;
    };

    class Session : public zv::ProviderSession {
    public:
        Session(std::unique_ptr<zv::ProviderSession> inner, long& count) : m_inner(std::move(inner)), m_count(count) {}
        zv::ProviderResult Execute(const zv::ProviderRequest& r) override {
            ++m_count;
            return m_inner->Execute(r);
        }
        std::unique_ptr<zv::ProviderCursor> OpenCursor(const zv::ProviderRequest& r) override {
            ++m_count;
            return m_inner->OpenCursor(r);
        }
        // Preparing is not counted itself. The result is wrapped with the same counter, so ten
        // executions of one prepared statement add ten.
        std::unique_ptr<zv::ProviderStatement> Prepare(const zv::ProviderRequest& r) override {
            return std::make_unique<Statement>(m_inner->Prepare(r), m_count);
        }
        // Counted like a statement, whereas reading the current catalog, the transaction calls and
        // Close below are forwarded without counting.
        void SetCurrentCatalog(const std::u16string& name) override {
            ++m_count;
            m_inner->SetCurrentCatalog(name);
        }
        std::u16string GetCurrentCatalog() override { return m_inner->GetCurrentCatalog(); }
        void BeginTransaction() override { m_inner->BeginTransaction(); }
        void EndTransaction(bool commit) override { m_inner->EndTransaction(commit); }
        void Close() override { m_inner->Close(); }

    private:
        std::unique_ptr<zv::ProviderSession> m_inner;
        long& m_count;
    };

    std::shared_ptr<zv::Provider> m_inner;
};

// An unset variable and an empty one both give the fallback. Text that is not a number gives 0,
// since atoi reports no error.
int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// Gives the schema-qualified name used in the SQL text: T(7) ends in [t0007]. The digits are a
// minimum width, so 12000 gives t12000.
std::u16string T(int i) { return zv::BracketName(kSchema) + zv::Format(u".[t%04d]", i); }

// Returns the first field of the first row as text, or an empty string if there is no row. The
// callers that pass the result to std::stoi, which throws on empty text, use COUNT(*), which
// always yields a row.
std::u16string Scalar(CZVMSSQLAzureDatabaseConnection& c, const std::u16string& sql) {
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&c, sql, 0);
    CZVVariant* v = q.GetEOF() ? nullptr : q.GetFieldValue(0);
    return v ? v->GetStringValue() : u"";
}

// Tables and views are created in batches of a few dozen statements; a
// schema that already holds them is kept.
void BuildSchema(CZVMSSQLAzureDatabaseConnection& c, int tables, int views) {
    const std::u16string s = zv::TextLiteral(kSchema, true);
    // The schema has to exist before the counts below, which find their objects through SCHEMA_ID.
    if (Scalar(c, u"SELECT COUNT(*) FROM sys.schemas WHERE name = " + s) == u"0")
        c.RunSQL(u"CREATE SCHEMA " + zv::BracketName(kSchema));
    // The count doubles as the next number to create: with 500 tables present, creation goes on at
    // t0500. This relies on the schema holding only tables numbered from t0000 without gaps. With
    // enough tables there, the loop does not run.
    const int have = std::stoi(zv::ToUtf8(Scalar(c, u"SELECT COUNT(*) FROM sys.tables WHERE schema_id = SCHEMA_ID(" + s + u")")));
    std::u16string batch;
    auto flush = [&] {
        if (!batch.empty()) c.RunSQL(batch);
        batch.clear();
    };
    for (int i = have; i < tables; ++i) {
        const std::u16string t = T(i);
        // Each table references the one before it, so t0005 needs t0004 to exist and the loop must
        // go upwards. The first one references itself.
        const std::u16string ref = i == 0 ? t : T(i - 1);
        batch += u"CREATE TABLE " + t +
                 u" (id int NOT NULL PRIMARY KEY, ref_id int NULL, name nvarchar(50) NULL, code varchar(20) NOT NULL "
                 u"DEFAULT 'x', amount decimal(12,2) NULL, created datetime NULL, flag bit NOT NULL DEFAULT 0, "
                 u"ratio float NULL, guid uniqueidentifier NULL, note nvarchar(max) NULL, CONSTRAINT " +
                 zv::BracketName(zv::Format(u"fk_t%04d", i)) + u" FOREIGN KEY (ref_id) REFERENCES " + ref +
                 u" (id)); CREATE INDEX " + zv::BracketName(zv::Format(u"ix_t%04d_code", i)) + u" ON " + t +
                 u" (code, created DESC); ";
        // SQL Server requires CREATE TRIGGER to be the first statement of its batch, so the table
        // and its index are sent beforehand and the trigger goes on its own.
        flush();
        c.RunSQL(u"CREATE TRIGGER " + zv::BracketName(kSchema) + zv::Format(u".[trg_t%04d]", i) + u" ON " + t +
                 u" AFTER INSERT AS BEGIN SET NOCOUNT ON; END");
    }
    const int haveViews =
        std::stoi(zv::ToUtf8(Scalar(c, u"SELECT COUNT(*) FROM sys.views WHERE schema_id = SCHEMA_ID(" + s + u")")));
    for (int i = haveViews; i < views; ++i) {
        // The remainder spreads the views over the tables and starts again when there are more
        // views than tables: with 20 tables, v020 reads t0000. CREATE VIEW also needs a batch of
        // its own.
        c.RunSQL(u"CREATE VIEW " + zv::BracketName(kSchema) + zv::Format(u".[v%03d]", i) +
                 u" AS SELECT id, name, amount FROM " + T(i % tables) + u" WHERE flag = 1");
    }
}

// State shared by all benchmarks of the program. A null connection means that no server was named
// or that connecting or building failed. The connection is given the address of settings, which
// therefore lives beside it.
struct Fixture {
    std::shared_ptr<CountingProvider> counter;
    std::unique_ptr<zv::ScopedDefaultProvider> installed;
    CZVMSSQLAzureDatabaseConnectionInfo settings;
    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> connection;
    int tables = 0;
};


Fixture* Get() {
    // The initialiser of the static runs once, at the first call, so all benchmarks share one
    // connection and a failed setup is not tried again. The object is never deleted and stays
    // until the process ends.
    static Fixture* f = [] {
        auto* fx = new Fixture;
        const char* host = std::getenv("ZV_TEST_MSSQL_HOST");
        if (!host || !*host) return fx;
        ZVMSSQLAzureInit(u"");
        // The counter wraps the provider that is the default at this moment and then takes its
        // place. Both steps must precede the creation of the connection, or its session would
        // bypass the counter.
        fx->counter = std::make_shared<CountingProvider>(zv::GetDefaultProvider());
        fx->installed = std::make_unique<zv::ScopedDefaultProvider>(fx->counter);
        auto env = [](const char* n, const char* d) { const char* v = std::getenv(n); return zv::FromUtf8(v && *v ? v : d); };
        fx->settings.SetHostName(env("ZV_TEST_MSSQL_HOST", ""));
        fx->settings.SetHostPort(EnvInt("ZV_TEST_MSSQL_PORT", 1433));
        fx->settings.SetUserName(env("ZV_TEST_MSSQL_USER", ""));
        fx->settings.SetUserPass(env("ZV_TEST_MSSQL_PASSWORD", ""));
        fx->settings.SetDatabaseName(env("ZV_TEST_MSSQL_DATABASE", "master"));
        fx->settings.SetSchema(kSchema);
        fx->connection = std::make_unique<CZVMSSQLAzureDatabaseConnection>();
        try {
            fx->connection->Create(&fx->settings);
            fx->tables = EnvInt("ZV_BENCH_TABLES", 2000);
            BuildSchema(*fx->connection, fx->tables, EnvInt("ZV_BENCH_VIEWS", 100));
        } catch (CZVMSSQLAzureException& e) {
            std::cerr << "building the schema failed: " << zv::ToUtf8(e.GetErrString()) << std::endl;
            // Without a connection the benchmarks are skipped, so an incomplete schema is never
            // measured.
            fx->connection.reset();
        }
        return fx;
    }();
    return f;
}

// sample > 0 reads only the first `sample` tables (by the name set): the
// table-by-table way over all of them takes hours on the local stand-in,
// and its cost grows by the same amount with every table.
void Read(benchmark::State& state, zv::ReadWay way, int sample) {
    Fixture* f = Get();
    if (!f->connection) {
        state.SkipWithError("no server: set ZV_TEST_MSSQL_HOST and the other ZV_TEST_MSSQL_* variables");
        return;
    }
    zv::ReadOptions options;
    options.way = way;
    options.withViews = 1;
    // Names can be left over from an earlier run, because the error return in the loop below skips
    // the clearing at the end.
    f->connection->GetDatabaseConnectionInfo()->ClearNames();
    // A sample of 20 selects t0000 to t0019, given without the schema. With 0 no name is added and
    // the reading is not limited.
    for (int i = 0; i < sample; ++i) f->connection->GetDatabaseConnectionInfo()->AddName(zv::Format(u"t%04d", i));
    long statements = 0;
    std::size_t described = 0;
    for (auto _ : state) {
        // The total already contains the statements that built the schema and those of earlier
        // readings, so only the difference belongs to this one.
        const long before = f->counter->count;
        try {
            // The result is released at the end of each iteration, so freeing the whole structure
            // is part of the measured time.
            std::unique_ptr<CZVMSSQLAzureDatabaseInfo> db = zv::ReadDatabase(*f->connection, options);
            described = db->tables.size() + db->views.size();
            benchmark::DoNotOptimize(db.get());
        } catch (CZVMSSQLAzureException& e) {
            state.SkipWithError(zv::ToUtf8(e.GetErrString()).c_str());
            return;
        }
        statements = f->counter->count - before;
    }
    f->connection->GetDatabaseConnectionInfo()->ClearNames();
    state.counters["tables"] = static_cast<double>(sample > 0 ? sample : f->tables);
    // The count of the last reading alone. The waiting counter below multiplies by the iterations
    // because kAvgIterations divides by them again: 100 statements come out as 0.02 x 100 = 2.
    state.counters["statements"] = static_cast<double>(statements);
    // Counts the tables and views the reader returned, which lets the two ways be checked against
    // each other.
    state.counters["objects"] = static_cast<double>(described);
    // Seconds of one reading over a 20 ms round trip: the measured time plus
    // one round trip per statement.
    state.counters["wait_s_at_20ms"] = benchmark::Counter(0.02 * statements * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kAvgIterations);
}

void BM_ReadTableByTable(benchmark::State& state) {
    Read(state, zv::ReadWay::kTableByTable, static_cast<int>(state.range(0)));
}
// Goes through the same Read as the other way, so the two differ in nothing but the option passed.
void BM_ReadSetBased(benchmark::State& state) { Read(state, zv::ReadWay::kSetBased, static_cast<int>(state.range(0))); }

// Arguments: the number of tables read (0: all of them).
BENCHMARK(BM_ReadTableByTable)->Arg(20)->Arg(40)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
// The argument 40 appears for both ways and gives a direct comparison. Real time is used because
// waiting for the server consumes no CPU time in this process.
BENCHMARK(BM_ReadSetBased)->Arg(0)->Arg(40)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace

// The standard main is enough here, since the first benchmark to run initialises the library and
// connects through Get.
BENCHMARK_MAIN();
