// Inserting rows: building one bulk statement (10, 100, 1,000 rows), and,
// with a server (ZV_TEST_MSSQL_HOST ...), 100,000 rows of a ten-column
// table written through AddNew one by one; through AddBulk as it is (one
// INSERT ... VALUES per batch), with INSERT ... SELECT ... UNION ALL for
// every batch and through array execution of the prepared INSERT; and with
// bare ODBC calls (parameter arrays; multi-row INSERT ... VALUES) for the
// same rows. ZV_BENCH_INSERT_ROWS changes the row count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ado/ZVOdbcApi.h"
#include "bench/BenchSupport.h"
#include "ado/ZVOdbcConnectionString.h"
#include "ado/ZVOdbcSession.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "data/CZVMSSQLAzureRecordset.h"
#include "data/ZVRowStatements.h"
#include "dialect/CZVMSSQLAzureFilterInfo.h"
#include "frame/CZVException.h"
#include "frame/ZVModule.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "model/CZVFieldInfo.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/CZVField.h"

namespace {

// Unset, empty, non-numeric, zero and negative settings fall back to 100000, because atol gives 0
// for text it cannot read: "abc" means 100000, "5000" means 5000.
long Rows() {
    const char* v = std::getenv("ZV_BENCH_INSERT_ROWS");
    const long n = v ? std::atol(v) : 0;
    return n > 0 ? n : 100000;
}

// The nine supplied columns of the table (the tenth, id, is an identity).
const char16_t* kColumns[] = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i"};
// Column order matters: id comes first, so field c of the table is element c of a HostRow, and
// kColumns[c - 1] is its name. The %s takes the name of the scratch table.
const char16_t* kCreate =
    u"CREATE TABLE [dbo].[%s] (id int IDENTITY(1,1) PRIMARY KEY, a int, b bigint, c nvarchar(50), d varchar(50), "
    u"e decimal(18,4), f float, g datetime2, h bit, i varbinary(16))";

// Row r as the host hands it over: id NULL, then the nine values.
std::vector<CZVVariant> HostRow(long r) {
    // The two low bytes of r, lowest first, then two fixed bytes: r = 258 gives 02 01 27 ff.
    const unsigned char bytes[4] = {static_cast<unsigned char>(r), static_cast<unsigned char>(r >> 8), 0x27, 0xff};
    CZVVariant id;
    id.SetType(dtNumber);
    // Row 61, for instance, has a = 61, b = 61000183, e = 61.0061, f = 61.25 and the time
    // 00:01:01.123. From r = 2148 on, b no longer fits an int, and the apostrophe in c makes the
    // writers escape it. PlainRows repeats these formulas, so a change here has to be made there
    // too.
    return {id,
            CZVVariant(zv::Format(u"%d", r), dtNumber),
            CZVVariant(zv::Format(u"%d", r * 1000003LL), dtNumber),
            CZVVariant(zv::Format(u"name %d \u00fc'", r), dtString),
            CZVVariant(zv::Format(u"text %d", r), dtString),
            CZVVariant(zv::Format(u"%d.%04d", r, r % 10000), dtNumber),
            CZVVariant(zv::Format(u"%d.25", r), dtNumber),
            CZVVariant(zv::Format(u"2020-01-01 00:%02d:%02d.123", (r / 60) % 60, r % 60), dtDateTime),
            CZVVariant(r % 2 ? u"1" : u"0", dtBoolean),
            CZVVariant(bytes, 4, dtBinary)};
}

// Rows are numbered from 1, so element 0 holds row 1. The benchmarks build them before their timed
// loops, which keeps the formatting out of the measurement.
std::vector<std::vector<CZVVariant>> HostRows(long n) {
    std::vector<std::vector<CZVVariant>> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (long r = 1; r <= n; ++r) rows.push_back(HostRow(r));
    return rows;
}

// ------------------------------------------------------------ no server

void BM_BuildBulkStatement(benchmark::State& state) {
    // The table is described by hand, since no connection exists to read it from. id goes in first
    // and the loop appends the other nine, which gives the column order of HostRow.
    zv::RowTable table{u"db", u"dbo", u"t", {{u"id", u"int", 0, true}}, {0}};
    // types, lengths and kColumns run in parallel by index: c = 2 yields column c as nvarchar with
    // length 50, c = 4 yields e as decimal with 18.
    const char16_t* types[] = {u"int", u"bigint", u"nvarchar", u"varchar", u"decimal", u"float", u"datetime2", u"bit",
                               u"varbinary"};
    const long lengths[] = {0, 0, 50, 50, 18, 0, 0, 0, 16};
    for (int c = 0; c < 9; ++c) table.columns.push_back({kColumns[c], types[c], lengths[c]});
    const auto rows = HostRows(state.range(0));
    std::vector<const CZVVariant*> pointers;
    // These point into the storage of rows, so rows must stay alive and unchanged for as long as
    // the statement is being built.
    for (const auto& r : rows) pointers.push_back(r.data());
    // DoNotOptimize keeps the compiler from dropping a statement text that nobody reads.
    for (auto _ : state) benchmark::DoNotOptimize(zv::BuildBulkInsert(table, pointers, nullptr));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildBulkStatement)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------------ a server

// The library's connection and a fresh table of the ten columns, dropped
// at the end.
struct LibrarySide {
    // Members are built in this order and destroyed in reverse: scratch holds on to the
    // connection, so connection has to be declared before it and outlive it. Only the name is
    // fixed here; the table itself is made in the constructor body.
    CZVMSSQLAzureDatabaseConnection connection;
    // The process id in the name keeps two runs against the same database from using one table.
    zvbench::ScratchTable scratch{connection, zv::Format(u"zvbench_insert_%d", static_cast<int>(getpid()))};
    CZVMSSQLAzureTable table;
    bool ok = false;
    // Stands when nothing is thrown but the field count is not 10; an exception replaces it with
    // the library's message.
    std::string error = "the table has not ten columns";

