// zvmssql copy's engine: structure, rows in parallel through the table recordset and AddBulk, server-side verification, resumable state.
#include "app/ZVCopy.h"

#include "app/ZVAppCommand.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVString.h"
#include "zvCoreMSSQLAzure.h"

namespace zvapp {

namespace sql = copysql;

namespace {

// Uses the steady clock, so a change of the system time during a long copy does not distort the
// durations.
double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A missing value and NULL both become an empty string, so callers cannot tell NULL from ''.
std::u16string Text(CZVMSSQLAzureRecordsetQuery& q, int column) {
    CZVVariant* v = q.GetFieldValue(column);
    return v && !v->IsNull() ? v->GetStringValue() : std::u16string();
}

// Calls `row` for each row of a catalog statement.
template <class Row>
void ForEachRow(CZVMSSQLAzureDatabaseConnection& connection, const std::u16string& statement, Row&& row) {
    // The query lives for this call alone and the loop does the stepping: the callback reads the
    // current row and must not move on or keep the reference.
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&connection, statement, CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
    for (; !q.GetEOF(); q.MoveNext()) row(q);
}

// Lets the statement run to its end and notes whether the callback was reached.
bool AnyRow(CZVMSSQLAzureDatabaseConnection& connection, const std::u16string& statement) {
    bool any = false;
    ForEachRow(connection, statement, [&](CZVMSSQLAzureRecordsetQuery&) { any = true; });
    return any;
}

std::string Utf8(const std::u16string& s) { return zv::ToUtf8(s); }

}  // namespace

std::vector<std::vector<std::u16string>> QueryRows(CZVMSSQLAzureDatabaseConnection& connection,
                                                   const std::u16string& statement) {
    // Returns each row as texts in column order. Through Text, a NULL arrives as an empty string.
    std::vector<std::vector<std::u16string>> out;
    ForEachRow(connection, statement, [&](CZVMSSQLAzureRecordsetQuery& q) {
        std::vector<std::u16string> row;
        for (int i = 0; i < q.GetFieldCount(); ++i) row.push_back(Text(q, i));
        out.push_back(std::move(row));
    });
    return out;
}

namespace {

// Returns the connection's own settings, not a copy. A caller that changes the schema here changes
// it for later calls on the connection; CreateStructure therefore saves it and puts it back.
CZVMSSQLAzureDatabaseConnectionInfo& SettingsOf(CZVMSSQLAzureDatabaseConnection& connection) {
    return *static_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(connection.GetDatabaseConnectionInfo());
}

}  // namespace

// ---------------------------------------------------------------- reports

const char* OutcomeName(TableOutcome outcome) {
    // There is no default branch, so compilers can warn when a new outcome lacks a name; the
    // return below serves values outside the enumeration.
    switch (outcome) {
    case TableOutcome::kCopied: return "copied";
    case TableOutcome::kSkipped: return "skipped (copied before)";
    case TableOutcome::kSynced: return "synced";
    case TableOutcome::kEqual: return "equal";
    case TableOutcome::kDifferent: return "DIFFERENT";
    case TableOutcome::kFailed: return "FAILED";
    }
    return "?";
}

// Structure failures count as well as tables: a run whose rows were copied is still not Ok when a
// view or foreign key could not be created. Skipped and synced tables do not spoil the result.
bool CopyReport::Ok() const {
    if (!failures.empty()) return false;
    for (const TableReport& t : tables)
        if (t.outcome == TableOutcome::kDifferent || t.outcome == TableOutcome::kFailed) return false;
    return true;
}

void PrintSummary(std::ostream& out, const CopyReport& report, const char* verb) {
    // The first pass finds the longest name so that the second can align the outcomes. With width
    // 12, a name of 8 bytes is followed by 12 - 8 + 2 = 6 blanks.
    std::size_t width = 5;
    for (const TableReport& t : report.tables) width = std::max(width, Utf8(t.table.Text()).size());
    long long rows = 0;
    std::map<TableOutcome, int> counts;
    for (const TableReport& t : report.tables) {
        const std::string name = Utf8(t.table.Text());
        out << "  " << name << std::string(width - name.size() + 2, ' ') << OutcomeName(t.outcome);
        // Failed and skipped tables carry no meaningful row count, so none is printed.
        if (t.outcome != TableOutcome::kFailed && t.outcome != TableOutcome::kSkipped) {
            out << ", " << t.rows << " rows";
            if (t.targetRows >= 0 && t.targetRows != t.rows) out << " (target " << t.targetRows << ")";
            // The lower bound also keeps the division below away from zero. 30000 rows in 2.0 s
            // print as "2.0 s, 15000 rows/s".
            if (t.seconds > 0.05 && t.outcome == TableOutcome::kCopied)
                out << ", " << std::fixed << std::setprecision(1) << t.seconds << " s, "
                    << static_cast<long long>(static_cast<double>(t.rows) / t.seconds) << " rows/s";
        }
        if (!t.message.empty()) out << ": " << t.message;
        out << "\n";
        rows += t.rows;
        ++counts[t.outcome];
    }
    for (const std::string& f : report.failures) out << "  FAILED: " << f << "\n";
    out << report.tables.size() << " tables " << verb << " in " << std::fixed << std::setprecision(1)
        << report.seconds << " s (" << rows << " rows):";
    const char* sep = " ";
    // The map is ordered by the enumeration, so the outcomes come in the same order in each
    // summary.
    for (const auto& [outcome, n] : counts) {
        out << sep << n << " " << OutcomeName(outcome);
        sep = ", ";
    }
    if (!report.failures.empty()) out << sep << report.failures.size() << " structure steps failed";
    out << (report.Ok() ? "" : " - NOT EQUAL") << std::endl;
}

// ---------------------------------------------------------------- progress

void Progress::ClearLine() {
    // Returns to the start of the line and erases it with the terminal sequence ESC[K. The callers
    // hold m_lock, which this method does not take itself, since the mutex is not recursive.
    if (m_lineShown && m_out) *m_out << "\r\x1b[K" << std::flush;
    m_lineShown = false;
}

// Adds the table to the list that Tick shows. The mutex guards the list because the workers call
// in from their own threads.
void Progress::Started(const TableName& table) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_running.push_back({table, 0, std::chrono::steady_clock::now()});
}

