// zvmssql import: loads CSV rows (RFC 4180, UTF-8, a header row naming columns) into a table through bulk copy or bulk inserts.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/ZVAppCommand.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "zvCoreMSSQLAzure.h"

namespace {

// One record of the file: its fields, whether each was quoted, and the
// line it starts on.
struct Record {
    std::vector<std::string> fields;
    std::vector<bool> quoted;
    long long line = 0;
};

// Reads RFC 4180 records: fields separated by commas, records by CRLF or
// LF; a quoted field may hold commas, doubled quotes and line breaks.
class CsvReader {
public:
    // Characters come straight from the stream's buffer (the stream's own
    // get() costs a sentry per character).
    explicit CsvReader(std::istream& in) : m_in(in), m_buf(in.rdbuf()) {
        // A UTF-8 byte order mark is not part of the first column's name.
        if (m_buf->sgetc() == 0xEF) {
            char bom[3];
            m_in.read(bom, 3);
            if (!(bom[0] == '\xEF' && bom[1] == '\xBB' && bom[2] == '\xBF')) {
                m_in.clear();
                m_in.seekg(0);
            }
        }
    }

    // False at the end of the file. An unclosed quote is an error in `error`.
    // The record's strings are reused from the last record (no allocation
    // per field once they have grown).
    bool Next(Record& r, std::string& error) {
        std::size_t n = 0;
        auto nextField = [&] {
            if (n == r.fields.size()) {
                r.fields.emplace_back();
                r.quoted.push_back(false);
            }
            r.fields[n].clear();
            r.quoted[n] = false;
            ++n;
        };
        auto done = [&] {
            r.fields.resize(n);
            r.quoted.resize(n);
            return true;
        };
        nextField();
        r.line = m_line;
        int c = m_buf->sbumpc();
        if (c == std::char_traits<char>::eof()) return false;
        bool inQuotes = false;
        bool afterQuote = false;
        for (;; c = m_buf->sbumpc()) {
            if (c == std::char_traits<char>::eof()) {
                if (inQuotes) {
                    error = "line " + std::to_string(r.line) + ": a quoted field is not closed before the end of the file";
                    return false;
                }
                return done();
            }
            if (c == '\n') ++m_line;
            if (inQuotes) {
                if (c == '"') {
                    if (m_buf->sgetc() == '"') {
                        r.fields[n - 1] += '"';
                        m_buf->sbumpc();
                    } else {
                        inQuotes = false;
                        afterQuote = true;
                    }
                } else {
                    r.fields[n - 1] += static_cast<char>(c);
                }
                continue;
            }
            if (c == ',') {
                nextField();
                afterQuote = false;
            } else if (c == '\n') {
                return done();
            } else if (c == '\r' && m_buf->sgetc() == '\n') {
                // the LF ends the record
            } else if (c == '"' && r.fields[n - 1].empty() && !afterQuote) {
                inQuotes = true;
                r.quoted[n - 1] = true;
            } else {
                r.fields[n - 1] += static_cast<char>(c);
            }
        }
    }

private:
    std::istream& m_in;
    std::streambuf* m_buf;
    long long m_line = 1;
};

// The value of a field for a column: an empty unquoted field is NULL, 0x
// followed by hex digits fills a binary column with bytes, anything else is
// the text, typed as the column's values are.
bool FieldValue(const std::string& field, bool quoted, DataTypes type, CZVVariant& out, std::string& error) {
    if (field.empty() && !quoted) {
        out = CZVVariant();
        out.SetType(type);
        return true;
    }
    if (type == dtBinary && field.size() >= 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) {
        if (field.size() % 2 != 0) {
            error = "a binary value needs two hex digits per byte";
            return false;
        }
        std::vector<unsigned char> bytes;
        for (std::size_t i = 2; i < field.size(); i += 2) {
            char* end = nullptr;
            const std::string pair = field.substr(i, 2);
            const long v = std::strtol(pair.c_str(), &end, 16);
            if (*end != '\0') {
                error = "\"" + field + "\" is not a hex byte value";
                return false;
            }
            bytes.push_back(static_cast<unsigned char>(v));
        }
        out = CZVVariant(bytes.data(), static_cast<int>(bytes.size()), dtBinary);
        return true;
    }
    out = CZVVariant(zv::FromUtf8(field), type == dtBinary ? dtString : type);
    return true;
}

struct Progress {
    long long written = 0;
    long long refused = 0;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    bool shown = false;

