// zvmssql export: writes a table's rows (in key order, streamed or page by page), a view's or a query's as CSV, replacing the file only on success.

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ado/ZVProvider.h"
#include "app/ZVAppCommand.h"
#include "app/ZVCsv.h"
#include "app/ZVOutputFile.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "connection/ZVAccessErrors.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "zvCoreMSSQLAzure.h"

namespace {

struct {
    std::string table;
    std::string query;
    std::string out;
    long page = 0;  // 0: the whole table streamed by one statement
} args;

void Declare(CLI::App& app) {
    app.add_option("SOURCE", args.table,
                   "the table or view: name, schema.name or [schema].[name] (a table is read in key order by one "
                   "streamed statement)");
    app.add_option("-Q,--query", args.query, "export the first result set of this query instead of a table or view");
    app.add_option("-o,--out", args.out,
                   "the file to write ('-' or not given: standard output); it is replaced only when the export succeeds")
        ->type_name("FILE");
    app.add_option("--page", args.page, "read a table page by page, this many rows a statement (each page a new statement)")
        ->check(CLI::Range(1L, 1000000L));
}

// The rows on their way into the CSV output, with the progress shown on a
// terminal.
class CsvSink {
public:
    CsvSink(std::ostream& out, bool progress) : m_out(out), m_progress(progress) {}

    void Header(const std::vector<std::string>& names) {
        std::string line;
        for (std::size_t c = 0; c < names.size(); ++c) {
            if (c) line += ',';
            zvapp::csv::AppendField(line, names[c]);
        }
        m_out << line << "\r\n";
    }
    // One row: each field's text, null for NULL.
    void Row(const std::vector<const std::string*>& fields) {
        m_line.clear();
        for (std::size_t c = 0; c < fields.size(); ++c) {
            if (c) m_line += ',';
            zvapp::csv::AppendField(m_line, fields[c]);
        }
        m_line += "\r\n";
        m_out << m_line;
        ++m_rows;
        if (m_progress && (m_rows & 1023) == 0) Show(false);
    }
    long long Rows() const { return m_rows; }
    void EndProgress() {
        if (m_shown) std::cerr << "\n";
        m_shown = false;
    }

private:
    void Show(bool force) {
        const auto now = std::chrono::steady_clock::now();
        if (!force && now - m_last < std::chrono::seconds(1)) return;
        const double seconds = std::chrono::duration<double>(now - m_start).count();
        std::cerr << "\rzvmssql: " << m_rows << " rows exported";
        if (seconds > 0) std::cerr << ", " << static_cast<long long>(m_rows / seconds) << " rows/s";
        std::cerr << std::flush;
        m_last = now;
        m_shown = true;
    }

    std::ostream& m_out;
    bool m_progress;
    bool m_shown = false;
    long long m_rows = 0;
    std::string m_line;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_last = m_start;
};

// The text of a table recordset's value for the CSV: null for NULL, bytes as
// 0x hex. Numbers and dates (held as ASCII) and UTF-8 text are taken as they
// are held, UTF-16 text converted without a copy first.
const std::string* FieldText(CZVVariant* value, std::string& text) {
    if (!value || value->IsNull()) return nullptr;
    const unsigned char* data = value->GetData();
    const std::size_t length = value->GetLength() > 0 ? static_cast<std::size_t>(value->GetLength()) : 0;
    if (value->GetType() == dtBinary && value->GetCharSet() != csUTF16) {
        text = zvapp::csv::HexBytes(data, data ? length : 0);
    } else if (value->GetCharSet() == csASCII || value->GetCharSet() == csUTF8) {
        text.assign(reinterpret_cast<const char*>(data), length);
    } else if (value->GetCharSet() == csUTF16) {
        text = zv::ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(data), length / 2));
    } else {
        text = zv::ToUtf8(value->GetStringValue());
    }
    return &text;
}

// The text of a query cursor's value, the same way.
const std::string* FieldText(const ZVAdoValue& value, std::string& text) {
    if (value.IsEmptyOrNull()) return nullptr;
    if (value.IsByteArray()) {
        const auto& bytes = value.BytesRef();
        text = zvapp::csv::HexBytes(bytes.data(), bytes.size());
    } else if (value.Type() == VT_BOOL) {
        text = value.GetBool() ? "1" : "0";
    } else {
        text = zv::ToUtf8(value.ToString());
    }
    return &text;
}

// A table's rows in key order: one streamed statement, or page by page
// with --page. Returns false when there is no such table (nothing was
// written then).
bool ExportTable(const zvapp::Options& options, CZVMSSQLAzureDatabaseConnection& connection,
                 const std::u16string& schema, const std::u16string& name, CsvSink& sink) {
    CZVMSSQLAzureTable table;
    table.Create(connection.GetTableSet(), name, schema, 0);
    const int columns = table.GetFieldCount();
    if (columns == 0) return false;
    std::vector<std::string> names;
    for (int c = 0; c < columns; ++c) names.push_back(zv::ToUtf8(table.GetFieldName(c)));
    sink.Header(names);

    CZVMSSQLAzureRecordset rs;
    std::vector<std::string> texts(static_cast<std::size_t>(columns));
    std::vector<const std::string*> fields(static_cast<std::size_t>(columns));
    auto rows = [&] {
        for (; !rs.GetEOF(); rs.MoveNext()) {
            for (int c = 0; c < columns; ++c) fields[c] = FieldText(rs.GetFieldValue(c), texts[c]);
            sink.Row(fields);
        }
    };
    if (args.page == 0) {
        // The whole table: one statement in key order whose rows stream.
        zvapp::TimeLimit limit(options, connection.GetMSSQL());
        rs.CreateStream(&table);
        rows();
        return true;
    }
    rs.SetQuantizationParameters(static_cast<unsigned>(args.page));
    for (int more = 1; more;) {
        {
            zvapp::TimeLimit limit(options, connection.GetMSSQL());
            more = rs.GetNextRecordset(&table, nullptr, 1);
        }
        rows();
    }
    return true;
}

