// zvmssql query: runs statements or a GO-split script and prints every result, count, message and error in the server's order.

#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "ado/ZVProvider.h"
#include "ado/ZVVariantFill.h"
#include "app/ZVAppCommand.h"
#include "app/ZVCsv.h"
#include "app/ZVScript.h"
#include "connection/ZVAccessErrors.h"
#include "frame/ZVString.h"
#include "zvCoreMSSQLAzure.h"

namespace {

// Rows buffered to size the table's columns before the rest streams; a
// later longer value widens only its own line.
constexpr std::size_t kSizingRows = 200;
// Caps what a value adds to a column's width, not what is printed. A column name longer than 60
// keeps its full width, and a longer value is written whole, because Pad cuts nothing.
constexpr std::size_t kMaxWidth = 60;

// The null flag is kept apart from the text so that NULL and an empty string stay distinct: a
// table shows the word NULL for the first and blanks for the second.
struct Cell {
    std::string text;
    bool null = false;
};

// Null is tested first, so the later branches can read the value without checking again. Bytes and
// booleans get their own forms here, and the remaining types share zv::ValueText.
Cell CellOf(const ZVAdoValue& v) {
    Cell c;
    if (v.IsEmptyOrNull()) {
        c.null = true;
        return c;
    }
    if (v.IsByteArray()) {
        const auto& bytes = v.BytesRef();
        c.text = zvapp::csv::HexBytes(bytes.data(), bytes.size());
        return c;
    }
    // A bit column prints as 1 or 0.
    if (v.Type() == VT_BOOL) {
        c.text = v.GetBool() ? "1" : "0";
        return c;
    }
    c.text = zv::ToUtf8(zv::ValueText(v));
    return c;
}

// Characters on screen: UTF-8 lead bytes.
std::size_t Width(const std::string& s) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. An "é" is the two bytes
    // C3 A9, of which the first counts and the second does not, so its width is 1.
    std::size_t n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
}

// The one CSV convention of the tool (app/ZVCsv.h): NULL empty, '' as "".
std::string CsvField(const Cell& c) {
    // A null pointer, not an empty string, tells AppendField that the cell is NULL.
    std::string out;
    zvapp::csv::AppendField(out, c.null ? nullptr : &c.text);
    return out;
}

// Chooses the alignment in table output: the listed types go to the right and the rest, dates and
// text among them, to the left. CSV output does not use the answer.
bool IsNumeric(DataTypeEnum t) {
    switch (t) {
    case adTinyInt: case adSmallInt: case adInteger: case adBigInt: case adUnsignedTinyInt: case adUnsignedSmallInt:
    case adUnsignedInt: case adUnsignedBigInt: case adSingle: case adDouble: case adCurrency: case adDecimal:
    case adNumeric: case adVarNumeric:
        return true;
    default:
        return false;
    }
}

// Holds the layout of the result set being printed. One Printer serves a whole run: Print replaces
// the names and alignments for each result set and Flush replaces the widths, so neither carries
// over. The stream is held by reference and must outlive the Printer.
class Printer {
public:
    Printer(std::ostream& out, bool csv) : m_out(out), m_csv(csv) {}

