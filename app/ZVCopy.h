#pragma once

// Copying a database (or some of its tables) to another database, verified
// table by table and resumable, built on the library's public classes the way
// a host uses them; zvmssql copy is a thin wrapper around it.
//
//   zvapp::CopyJob job;
//   job.source = sourceSettings;          // the database to read
//   job.target = targetSettings;          // created when missing
//   job.jobs = 4;                         // four tables at once
//   zvapp::CopyReport report = zvapp::RunCopy(job);
//   PrintSummary(std::cout, report);
//   return report.Ok() ? 0 : 1;
//
// What happens, in order: the target database is created when missing;
// tables that the target lacks are created (with their keys and indexes,
// without foreign keys) and then the views, each after the views it reads;
// every table not yet recorded as copied is emptied in the target and its
// rows copied page by page through the table recordset and written in bulk
// (AddBulk), `jobs` tables at a time, each worker on its own pair of
// connections; each copied table is verified by comparing the row count and
// content sum that each server computes (copysql::ContentSumQuery), and a
// table that matches is recorded in the target's state table, so that a
// rerun skips it; last the foreign keys are added, so that the order in
// which tables are filled does not matter.

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/ZVCopySql.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "frame/CZVException.h"
#include "frame/CZVVariant.h"
#include "structure/CZVMSSQLAzureTable.h"