    void Show(bool force) {
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - last < std::chrono::seconds(1)) return;
        std::cerr << "\rzvmssql: " << written << " rows written, " << refused << " refused" << std::flush;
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

// The server's text of a failure, without the driver's prefixes.
std::string ServerMessage(CZVException& e) {
    if (auto* m = dynamic_cast<CZVMSSQLAzureException*>(&e)) {
        for (const auto& r : m->GetDiagnostics())
            if (r.sqlState.rfind(u"01", 0) != 0 && !r.message.empty()) return zv::ToUtf8(r.message);
    }
    return zv::ToUtf8(e.GetErrMessage());
}

class Importer {
public:
    Importer(CZVMSSQLAzureDatabaseConnection& connection, CZVMSSQLAzureTable& table, std::vector<int> positions,
             Progress& progress, bool bulkCopy)
        : m_connection(connection), m_table(table), m_positions(std::move(positions)), m_progress(progress),
          m_bulkCopy(bulkCopy) {
        // A filter that holds for no row: the recordset is open on the table
        // without reading it.
        CZVMSSQLAzureFilterInfo none;
        none.SetUseSQLQuery(1);
        none.SetSQLQuery(u"1 = 0");
        m_rs.Create(&m_table, &none, 1);
        for (int c = 0; c < m_table.GetFieldCount(); ++c)
            m_types.push_back(static_cast<DataTypes>(m_table.GetField(c)->GetFieldInfo()->GetDataType()));
    }

    // Adds a record to the batch; false (and the reason) when its fields do
    // not make a row.
    bool Add(const Record& r, std::string& error) {
        if (r.fields.size() != m_positions.size()) {
            error = "it has " + std::to_string(r.fields.size()) + " fields, the header names " +
                    std::to_string(m_positions.size());
            return false;
        }
        // The columns the file does not name stay NULL here and are not
        // written (Write selects only the named ones).
        std::vector<CZVVariant> row(static_cast<std::size_t>(m_table.GetFieldCount()));
        for (std::size_t f = 0; f < m_positions.size(); ++f) {
            const int p = m_positions[f];
            if (!FieldValue(r.fields[f], r.quoted[f], m_types[p], row[p], error)) {
                error = zv::ToUtf8(m_table.GetFieldName(p)) + ": " + error;
                return false;
            }
        }
        m_rows.push_back(std::move(row));
        m_lines.push_back(r.line);
        return true;
    }

    std::size_t Pending() const { return m_rows.size(); }

    // Writes the batch; the library writes it whole or not at all. When the
    // server refuses it, its rows are written one by one, so that each
    // refused row is named with the server's reason.
    void Flush() {
        if (m_rows.empty()) return;
        bool written = false;
        try {
            Write(0, m_rows.size());
            written = true;
        } catch (CZVException&) {
        }
        if (written) {
            m_progress.written += static_cast<long long>(m_rows.size());
        } else {
            // The refused batch left nothing; its rows go one by one through
            // INSERT, so that the good ones are stored and each bad one is
            // named with the server's reason.
            m_rs.SetBulkCopy(0);
            for (std::size_t i = 0; i < m_rows.size(); ++i) {
                try {
                    Write(i, 1);
                    ++m_progress.written;
                } catch (CZVException& e) {
                    ++m_progress.refused;
                    m_progress.Message() << "zvmssql: line " << m_lines[i] << " refused: " << ServerMessage(e)
                                         << std::endl;
                }
            }
            m_rs.SetBulkCopy(m_bulkCopy ? 1 : 0);
        }
        m_rows.clear();
        m_lines.clear();
        m_progress.Show(false);
    }

private:
    void Write(std::size_t first, std::size_t count) {
        std::vector<CZVVariant*> rows;
        for (std::size_t i = first; i < first + count; ++i) rows.push_back(m_rows[i].data());
        // The columns the file names are written (AddBulk deselects every
        // column); the others keep their server defaults.
        // The bulk mode again (AddBulk fills the array it is given with the
        // defaults, so a scratch row): a retry follows a finished Update.
        std::vector<CZVVariant> scratch(static_cast<std::size_t>(m_table.GetFieldCount()));
        m_rs.SetBulkCopy(m_bulkCopy && count > 1 ? 1 : 0);
        m_rs.AddBulk(scratch.data());
        for (int p : m_positions) m_table.GetField(p)->GetFieldInfo()->SetSelected(1);
        m_rs.SetBulkRows(rows);
        m_rs.Update(1);
        for (const auto& cut : m_rs.GetTextCuts())
            m_progress.Message() << "zvmssql: line " << m_lines[first + cut.row] << ": "
                                 << zv::ToUtf8(m_table.GetFieldName(cut.column)) << " cut from " << cut.length
                                 << " to " << cut.cutTo << " characters" << std::endl;
    }