    // Prints the result set the cursor stands on to its end; returns its
    // row count.
    long Print(zv::ProviderCursor& cursor) {
        const auto& columns = cursor.Columns();
        const std::size_t n = columns.size();
        // The names and alignments of the result set before this one go first, since the loop
        // below appends.
        m_names.clear();
        m_right.clear();
        for (const auto& column : columns) {
            m_names.push_back(zv::ToUtf8(column.name));
            m_right.push_back(IsNumeric(column.type));
        }
        long rows = 0;
        std::vector<std::vector<Cell>> sizing;
        std::vector<zv::ProviderRow> block;
        while (cursor.Fetch(block, 512) > 0) {
            for (const zv::ProviderRow& values : block) {
                std::vector<Cell> row;
                row.reserve(n);
                for (std::size_t i = 0; i < n; ++i) row.push_back(CellOf(values[i]));
                ++rows;
                if (m_csv) {
                    // In CSV the header goes out with the first row; a result set without rows
                    // gets its header after the loop, so the column names appear either way.
                    if (rows == 1) Header();
                    Line(row);
                    continue;
                }
                if (sizing.size() < kSizingRows) {
                    sizing.push_back(std::move(row));
                    if (sizing.size() == kSizingRows) Flush(sizing);
                    continue;
                }
                Line(row);
            }
            block.clear();
        }
        if (m_csv) {
            if (rows == 0) Header();
        } else if (rows == 0 || sizing.size() < kSizingRows) {
            Flush(sizing);
        }
        return rows;
    }

private:
    // Sets the widths from the names and the given rows, then prints header and rows. Header and
    // Line pad by m_widths in table mode, so the widths must be complete before either runs. With
    // the name "id" and the values "12345" and NULL the width is 5: 2 from the name, then 5, and 4
    // for the printed word NULL.
    void Flush(std::vector<std::vector<Cell>>& rows) {
        m_widths.assign(m_names.size(), 0);
        for (std::size_t i = 0; i < m_names.size(); ++i) m_widths[i] = Width(m_names[i]);
        for (const auto& r : rows)
            for (std::size_t i = 0; i < r.size(); ++i)
                m_widths[i] = std::max(m_widths[i], std::min(kMaxWidth, r[i].null ? 4 : Width(r[i].text)));
        Header();
        for (const auto& r : rows) Line(r);
        rows.clear();
    }
    void Header() {
        if (m_csv) {
            std::string line;
            // The names pass through CsvField as non-null cells, so they follow the same quoting
            // as data, and a column without a name is written as an empty string, not as NULL.
            for (std::size_t i = 0; i < m_names.size(); ++i) line += (i ? "," : "") + CsvField({m_names[i], false});
            m_out << line << "\r\n";
            return;
        }
        // The separators " | " and "-+-" are both three characters long, which keeps the rule's
        // crosses under the header's bars.
        std::string line, rule;
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            if (i) {
                line += " | ";
                rule += "-+-";
            }
            line += Pad(m_names[i], i, m_right[i]);
            rule += std::string(m_widths[i], '-');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        m_out << line << "\n" << rule << "\n";
    }
    void Line(const std::vector<Cell>& row) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (m_csv) {
                line += (i ? "," : "") + CsvField(row[i]);
                continue;
            }
            if (i) line += " | ";
            // Works on a copy, which leaves the cell as it was read. Each line break or tab
            // becomes one blank, so the row stays on one line and the width measured earlier still
            // holds.
            std::string text = row[i].null ? "NULL" : row[i].text;
            for (char& ch : text)
                if (ch == '\r' || ch == '\n' || ch == '\t') ch = ' ';
            // NULL goes to the left even in a numeric column, which sets it apart from the
            // numbers.
            line += Pad(text, i, m_right[i] && !row[i].null);
        }
        if (m_csv) {
            m_out << line << "\r\n";
            return;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        m_out << line << "\n";
    }
    std::string Pad(const std::string& text, std::size_t column, bool right) const {
        const std::size_t w = Width(text);
        // Text that fills or exceeds the column is returned as it is. Without this test the
        // unsigned subtraction below would wrap around to a huge blank count. "42" in a column of
        // width 5 gets three blanks.
        if (w >= m_widths[column]) return text;
        const std::string fill(m_widths[column] - w, ' ');
        return right ? fill + text : text + fill;
    }

    std::ostream& m_out;
    bool m_csv;
    std::vector<std::string> m_names;
    std::vector<bool> m_right;
    std::vector<std::size_t> m_widths;
};

// CLI11 keeps references to these fields from Declare and fills them when it parses later, so they
// need static storage. Query and RunBatch read them afterwards.
struct {
    std::string sql;
    std::string query;
    std::string input;
    std::string out;
    bool csv = false;
    bool stopOnError = false;
} args;