// Takes the total so far and not an increment. A table that is not in the running list is ignored.
void Progress::Rows(const TableName& table, long long rows) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (Running& r : m_running)
        if (r.table == table) r.rows = rows;
}

void Progress::Finished(const TableReport& report) {
    std::lock_guard<std::mutex> lock(m_lock);
    // The table leaves the running list even without an output stream. In a verify-only run
    // Started was not called, and there is nothing to remove.
    m_running.erase(std::remove_if(m_running.begin(), m_running.end(),
                                   [&](const Running& r) { return r.table == report.table; }),
                    m_running.end());
    if (!m_out) return;
    // The status line has to go before a lasting line is printed, or the two would mix on the
    // screen.
    ClearLine();
    *m_out << Utf8(report.table.Text()) << ": " << OutcomeName(report.outcome);
    if (report.outcome != TableOutcome::kFailed && report.outcome != TableOutcome::kSkipped)
        *m_out << ", " << report.rows << " rows";
    if (!report.message.empty()) *m_out << ": " << report.message;
    *m_out << std::endl;
}

// Prints a lasting line, such as a created table, between updates of the status line.
void Progress::Note(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_out) return;
    ClearLine();
    *m_out << text << std::endl;
}

// Redraws the status line with the running tables. RunWorkers calls it about four times a second;
// the check against m_last lets a redraw through once a second at most.
void Progress::Tick() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_out || !m_terminal || m_running.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_last < std::chrono::seconds(1)) return;
    m_last = now;
    std::ostringstream line;
    for (const Running& r : m_running) {
        const double s = std::chrono::duration<double>(now - r.start).count();
        line << (line.tellp() > 0 ? " | " : "") << Utf8(r.table.Text()) << " " << r.rows << " rows";
        // The rate is left out during the first half second, when the divisor is close to zero and
        // the figure would mean little.
        if (s > 0.5) line << " (" << static_cast<long long>(static_cast<double>(r.rows) / s) << "/s)";
    }
    std::string text = line.str();
    // 147 bytes and three dots make 150, the longest status line; with many workers the last
    // tables fall off the end.
    if (text.size() > 150) text = text.substr(0, 147) + "...";
    *m_out << "\r\x1b[K" << text << std::flush;
    m_lineShown = true;
}

// ---------------------------------------------------------------- shared pieces

std::unique_ptr<CZVMSSQLAzureDatabaseConnection> OpenDatabase(const CZVMSSQLAzureDatabaseConnectionInfo& settings) {
    // The caller owns the connection. If Create throws, the unique_ptr frees it on the way out.
    auto connection = std::make_unique<CZVMSSQLAzureDatabaseConnection>();
    CZVMSSQLAzureDatabaseConnectionInfo into(settings);  // the database becomes the login's catalog
    connection->Create(&into);
    return connection;
}

std::vector<TableName> SelectedTables(CZVMSSQLAzureDatabaseConnection& connection,
                                      const copysql::Selection& selection) {
    // The order of the catalog statement becomes the order of the list, which RunCopy uses again
    // for its summary. The tool's own tables are left out even when the selection would match
    // them.
    std::vector<TableName> out;
    ForEachRow(connection, sql::TablesQuery(), [&](CZVMSSQLAzureRecordsetQuery& q) {
        TableName t{Text(q, 0), Text(q, 1)};
        if (!sql::IsToolTable(t.name) && sql::Selects(selection, t.schema, t.name)) out.push_back(t);
    });
    return out;
}

// An empty result is how JudgeTable recognizes a table that does not exist.
std::vector<copysql::ColumnFact> ColumnFacts(CZVMSSQLAzureDatabaseConnection& connection, const TableName& table) {
    std::vector<copysql::ColumnFact> out;
    ForEachRow(connection, sql::ColumnFactsQuery(table.schema, table.name), [&](CZVMSSQLAzureRecordsetQuery& q) {
        out.push_back({Text(q, 0), Text(q, 1), Text(q, 2) == u"1"});
    });
    return out;
}

// Lets the server compute the row count and content sum, so no rows travel to this process. Both
// sides are asked with the source's column list, which makes the two sums cover the same columns.
ContentSum SumOf(CZVMSSQLAzureDatabaseConnection& connection, const TableName& table,
                 const std::vector<copysql::ColumnFact>& columns) {
    ContentSum sum;
    ForEachRow(connection, sql::ContentSumQuery(table.schema, table.name, columns),
               [&](CZVMSSQLAzureRecordsetQuery& q) {
                   CZVVariant* rows = q.GetFieldValue(0);
                   sum.rows = rows && !rows->IsNull() ? rows->GetInt64() : 0;
                   // For an empty table the sum keeps its default, so two empty tables compare
                   // equal whatever the server returns in that column.
                   if (sum.rows > 0) sum.sum = Text(q, 1);
               });
    return sum;
}