// The first result set of a query (a view is read with SELECT *). Throws
// the failure of the query.
void ExportQuery(const zvapp::Options& options, ZVAdoConnection ado, const std::u16string& sql, CsvSink& sink) {
    zvapp::TimeLimit limit(options, ado);
    std::unique_ptr<zv::ProviderCursor> cursor = ado.ExecuteScript(sql);
    auto fail = [&](const ZVDiagnosticRecords& records) {
        std::u16string text;
        for (const auto& r : records)
            if (r.sqlState.rfind(u"01", 0) != 0) text += (text.empty() ? u"" : u"\n") + r.message;
        throw CZVMSSQLAzureException(limit.RanOut() ? zv::FromUtf8(limit.Reason()) : text, 0, records);
    };
    while (!cursor->AtEnd() && !cursor->HasResultSet()) {
        if (const ZVDiagnosticRecords* f = cursor->Failure()) fail(*f);
        cursor->NextResult();
    }
    if (cursor->AtEnd()) throw CZVMSSQLAzureException(u"The query gave no result set to export.", 0);
    std::vector<std::string> names;
    for (const auto& column : cursor->Columns()) names.push_back(zv::ToUtf8(column.name));
    sink.Header(names);
    const std::size_t n = names.size();
    std::vector<std::string> texts(n);
    std::vector<const std::string*> fields(n);
    std::vector<zv::ProviderRow> block;
    while (cursor->Fetch(block, 512) > 0) {
        for (const zv::ProviderRow& row : block) {
            for (std::size_t c = 0; c < n; ++c) fields[c] = FieldText(row[c], texts[c]);
            sink.Row(fields);
        }
        block.clear();
    }
    if (const ZVDiagnosticRecords* f = cursor->Failure()) fail(*f);
    // The rest of the batch runs; a later failure fails the export too.
    while (cursor->NextResult())
        if (const ZVDiagnosticRecords* f = cursor->Failure()) fail(*f);
}

// True when the catalog knows an object of that name (a view, here).
bool ObjectExists(CZVMSSQLAzureDatabaseConnection& connection, const std::u16string& qualified) {
    CZVMSSQLAzureRecordsetQuery query;
    query.Create(&connection, u"SELECT OBJECT_ID(" + zv::TextLiteral(qualified, true) + u")",
                 CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
    CZVVariant* id = query.GetEOF() ? nullptr : query.GetFieldValue(0);
    return id && !id->IsNull();
}

int Export(zvapp::Options& options) {
    if (args.table.empty() == args.query.empty()) {
        std::cerr << "zvmssql: export needs a table or view, or -Q QUERY (one of them)\n(see zvmssql export --help)"
                  << std::endl;
        return 2;
    }
    std::u16string schema, name;
    if (!args.table.empty() && !zvapp::TableArgument(options, args.table, schema, name)) return 2;

    // The output stays untouched until the rows are all written: a
    // mistyped name or a refused login leaves an existing file as it was.
    zvapp::OutputFile output;
    std::string error;
    if (!output.Open(args.out, error)) {
        std::cerr << "zvmssql: " << error << std::endl;
        return 1;
    }
    CsvSink sink(output.Stream(), options.ShowProgress());
    CZVMSSQLAzureDatabaseConnection connection;
    try {
        zvapp::OpenConnection(options, connection);
        if (!args.query.empty()) {
            ExportQuery(options, connection.GetMSSQL(), zv::FromUtf8(args.query), sink);
        } else if (!ExportTable(options, connection, schema, name, sink)) {
            // Not a table: a view is read whole with one SELECT.
            const std::u16string qualified = zv::BracketName(schema) + u"." + zv::BracketName(name);
            if (!ObjectExists(connection, qualified)) {
                std::cerr << "zvmssql: there is no table or view " << zv::ToUtf8(qualified) << std::endl;
                return 1;
            }
            ExportQuery(options, connection.GetMSSQL(), u"SELECT * FROM " + qualified, sink);
        }
    } catch (CZVException& e) {
        sink.EndProgress();
        const std::string cause = zvapp::FailureCause(e);
        std::cerr << "zvmssql: error: the export stopped after " << sink.Rows() << " rows: "
                  << (cause.empty() ? zvapp::ErrorLine(e) : cause + " (" + zvapp::ErrorLine(e) + ")") << std::endl;
        if (!output.ToStandardOutput()) std::cerr << "zvmssql: " << output.Name() << " was left as it was" << std::endl;
        return 1;
    }
    sink.EndProgress();
    if (!output.Commit(error)) {
        std::cerr << "zvmssql: error: " << error << std::endl;
        return 1;
    }
    std::cerr << "zvmssql: " << sink.Rows() << (sink.Rows() == 1 ? " row" : " rows") << " exported to "
                  << output.Name() << std::endl;
    connection.Close();
    return 0;
}

const zvapp::RegisterCommand kExport{{"export",
                                      "write the rows of a table (in key order), a view or a query as "
                                      "CSV; the file is replaced only when the export succeeds",
                                      zvapp::kConnects, &Declare, &Export, zvapp::csv::ConventionText()}};

}  // namespace