    CZVMSSQLAzureDatabaseConnection& m_connection;
    CZVMSSQLAzureTable& m_table;
    std::vector<int> m_positions;  // the table column of each field
    Progress& m_progress;
    bool m_bulkCopy;
    CZVMSSQLAzureRecordset m_rs;
    std::vector<DataTypes> m_types;
    std::vector<std::vector<CZVVariant>> m_rows;
    std::vector<long long> m_lines;
};

int Import(zvapp::Options& options) {
    std::u16string schema, name;
    long batch = 0;
    if (!zvapp::TableArgument(options, schema, name) || !zvapp::RowCountOption(options, "batch", 1000, 100000, batch))
        return 2;
    std::ifstream file(options.positional[1], std::ios::binary);
    if (!file) {
        std::cerr << "zvmssql: cannot read " << options.positional[1] << std::endl;
        return 1;
    }

    CZVMSSQLAzureDatabaseConnection connection;
    zvapp::OpenConnection(options, connection);
    CZVMSSQLAzureTable table;
    table.Create(connection.GetTableSet(), name, schema, 0);
    if (table.GetFieldCount() == 0) {
        std::cerr << "zvmssql: there is no table " << zv::ToUtf8(zv::BracketName(schema)) << "."
                  << zv::ToUtf8(zv::BracketName(name)) << std::endl;
        return 1;
    }

    CsvReader reader(file);
    Record header;
    std::string error;
    if (!reader.Next(header, error)) {
        std::cerr << "zvmssql: " << (error.empty() ? "the file has no header row" : error) << std::endl;
        return 1;
    }
    std::vector<int> positions;
    for (const std::string& column : header.fields) {
        const int p = table.GetFieldIndexByName(zv::FromUtf8(column));
        if (p < 0) {
            std::cerr << "zvmssql: the table has no column \"" << column << "\"" << std::endl;
            return 1;
        }
        for (int seen : positions)
            if (seen == p) {
                std::cerr << "zvmssql: the header names \"" << column << "\" twice" << std::endl;
                return 1;
            }
        positions.push_back(p);
    }

    Progress progress;
    Importer importer(connection, table, positions, progress, !options.Switch("insert"));
    Record record;
    while (reader.Next(record, error)) {
        if (record.fields.size() == 1 && record.fields[0].empty() && !record.quoted[0]) continue;  // a blank line
        std::string why;
        if (!importer.Add(record, why)) {
            ++progress.refused;
            progress.Message() << "zvmssql: line " << record.line << " refused: " << why << std::endl;
            continue;
        }
        if (importer.Pending() >= static_cast<std::size_t>(batch)) importer.Flush();
    }
    importer.Flush();
    if (progress.shown) std::cerr << "\n";
    if (!error.empty()) {
        std::cerr << "zvmssql: " << error << std::endl;
        std::cout << progress.written << " rows written, " << progress.refused << " rows refused" << std::endl;
        return 1;
    }
    std::cout << progress.written << " rows written, " << progress.refused << " rows refused" << std::endl;
    return progress.refused ? 1 : 0;
}

const zvapp::RegisterCommand kImport{{"import", "import TABLE FILE.csv [--batch ROWS] [--insert]",
                                      "load CSV rows (UTF-8, a header row naming the columns) into a table through "
                                      "the driver's bulk copy (INSERT statements with --insert or where it cannot "
                                      "carry the table), ROWS rows to a batch (1000 by default)",
                                      {"batch"}, {"insert"}, true, &Import, 2, 2}};

}  // namespace