// Compares the existence of both tables, then the columns, then the contents, and stops at the
// first difference. sourceSum is called after the column checks and not at all on an early return,
// so a caller that computes the sum on a thread must still join that thread afterwards.
void JudgeTable(CZVMSSQLAzureDatabaseConnection& target, const std::vector<copysql::ColumnFact>& sourceColumns,
                const std::function<ContentSum()>& sourceSum, TableReport& report) {
    const auto targetColumns = ColumnFacts(target, report.table);
    // Starts from "different", so the early returns need to set just a message; the last branch
    // alone changes it to equal.
    report.outcome = TableOutcome::kDifferent;
    if (sourceColumns.empty()) {
        report.message = "the source has no such table";
        return;
    }
    if (targetColumns.empty()) {
        report.message = "the target has no such table";
        return;
    }
    std::string columnsDiffer;
    // Columns are matched by name without regard to case or position, and all differences are
    // collected into one message.
    for (const auto& c : sourceColumns) {
        auto it = std::find_if(targetColumns.begin(), targetColumns.end(),
                               [&](const copysql::ColumnFact& t) { return zv::EqualsNoCase(t.name, c.name); });
        if (it == targetColumns.end())
            columnsDiffer += " " + Utf8(c.name) + " missing;";
        else if (!zv::EqualsNoCase(it->type, c.type))
            columnsDiffer += " " + Utf8(c.name) + " is " + Utf8(it->type) + ", not " + Utf8(c.type) + ";";
    }
    // Comparing the sizes is enough: if the target has an extra column but also lacks one, the
    // missing column has already been reported.
    if (targetColumns.size() > sourceColumns.size()) columnsDiffer += " the target has more columns;";
    if (!columnsDiffer.empty()) {
        // Removes the last semicolon: " Price missing;" becomes "columns differ: Price missing".
        columnsDiffer.pop_back();
        report.message = "columns differ:" + columnsDiffer;
        return;
    }
    // The target's sum runs on this thread while the source's may be under way on another;
    // sourceSum() then waits for it. Asking for the source first would make the two servers work
    // one after the other.
    const ContentSum b = SumOf(target, report.table, sourceColumns);
    const ContentSum a = sourceSum();
    report.rows = a.rows;
    report.targetRows = b.rows;
    // Row counts are tested first because they make the clearer message; the sums matter when the
    // counts agree.
    if (a.rows != b.rows) {
        report.message = "row counts differ";
    } else if (!(a == b)) {
        report.message = "contents differ (same row count, different content sum)";
    } else {
        report.outcome = TableOutcome::kEqual;
        report.message.clear();
    }
}

void CompareTable(CZVMSSQLAzureDatabaseConnection& source, CZVMSSQLAzureDatabaseConnection& target,
                  TableReport& report) {
    // Read before the thread starts, because from then on the source connection belongs to that
    // thread.
    const auto sourceColumns = ColumnFacts(source, report.table);
    // Both servers compute at once: the source's sum on a thread of its
    // own (its connection used by that thread alone until it ends).
    ContentSum a;
    // An exception that left the thread function would end the program, so it is stored and thrown
    // again on the calling thread.
    std::exception_ptr failure;
    std::thread sourceSum;
    // Without source columns there is nothing to sum; JudgeTable then returns before it calls
    // joined.
    if (!sourceColumns.empty()) {
        sourceSum = std::thread([&] {
            try {
                a = SumOf(source, report.table, sourceColumns);
            } catch (...) {
                failure = std::current_exception();
            }
        });
    }
    // The join comes before failure and a are read: it makes the thread's writes visible and ends
    // its use of these locals.
    auto joined = [&] {
        if (sourceSum.joinable()) sourceSum.join();
        if (failure) std::rethrow_exception(failure);
        return a;
    };
    // Destroying a std::thread that is still joinable ends the program, so each way out of this
    // function joins first, the one by exception included.
    try {
        JudgeTable(target, sourceColumns, joined, report);
    } catch (...) {
        if (sourceSum.joinable()) sourceSum.join();
        throw;
    }
    // Reached with a running thread when the columns differed and the sum was not asked for. A
    // failure of the source still surfaces here.
    if (sourceSum.joinable()) joined();
}

std::vector<copysql::ForeignKeyFact> ForeignKeys(CZVMSSQLAzureDatabaseConnection& connection,
                                                 const std::vector<TableName>& tables) {
    // A key counts when both its ends are among the given tables; one that points outside them is
    // left out.
    const std::set<TableName> among(tables.begin(), tables.end());
    std::vector<copysql::ForeignKeyFact> out;
    ForEachRow(connection, sql::ForeignKeysQuery(), [&](CZVMSSQLAzureRecordsetQuery& q) {
        copysql::ForeignKeyFact k;
        k.name = Text(q, 0);
        k.schema = Text(q, 1);
        k.table = Text(q, 2);
        k.referencedSchema = Text(q, 3);
        k.referencedTable = Text(q, 4);
        if (!among.count({k.schema, k.table}) || !among.count({k.referencedSchema, k.referencedTable})) return;
        // The statement returns one row per column pair, and a change of name, schema or table
        // starts a new key. A key over two columns gives two rows: the first adds the key, and
        // both add their columns to out.back(). This relies on the rows of one key following one
        // another.
        if (out.empty() || out.back().name != k.name || out.back().schema != k.schema || out.back().table != k.table) {
            k.onDelete = Text(q, 5);
            k.onUpdate = Text(q, 6);
            k.disabled = Text(q, 7) == u"1";
            out.push_back(std::move(k));
        }
        out.back().columns.push_back(Text(q, 8));
        out.back().referencedColumns.push_back(Text(q, 9));
    });
    return out;
}

