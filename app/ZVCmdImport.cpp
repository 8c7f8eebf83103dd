// zvmssql import: loads CSV rows (the tool's CSV convention, a header row naming columns) into a table, batch by batch, through the bulk copy or INSERT.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/ZVAppCommand.h"
#include "app/ZVCsv.h"
#include "data/ZVRowStatements.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "zvCoreMSSQLAzure.h"

namespace {

struct {
    std::string table;
    std::string file;
    long batch = 1000;
    long maxErrors = 0;
    long long skip = 0;
    std::string reject;
    std::string identity = "keep";
    std::string encoding = "utf-8";
    bool allowCuts = false;
    bool insert = false;
} args;

void Declare(CLI::App& app) {
    app.add_option("TABLE", args.table, "the table: name, schema.name or [schema].[name]")->required();
    app.add_option("FILE", args.file, "the CSV file ('-': standard input)")->required();
    app.add_option("--batch", args.batch, "rows written per batch (1000)")->check(CLI::Range(1L, 100000L));
    app.add_flag("--insert", args.insert,
                 "write through INSERT statements, not the driver's bulk copy (which is used where it carries the "
                 "table's columns)");
    app.add_option("--max-errors", args.maxErrors, "stop after this many refused rows (0, the default: never)")
        ->check(CLI::Range(0L, 2000000000L));
    app.add_option("--skip", args.skip,
                   "skip the first N data records (after the header): resume an import that stopped")
        ->check(CLI::Range(0LL, 1000000000000LL));
    app.add_option("--reject", args.reject,
                   "write the refused records to this CSV file (the header first), to fix and load again")
        ->type_name("FILE");
    app.add_option("--identity", args.identity,
                   "identity columns: keep the file's values (keep, the default) or let the server number the rows "
                   "(server: the file's values are left out)")
        ->check(CLI::IsMember({"keep", "server"}));
    app.add_option("--encoding", args.encoding,
                   std::string("the file's character set: ") + zvapp::csv::CharsetNames())
        ->type_name("NAME");
    app.add_flag("--allow-cuts", args.allowCuts,
                 "a text longer than its column is cut to fit (each cut is still named); without it a cut makes "
                 "the exit code 1. A cut key value always refuses its row");
}

// The value of a field for a column: an empty unquoted field is NULL, 0x
// followed by hex digits fills a binary column with bytes (0x alone: no
// bytes), anything else is the text, typed as the column's values are.
bool FieldValue(const std::string& field, bool quoted, DataTypes type, CZVVariant& out, std::string& error) {
    if (field.empty() && !quoted) {
        out = CZVVariant();
        out.SetType(type);
        return true;
    }
    if (type == dtBinary && field.size() >= 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) {
        std::vector<std::uint8_t> bytes;
        if (!zvapp::csv::ReadHexBytes(field, bytes)) {
            error = "\"" + field + "\" is not 0x followed by two hex digits a byte";
            return false;
        }
        // "0x" is no bytes, not NULL: the value needs an address even then.
        static const std::uint8_t kNone = 0;
        out.SetBinary(bytes.empty() ? &kNone : bytes.data(), static_cast<int>(bytes.size()), dtBinary);
        return true;
    }
    out = CZVVariant(zv::FromUtf8(field), type == dtBinary ? dtString : type);
    return true;
}

struct Progress {
    explicit Progress(bool show) : show(show) {}
    bool show;
    long long written = 0;
    long long refused = 0;
    long long cuts = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last = start;
    bool shown = false;

    void Show() {
        if (!show) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last < std::chrono::seconds(1)) return;
        const double seconds = std::chrono::duration<double>(now - start).count();
        std::cerr << "\rzvmssql: " << written << " rows written, " << refused << " refused, "
                  << static_cast<long long>(written / seconds) << " rows/s" << std::flush;
        last = now;
        shown = true;
    }
    // A message on a line of its own, after the progress line.
    std::ostream& Message() {
        if (shown) std::cerr << "\n";
        shown = false;
        return std::cerr;
    }
};

