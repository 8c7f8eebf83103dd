// zvmssql copy against export plus import of the same table, and copy --jobs 4 against --jobs 1, on the configured server.
//
// Runs the zvmssql of this build (ZV_BENCH_TOOL, else ../zvmssql next to
// this program) against the server of the ZV_TEST_MSSQL_* variables:
//   ./build-rel/bench/bench_copy --benchmark_repetitions=1
// ZV_BENCH_COPY_ROWS (1,000,000) sets the rows of the 10-column table,
// ZV_BENCH_JOBS_ROWS (100,000) the rows of each of the 8 tables of the jobs
// comparison. Each iteration copies into a database made afresh.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "frame/ZVString.h"
#include "tests/support/ServerSettings.h"
#include "zvCoreMSSQLAzure.h"

namespace {

long Env(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atol(v) : fallback;
}

std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string g_tool;
std::string g_self;

class Server {
public:
    static Server* Get() {
        static std::unique_ptr<Server> server = Make();
        return server.get();
    }
    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> Open(const std::string& database) {
        CZVMSSQLAzureDatabaseConnectionInfo settings = zvtest::SettingsFor(env, database);
        auto c = std::make_unique<CZVMSSQLAzureDatabaseConnection>();
        c->Create(&settings);
        return c;
    }
    // Dropped again for a few seconds while the server still counts a
    // session of the tool that just ended as using it.
    void Drop(const std::string& database) {
        for (int attempt = 0; master->ExistDB(zv::FromUtf8(database)); ++attempt) {
            try {
                master->DeleteDB(zv::FromUtf8(database), 0);
            } catch (CZVException&) {
                if (attempt >= 20) throw;
                usleep(250000);
            }
        }
    }
    // Runs zvmssql with the source database as its connection; false when it failed.
    bool Tool(const std::string& arguments) {
        const std::string command = "env ZVMSSQL_HOST=" + Quoted(env.host) + " ZVMSSQL_PORT=" + std::to_string(env.port) +
                                    " ZVMSSQL_USER=" + Quoted(env.user) + " ZVMSSQL_PASSWORD=" + Quoted(env.password) +
                                    " ZVMSSQL_DATABASE=" + source + " " + Quoted(g_tool) + " " + arguments +
                                    " > /tmp/bench_copy.log 2>&1";
        return std::system(command.c_str()) == 0;
    }
    zvtest::ServerEnv env;
    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> master;
    std::string source = "zvbench_copy_src";
    std::string error;

private:
    static std::unique_ptr<Server> Make() {
        auto s = std::make_unique<Server>();
        auto env = zvtest::ServerFromEnvironment();
        if (!env) {
            s->error = zvtest::kNoServerConfigured;
            return s;
        }
        s->env = *env;
        s->master = s->Open(env->database);
        s->Drop(s->source);
        s->master->NewDB(zv::FromUtf8(s->source));
        auto src = s->Open(s->source);
        auto rows = [](const std::u16string& table, long n) {
            return u"INSERT INTO " + table +
                   u" SELECT n, n % 1000, CAST(n AS BIGINT) * 1000003, N'name ' + CAST(n AS NVARCHAR(20)), "
                   u"'d' + CAST(n % 97 AS VARCHAR(10)), n / 100.0, n * 1.5e0, DATEADD(second, n, "
                   u"CAST('2020-01-01' AS DATETIME2)), n % 2, NULL FROM (SELECT a.d + 10 * b.d + 100 * c.d + 1000 * e.d "
                   u"+ 10000 * f.d + 100000 * g.d + 1 AS n FROM (VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)) a(d) "
                   u"CROSS JOIN (VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)) b(d) "
                   u"CROSS JOIN (VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)) c(d) "
                   u"CROSS JOIN (VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)) e(d) "
                   u"CROSS JOIN (VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)) f(d) "
                   u"CROSS JOIN (VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)) g(d)) s WHERE n <= " +
                   zv::FromUtf8(std::to_string(n));
        };
        const std::u16string columns =
            u" (id INT NOT NULL PRIMARY KEY, a INT NOT NULL, b BIGINT NULL, c NVARCHAR(40) NULL, d VARCHAR(20) NULL, "
            u"e DECIMAL(12,2) NULL, f FLOAT NULL, g DATETIME2 NULL, h BIT NULL, i INT NULL)";
        src->RunSQL(u"CREATE TABLE dbo.big" + columns);
        src->RunSQL(rows(u"dbo.big", Env("ZV_BENCH_COPY_ROWS", 1000000)));
        for (int t = 1; t <= 8; ++t) {
            const std::u16string name = u"dbo.part" + zv::FromUtf8(std::to_string(t));
            src->RunSQL(u"CREATE TABLE " + name + columns);
            src->RunSQL(rows(name, Env("ZV_BENCH_JOBS_ROWS", 100000)));
        }
        return s;
    }
};

// Times `zvmssql copy ARGUMENTS` into a target database dropped before each
// iteration (outside the timing).
void TimeCopy(benchmark::State& state, const std::string& arguments, double rows) {
    Server* s = Server::Get();
    if (!s->error.empty()) return state.SkipWithError(s->error.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        s->Drop("zvbench_copy_dst");
        state.ResumeTiming();
        if (!s->Tool("copy " + arguments + " --target-database zvbench_copy_dst -q")) state.SkipWithError("copy failed");
    }
    state.counters["rows"] = rows;
}

// zvmssql copy of the 10-column table into a new database: structure, rows
// and the verification by both servers.
void BM_CopyTable(benchmark::State& state) {
    TimeCopy(state, "big", static_cast<double>(Env("ZV_BENCH_COPY_ROWS", 1000000)));
}

// The same table exported to CSV (page by page) and imported into an empty
// table of the same shape through the same bulk path.
void BM_ExportPlusImport(benchmark::State& state) {
    Server* s = Server::Get();
    if (!s->error.empty()) return state.SkipWithError(s->error.c_str());
    const std::string file = "/tmp/zvbench_copy_big.csv";
    for (auto _ : state) {
        state.PauseTiming();
        s->Drop("zvbench_copy_dst");
        s->master->NewDB(u"zvbench_copy_dst");
        {
            auto dst = s->Open("zvbench_copy_dst");
            dst->RunSQL(u"CREATE TABLE dbo.big (id INT NOT NULL PRIMARY KEY, a INT NOT NULL, b BIGINT NULL, "
                        u"c NVARCHAR(40) NULL, d VARCHAR(20) NULL, e DECIMAL(12,2) NULL, f FLOAT NULL, g DATETIME2 NULL, "
                        u"h BIT NULL, i INT NULL)");
        }
        state.ResumeTiming();
        if (!s->Tool("export big --out " + file) ||
            !s->Tool("import big " + file + " -d zvbench_copy_dst"))
            state.SkipWithError("export or import failed");
    }
    std::remove(file.c_str());
    state.counters["rows"] = static_cast<double>(Env("ZV_BENCH_COPY_ROWS", 1000000));
}

// Eight equal tables, copied with --jobs N.
void BM_CopyEightTables(benchmark::State& state) {
    TimeCopy(state, "'part*' --jobs " + std::to_string(state.range(0)),
             8.0 * static_cast<double>(Env("ZV_BENCH_JOBS_ROWS", 100000)));
}

BENCHMARK(BM_CopyTable)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ExportPlusImport)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CopyEightTables)->Arg(1)->Arg(4)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    ZVMSSQLAzureInit(u"");
    g_self = argv[0];
    if (const char* t = std::getenv("ZV_BENCH_TOOL")) {
        g_tool = t;
    } else {
        const std::string dir = g_self.substr(0, g_self.rfind('/') + 1);
        g_tool = dir + "../zvmssql";
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (Server* s = Server::Get(); s && s->master) {
        s->Drop("zvbench_copy_dst");
        s->Drop(s->source);
    }
    ZVMSSQLAzureDestroy();
    return 0;
}