// A depth-first walk that places a table after the tables it references. Given orders, customers,
// with orders referencing customers, it returns customers, orders.
std::vector<TableName> ReferencedFirst(const std::vector<TableName>& tables,
                                       const std::vector<copysql::ForeignKeyFact>& keys) {
    std::map<TableName, std::vector<TableName>> references;
    for (const auto& k : keys) references[{k.schema, k.table}].push_back({k.referencedSchema, k.referencedTable});
    std::vector<TableName> out;
    std::set<TableName> placed, visiting;
    std::function<void(const TableName&)> place = [&](const TableName& t) {
        if (placed.count(t) || visiting.count(t)) return;  // a cycle: its tables keep the given order
        visiting.insert(t);
        // The recursive calls may insert into the map while this vector is being walked; std::map
        // keeps references to its elements valid on insertion. References to tables outside the
        // list are passed over.
        for (const TableName& r : references[t])
            if (std::find(tables.begin(), tables.end(), r) != tables.end()) place(r);
        visiting.erase(t);
        placed.insert(t);
        out.push_back(t);
    };
    for (const TableName& t : tables) place(t);
    return out;
}

std::vector<std::pair<TableName, std::u16string>> ReadState(CZVMSSQLAzureDatabaseConnection& target,
                                                            const std::u16string& kind) {
    // Returns each table of this kind with the text recorded for it. RunCopy uses the tables alone
    // to decide what to skip.
    std::vector<std::pair<TableName, std::u16string>> out;
    ForEachRow(target, sql::StateQuery(kind), [&](CZVMSSQLAzureRecordsetQuery& q) {
        out.push_back({{Text(q, 0), Text(q, 1)}, Text(q, 2)});
    });
    return out;
}

// ---------------------------------------------------------------- bulk writer

struct BulkWriter::Impl {
    // Declared before the recordset, which is given a pointer to it: members are destroyed in
    // reverse order, so the recordset goes first.
    CZVMSSQLAzureTable table;
    CZVMSSQLAzureRecordset rs;
    std::vector<std::vector<CZVVariant>> rows;  // reused from batch to batch
    // The first `used` rows wait to be written; the others are storage kept from earlier batches.
    std::size_t used = 0;
    std::size_t batch = 1000;
};

BulkWriter::BulkWriter(CZVMSSQLAzureDatabaseConnection& connection, const TableName& table, std::size_t batchRows)
    : m_impl(std::make_unique<Impl>()) {
    // At least 1, so that a setting of 0 still means one row per batch.
    m_impl->batch = std::max<std::size_t>(1, batchRows);
    m_impl->table.Create(connection.GetTableSet(), table.name, table.schema, 0);
    // A table without fields is taken as one that does not exist, and the error names it here
    // before a bulk insert is tried.
    m_columns = m_impl->table.GetFieldCount();
    if (m_columns == 0)
        throw CZVMSSQLAzureException(u"There is no table " + table.Text() + u" in the target", 1);
    // Open on the table without reading a row: the bulk rows are written
    // through this recordset.
    CZVMSSQLAzureFilterInfo none;
    // The condition 1 = 0 matches no row, so opening the recordset costs no reading even on a
    // large table.
    none.SetUseSQLQuery(1);
    none.SetSQLQuery(u"1 = 0");
    m_impl->rs.Create(&m_impl->table, &none, 1);
}

// Defined here, where Impl is complete; the unique_ptr could not delete it from the header.
BulkWriter::~BulkWriter() = default;

CZVMSSQLAzureTable& BulkWriter::Table() { return m_impl->table; }

// CopyTable takes a negative position to mean that the column does not exist.
int BulkWriter::ColumnPosition(const std::u16string& name) { return m_impl->table.GetFieldIndexByName(name); }

// The row counts as pending as soon as it is handed out. A reused row still holds the values of an
// earlier batch, so the caller must set each column. The reference is good until the next call,
// which may grow the vector and move the rows.
std::vector<CZVVariant>& BulkWriter::NextRow() {
    if (m_impl->used == m_impl->rows.size())
        m_impl->rows.emplace_back(static_cast<std::size_t>(m_columns));
    return m_impl->rows[m_impl->used++];
}

// Writes the caller's rows directly, apart from those collected through NextRow. Each row must
// hold m_columns values in the target's column order, because the recordset receives bare pointers
// to their data.
std::size_t BulkWriter::Write(std::vector<std::vector<CZVVariant>>& rows) {
    if (rows.empty()) return 0;
    std::vector<CZVVariant> scratch(static_cast<std::size_t>(m_columns));
    m_impl->rs.AddBulk(scratch.data());
    std::vector<CZVVariant*> pointers;
    pointers.reserve(rows.size());
    for (auto& row : rows) pointers.push_back(row.data());
    m_impl->rs.SetBulkRows(pointers);
    m_impl->rs.Update(1);
    return rows.size();
}

// Meant to be called after a row has been filled, since it writes the pending rows, the last one
// handed out among them. Returns the number written, 0 while the batch is not full.
std::size_t BulkWriter::FlushIfFull() { return m_impl->used >= m_impl->batch ? Flush() : 0; }