// Thrown when the session is gone: nothing after it can be written.
struct ConnectionLost {
    long long resumeSkip;  // data records before the first one not written
    long long line;        // the line that record starts on
    std::string why;
};

// The refused records, written as they were read, after the file's header.
class RejectFile {
public:
    bool Open(const std::string& name, const std::string& header, std::string& error) {
        if (name.empty()) return true;
        m_file.open(name, std::ios::binary | std::ios::trunc);
        if (!m_file) {
            error = "cannot write " + name;
            return false;
        }
        m_file << header;
        return true;
    }
    void Add(const std::string& raw) {
        if (!m_file.is_open()) return;
        m_file << raw;
        // The last record of a file may end without a line break.
        if (raw.empty() || raw.back() != '\n') m_file << "\r\n";
    }

private:
    std::ofstream m_file;
};

// The server's text of a failure, without the driver's prefixes.
std::string ServerMessage(CZVException& e) {
    if (auto* m = dynamic_cast<CZVMSSQLAzureException*>(&e))
        for (const auto& r : m->GetDiagnostics())
            if (r.sqlState.rfind(u"01", 0) != 0 && !r.message.empty()) return zvapp::MessageText(r);
    return zv::ToUtf8(e.GetErrMessage());
}

// The row loop's writer: records become rows of the table and are written a
// batch at a time. A batch the server refuses is written again row by row,
// so that each refused row is named with the server's reason.
class Importer {
public:
    Importer(const zvapp::Options& options, CZVMSSQLAzureDatabaseConnection& connection, CZVMSSQLAzureTable& table,
             std::vector<int> fieldColumn, Progress& progress, RejectFile& reject)
        : m_options(options),
          m_connection(connection),
          m_table(table),
          m_progress(progress),
          m_reject(reject) {
        // A filter that holds for no row: the recordset is open on the table
        // without reading it.
        CZVMSSQLAzureFilterInfo none;
        none.SetUseSQLQuery(1);
        none.SetSQLQuery(u"1 = 0");
        m_rs.Create(&m_table, &none, 1);
        for (int c = 0; c < m_table.GetFieldCount(); ++c) {
            CZVField* field = m_table.GetField(c);
            m_types.push_back(static_cast<DataTypes>(field->GetFieldInfo()->GetDataType()));
            zv::RowColumn column;
            column.name = field->GetFieldName();
            if (auto* azure = dynamic_cast<CZVMSSQLAzureField*>(field)) {
                column.sqlType = azure->GetSQLType();
                column.length = azure->GetSQLLength();
            }
            m_columns.push_back(std::move(column));
        }
        // Columns of the primary key and of unique indexes: a cut value there
        // would store another row than the file's.
        if (CZVTableInfo* info = m_table.GetTableInfo())
            for (CZVIndexInfo* index : info->indexes)
                if (index->GetPrimaryKey() || index->GetUnique())
                    for (CZVIndexFieldInfo* f : index->fields) m_keys.insert(m_table.GetFieldIndexByName(f->GetFieldName()));
        SetFields(std::move(fieldColumn));
    }

    // Adds a record to the batch; false (and the reason) when its fields do
    // not make a row.
    bool Add(const zvapp::csv::Record& r, long long index, const std::string& raw, std::string& error) {
        if (r.fields.size() != m_header) {
            error = "it has " + std::to_string(r.fields.size()) + (r.fields.size() == 1 ? " field" : " fields") +
                    ", the header names " + std::to_string(m_header);
            return false;
        }
        // The columns the file does not name stay NULL here and are not
        // written (Write selects only the named ones).
        std::vector<CZVVariant> row(static_cast<std::size_t>(m_table.GetFieldCount()));
        std::vector<std::string> cuts;
        for (std::size_t f = 0; f < m_fieldColumn.size(); ++f) {
            const int p = m_fieldColumn[f];
            if (p < 0) continue;  // an identity column the server numbers
            const std::string column = zv::ToUtf8(m_table.GetFieldName(p));
            if (!FieldValue(r.fields[f], r.quoted[f], m_types[p], row[p], error)) {
                error = column + ": " + error;
                return false;
            }
            CZVVariant scratch;
            zv::TextCut cut;
            zv::WrittenValue(row[p], m_columns[static_cast<std::size_t>(p)], scratch, cut);
            if (cut.length == 0) continue;
            const std::string what = column + " has " + std::to_string(cut.length) + " characters, the column holds " +
                                     std::to_string(cut.cutTo);
            if (m_keys.count(p)) {
                error = what + "; a cut key value would store another row";
                return false;
            }
            cuts.push_back(what);
        }
        for (const std::string& c : cuts) {
            ++m_progress.cuts;
            m_progress.Message() << "zvmssql: line " << r.line << ": " << c << (args.allowCuts ? " (cut)" : " (cut; the "
                                    "exit code will be 1, --allow-cuts accepts cuts)") << std::endl;
        }
        m_rows.push_back(std::move(row));
        m_lines.push_back(r.line);
        m_indexes.push_back(index);
        m_raws.push_back(raw);
        return true;
    }