    explicit LibrarySide(const zvbench::ServerEnv& s) {
        ZVMSSQLAzureInit(u"");
        CZVMSSQLAzureDatabaseConnectionInfo settings = zvbench::SettingsFor(s, s.database);
        // The order is fixed: connect, create the table on the server, then load its structure. A
        // failure ends up in ok and error instead of leaving the constructor, so that
        // ZV_LIBRARY_SIDE can report it.
        try {
            connection.Create(&settings);
            scratch.Create(kCreate);
            table.Create(connection.GetTableSet(), scratch.name, u"dbo", 0);
            ok = table.GetFieldCount() == 10;
        } catch (CZVException& e) {
            error = zv::ToUtf8(e.GetErrMessage());
        }
    }
    void Empty() { scratch.Empty(); }
    long Count() { return scratch.Count(); }
};

// Opens a recordset on the table without reading its rows.
class Writer : public CZVMSSQLAzureRecordset {
public:
    // The condition 1 = 0 holds for no row, so opening the recordset costs the same however full
    // the table is.
    explicit Writer(CZVMSSQLAzureTable& table) {
        CZVMSSQLAzureFilterInfo none;
        none.SetUseSQLQuery(1);
        none.SetSQLQuery(u"1 = 0");
        Create(&table, &none, 1);
    }
    void BulkByArray() { UpdateAddBulkParam(); }
    // Every bulk run as INSERT ... SELECT ... UNION ALL.
    void AlwaysSelect() { m_nBulkValuesRows = 0; }
};

// A macro and not a function, because its return has to leave the benchmark itself and because
// server and side must live in the benchmark's scope until it ends. It expects a parameter called
// state and a function returning void.
#define ZV_LIBRARY_SIDE(side)                                \
    const auto server = zvbench::ServerFromEnvironment();    \
    if (!server) {                                           \
        state.SkipWithError(zvbench::kNoServerConfigured);   \
        return;                                              \
    }                                                        \
    LibrarySide side(*server);                               \
    if (!side.ok) {                                          \
        state.SkipWithError(side.error.c_str());                   \
        return;                                              \
    }

// Called after the timed loop, so the count is not measured. The table is emptied at the start of
// an iteration, so the expected number is that of one pass, whatever the number of iterations.
void Check(benchmark::State& state, LibrarySide& side, long rows) {
    if (side.Count() != rows) state.SkipWithError("not every row arrived");
}

// A failure of the library ends the benchmark with its message.
template <class Work>
bool Guarded(benchmark::State& state, Work&& work) {
    // An exception that got out of a benchmark function would end the whole program. SkipWithError
    // does not leave the function either, hence the false: callers return on it at once.
    try {
        work();
        return true;
    } catch (CZVException& e) {
        state.SkipWithError(zv::ToUtf8(e.GetErrMessage()).c_str());
        return false;
    }
}

// One row at a time: AddNew, nine values, Update(1). This is the slow baseline for the bulk paths,
// which write the same rows.
void BM_ServerAddNew(benchmark::State& state) {
    ZV_LIBRARY_SIDE(side);
    const long n = Rows();
    auto rows = HostRows(n);
    Writer rs(side.table);
    for (auto _ : state) {
        // Emptying the table is preparation, so the clock stands still meanwhile.
        state.PauseTiming();
        side.Empty();
        state.ResumeTiming();
        if (!Guarded(state, [&] {
                for (auto& row : rows) {
                    rs.AddNew();
                    // Starts at 1 because field 0 is id, which the server numbers itself. The same
                    // c picks the table's field and the value in the row.
                    for (int c = 1; c < 10; ++c) {
                        side.table.GetField(c)->GetFieldInfo()->SetSelected(1);
                        rs.SetFieldValue(c, &row[static_cast<std::size_t>(c)]);
                    }
                    rs.Update(1);
                }
            }))
            return;
    }
    Check(state, side, n);
    state.SetItemsProcessed(state.iterations() * n);
}
// One iteration already writes all the rows. Real time is what counts, as the process spends much
// of it waiting for the server, which CPU time would leave out.
BENCHMARK(BM_ServerAddNew)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// kSelect alters the Writer once before the loop, kArray takes a different call for each batch,
// and kValues leaves everything as it is.
enum class BulkPath { kValues, kSelect, kArray };

// Shared body of the three AddBulk benchmarks; state.range(0) is the number of rows per batch. The
// paths differ just in how a batch is sent, so their times can be compared directly.
void BulkLoop(benchmark::State& state, BulkPath path) {
    ZV_LIBRARY_SIDE(side);
    const long n = Rows();
    const std::size_t batch = static_cast<std::size_t>(state.range(0));
    auto rows = HostRows(n);
    Writer rs(side.table);
    if (path == BulkPath::kSelect) rs.AlwaysSelect();
    // Ten blank variants, one per column, to start the bulk mode with; the real values come
    // through SetBulkRows.
    std::vector<CZVVariant> scratch(10);
    for (auto _ : state) {
        state.PauseTiming();
        side.Empty();
        state.ResumeTiming();
        if (!Guarded(state, [&] {
                // The last batch may be shorter: 25 rows in batches of 10 go out as 10, 10 and 5.
                for (std::size_t first = 0; first < rows.size(); first += batch) {
                    rs.AddBulk(scratch.data());
                    // Holds the address of each row's first variant, not copies; the ten values of
                    // a row lie one after another behind it.
                    std::vector<CZVVariant*> list;
                    for (std::size_t r = first; r < rows.size() && r < first + batch; ++r)
                        list.push_back(rows[r].data());
                    rs.SetBulkRows(list);
                    if (path == BulkPath::kArray) {
                        rs.Update(0);  // leaves the bulk mode; the array path runs the same rows
                        rs.BulkByArray();
                    } else {
                        rs.Update(1);
                    }
                }
            }))
            return;
    }
    Check(state, side, n);
    state.SetItemsProcessed(state.iterations() * n);
}

// AddBulk as it is: one INSERT ... VALUES per batch.
void BM_ServerAddBulk(benchmark::State& state) { BulkLoop(state, BulkPath::kValues); }
BENCHMARK(BM_ServerAddBulk)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// AddBulk with INSERT ... SELECT ... UNION ALL for every batch.
void BM_ServerAddBulkSelect(benchmark::State& state) { BulkLoop(state, BulkPath::kSelect); }
BENCHMARK(BM_ServerAddBulkSelect)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Its counterpart without the library is BM_ServerPlainOdbcArray; the difference between the two
// is what the library adds.
void BM_ServerAddBulkArray(benchmark::State& state) { BulkLoop(state, BulkPath::kArray); }
BENCHMARK(BM_ServerAddBulkArray)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ------------------------------------------------------------ bare ODBC

// The rows as plain C values.
struct PlainRows {
    // Same values as HostRow, row r at index r - 1, but already in the C types that the ODBC calls
    // bind, so no conversion by the library is involved.
    std::vector<SQLINTEGER> a;
    std::vector<SQLBIGINT> b;
    std::vector<std::u16string> c, g;
    std::vector<std::string> d, e;
    std::vector<double> f;
    std::vector<unsigned char> h;
    std::vector<std::vector<unsigned char>> i;

