#pragma once

// The CSV convention of zvmssql, one for export, query --csv and import
// (RFC 4180: fields separated by commas, records by CRLF; a field with a
// comma, a quote or a line break is quoted with its quotes doubled):
//   - NULL is an unquoted empty field;
//   - an empty text is a quoted empty field: "";
//   - bytes are 0x followed by two hex digits a byte; 0x alone is no bytes;
//   - every line is a record, an empty line included (in a one-column file
//     it is that column's NULL).

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace zvapp::csv {

// The help text of the convention, for the commands that read or write CSV.
const char* ConventionText();

// Appends one field: `text` null is NULL.
void AppendField(std::string& line, const std::string* text);
inline void AppendField(std::string& line, const std::string& text) { AppendField(line, &text); }

// "0x" and two upper-case hex digits a byte.
std::string HexBytes(const std::uint8_t* bytes, std::size_t length);

// Reads "0x..." back into bytes; false when it is not that form.
bool ReadHexBytes(const std::string& text, std::vector<std::uint8_t>& bytes);

// One record of a file: its fields (UTF-8), whether each was quoted, and the
// line it starts on.
struct Record {
    std::vector<std::string> fields;
    std::vector<bool> quoted;
    long long line = 0;
};

// A character set of the value type by name ("utf-8", "windows-1250",
// "iso-8859-2", "cp866", "koi8-r", ...) or code ("8"); 0 when unknown.
int CharsetByName(const std::string& name);
// The names CharsetByName knows, for the help text.
const char* CharsetNames();

// Reads records of RFC 4180 CSV in the given character set (1: UTF-8, the
// default, or a single-byte set of the value type), converting every field
// to UTF-8.
class Reader {
public:
    enum class Outcome {
        kRecord,   // a record was read
        kRefused,  // a record was read but cannot be taken (error says why, with its column)
        kEnd,      // the end of the file
        kBroken,   // the file cannot be read on (error says why: an unclosed quote)
    };

    Reader(std::istream& in, int charset);

    Outcome Next(Record& record, std::string& error);

    // Names the columns in messages from the next record on ("column 3 (t)").
    void SetNames(std::vector<std::string> names) { m_names = std::move(names); }

    // The line the next record starts on.
    long long Line() const { return m_line; }

private:
    bool Convert(Record& record, std::string& error) const;
    std::string Column(std::size_t index) const;

    std::istream& m_in;
    int m_charset;
    long long m_line = 1;
    std::vector<std::string> m_names;
};

}  // namespace zvapp::csv