    std::size_t Pending() const { return m_rows.size(); }

    // Writes the batch; the library writes it whole or not at all. Throws
    // ConnectionLost when the session is gone.
    void Flush() {
        if (m_rows.empty()) return;
        bool written = false;
        try {
            Write(0, m_rows.size());
            written = true;
        } catch (CZVException& e) {
            Lost(e, 0);
        }
        if (written) {
            m_progress.written += static_cast<long long>(m_rows.size());
        } else {
            // The refused batch left nothing; its rows go one by one through
            // INSERT, so that the good ones are stored and each bad one is
            // named with the server's reason.
            m_single = true;
            struct Statements {
                bool& single;
                ~Statements() { single = false; }
            } statements{m_single};
            for (std::size_t i = 0; i < m_rows.size(); ++i) {
                try {
                    Write(i, 1);
                    ++m_progress.written;
                } catch (CZVException& e) {
                    Lost(e, i);
                    ++m_progress.refused;
                    m_progress.Message() << "zvmssql: line " << m_lines[i] << " refused: " << ServerMessage(e)
                                         << std::endl;
                    m_reject.Add(m_raws[i]);
                }
            }
        }
        Clear();
        m_progress.Show();
    }

private:
    // The columns of the file's fields, -1 for a field that is left out.
    void SetFields(std::vector<int> fieldColumn) {
        m_header = fieldColumn.size();
        m_fieldColumn = std::move(fieldColumn);
        m_written.clear();
        for (int p : m_fieldColumn)
            if (p >= 0) m_written.push_back(p);
    }
    // A failure that means the session is gone ends the import: the rows
    // from `first` on were not written.
    void Lost(CZVException& e, std::size_t first) {
        if (!zvapp::IsConnectionLost(e)) return;
        ConnectionLost lost{m_indexes[first], m_lines[first], zvapp::ErrorLine(e)};
        Clear();
        throw lost;
    }
    void Clear() {
        m_rows.clear();
        m_lines.clear();
        m_indexes.clear();
        m_raws.clear();
    }
    void Write(std::size_t first, std::size_t count) {
        zvapp::TimeLimit limit(m_options, m_connection.GetMSSQL());
        std::vector<CZVVariant*> rows;
        for (std::size_t i = first; i < first + count; ++i) rows.push_back(m_rows[i].data());
        // The columns the file names are written (AddBulk deselects every
        // column); the others keep their server defaults.
        // The bulk mode again (AddBulk fills the array it is given with the
        // defaults, so a scratch row): a retry follows a finished Update.
        std::vector<CZVVariant> scratch(static_cast<std::size_t>(m_table.GetFieldCount()));
        m_rs.SetBulkCopy(!args.insert && !m_single ? 1 : 0);
        m_rs.AddBulk(scratch.data());
        for (int p : m_written) m_table.GetField(p)->GetFieldInfo()->SetSelected(1);
        m_rs.SetBulkRows(rows);
        m_rs.Update(1);
    }