// All three ways to give the SQL are optional to the parser; the rule that exactly one is used is
// enforced in Query.
void Declare(CLI::App& app) {
    app.add_option("SQL", args.sql, "the statements to run (a script: GO lines split it into batches)");
    app.add_option("-Q,--query", args.query, "the statements to run, as sqlcmd's -Q gives them");
    app.add_option("-i,--input", args.input, "run a script file, split into batches on GO lines ('-': standard input)")
        ->type_name("FILE");
    app.add_option("-o,--out", args.out, "write the results to this file ('-': standard output, the default)")
        ->type_name("FILE");
    app.add_flag("--csv", args.csv, "print result sets as CSV (the tool's convention, see below); counts are left out "
                                    "and messages go to standard error");
    app.add_flag("-b,--stop-on-error", args.stopOnError,
                 "run no further batch after one that failed (the failed batch's later statements still run where "
                 "the server goes on)");
}

// Runs one batch and prints its results as they come; false when any of
// its statements failed.
bool RunBatch(const zvapp::Options& options, ZVAdoConnection& ado, const zvapp::Batch& batch,
              const std::string& source, std::ostream& out, Printer& printer, bool& firstResult) {
    // Set to false by the failure lambda; a failed statement does not end the loop over the
    // results.
    bool ok = true;
    // Stays alive for the whole batch, the fetching of rows included; the failure lambda asks it
    // whether the time ran out.
    zvapp::TimeLimit limit(options, ado);
    // In CSV mode the messages leave the result stream, so that it holds nothing but CSV.
    std::ostream& notes = args.csv ? std::cerr : out;
    bool marked = false;
    const std::string text = zvapp::RunnableText(batch.sql, marked);
    std::unique_ptr<zv::ProviderCursor> cursor = ado.ExecuteScript(zv::FromUtf8(text));
    // The batch's start marker is not a result of the script.
    if (marked && cursor->HasResultSet() && cursor->Columns().size() == 1 &&
        zv::ToUtf8(cursor->Columns()[0].name) == zvapp::kBatchStartColumn)
        cursor->NextResult();
    // Takes the messages that have arrived so far. The results are flushed before each one because
    // notes may be a different stream, and buffered rows would otherwise show up after a later
    // message.
    auto messages = [&] {
        for (const auto& m : cursor->TakeMessages()) {
            out.flush();
            notes << zvapp::MessageText(m) << "\n";
        }
    };
    auto failure = [&](const ZVDiagnosticRecords& records) {
        ok = false;
        out.flush();
        std::string where;
        for (const auto& r : records)
            if (r.sqlState.rfind(u"01", 0) != 0 && r.line > 0) {
                where = ", line " + std::to_string(batch.firstLine + r.line - 1) + (source.empty() ? "" : " of " + source);
                break;
            }
        // When the time limit caused the failure, its reason is printed in place of the server's
        // diagnostics.
        if (limit.RanOut())
            std::cerr << "zvmssql: error: " << limit.Reason() << "; the batch was cancelled" << where << std::endl;
        else
            std::cerr << "zvmssql: error: " << zvapp::DiagnosticLine(records) << where << std::endl;
    };
    for (; !cursor->AtEnd(); cursor->NextResult()) {
        // Messages are drained before the result is handled, which keeps them ahead of rows and
        // counts that follow them.
        messages();
        if (const ZVDiagnosticRecords* f = cursor->Failure()) {
            failure(*f);
        } else if (cursor->HasResultSet()) {
            // A blank line separates result sets. firstResult belongs to Query, so the separation
            // also works across batches.
            if (!firstResult && !args.csv) out << "\n";
            firstResult = false;
            const long rows = printer.Print(*cursor);
            // Messages that came in while the rows were read are printed before the row count.
            messages();
            if (!args.csv) out << "(" << rows << (rows == 1 ? " row)" : " rows)") << "\n";
            // A row that failed to convert, or a failure of the next
            // statement that the driver reports while the rows end.
            if (const ZVDiagnosticRecords* f = cursor->Failure()) failure(*f);
        } else if (cursor->RowsAffected() >= 0 && !args.csv) {
            // A negative count means there is nothing to report and is skipped by the condition
            // above; zero is printed as "0 rows affected".
            const long c = cursor->RowsAffected();
            out << "(" << c << (c == 1 ? " row affected)" : " rows affected)") << "\n";
        }
    }
    // Picks up messages that arrived after the last result, when the loop no longer runs.
    messages();
    out.flush();
    return ok;
}