std::size_t BulkWriter::Flush() {
    const std::size_t n = m_impl->used;
    if (n == 0) return 0;
    // AddBulk deselects every column (a bulk insert without a selected
    // column writes them all) and fills the array it is given with the
    // defaults: a scratch row, not one of the rows to write.
    std::vector<CZVVariant> scratch(static_cast<std::size_t>(m_columns));
    m_impl->rs.AddBulk(scratch.data());
    std::vector<CZVVariant*> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) rows.push_back(m_impl->rows[i].data());
    m_impl->rs.SetBulkRows(rows);
    // Reset before the write: if Update throws, these rows are no longer pending and a later Flush
    // does not send them again. Their storage stays in place, so the pointers remain valid during
    // Update.
    m_impl->used = 0;
    m_impl->rs.Update(1);
    return n;
}

// ---------------------------------------------------------------- workers

void RunWorkers(int jobs, Progress& progress, const std::function<void(int worker)>& work) {
    std::mutex lock;
    std::condition_variable changed;
    // Counts the workers that have not finished. A job count of 0 or less still gives one worker.
    int running = std::max(1, jobs);
    std::exception_ptr failure;
    std::vector<std::thread> threads;
    for (int w = 0; w < std::max(1, jobs); ++w) {
        threads.emplace_back([&, w] {
            try {
                work(w);
            } catch (...) {
                // This guard ends with the catch block, before the same mutex is locked again
                // below; holding it any longer would deadlock the worker.
                std::lock_guard<std::mutex> g(lock);
                if (!failure) failure = std::current_exception();
            }
            std::lock_guard<std::mutex> g(lock);
            --running;
            changed.notify_all();
        });
    }
    {
        // The calling thread wakes at least every 250 ms to refresh the progress. It gives up the
        // lock during Tick so that finishing workers are not held up by terminal output.
        std::unique_lock<std::mutex> g(lock);
        while (running > 0) {
            changed.wait_for(g, std::chrono::milliseconds(250));
            g.unlock();
            progress.Tick();
            g.lock();
        }
    }
    // The workers refer to locals of this function, so they are joined before it returns or
    // throws. The first failure is passed on and later ones are dropped; a failure does not stop
    // the other workers.
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}

// ---------------------------------------------------------------- copy