    const zvapp::Options& m_options;
    CZVMSSQLAzureDatabaseConnection& m_connection;
    CZVMSSQLAzureTable& m_table;
    Progress& m_progress;
    RejectFile& m_reject;
    CZVMSSQLAzureRecordset m_rs;
    bool m_single = false;  // retrying a refused batch row by row
    std::vector<DataTypes> m_types;
    std::vector<zv::RowColumn> m_columns;
    std::set<int> m_keys;
    std::size_t m_header = 0;
    std::vector<int> m_fieldColumn;  // the table column of each field, -1: left out
    std::vector<int> m_written;      // the table columns the rows supply
    std::vector<std::vector<CZVVariant>> m_rows;
    std::vector<long long> m_lines;
    std::vector<long long> m_indexes;  // data-record number (from 0) of each row
    std::vector<std::string> m_raws;
};

// Reads records and keeps each one's bytes as the file had them, for the
// reject file.
class RawReader {
public:
    RawReader(std::istream& in, int charset) : m_tee(in, m_raw), m_stream(&m_tee), m_reader(m_stream, charset) {}
    void SetNames(std::vector<std::string> names) { m_reader.SetNames(std::move(names)); }
    zvapp::csv::Reader::Outcome Next(zvapp::csv::Record& r, std::string& error) {
        m_tee.Sync();
        m_raw.clear();
        const auto outcome = m_reader.Next(r, error);
        m_tee.Sync();
        return outcome;
    }
    const std::string& Raw() const { return m_raw; }

private:
    // A stream buffer that copies every byte read through it. It reads the
    // file in blocks (a byte at a time cost a virtual call per byte) and
    // copies what was consumed when asked (Sync) and before each refill;
    // the last byte of a block stays in front of the next one, so that one
    // byte can always be put back.
    class Tee : public std::streambuf {
    public:
        Tee(std::istream& in, std::string& copy) : m_in(in), m_copy(copy) { setg(m_buf, m_buf, m_buf); }
        // The consumed bytes since the last Sync go into the copy (a byte
        // put back since comes off it).
        void Sync() {
            if (gptr() > m_mark) m_copy.append(m_mark, gptr());
            else if (gptr() < m_mark) m_copy.resize(m_copy.size() - static_cast<std::size_t>(m_mark - gptr()));
            m_mark = gptr();
        }

    protected:
        int_type underflow() override {
            if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
            Sync();
            std::size_t keep = 0;
            if (egptr() > eback()) {
                m_buf[0] = egptr()[-1];
                keep = 1;
            }
            const std::streamsize n = m_in.rdbuf()->sgetn(m_buf + keep, static_cast<std::streamsize>(sizeof m_buf - keep));
            setg(m_buf, m_buf + keep, m_buf + keep + (n > 0 ? n : 0));
            m_mark = gptr();
            return n > 0 ? traits_type::to_int_type(*gptr()) : traits_type::eof();
        }

    private:
        std::istream& m_in;
        std::string& m_copy;
        char m_buf[64 * 1024];
        char* m_mark = m_buf;
    };
    std::string m_raw;
    Tee m_tee;
    std::istream m_stream;
    zvapp::csv::Reader m_reader;
};

