// zvmssql query: runs a statement and prints each result as an aligned table or as CSV, streaming the rows.

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "app/ZVAppCommand.h"
#include "connection/ZVAccessErrors.h"
#include "frame/ZVString.h"
#include "zvCoreMSSQLAzure.h"

namespace {

// Rows buffered to size the table's columns before the rest streams; a
// later longer value widens only its own line.
constexpr std::size_t kSizingRows = 200;
constexpr std::size_t kMaxWidth = 60;

struct Cell {
    std::string text;
    bool null = false;
};

Cell CellOf(const ZVAdoValue& v) {
    Cell c;
    if (v.IsEmptyOrNull()) {
        c.null = true;
        return c;
    }
    if (v.IsByteArray()) {
        static const char kHex[] = "0123456789ABCDEF";
        c.text = "0x";
        for (std::uint8_t b : v.BytesRef()) {
            c.text += kHex[b >> 4];
            c.text += kHex[b & 0x0f];
        }
        return c;
    }
    if (v.Type() == VT_BOOL) {
        c.text = v.GetBool() ? "1" : "0";
        return c;
    }
    c.text = zv::ToUtf8(v.ToString());
    return c;
}

// Characters on screen: UTF-8 lead bytes.
std::size_t Width(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
}

// RFC 4180: quoted when it holds a comma, a quote or a line break, quotes
// doubled; NULL is an empty field.
std::string CsvField(const Cell& c) {
    if (c.null) return {};
    if (c.text.find_first_of(",\"\r\n") == std::string::npos) return c.text;
    std::string out = "\"";
    for (char ch : c.text) {
        out += ch;
        if (ch == '"') out += '"';
    }
    return out + "\"";
}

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

class Printer {
public:
    Printer(std::ostream& out, bool csv) : m_out(out), m_csv(csv) {}

    // Prints one open recordset to its end; returns its row count.
    long Print(ZVAdoRecordset& rs) {
        ZVAdoFields fields = rs.GetFields();
        const long n = fields.GetCount();
        m_names.clear();
        m_right.clear();
        for (long i = 0; i < n; ++i) {
            m_names.push_back(zv::ToUtf8(fields.GetItem(i).GetName()));
            m_right.push_back(IsNumeric(fields.GetItem(i).GetType()));
        }
        long rows = 0;
        std::vector<std::vector<Cell>> sizing;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::vector<Cell> row;
            row.reserve(static_cast<std::size_t>(n));
            for (long i = 0; i < n; ++i) row.push_back(CellOf(rs.GetValueRef(i)));
            ++rows;
            if (m_csv) {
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
        if (m_csv) {
            if (rows == 0) Header();
        } else if (rows == 0 || sizing.size() < kSizingRows) {
            Flush(sizing);
        }
        return rows;
    }

private:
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
            for (std::size_t i = 0; i < m_names.size(); ++i) line += (i ? "," : "") + CsvField({m_names[i], false});
            m_out << line << "\r\n";
            return;
        }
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
            std::string text = row[i].null ? "NULL" : row[i].text;
            for (char& ch : text)
                if (ch == '\r' || ch == '\n' || ch == '\t') ch = ' ';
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

void PrintCounts(const std::vector<long>& counts, bool csv) {
    if (csv) return;
    for (long c : counts) std::cout << "(" << c << (c == 1 ? " row affected)" : " rows affected)") << "\n";
}

struct {
    std::string sql;
    bool csv = false;
} args;

void Declare(CLI::App& app) {
    app.add_option("SQL", args.sql, "the statements to run")->required();
    app.add_flag("--csv", args.csv, "print results as CSV");
}

int Query(zvapp::Options& options) {
    const std::u16string sql = zv::FromUtf8(args.sql);
    const bool csv = args.csv;
    CZVMSSQLAzureDatabaseConnection connection;
    zvapp::OpenConnection(options, connection);
    try {
        ZVAdoConnection ado = connection.GetMSSQL();
        ZVAdoRecordset rs;
        rs.Open(sql, ado, adOpenForwardOnly, adLockReadOnly, adCmdText);
        PrintCounts(ado.GetLastRowCounts(), csv);  // statements before the first result set
        Printer printer(std::cout, csv);
        bool first = true;
        while (!rs.IsNull()) {
            long affected = -1;
            if (rs.GetState() == adStateOpen) {
                if (!first && !csv) std::cout << "\n";
                const long rows = printer.Print(rs);
                if (!csv) std::cout << "(" << rows << (rows == 1 ? " row)" : " rows)") << "\n";
                first = false;
            }
            rs = rs.NextRecordset(&affected);
            if (!rs.IsNull() && rs.GetState() != adStateOpen && affected >= 0) PrintCounts({affected}, csv);
        }
        std::cout.flush();
    } catch (const CZVComError& e) {
        // The server's message and its records, as the library reports an
        // access-layer failure (error number -48).
        std::cout.flush();
        CZVMSSQLAzureException error = zv::ToLibraryException(e);
        zvapp::ReportError(error);
        return 1;
    }
    connection.Close();
    return 0;
}

const zvapp::RegisterCommand kQuery{{"query",
                                     "run statements and print their results as aligned tables (--csv: RFC 4180 "
                                     "CSV), with the row count or the rows affected",
                                     zvapp::kConnects, &Declare, &Query}};

}  // namespace