namespace {

// A worker's pair of connections, opened in its own thread and opened
// again after a table failed (the failure may have been the connection).
struct ConnectionPair {
    // Keeps a reference to the job, which must outlive the pair. No connection is made here.
    explicit ConnectionPair(const CopyJob& j) : job(j) {}
    const CopyJob& job;
    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> source, target;
    // Opens what is not open yet, so calling it for each table costs nothing while the connections
    // are good.
    void Open() {
        if (!source) source = OpenDatabase(job.source);
        if (!target) target = OpenDatabase(job.target);
    }
    // Drops both connections, whichever of them failed; the next Open makes new ones.
    void Reset() {
        source.reset();
        target.reset();
    }
};

// The target database, created when the server does not have it. The
// login tries the database first, so that a user contained in it (who
// cannot log in to master) gets there.
std::unique_ptr<CZVMSSQLAzureDatabaseConnection> OpenOrCreateTarget(const CZVMSSQLAzureDatabaseConnectionInfo& target,
                                                                    Progress& progress) {
    try {
        return OpenDatabase(target);
    } catch (CZVException&) {
        // A copy of the settings pointed at master: a database that does not exist cannot be
        // logged in to, so it is looked up and created from there.
        CZVMSSQLAzureDatabaseConnectionInfo master(target);
        master.SetDatabaseName(u"master");
        auto server = OpenDatabase(master);
        const std::u16string name = target.GetDatabaseName();
        // The bare throw passes on the exception of the first login. Had it been lost, a wrong
        // permission on an existing database would look like a failed creation.
        if (server->ExistDB(name)) throw;  // it is there: the first failure is the one to report
        server->NewDB(name);
        progress.Note("created the database " + Utf8(zv::BracketName(name)));
    }
    // The connection to master is not reused; the copy needs one that is logged in to the new
    // database.
    return OpenDatabase(target);
}

// Creates what the target lacks of the selected tables' structure: schemas,
// tables with their keys and indexes (no foreign keys: those follow the
// rows), then the views, each after the views it reads. The one place that
// creates structure, so that a call which creates a whole database
// description exactly can take its place.
void CreateStructure(CZVMSSQLAzureDatabaseConnection& source, CZVMSSQLAzureDatabaseConnection& target,
                     const std::vector<TableName>& tables, const copysql::Selection& selection, CopyReport& report,
                     Progress& progress) {
    // A set, so a schema with many tables is read and created once.
    std::set<std::u16string> schemas;
    for (const TableName& t : tables) schemas.insert(t.schema);
    std::set<TableName> present;
    // What the target already has under the same selection; these tables are kept as they are.
    for (const TableName& t : SelectedTables(target, selection)) present.insert(t);

    CZVMSSQLAzureDatabaseConnectionInfo& sourceSettings = SettingsOf(source);
    CZVMSSQLAzureDatabaseConnectionInfo& targetSettings = SettingsOf(target);
    const std::u16string sourceSchema = sourceSettings.GetSchema(), targetSchema = targetSettings.GetSchema();
    // The source is read in full before the target is changed. The unique_ptrs also keep the
    // descriptions alive, to which the pending views below point.
    std::vector<std::pair<std::u16string, std::unique_ptr<CZVMSSQLAzureDatabaseInfo>>> read;
    for (const std::u16string& schema : schemas) {
        // ReadDatabase takes its schema from the connection's settings, so it is set before each
        // read and put back after the loop.
        sourceSettings.SetSchema(schema);
        zv::ReadOptions options;
        options.withViews = 1;
        read.emplace_back(schema, zv::ReadDatabase(source, options));
    }
    sourceSettings.SetSchema(sourceSchema);

    for (auto& [schema, database] : read) {
        target.RunSQL(sql::CreateSchemaStatement(schema));
        targetSettings.SetSchema(schema);
        for (CZVTableInfo* info : database->tables) {
            const TableName name{schema, info->GetName()};
            // The description covers the whole schema, so tables outside the selection are passed
            // over along with those already present.
            if (present.count(name) || std::find(tables.begin(), tables.end(), name) == tables.end()) continue;
            // Deselecting the keys keeps them out of the new table. With the keys in place, the
            // tables could not be filled in parallel in whatever order the workers take them.
            for (CZVForeignKeyInfo* key : info->foreignKeys) key->SetSelected(0);
            target.GetTableSet()->AddTableEx(info, 0);
            progress.Note("created the table " + Utf8(name.Text()));
        }
    }

    // Views in rounds: a view that reads a view not yet created fails and
    // is tried again in the next round, until a round creates none.
    std::vector<std::pair<std::u16string, CZVQueryInfo*>> pending;
    for (auto& [schema, database] : read)
        for (CZVQueryInfo* view : database->views)
            if (sql::Selects(selection, schema, view->GetName())) pending.emplace_back(schema, view);
    std::map<CZVQueryInfo*, std::string> lastError;
    // If view A reads view B and A comes first, the first round fails on A and creates B, and the
    // second creates A. The loop ends when no view is left or a round created none, so views that
    // cannot be created do not keep it going.
    for (bool progressMade = true; progressMade && !pending.empty();) {
        progressMade = false;
        for (auto it = pending.begin(); it != pending.end();) {
            const std::u16string name = sql::TwoPartName(it->first, it->second->GetName());
            // A view that the target already has is taken off the list without counting as
            // progress, since no other view gains from it.
            if (AnyRow(target, sql::ViewExistsQuery(it->first, it->second->GetName()))) {
                it = pending.erase(it);
                continue;
            }
            try {
                targetSettings.SetSchema(it->first);
                CZVMSSQLAzureQuery view(static_cast<CZVMSSQLAzureQueryInfo*>(it->second));
                view.SetDBConnection(&target);
                view.Write();
                progress.Note("created the view " + Utf8(name));
                it = pending.erase(it);
                progressMade = true;
            } catch (CZVException& e) {
                // Overwritten in each round, so the message reported is from the last attempt,
                // when the views that could be created were in place.
                lastError[it->second] = ErrorLine(e);
                ++it;
            }
        }
    }
    // What is still pending could not be created; it makes the report not Ok but does not stop the
    // copying of rows.
    for (auto& [schema, view] : pending)
        report.failures.push_back("view " + Utf8(sql::TwoPartName(schema, view->GetName())) + ": " + lastError[view]);
    targetSettings.SetSchema(targetSchema);
}

using RowBatch = std::vector<std::vector<CZVVariant>>;

// Batches of rows from the reading thread to the writing one: a queue of a
// few batches (the reader waits when it is full), closed at the end of the
// rows, failed with the reader's exception, or stopped by the writer.
class RowPipe {
public:
    // False when the writer stopped.
    bool Push(RowBatch batch) {
        std::unique_lock<std::mutex> g(m_lock);
        // Also wakes on Stop; otherwise a reader waiting on a full queue would hang once the
        // writer has given up.
        m_changed.wait(g, [&] { return m_queue.size() < kQueued || m_stopped; });
        if (m_stopped) return false;
        m_queue.push_back(std::move(batch));
        // Reader and writer wait on the same condition variable, so all are woken and each checks
        // its own condition.
        m_changed.notify_all();
        return true;
    }
    // Marks the end of the rows. Batches still in the queue can be popped afterwards.
    void Close() {
        std::lock_guard<std::mutex> g(m_lock);
        m_closed = true;
        m_changed.notify_all();
    }
    // May come after Close, as when the content sum fails once the rows are read. By then the
    // writer may have emptied the queue, so CopyTable asks for the error again later.
    void Fail(std::exception_ptr error) {
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_error) m_error = error;
        m_closed = true;
        m_changed.notify_all();
    }
    // Called by the writer when it fails; later pushes return false and a waiting one wakes up.
    void Stop() {
        std::lock_guard<std::mutex> g(m_lock);
        m_stopped = true;
        m_changed.notify_all();
    }
    bool Stopped() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_stopped;
    }
    // The next batch; false at the end of the rows (or after a failure).
    bool Pop(RowBatch& out) {
        std::unique_lock<std::mutex> g(m_lock);
        m_changed.wait(g, [&] { return !m_queue.empty() || m_closed; });
        // After a failure the batches still queued are given up, since the table will not be
        // complete anyway. False therefore does not tell an end from an error; Rethrow does.
        if (m_queue.empty() || m_error) return false;
        out = std::move(m_queue.front());
        m_queue.pop_front();
        m_changed.notify_all();
        return true;
    }
    // Does nothing when the reader has not failed.
    void Rethrow() {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_error) std::rethrow_exception(m_error);
    }

private:
    // Bounds the memory: with 1000 rows a batch, up to 4000 rows wait here, besides the batch
    // being filled and the one being written.
    static constexpr std::size_t kQueued = 4;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<RowBatch> m_queue;
    bool m_closed = false, m_stopped = false;
    std::exception_ptr m_error;
};