int Import(zvapp::Options& options) {
    std::u16string schema, name;
    if (!zvapp::TableArgument(options, args.table, schema, name)) return 2;
    const int charset = zvapp::csv::CharsetByName(args.encoding);
    if (charset == 0) {
        std::cerr << "zvmssql: unknown --encoding " << args.encoding << " (" << zvapp::csv::CharsetNames() << ")"
                  << std::endl;
        return 2;
    }
    std::ifstream file;
    if (args.file != "-") {
        file.open(args.file, std::ios::binary);
        if (!file) {
            std::cerr << "zvmssql: cannot read " << args.file << std::endl;
            return 1;
        }
    }
    std::istream& in = args.file == "-" ? std::cin : file;

    CZVMSSQLAzureDatabaseConnection connection;
    zvapp::OpenConnection(options, connection);
    CZVMSSQLAzureTable table;
    table.Create(connection.GetTableSet(), name, schema, 0);
    if (table.GetFieldCount() == 0) {
        std::cerr << "zvmssql: there is no table " << zv::ToUtf8(zv::BracketName(schema)) << "."
                  << zv::ToUtf8(zv::BracketName(name)) << std::endl;
        return 1;
    }

    RawReader reader(in, charset);
    zvapp::csv::Record header;
    std::string error;
    if (reader.Next(header, error) != zvapp::csv::Reader::Outcome::kRecord) {
        std::cerr << "zvmssql: " << (error.empty() ? "the file has no header row" : "the header: " + error) << std::endl;
        return 1;
    }
    const std::string headerRaw = reader.Raw();
    reader.SetNames(header.fields);
    std::vector<int> fieldColumn;
    for (const std::string& column : header.fields) {
        const int p = table.GetFieldIndexByName(zv::FromUtf8(column));
        if (p < 0) {
            std::cerr << "zvmssql: the table has no column \"" << column << "\"" << std::endl;
            return 1;
        }
        for (int seen : fieldColumn)
            if (seen == p) {
                std::cerr << "zvmssql: the header names \"" << column << "\" twice" << std::endl;
                return 1;
            }
        fieldColumn.push_back(p);
    }
    if (args.identity == "server")
        for (int& p : fieldColumn)
            if (table.GetField(p)->GetAutoIncrement()) {
                if (!options.quiet)
                    std::cerr << "zvmssql: the file's values of the identity column " << zv::ToUtf8(table.GetFieldName(p))
                              << " are left out: the server numbers the rows" << std::endl;
                p = -1;
            }

    RejectFile reject;
    if (!reject.Open(args.reject, headerRaw, error)) {
        std::cerr << "zvmssql: " << error << std::endl;
        return 1;
    }
    Progress progress(options.ShowProgress());
    Importer importer(options, connection, table, fieldColumn, progress, reject);
    auto summary = [&] {
        if (progress.shown) std::cerr << "\n";
        std::cout << progress.written << " rows written, " << progress.refused << " rows refused";
        if (progress.cuts) std::cout << ", " << progress.cuts << (progress.cuts == 1 ? " value cut" : " values cut");
        std::cout << std::endl;
    };
    zvapp::csv::Record record;
    long long index = 0;  // data records read so far
    bool stopped = false;
    try {
        for (;; ++index) {
            const auto outcome = reader.Next(record, error);
            if (outcome == zvapp::csv::Reader::Outcome::kEnd) break;
            if (outcome == zvapp::csv::Reader::Outcome::kBroken) {
                importer.Flush();
                progress.Message() << "zvmssql: " << error << std::endl;
                stopped = true;
                break;
            }
            if (index < args.skip) continue;
            std::string why = error;
            if (outcome == zvapp::csv::Reader::Outcome::kRecord && importer.Add(record, index, reader.Raw(), why)) {
                if (importer.Pending() >= static_cast<std::size_t>(args.batch)) importer.Flush();
                continue;
            }
            ++progress.refused;
            progress.Message() << "zvmssql: line " << record.line << " refused: " << why << std::endl;
            reject.Add(reader.Raw());
            if (args.maxErrors > 0 && progress.refused >= args.maxErrors) break;
        }
        if (!stopped) importer.Flush();
        if (args.maxErrors > 0 && progress.refused >= args.maxErrors) {
            progress.Message() << "zvmssql: stopped after " << progress.refused << " refused rows (--max-errors)"
                               << std::endl;
            stopped = true;
        }
    } catch (const ConnectionLost& lost) {
        progress.Message() << "zvmssql: error: the connection to the server was lost (" << lost.why
                           << "); the server confirmed no row from line " << lost.line << " on. Resume with --skip "
                           << lost.resumeSkip << " (rows of the interrupted batch that did arrive are then refused as "
                           << "duplicates where the table has a key)" << std::endl;
        summary();
        return 1;
    }
    summary();
    if (progress.cuts && !args.allowCuts) return 1;
    return progress.refused || stopped ? 1 : 0;
}

const zvapp::RegisterCommand kImport{{"import",
                                      "load CSV rows into a table through the driver's bulk copy (INSERT statements "
                                      "with --insert or where it cannot carry the table), a batch at a time; refused "
                                      "rows are named with their line and reason",
                                      zvapp::kConnects, &Declare, &Import, zvapp::csv::ConventionText()}};

}  // namespace
