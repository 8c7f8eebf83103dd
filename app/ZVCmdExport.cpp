// zvmssql export: writes a table's rows as CSV (RFC 4180, UTF-8) in key order, streamed by one statement or read page by page.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ZVAppCommand.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "zvCoreMSSQLAzure.h"

namespace {

// One CSV field: quoted when it holds a comma, a quote or a line break,
// with quotes doubled; NULL is an empty field, bytes are written as 0x hex.
// Numbers and dates (held as ASCII) and UTF-8 text are written straight
// from the value; UTF-16 text is converted once, without a copy first.
void WriteField(std::string& line, CZVVariant* value) {
    if (!value || value->IsNull()) return;
    std::string converted;
    std::string_view text;
    const unsigned char* data = value->GetData();
    const std::size_t length = value->GetLength() > 0 ? static_cast<std::size_t>(value->GetLength()) : 0;
    if (value->GetType() == dtBinary && value->GetCharSet() != csUTF16) {
        static const char kHex[] = "0123456789ABCDEF";
        line += "0x";
        for (std::size_t i = 0; data && i < length; ++i) {
            line += kHex[data[i] >> 4];
            line += kHex[data[i] & 0x0f];
        }
        return;
    }
    if (value->GetCharSet() == csASCII || value->GetCharSet() == csUTF8) {
        text = std::string_view(reinterpret_cast<const char*>(data), length);
    } else if (value->GetCharSet() == csUTF16) {
        converted = zv::ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(data), length / 2));
        text = converted;
    } else {
        converted = zv::ToUtf8(value->GetStringValue());
        text = converted;
    }
    bool quote = false;
    for (char c : text)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    if (!quote) {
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

int Export(zvapp::Options& options) {
    if (options.positional.size() != 1) {
        std::cerr << "zvmssql: export needs one TABLE (name, schema.name or [schema].[name])" << std::endl;
        return 2;
    }
    std::u16string schema, name;
    long pageRows = 0;
    if (!zvapp::TableArgument(options, schema, name) || !zvapp::RowCountOption(options, "page", 5000, 1000000, pageRows))
        return 2;
    const int pageSize = static_cast<int>(pageRows);
    const std::string outName = options.Value("out");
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
    long long rows = 0;
    const auto start = std::chrono::steady_clock::now();
    auto lastReport = start;
    bool reported = false;
    auto writeRows = [&] {
        for (; !rs.GetEOF(); rs.MoveNext()) {
            line.clear();
            for (int c = 0; c < columns; ++c) {
                if (c) line += ',';
                WriteField(line, rs.GetFieldValue(c));
            }
            line += "\r\n";
            out << line;
            // Long tables say how far they are, once a second at most.
            if ((++rows & 0xFFF) == 0) {
                const auto now = std::chrono::steady_clock::now();
                if (now - lastReport >= std::chrono::seconds(1)) {
                    std::cerr << "\rzvmssql: " << rows << " rows exported" << std::flush;
                    lastReport = now;
                    reported = true;
                }
            }
        }
    };
    if (options.Value("page").empty()) {
        // The whole table: one statement in key order, streamed.
        rs.CreateStream(&table);
        writeRows();
    } else {
        rs.SetQuantizationParameters(static_cast<unsigned>(pageSize));
        for (int more = 1; more;) {
            more = rs.GetNextRecordset(&table, nullptr, 1);
            writeRows();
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

const zvapp::RegisterCommand kExport{{"export", "export TABLE [--out FILE] [--page ROWS]",
                                      "write a table's rows as CSV (UTF-8, RFC 4180) in key order, streamed by one "
                                      "statement (--page: in pages of ROWS rows, one statement each)",
                                      {"out", "page"}, {}, true, &Export, 1, 1}};

}  // namespace
