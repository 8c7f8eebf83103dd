// Bulk loading and export side by side with FreeTDS's freebcp: zvmssql import and export against freebcp in and out, AddBulk through the bulk copy against INSERT statements.
//
// Needs the server of the tests with its bulk-load port (ZV_TEST_MSSQL_*,
// ZV_TEST_MSSQL_BULK_PORT: the local stand-in's relay) and freebcp
// (Debian's freetds-bin). Rows: ZV_BENCH_BULK_ROWS (1,000,000 by default).
// Every figure is one run's wall time (manual time), the external programs
// included, so the tool and its peer are measured alike.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "data/CZVMSSQLAzureRecordset.h"
#include "dialect/CZVMSSQLAzureFilterInfo.h"
#include "frame/CZVException.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureField.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "bench/BenchSupport.h"

namespace {

// Ten mixed columns, all of types that both drivers bulk-load exactly on
// SQL Server and on the stand-in.
constexpr const char16_t* kCreate =
    u"CREATE TABLE [dbo].[%s] (id int NOT NULL PRIMARY KEY, a bigint NULL, b int NULL, name nvarchar(50) NULL, "
    u"code varchar(20) NULL, v float NULL, amount money NULL, flag bit NULL, g uniqueidentifier NULL, "
    u"at smalldatetime NULL)";
// Same names in the same order as the columns of kCreate and the values of RowFields; a change to
// one needs the other two changed as well.
constexpr const char* kHeader = "id,a,b,name,code,v,amount,flag,g,at";

long Rows() {
    // Unset, zero, negative or non-numeric values all give the default, since atol returns 0 for
    // text it cannot read.
    const char* v = std::getenv("ZV_BENCH_BULK_ROWS");
    return v && std::atol(v) > 0 ? std::atol(v) : 1000000;
}

std::string Guid(long i) {
    char buf[64];
    // Computed from the row number alone, so every run loads the same data. The masks keep the
    // first four groups at 8, 4, 4 and 4 digits; the last is only padded, and holds its 12 digits
    // up to about 281 million rows. Row 1 gives 9E3779B1-0001-0000-0007-0000000F4243.
    std::snprintf(buf, sizeof buf, "%08lX-%04lX-%04lX-%04lX-%012lX", (i * 2654435761L) & 0xFFFFFFFFL, i & 0xFFFF,
                  (i >> 16) & 0xFFFF, (i * 7) & 0xFFFF, i * 1000003L);
    return buf;
}

// Field i of row r as text.
std::vector<std::string> RowFields(long r) {
    char v[32], amount[32], at[32];
    // Seventeen significant digits are enough for a double to be read back exactly.
    std::snprintf(v, sizeof v, "%.17g", r / 7.0);
    std::snprintf(amount, sizeof amount, "%ld.%04ld", r % 100000, r % 10000);
    // The day stays within 1 to 28, so it is valid in every month, and the seconds are 0 because
    // smalldatetime keeps whole minutes. Row 1 falls in month 2, day 2, at 01:01.
    std::snprintf(at, sizeof at, "2026-%02ld-%02ld %02ld:%02ld:00", r % 12 + 1, r % 28 + 1, r % 24, r % 60);
    // No value holds a comma, tab, quote or line break, which is why Files can write them without
    // quoting. The name ends in a two-byte UTF-8 letter, so text outside ASCII is loaded too. For
    // row 1 the amount is 1.0001 and the code C1.
    return {std::to_string(r), std::to_string(r * 1000003L), std::to_string(r % 1000), "name " + std::to_string(r) + " \xC3\xA9",
            "C" + std::to_string(r % 977), v, amount, std::to_string(r % 2), Guid(r), at};
}

// The same rows as CSV (for zvmssql) and tab-separated (for freebcp -c), written once.
struct Files {
    // The process id keeps the files of two benchmark runs apart.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zvbench_bulk_" + std::to_string(getpid()));
    std::string csv, tsv;
    long rows = Rows();
    Files() {
        std::filesystem::create_directories(dir);
        csv = (dir / "rows.csv").string();
        tsv = (dir / "rows.tsv").string();
        // Both streams are local to the constructor, so they are flushed and closed before any
        // program is started on the files.
        std::ofstream c(csv, std::ios::binary), t(tsv, std::ios::binary);
        // Only the CSV has a header line; the tab-separated file starts with row 1.
        c << kHeader << "\n";
        // Counting from 1 gives each row its own id, as the primary key requires.
        for (long r = 1; r <= rows; ++r) {
            const auto f = RowFields(r);
            for (std::size_t i = 0; i < f.size(); ++i) {
                c << (i ? "," : "") << f[i];
                t << (i ? "\t" : "") << f[i];
            }
            c << "\n";
            t << "\n";
        }
    }
    // Takes the partial input and the exported files along, as the benchmarks write those to the
    // same directory.
    ~Files() { std::filesystem::remove_all(dir); }
};

Files& TheFiles() {
    // Built on first use and shared by all benchmarks, so the rows are generated once.
    // ZV_BULK_SIDE asks for it only after the server was reached, so a run without a server writes
    // no files.
    static Files files;
    return files;
}

// The server, its table and the way the programs reach it.
struct Side {
    zvtest::ServerEnv env;
    // Has to be declared before `scratch`: members are destroyed in reverse order, and the table's
    // destructor still needs the open connection to drop it.
    CZVMSSQLAzureDatabaseConnection connection;
    zvbench::ScratchTable scratch{connection, zv::Format(u"zvbench_bulk_%d", static_cast<int>(getpid()))};
    const std::u16string& name = scratch.name;
    std::string error;