    explicit PlainRows(long n) {
        for (long r = 1; r <= n; ++r) {
            a.push_back(static_cast<SQLINTEGER>(r));
            b.push_back(r * 1000003LL);
            c.push_back(zv::Format(u"name %d \u00fc'", r));
            d.push_back("text " + std::to_string(r));
            char decimal[32];
            // 32 bytes are enough for any long: at most 19 digits, the point, four digits and the
            // terminator make 25.
            std::snprintf(decimal, sizeof decimal, "%ld.%04ld", r, r % 10000);
            e.push_back(decimal);
            f.push_back(static_cast<double>(r) + 0.25);
            g.push_back(zv::Format(u"2020-01-01 00:%02d:%02d.123", (r / 60) % 60, r % 60));
            h.push_back(static_cast<unsigned char>(r % 2));
            i.push_back({static_cast<unsigned char>(r), static_cast<unsigned char>(r >> 8), 0x27, 0xff});
        }
    }
};

// The library side still creates, empties, counts and drops the table; the inserts go over a
// second, bare connection. server comes from the inner macro.
#define ZV_PLAIN_SIDE(side, odbc)                                          \
    ZV_LIBRARY_SIDE(side);                                                 \
    zvbench::PlainOdbc odbc(*server);                                      \
    if (!odbc.connected) {                                                 \
        state.SkipWithError("the plain ODBC connection failed");           \
        return;                                                            \
    }

// Parameter arrays: the prepared INSERT bound once, column-wise, batch
// rows per SQLExecute.
void BM_ServerPlainOdbcArray(benchmark::State& state) {
    ZV_PLAIN_SIDE(side, odbc);
    const long n = Rows();
    const SQLULEN batch = static_cast<SQLULEN>(state.range(0));
    PlainRows data(n);
    // Buffers for one batch, allocated once, as the bound addresses must not move. The text slots
    // have 51, 31 and 32 units per row. ind holds nine blocks of batch lengths, one per column:
    // with batches of 10, row 2 of column d (the fourth) is ind[3 * 10 + 2].
    std::vector<SQLINTEGER> a(batch);
    std::vector<SQLBIGINT> b(batch);
    std::vector<SQLWCHAR> c(batch * 51), g(batch * 31);
    std::vector<char> d(batch * 51), e(batch * 32);
    std::vector<double> f(batch);
    std::vector<unsigned char> h(batch), i(batch * 16);
    std::vector<SQLLEN> ind(batch * 9);
    std::vector<SQLUSMALLINT> status(batch);
    for (auto _ : state) {
        state.PauseTiming();
        side.Empty();
        state.ResumeTiming();
        // Allocating, preparing and binding happen inside the timing, once per iteration, so
        // larger row counts spread their cost.
        SQLHSTMT st = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, odbc.dbc, &st);
        std::u16string sql = zv::Format(u"INSERT INTO [dbo].[%s] (a,b,c,d,e,f,g,h,i) VALUES (?,?,?,?,?,?,?,?,?)", side.scratch.name);
        SQLPrepareW(st, zv::OdbcText(sql), SQL_NTS);
        // Column-wise binding gives each parameter an array of its own. For text and binary the
        // buffer length passed to SQLBindParameter is also the step from row to row, so it must
        // agree with the offsets used when filling: 51 * 2 bytes there is k * 51 units here.
        SQLSetStmtAttr(st, SQL_ATTR_PARAM_BIND_TYPE, SQL_PARAM_BIND_BY_COLUMN, 0);
        SQLSetStmtAttr(st, SQL_ATTR_PARAM_STATUS_PTR, status.data(), 0);
        SQLLEN* x = ind.data();
        SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, a.data(), 4, x);
        SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, b.data(), 8, x + batch);
        SQLBindParameter(st, 3, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 50, 0, c.data(), 51 * 2, x + 2 * batch);
        SQLBindParameter(st, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 50, 0, d.data(), 51, x + 3 * batch);
        // The decimal travels as text and is declared with precision 18 and scale 4, like the
        // column.
        SQLBindParameter(st, 5, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 18, 4, e.data(), 32, x + 4 * batch);
        SQLBindParameter(st, 6, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_FLOAT, 53, 0, f.data(), 8, x + 5 * batch);
        SQLBindParameter(st, 7, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 30, 0, g.data(), 31 * 2, x + 6 * batch);
        SQLBindParameter(st, 8, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, h.data(), 1, x + 7 * batch);
        SQLBindParameter(st, 9, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, 16, 0, i.data(), 16, x + 8 * batch);
        for (long first = 0; first < n; first += static_cast<long>(batch)) {
            // Full batches until the end, then what is left: n = 25 and batch = 10 give 10, 10, 5.
            const SQLULEN count = std::min<SQLULEN>(batch, static_cast<SQLULEN>(n - first));
            for (SQLULEN k = 0; k < count; ++k) {
                const std::size_t r = static_cast<std::size_t>(first) + k;
                a[k] = data.a[r];
                x[k] = 4;
                b[k] = data.b[r];
                x[batch + k] = 8;
                // No terminator is copied, because the length in x decides where the value ends;
                // remains of a longer value from the previous batch are ignored. Lengths are in
                // bytes: the nine characters of row 7's name count as 18.
                std::copy(data.c[r].begin(), data.c[r].end(), &c[k * 51]);
                x[2 * batch + k] = static_cast<SQLLEN>(data.c[r].size() * 2);
                std::copy(data.d[r].begin(), data.d[r].end(), &d[k * 51]);
                x[3 * batch + k] = static_cast<SQLLEN>(data.d[r].size());
                std::copy(data.e[r].begin(), data.e[r].end(), &e[k * 32]);
                x[4 * batch + k] = static_cast<SQLLEN>(data.e[r].size());
                f[k] = data.f[r];
                x[5 * batch + k] = 8;
                std::copy(data.g[r].begin(), data.g[r].end(), &g[k * 31]);
                x[6 * batch + k] = static_cast<SQLLEN>(data.g[r].size() * 2);
                h[k] = data.h[r];
                x[7 * batch + k] = 1;
                std::copy(data.i[r].begin(), data.i[r].end(), &i[k * 16]);
                x[8 * batch + k] = static_cast<SQLLEN>(data.i[r].size());
            }
            // The attribute takes the number itself, cast to a pointer, not an address. Set for
            // each batch, since a short last one would otherwise send old rows again from the end
            // of the buffers.
            SQLSetStmtAttr(st, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(count), 0);
            if (!SQL_SUCCEEDED(SQLExecute(st))) state.SkipWithError("SQLExecute failed");
            // Steps past the remaining results, such as row counts, so that the statement can be
            // executed again.
            while (SQLMoreResults(st) == SQL_SUCCESS) {
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
    }
    Check(state, side, n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ServerPlainOdbcArray)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Multi-row INSERT ... VALUES texts of batch rows, sent with SQLExecDirect.
void BM_ServerPlainOdbcValues(benchmark::State& state) {
    ZV_PLAIN_SIDE(side, odbc);
    const long n = Rows();
    // 1000 is the largest batch possible here: SQL Server accepts no more than 1000 rows in one
    // INSERT ... VALUES list.
    const long batch = static_cast<long>(state.range(0));
    PlainRows data(n);
    for (auto _ : state) {
        state.PauseTiming();
        side.Empty();
        state.ResumeTiming();
        SQLHSTMT st = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, odbc.dbc, &st);
        std::u16string sql;
        for (long first = 0; first < n; first += batch) {
            // Starts the text afresh for each batch. Building it is part of the measured time, as
            // it is for the library's own statements.
            sql = zv::Format(u"INSERT INTO [dbo].[%s] (a,b,c,d,e,f,g,h,i) VALUES ", side.scratch.name);
            for (long r = first; r < n && r < first + batch; ++r) {
                const std::size_t k = static_cast<std::size_t>(r);
                static const char16_t kHex[] = u"0123456789abcdef";
                std::u16string bytes = u"0x";
                // Two hex digits per byte, high half first: row 258 becomes 0x020127ff.
                for (unsigned char v : data.i[k]) {
                    bytes += kHex[v >> 4];
                    bytes += kHex[v & 15];
                }
                // The comma goes before each row but the first of the batch. c contains an
                // apostrophe and therefore goes through TextLiteral, while g consists of digits
                // and punctuation without one and is simply put in quotes. Two decimals lose
                // nothing of f, which ends in .25.
                sql += zv::Format(u"%s(%d,%d,%s,%s,%s,%s,'%s',%d,%s)", r == first ? u"" : u",", data.a[k], data.b[k],
                                  zv::TextLiteral(data.c[k], true), zv::TextLiteral(zv::FromUtf8(data.d[k]), false),
                                  zv::FromUtf8(data.e[k]), zv::Format(u"%.2f", data.f[k]), data.g[k],
                                  static_cast<int>(data.h[k]), bytes);
            }
            if (!SQL_SUCCEEDED(SQLExecDirectW(st, zv::OdbcText(sql), SQL_NTS))) state.SkipWithError("SQLExecDirect failed");
            while (SQLMoreResults(st) == SQL_SUCCESS) {
            }
            // Closes any open cursor but keeps the handle, which the next batch uses again.
            SQLFreeStmt(st, SQL_CLOSE);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, st);
    }
    Check(state, side, n);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ServerPlainOdbcValues)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

// With no server configured, BM_BuildBulkStatement still runs and the BM_Server benchmarks report
// themselves as skipped.
BENCHMARK_MAIN();