// Copies one table's rows (the target table emptied first) and verifies it.
TableReport CopyTable(ConnectionPair& pair, const TableName& name, const CopyJob& job, Progress& progress) {
    TableReport report;
    report.table = name;
    const auto start = std::chrono::steady_clock::now();
    progress.Started(name);
    try {
        pair.Open();
        CZVMSSQLAzureDatabaseConnection& source = *pair.source;
        CZVMSSQLAzureDatabaseConnection& target = *pair.target;
        // The mark of an earlier copy goes before the rows do. If the run breaks off in between,
        // the table is not taken for copied and the next run does it again.
        target.RunSQL(sql::ForgetStateStatement(sql::kCopied, name.schema, name.name));
        target.RunSQL(sql::EmptyTableStatement(name.schema, name.name));

        CZVMSSQLAzureTable table;
        table.Create(source.GetTableSet(), name.name, name.schema, 0);
        const int columns = table.GetFieldCount();
        if (columns == 0) throw CZVMSSQLAzureException(u"There is no table " + name.Text() + u" in the source", 1);
        BulkWriter writer(target, name, job.batchRows);
        // Columns by name: a target made another way may order them otherwise.
        std::vector<int> into;
        // into[c] is the target position of source column c. For a source (id, name) and a target
        // (name, id) it holds 1, 0. A column the target lacks ends the table here, before the
        // reader thread exists.
        for (int c = 0; c < columns; ++c) {
            into.push_back(writer.ColumnPosition(table.GetFieldName(c)));
            if (into.back() < 0)
                throw CZVMSSQLAzureException(u"The target table has no column " + zv::BracketName(table.GetFieldName(c)), 1);
        }
        // Fetched before the reader starts, which then has the source connection to itself.
        const std::vector<copysql::ColumnFact> sourceColumns = ColumnFacts(source, name);
        // The source is read on a thread of its own while this one writes:
        // each connection is used by one thread. Batches wait in a short
        // queue, so memory stays flat whatever the table's size; when the
        // rows are read, that thread computes the source's content sum
        // while the last batches are still being written.
        RowPipe pipe;
        ContentSum sourceSum;
        std::thread reader([&] {
            try {
                CZVMSSQLAzureRecordset rs;
                // Sets the page size, with a minimum of 2 rows.
                rs.SetQuantizationParameters(std::max(2u, job.pageRows));
                RowBatch batch;
                // Reads page by page until GetNextRecordset reports no more, and checks between
                // pages whether the writer has given up.
                for (int more = 1; more && !pipe.Stopped();) {
                    more = rs.GetNextRecordset(&table, nullptr, 1);
                    for (; !rs.GetEOF(); rs.MoveNext()) {
                        // Sized for the target's columns; those without a counterpart in the
                        // source keep an empty value.
                        std::vector<CZVVariant> row(static_cast<std::size_t>(writer.ColumnCount()));
                        for (int c = 0; c < columns; ++c) {
                            CZVVariant* v = rs.GetFieldValue(c);
                            row[into[c]] = v ? *v : CZVVariant();
                        }
                        batch.push_back(std::move(row));
                        if (batch.size() < job.batchRows) continue;
                        // False means that the writer has stopped and is about to join, so the
                        // thread just ends.
                        if (!pipe.Push(std::move(batch))) return;
                        // A moved-from vector has an unspecified content, so a new one is assigned
                        // before it is filled again.
                        batch = RowBatch();
                    }
                }
                // The last batch is usually smaller than the rest and has not been pushed by the
                // loop.
                if (!batch.empty()) pipe.Push(std::move(batch));
                // Closed before the sum is computed, so the writer can finish meanwhile and does
                // not wait for the server's calculation.
                pipe.Close();
                sourceSum = SumOf(source, name, sourceColumns);
            } catch (...) {
                pipe.Fail(std::current_exception());
            }
        });
        long long rows = 0;
        try {
            for (RowBatch batch; pipe.Pop(batch);) {
                rows += static_cast<long long>(writer.Write(batch));
                progress.Rows(name, rows);
            }
            pipe.Rethrow();  // the reader's failure ends the table
        } catch (...) {
            // Stop must precede the join: the reader may be waiting in Push on a full queue, and
            // the join would then never return.
            pipe.Stop();
            reader.join();
            throw;
        }
        // The callback joins the reader before it returns sourceSum, which that thread writes
        // without a lock. Rethrow in between turns a failed sum into an error and keeps its
        // default value from being compared.
        try {
            JudgeTable(target, sourceColumns,
                       [&] {
                           reader.join();
                           pipe.Rethrow();
                           return sourceSum;
                       },
                       report);
        } catch (...) {
            if (reader.joinable()) reader.join();
            throw;
        }
        // JudgeTable may have returned on a column difference without asking for the sum; the
        // reader is still running then and has to be joined.
        if (reader.joinable()) reader.join();
        pipe.Rethrow();
        report.seconds = SecondsSince(start);
        // The table is marked as copied after the content check and not before. One that differs
        // keeps its outcome and has no mark, so the next run copies it again.
        if (report.outcome == TableOutcome::kEqual) {
            report.outcome = TableOutcome::kCopied;
            target.RunSQL(sql::RecordStateStatement(sql::kCopied, name.schema, name.name,
                                                    zv::FromUtf8(std::to_string(report.rows)) + u" rows"));
        }
    } catch (CZVException& e) {
        report.outcome = TableOutcome::kFailed;
        report.message = ErrorLine(e);
        // The failure may have left either connection unusable, so the worker's next table starts
        // with new ones.
        pair.Reset();
    }
    // Set again here so that a failed table gets its time too, and a copied one includes the
    // recording of its state.
    report.seconds = SecondsSince(start);
    progress.Finished(report);
    return report;
}

