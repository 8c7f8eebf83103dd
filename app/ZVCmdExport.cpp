// zvmssql export: writes a table's rows as CSV (RFC 4180, UTF-8), read page by page in key order.

#include <chrono>
#include <cstdio>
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

// One CSV field: quoted when it holds a comma, a quote or a line break,
// with quotes doubled; NULL is an empty field, bytes are written as 0x hex.
void WriteField(std::string& line, CZVVariant* value) {
    if (!value || value->IsNull()) return;
    std::string text;
    if (value->GetType() == dtBinary && value->GetCharSet() != csUTF16) {
        int length = 0;
        const unsigned char* bytes = value->GetBinary(length);
        static const char kHex[] = "0123456789ABCDEF";
        text = "0x";
        for (int i = 0; bytes && i < length; ++i) {
            text += kHex[bytes[i] >> 4];
            text += kHex[bytes[i] & 0x0f];
        }
    } else {
        text = zv::ToUtf8(value->GetStringValue());
    }
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        line += text;
        return;
    }
    line += '"';
    for (char c : text) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

struct {
    std::string table;
    std::string out;
    long page = 5000;
} args;

void Declare(CLI::App& app) {
    app.add_option("TABLE", args.table, "the table: name, schema.name or [schema].[name]")->required();
    app.add_option("-o,--out", args.out, "the file to write (standard output when not given)");
    app.add_option("--page", args.page, "rows read per statement (5000)")->check(CLI::Range(1L, 1000000L));
}

int Export(zvapp::Options& options) {
    std::u16string schema, name;
    if (!zvapp::TableArgument(options, args.table, schema, name)) return 2;
    const int pageSize = static_cast<int>(args.page);
    const std::string outName = args.out;
    std::ofstream file;
    if (!outName.empty()) {
        file.open(outName, std::ios::binary | std::ios::trunc);
        if (!file) {
            std::cerr << "zvmssql: cannot write " << outName << std::endl;
            return 1;
        }
    }
    std::ostream& out = outName.empty() ? std::cout : file;

    CZVMSSQLAzureDatabaseConnection connection;
    zvapp::OpenConnection(options, connection);
    CZVMSSQLAzureTable table;
    table.Create(connection.GetTableSet(), name, schema, 0);
    const int columns = table.GetFieldCount();
    if (columns == 0) {
        std::cerr << "zvmssql: there is no table " << zv::ToUtf8(zv::BracketName(schema)) << "."
                  << zv::ToUtf8(zv::BracketName(name)) << std::endl;
        return 1;
    }
    std::string line;
    for (int c = 0; c < columns; ++c) {
        if (c) line += ',';
        CZVVariant header(table.GetFieldName(c), dtString);
        WriteField(line, &header);
    }
    line += "\r\n";
    out << line;

    CZVMSSQLAzureRecordset rs;
    rs.SetQuantizationParameters(static_cast<unsigned>(pageSize));
    long long rows = 0;
    const auto start = std::chrono::steady_clock::now();
    auto lastReport = start;
    bool reported = false;
    for (int more = 1; more;) {
        more = rs.GetNextRecordset(&table, nullptr, 1);
        for (; !rs.GetEOF(); rs.MoveNext()) {
            line.clear();
            for (int c = 0; c < columns; ++c) {
                if (c) line += ',';
                WriteField(line, rs.GetFieldValue(c));
            }
            line += "\r\n";
            out << line;
            ++rows;
        }
        // Long tables say how far they are, once a second at most.
        const auto now = std::chrono::steady_clock::now();
        if (more && now - lastReport >= std::chrono::seconds(1)) {
            std::cerr << "\rzvmssql: " << rows << " rows exported" << std::flush;
            lastReport = now;
            reported = true;
        }
    }
    out.flush();
    if (!out) {
        std::cerr << (reported ? "\n" : "") << "zvmssql: writing the rows failed" << std::endl;
        return 1;
    }
    if (reported) std::cerr << "\rzvmssql: " << rows << " rows exported" << std::endl;
    connection.Close();
    return 0;
}

const zvapp::RegisterCommand kExport{{"export",
                                      "write a table's rows as CSV (UTF-8, RFC 4180), read in pages in key order",
                                      zvapp::kConnects, &Declare, &Export}};

}  // namespace