// Returns 2 for wrong usage, 1 when input, output, the session or a statement failed, and 0
// otherwise.
int Query(zvapp::Options& options) {
    // Adds up the three tests as 0 or 1. An option given with an empty text counts as not given.
    const int sources = !args.sql.empty() + !args.query.empty() + !args.input.empty();
    if (sources != 1) {
        std::cerr << "zvmssql: query needs exactly one of SQL, -Q SQL or -i FILE\n(see zvmssql query --help)"
                  << std::endl;
        return 2;
    }
    std::string script = !args.sql.empty() ? args.sql : args.query;
    std::string error;
    if (!args.input.empty() && !zvapp::ReadInput(args.input, script, error)) {
        std::cerr << "zvmssql: " << error << std::endl;
        return 1;
    }
    const std::vector<zvapp::Batch> batches = zvapp::SplitScript(script);
    std::ofstream file;
    if (!args.out.empty() && args.out != "-") {
        // Binary mode keeps the line ends as written; text mode on Windows would turn the CSV's
        // "\r\n" into "\r\r\n". The file is opened before the connection, so a path that cannot be
        // written stops the command before a batch has run.
        file.open(args.out, std::ios::binary | std::ios::trunc);
        if (!file) {
            std::cerr << "zvmssql: cannot write " << args.out << std::endl;
            return 1;
        }
    }
    std::ostream& out = file.is_open() ? static_cast<std::ostream&>(file) : std::cout;

    CZVMSSQLAzureDatabaseConnection connection;
    zvapp::OpenConnection(options, connection);
    ZVAdoConnection ado = connection.GetMSSQL();
    Printer printer(out, args.csv);
    bool firstResult = true;
    bool failed = false;
    // Names the script file in error messages. SQL from the command line or standard input has no
    // name, and its errors show the line alone.
    const std::string source = args.input.empty() || args.input == "-" ? "" : args.input;
    try {
        for (const zvapp::Batch& batch : batches) {
            for (int i = 0; i < batch.repeat; ++i)
                if (!RunBatch(options, ado, batch, source, out, printer, firstResult)) failed = true;
            // The test stands after the repeat loop, so it decides between batches and not between
            // the repeats of one batch.
            if (failed && args.stopOnError) break;
        }
    } catch (const CZVComError& e) {
        // The session is gone (or the statement could not be sent): nothing
        // after it can run.
        out.flush();
        CZVMSSQLAzureException lost = zv::ToLibraryException(e);
        zvapp::ReportError(lost);
        return 1;
    }
    // Buffered output may fail no earlier than this flush, on a full disk for example, so the
    // stream is tested after it. A write failure returns 1 even when the statements succeeded.
    out.flush();
    if (!out) {
        std::cerr << "zvmssql: writing the results failed" << std::endl;
        return 1;
    }
    connection.Close();
    return failed ? 1 : 0;
}

// A namespace-scope object whose constructor runs during static initialization; it carries the
// pointers to Declare and Query, so main needs no mention of them here.
const zvapp::RegisterCommand kQuery{{"query",
                                     "run statements or a script (split into batches on GO lines) and print every "
                                     "result set, row count, message and error in the server's order",
                                     zvapp::kConnects, &Declare, &Query, zvapp::csv::ConventionText()}};

}  // namespace