// Adds the foreign keys that the target lacks; a key that fails is named
// and the others are still added.
void AddForeignKeys(CZVMSSQLAzureDatabaseConnection& target, const std::vector<copysql::ForeignKeyFact>& keys,
                    CopyReport& report, Progress& progress) {
    int added = 0;
    for (const copysql::ForeignKeyFact& key : keys) {
        try {
            // Keys the target already has are passed over, so the step can be repeated on a later
            // run.
            if (AnyRow(target, sql::ForeignKeyExistsQuery(key))) continue;
            target.RunSQL(sql::AddForeignKeyStatement(key));
            ++added;
        } catch (CZVException& e) {
            report.failures.push_back("foreign key " + Utf8(zv::BracketName(key.name)) + " of " +
                                      Utf8(sql::TwoPartName(key.schema, key.table)) + ": " + ErrorLine(e));
        }
    }
    if (added) progress.Note("added " + std::to_string(added) + " foreign keys");
}

// Work shared by the workers: the next table, and the reports.
struct TableQueue {
    // Guards next and reports while the workers run. RunCopy reads the reports without it, after
    // RunWorkers has joined the threads.
    std::mutex lock;
    std::vector<TableName> tables;
    std::size_t next = 0;
    std::vector<TableReport> reports;
    // Hands each position out once, so no two workers get the same entry; false when none is left,
    // which ends a worker's loop.
    bool Take(TableName& out) {
        std::lock_guard<std::mutex> g(lock);
        if (next >= tables.size()) return false;
        out = tables[next++];
        return true;
    }
    // Reports arrive in the order in which tables finish, not in the order of the list.
    void Put(TableReport r) {
        std::lock_guard<std::mutex> g(lock);
        reports.push_back(std::move(r));
    }
};

}  // namespace

// Copies or, with verifyOnly, just compares. The order of a copy matters: state table, structure,
// dropping of keys, rows, and keys again at the end. Failures of single tables or keys go into the
// report, while errors outside them, such as a failed first login, leave as exceptions.
CopyReport RunCopy(const CopyJob& job) {
    const auto start = std::chrono::steady_clock::now();
    CopyReport report;
    Progress progress(job.progress, job.terminal);
    auto source = OpenDatabase(job.source);
    const std::vector<TableName> tables = SelectedTables(*source, job.selection);
    TableQueue queue;

    if (job.verifyOnly) {
        // Opened without creating it: in a check, a missing target database is an error, found
        // here before the workers start.
        auto target = OpenDatabase(job.target);
        queue.tables = tables;
        RunWorkers(job.jobs, progress, [&](int) {
            // A pair for each worker, made on its own thread, so no connection is shared between
            // workers.
            ConnectionPair pair(job);
            for (TableName t; queue.Take(t);) {
                TableReport r;
                r.table = t;
                const auto began = std::chrono::steady_clock::now();
                try {
                    pair.Open();
                    CompareTable(*pair.source, *pair.target, r);
                } catch (CZVException& e) {
                    r.outcome = TableOutcome::kFailed;
                    r.message = ErrorLine(e);
                    // As in CopyTable, the next table starts on new connections.
                    pair.Reset();
                }
                r.seconds = SecondsSince(began);
                progress.Finished(r);
                queue.Put(std::move(r));
            }
        });
    } else {
        auto target = OpenOrCreateTarget(job.target, progress);
        // Comes before ReadState, which needs the table to exist in a database that has not been
        // copied to before.
        target->RunSQL(sql::CreateStateTableStatement());
        std::set<TableName> done;
        for (const auto& [t, value] : ReadState(*target, sql::kCopied)) done.insert(t);
        CreateStructure(*source, *target, tables, job.selection, report, progress);

        for (const TableName& t : tables) {
            if (!done.count(t)) {
                queue.tables.push_back(t);
                continue;
            }
            // A table recorded as copied gets its report at once and does not reach the workers,
            // so an interrupted run continues with the tables that are left.
            TableReport r;
            r.table = t;
            r.outcome = TableOutcome::kSkipped;
            queue.reports.push_back(r);
        }
        // A table copied afresh is emptied first: keys of the target that
        // reference it or that it holds (an earlier run's) would refuse
        // that, so they go and are added again after the rows.
        const std::set<TableName> todo(queue.tables.begin(), queue.tables.end());
        for (const copysql::ForeignKeyFact& key : ForeignKeys(*target, tables))
            if (todo.count({key.schema, key.table}) || todo.count({key.referencedSchema, key.referencedTable}))
                target->RunSQL(sql::DropForeignKeyStatement(key));

        RunWorkers(job.jobs, progress, [&](int) {
            ConnectionPair pair(job);
            for (TableName t; queue.Take(t);) queue.Put(CopyTable(pair, t, job, progress));
        });
        // The keys are read from the source, not from what was dropped, so those dropped above and
        // those new to the target are both added. This waits until the workers are done, because a
        // key needs the referenced rows in place.
        AddForeignKeys(*target, ForeignKeys(*source, tables), report, progress);
    }
    // The summary lists the tables in their selection order.
    for (const TableName& t : tables)
        for (TableReport& r : queue.reports)
            if (r.table == t) report.tables.push_back(std::move(r));
    report.seconds = SecondsSince(start);
    return report;
}

}  // namespace zvapp