namespace zvapp {

struct TableName {
    std::u16string schema;
    std::u16string name;
    std::u16string Text() const { return copysql::TwoPartName(schema, name); }
    bool operator<(const TableName& other) const {
        return schema != other.schema ? schema < other.schema : name < other.name;
    }
    bool operator==(const TableName& other) const { return schema == other.schema && name == other.name; }
};

// What became of one table.
enum class TableOutcome {
    kCopied,     // copied and verified equal
    kSkipped,    // recorded as copied by an earlier run
    kSynced,     // changes replayed (not compared)
    kEqual,      // compared equal (--verify-only, and sync)
    kDifferent,  // the row counts or content sums differ
    kFailed,     // an error stopped it
};
const char* OutcomeName(TableOutcome outcome);

struct TableReport {
    TableName table;
    TableOutcome outcome = TableOutcome::kFailed;
    long long rows = 0;         // rows copied (or the source's count when compared)
    long long targetRows = -1;  // the target's count when it was compared
    double seconds = 0;
    std::string message;        // why it failed or differs
};

struct CopyReport {
    std::vector<TableReport> tables;
    std::vector<std::string> failures;  // structure steps that failed (a view, a foreign key)
    double seconds = 0;
    bool Ok() const;
};

// Progress lines of long runs, shared by the workers: a status line (rows
// and rate of each running table) rewritten at most once a second on a
// terminal, and one line per finished table.
class Progress {
public:
    explicit Progress(std::ostream* out, bool terminal) : m_out(out), m_terminal(terminal) {}
    void Started(const TableName& table);
    void Rows(const TableName& table, long long rows);
    void Finished(const TableReport& report);
    void Note(const std::string& text);
    // Rewrites the status line when a second has passed (from the main thread).
    void Tick();

private:
    struct Running {
        TableName table;
        long long rows = 0;
        std::chrono::steady_clock::time_point start;
    };
    void ClearLine();
    std::ostream* m_out;
    bool m_terminal;
    std::mutex m_lock;
    std::vector<Running> m_running;
    std::chrono::steady_clock::time_point m_last{};
    bool m_lineShown = false;
};

struct CopyJob {
    // Settings are copied by construction only: their assignment keeps
    // neither the database name nor the encryption and time-out.
    CopyJob(const CZVMSSQLAzureDatabaseConnectionInfo& from, const CZVMSSQLAzureDatabaseConnectionInfo& to)
        : source(from), target(to) {}
    CZVMSSQLAzureDatabaseConnectionInfo source;
    CZVMSSQLAzureDatabaseConnectionInfo target;
    copysql::Selection selection;
    int jobs = 1;              // tables copied at once
    unsigned pageRows = 5000;  // rows read per page
    std::size_t batchRows = 1000;  // rows written per bulk insert
    bool verifyOnly = false;   // compare the databases, copy nothing
    std::ostream* progress = nullptr;  // progress and notes; none when null
    bool terminal = false;     // progress goes to a terminal: status line
};

CopyReport RunCopy(const CopyJob& job);

// The summary: one line per table, then the totals; says which tables
// failed or differ.
void PrintSummary(std::ostream& out, const CopyReport& report, const char* verb);

// ---- pieces that zvmssql sync shares

// The rows of a catalog statement as texts ("" for NULL).
std::vector<std::vector<std::u16string>> QueryRows(CZVMSSQLAzureDatabaseConnection& connection,
                                                   const std::u16string& statement);


// An open connection to the settings' database (the login goes straight
// into it).
std::unique_ptr<CZVMSSQLAzureDatabaseConnection> OpenDatabase(const CZVMSSQLAzureDatabaseConnectionInfo& settings);

// The base tables of the connection's database that the selection takes
// (never the tool's own tables), in schema and name order.
std::vector<TableName> SelectedTables(CZVMSSQLAzureDatabaseConnection& connection,
                                      const copysql::Selection& selection);

// The columns of a table as the server lists them; empty when there is no
// such table.
std::vector<copysql::ColumnFact> ColumnFacts(CZVMSSQLAzureDatabaseConnection& connection, const TableName& table);

// Row count and content sum of a table, computed by the server over the
// given columns.
struct ContentSum {
    long long rows = 0;
    std::u16string sum;  // the sum of the rows' digests as text ("" for no rows)
    bool operator==(const ContentSum& other) const { return rows == other.rows && sum == other.sum; }
};
ContentSum SumOf(CZVMSSQLAzureDatabaseConnection& connection, const TableName& table,
                 const std::vector<copysql::ColumnFact>& columns);

// Compares one table of both databases: the columns, the row count and the
// content sum. Sets the report's outcome to kEqual or kDifferent (with the
// reason) and its row counts.
void CompareTable(CZVMSSQLAzureDatabaseConnection& source, CZVMSSQLAzureDatabaseConnection& target,
                  TableReport& report);
// The same with the source's columns known and its sum from `sourceSum`
// (called once the target's sum is computed).
void JudgeTable(CZVMSSQLAzureDatabaseConnection& target, const std::vector<copysql::ColumnFact>& sourceColumns,
                const std::function<ContentSum()>& sourceSum, TableReport& report);

// The foreign keys of the connection's database between the given tables.
std::vector<copysql::ForeignKeyFact> ForeignKeys(CZVMSSQLAzureDatabaseConnection& connection,
                                                 const std::vector<TableName>& tables);

// The tables in an order where each comes after the tables its foreign keys
// reference, as far as cycles allow (a self-reference counts for nothing;
// the tables of a cycle come in the order the walk reaches them).
std::vector<TableName> ReferencedFirst(const std::vector<TableName>& tables,
                                       const std::vector<copysql::ForeignKeyFact>& keys);

// The state rows of one kind: table -> value.
std::vector<std::pair<TableName, std::u16string>> ReadState(CZVMSSQLAzureDatabaseConnection& target,
                                                            const std::u16string& kind);

// Writes rows into one table through the bulk path, a batch at a time.
class BulkWriter {
public:
    BulkWriter(CZVMSSQLAzureDatabaseConnection& connection, const TableName& table, std::size_t batchRows);
    ~BulkWriter();
    int ColumnCount() const { return m_columns; }
    // The position of a column of that name; -1 when there is none.
    int ColumnPosition(const std::u16string& name);
    // The table written, loaded with its members.
    CZVMSSQLAzureTable& Table();
    // A row to fill: one value per column, written with the next Flush.
    std::vector<CZVVariant>& NextRow();
    // Writes when a batch is full; returns the rows written by this call.
    std::size_t FlushIfFull();
    std::size_t Flush();
    // Writes these rows (one value per column each) as one bulk insert.
    std::size_t Write(std::vector<std::vector<CZVVariant>>& rows);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_columns = 0;
};

// Runs `work` on `jobs` threads; each call of `work(worker)` takes items
// until `next` says there are none. The calling thread ticks the progress
// meanwhile. An exception in a worker is kept and thrown here after all
// workers stopped.
void RunWorkers(int jobs, Progress& progress, const std::function<void(int worker)>& work);

}  // namespace zvapp