    // On false, `error` holds the text with which ZV_BULK_SIDE skips the benchmark.
    bool Open() {
        auto bulk = zvtest::BulkServerFromEnvironment();
        if (!bulk) {
            error = zvtest::kNoBulkServerConfigured;
            return false;
        }
        env = *bulk;
        ZVMSSQLAzureInit(u"");
        CZVMSSQLAzureDatabaseConnectionInfo settings = zvtest::SettingsFor(env, env.database);
        try {
            connection.Create(&settings);
            scratch.Create(kCreate);
        } catch (CZVException& e) {
            error = zv::ToUtf8(e.GetErrMessage());
            return false;
        }
        // The programs read the password from the environment (zvmssql) or
        // their command line (freebcp); it is never printed.
        setenv("ZVMSSQL_HOST", env.host.c_str(), 1);
        // These variables are for the child processes started by std::system, which inherit them;
        // zvmssql therefore gets no connection options on its command line.
        setenv("ZVMSSQL_PORT", std::to_string(env.port).c_str(), 1);
        setenv("ZVMSSQL_USER", env.user.c_str(), 1);
        setenv("ZVMSSQL_PASSWORD", env.password.c_str(), 1);
        setenv("ZVMSSQL_DATABASE", env.database.c_str(), 1);
        setenv("ZVMSSQL_ENCRYPT", "no", 1);
        return true;
    }
    void Empty() { scratch.Empty(); }
    long Count() { return scratch.Count(); }
    std::string Table() const { return "dbo." + zv::ToUtf8(name); }
    // Begins with a blank so that it can be appended to any freebcp command. The quotes are for
    // the shell that runs it.
    std::string FreebcpLogin() const {
        return " -S " + env.host + ":" + std::to_string(env.port) + " -U '" + env.user + "' -P '" + env.password +
               "' -D '" + env.database + "'";
    }
};

std::string Tool() {
#ifdef ZV_BENCH_TOOL
    // The build can fix the path of the tool to measure; otherwise the shell looks it up in PATH.
    return ZV_BENCH_TOOL;
#else
    return "zvmssql";
#endif
}

// Runs a shell command quietly; its wall time in seconds, or -1.
double Timed(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    // The shell and the program's start and login are part of the measured time, for zvmssql and
    // freebcp alike. Any status but 0, including a shell that could not be started, becomes -1.
    const int rc = std::system((command + " >/dev/null 2>&1").c_str());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return rc == 0 ? s : -1;
}

// Declares `side` and `files` in the calling function, expects a parameter named `state`, and
// returns from that function when the server cannot be used. It therefore belongs at the start of
// a benchmark that returns void.
#define ZV_BULK_SIDE(side)                         \
    Side side;                                     \
    if (!side.Open()) {                            \
        state.SkipWithError(side.error.c_str());   \
        return;                                    \
    }                                              \
    Files& files = TheFiles();                     \
    (void)files

// Shared loop of the benchmarks that start a program. `empty` clears the table before each run,
// which imports need to avoid duplicate keys; a negative `expected` leaves out the row count, as
// exports do.
void Run(benchmark::State& state, Side& side, const std::string& command, bool empty, long expected) {
    for (auto _ : state) {
        // Outside the measured time, as only what Timed returns is reported.
        if (empty) side.Empty();
        const double s = Timed(command);
        if (s < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(s);
    }
    // The table is emptied before each import, so this count belongs to the last run alone.
    if (expected >= 0 && side.Count() != expected) state.SkipWithError("not every row arrived");
    state.SetItemsProcessed(state.iterations() * TheFiles().rows);
}

// ---- import: zvmssql against freebcp, the rows per batch as argument
// (100,000 is zvmssql's largest batch; freebcp also in one batch, 0)

void BM_ImportZvmssql(benchmark::State& state) {
    ZV_BULK_SIDE(side);
    Run(state, side, Tool() + " import " + side.Table() + " " + files.csv + " --batch " + std::to_string(state.range(0)),
        true, files.rows);
}
// One iteration, since a single run already moves the whole file. Manual time makes the library
// report the seconds given to SetIterationTime and not the loop's own.
BENCHMARK(BM_ImportZvmssql)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The INSERT statements of the same import, on a tenth of the rows (they
// take minutes for all).
void BM_ImportZvmssqlInsert(benchmark::State& state) {
    ZV_BULK_SIDE(side);
    const std::string part = (files.dir / "part.csv").string();
    // One line more than a tenth of the rows, for the header: 1,000,000 rows give 100,001 lines.
    // Cutting the file is not timed.
    std::system(("head -n " + std::to_string(files.rows / 10 + 1) + " " + files.csv + " > " + part).c_str());
    for (auto _ : state) {
        side.Empty();
        const double s = Timed(Tool() + " import " + side.Table() + " " + part + " --batch 1000 --insert");
        if (s < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(s);
    }
    if (side.Count() != files.rows / 10) state.SkipWithError("not every row arrived");
    state.SetItemsProcessed(state.iterations() * (files.rows / 10));
}
BENCHMARK(BM_ImportZvmssqlInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_ImportFreebcp(benchmark::State& state) {
    ZV_BULK_SIDE(side);
    // Argument 0 leaves out -b, so the whole file goes in as one batch.
    const std::string batch = state.range(0) ? " -b " + std::to_string(state.range(0)) : "";
    Run(state, side, "freebcp " + side.Table() + " in " + files.tsv + " -c" + batch + side.FreebcpLogin(), true,
        files.rows);
}
BENCHMARK(BM_ImportFreebcp)->Arg(1000)->Arg(100000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// ---- export of the loaded table: zvmssql (one streamed statement) against freebcp out

void LoadOnce(Side& side) {
    // Fills the table before the timed loop, always through freebcp, so the three exports read a
    // table loaded the same way.
    side.Empty();
    std::system(("freebcp " + side.Table() + " in " + TheFiles().tsv + " -c" + side.FreebcpLogin() + " >/dev/null 2>&1")
                    .c_str());
}

void BM_ExportZvmssql(benchmark::State& state) {
    ZV_BULK_SIDE(side);
    LoadOnce(side);
    Run(state, side, Tool() + " export " + side.Table() + " --out " + (files.dir / "out.csv").string(), false, -1);
}
BENCHMARK(BM_ExportZvmssql)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_ExportZvmssqlPaged(benchmark::State& state) {
    ZV_BULK_SIDE(side);
    LoadOnce(side);
    // The same export read in pages of 5000 rows, to set against the single streamed statement.
    Run(state, side, Tool() + " export " + side.Table() + " --page 5000 --out " + (files.dir / "out.csv").string(), false,
        -1);
}
BENCHMARK(BM_ExportZvmssqlPaged)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_ExportFreebcp(benchmark::State& state) {
    ZV_BULK_SIDE(side);
    LoadOnce(side);
    Run(state, side, "freebcp " + side.Table() + " out " + (files.dir / "out.tsv").string() + " -c" + side.FreebcpLogin(),
        false, -1);
}
BENCHMARK(BM_ExportFreebcp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// ---- AddBulk in the host's process: the bulk copy against INSERT statements

void AddBulkLoop(benchmark::State& state, bool bulkCopy) {
    // Both AddBulk benchmarks run this loop and differ only in the flag, so rows, batches and
    // table are the same for each.
    ZV_BULK_SIDE(side);
    const long n = std::min<long>(files.rows, 100000);
    CZVMSSQLAzureTable table;
    table.Create(side.connection.GetTableSet(), side.name, u"dbo", 0);
    std::vector<std::vector<CZVVariant>> rows(static_cast<std::size_t>(n));
    // One type per value of RowFields, in its order; the GUID is passed as a string.
    static const DataTypes kTypes[] = {dtNumber, dtNumber, dtNumber, dtString, dtString,
                                       dtNumber, dtNumber, dtBoolean, dtString, dtDateTime};
    // All values are converted before the clock starts, so the figure covers the adding and not
    // the making of the data.
    for (long r = 0; r < n; ++r) {
        const auto f = RowFields(r + 1);
        for (std::size_t c = 0; c < f.size(); ++c) rows[static_cast<std::size_t>(r)].emplace_back(zv::FromUtf8(f[c]), kTypes[c]);
    }
    CZVMSSQLAzureRecordset rs;
    CZVMSSQLAzureFilterInfo none;
    none.SetUseSQLQuery(1);
    // A condition no row meets: the recordset is opened only to add to, and loads nothing from the
    // table.
    none.SetSQLQuery(u"1 = 0");
    rs.Create(&table, &none, 1);
    rs.SetBulkCopy(bulkCopy ? 1 : 0);
    std::vector<CZVVariant> scratch(10);
    const std::size_t batch = 1000;
    for (auto _ : state) {
        side.Empty();
        const auto start = std::chrono::steady_clock::now();
        try {
            // Each batch is a full cycle of AddBulk, SetBulkRows and Update, and the last may be
            // shorter: 2,500 rows go as 1000, 1000 and 500.
            for (std::size_t first = 0; first < rows.size(); first += batch) {
                rs.AddBulk(scratch.data());
                std::vector<CZVVariant*> list;
                // The list points into `rows`, so that vector must stay unchanged until Update has
                // returned.
                for (std::size_t r = first; r < rows.size() && r < first + batch; ++r) list.push_back(rows[r].data());
                rs.SetBulkRows(list);
                rs.Update(1);
            }
        } catch (CZVException& e) {
            state.SkipWithError(zv::ToUtf8(e.GetErrMessage()).c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Setting the flag does not prove that the bulk copy was used. Without this check, a run that
    // went another way would be reported as a bulk copy figure; the recordset's reason is shown in
    // its place.
    if (bulkCopy && !rs.GetBulkCopied()) state.SkipWithError(zv::ToUtf8(rs.GetBulkCopyReason()).c_str());
    if (side.Count() != n) state.SkipWithError("not every row arrived");
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_AddBulkCopy(benchmark::State& state) { AddBulkLoop(state, true); }
BENCHMARK(BM_AddBulkCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_AddBulkInsertValues(benchmark::State& state) { AddBulkLoop(state, false); }
BENCHMARK(BM_AddBulkInsertValues)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
