// Splits zvmssql's scripts into batches on GO lines and reads them from files or standard input.
#include "app/ZVScript.h"

#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

namespace zvapp {

namespace {

// The repeat count when `line` is a GO line, else 0.
int GoLine(const std::string& line) {
    std::size_t i = 0;
    // A carriage return counts as a blank because SplitScript cuts lines at the line feed only, so
    // in a CRLF script it is still at the end of the line.
    auto blanks = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    };
    blanks();
    if (i + 2 > line.size() || std::toupper(static_cast<unsigned char>(line[i])) != 'G' ||
        std::toupper(static_cast<unsigned char>(line[i + 1])) != 'O')
        return 0;
    i += 2;
    const std::size_t afterGo = i;
    blanks();
    int count = 1;
    if (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
        if (i == afterGo) return 0;  // "GO5" is not a GO line
        long n = 0;
        // The bound keeps n from overflowing: reading stops once n reaches 1000000. GO 12345678
        // stops at 1234567, the 8 is left over and the line is not a GO line.
        while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && n < 1000000)
            n = n * 10 + (line[i++] - '0');
        // The result 0 means no match, so GO 0 stays in the batch as ordinary text.
        if (n < 1) return 0;
        count = static_cast<int>(n);
        blanks();
    }
    if (i == line.size()) return count;
    if (line.compare(i, 2, "--") == 0) return count;  // "GO -- next part"
    return 0;
}

}  // namespace

std::vector<Batch> SplitScript(const std::string& text) {
    std::vector<Batch> batches;
    Batch current;
    long long lineNumber = 1;
    // What the scan is inside of at the start of each line: a GO line
    // counts only outside comments, literals and quoted names.
    enum class In { kCode, kBlockComment, kString, kBracket, kQuoted } in = In::kCode;
    int commentDepth = 0;
    // Closes the current batch and starts an empty one. A batch that holds only a comment is not
    // blank and is kept.
    auto finish = [&](int repeat) {
        bool blank = true;
        for (char c : current.sql)
            if (!std::isspace(static_cast<unsigned char>(c))) blank = false;
        if (!blank) {
            current.repeat = repeat;
            batches.push_back(current);
        }
        current = Batch();
    };
    std::size_t start = 0;
    // The test is <= so that empty text, or text ending in a line feed, still gets a last empty
    // line; find returns npos there and the loop ends.
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const int repeat = in == In::kCode ? GoLine(line) : 0;
        if (repeat > 0) {
            finish(repeat);
            // Blank lines after GO belong to the next batch, so it starts right here even when its
            // first statement comes later.
            current.firstLine = lineNumber + 1;
        } else {
            if (current.sql.empty()) current.firstLine = lineNumber;
            current.sql += line;
            if (end != std::string::npos) current.sql += '\n';
            for (std::size_t i = 0; i < line.size(); ++i) {
                const char c = line[i];
                const char next = i + 1 < line.size() ? line[i + 1] : '\0';
                switch (in) {
                case In::kCode:
                    // The state stays kCode, since this comment ends with its line; a quote or
                    // bracket inside it opens nothing.
                    if (c == '-' && next == '-') i = line.size();  // the rest of the line is a comment
                    else if (c == '/' && next == '*') in = In::kBlockComment, commentDepth = 1, ++i;
                    else if (c == '\'') in = In::kString;
                    else if (c == '[') in = In::kBracket;
                    else if (c == '"') in = In::kQuoted;
                    break;
                case In::kBlockComment:  // T-SQL block comments nest
                    if (c == '/' && next == '*') ++commentDepth, ++i;
                    else if (c == '*' && next == '/') {
                        ++i;
                        if (--commentDepth == 0) in = In::kCode;
                    }
                    break;
                case In::kString:  // '' is a quote inside the literal
                    if (c == '\'') {
                        if (next == '\'') ++i;
                        else in = In::kCode;
                    }
                    break;
                case In::kBracket:
                    // Inside brackets ]] stands for one ] and the name goes on: [a]]b] is a single
                    // name.
                    if (c == ']') {
                        if (next == ']') ++i;
                        else in = In::kCode;
                    }
                    break;
                case In::kQuoted:
                    if (c == '"') {
                        if (next == '"') ++i;
                        else in = In::kCode;
                    }
                    break;
                }
            }
        }
        if (end == std::string::npos) break;
        start = end + 1;
        ++lineNumber;
    }
    // The text after the last GO runs once; finish drops it when it is blank.
    finish(1);
    return batches;
}

namespace {

// The batch's first two words, upper-cased, after blanks and comments.
std::vector<std::string> FirstWords(const std::string& sql, std::size_t count) {
    // The scan stops at the first character that is not a blank, a comment or part of a word, so
    // fewer than `count` words can come back: CREATE [x] gives only CREATE.
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < sql.size() && words.size() < count) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (sql.compare(i, 2, "--") == 0) {
            i = sql.find('\n', i);
            if (i == std::string::npos) break;
        } else if (sql.compare(i, 2, "/*") == 0) {
            // Depth is counted because block comments nest, as in SplitScript; an unclosed one
            // runs to the end of the text.
            int depth = 0;
            do {
                if (sql.compare(i, 2, "/*") == 0) ++depth, i += 2;
                else if (sql.compare(i, 2, "*/") == 0) --depth, i += 2;
                else ++i;
            } while (i < sql.size() && depth > 0);
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            std::string word;
            while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_'))
                word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
            words.push_back(word);
        } else {
            break;
        }
    }
    return words;
}

}  // namespace

std::string RunnableText(const std::string& sql, bool& marked) {
    // Four words are needed because CREATE OR ALTER PROC names its kind in the fourth. Dropping OR
    // ALTER leaves CREATE PROC, so one test serves both forms.
    std::vector<std::string> w = FirstWords(sql, 4);
    if (w.size() >= 3 && w[0] == "CREATE" && w[1] == "OR" && w[2] == "ALTER") w.erase(w.begin() + 1, w.begin() + 3);
    static const char* const kAlone[] = {"PROC", "PROCEDURE", "VIEW", "FUNCTION", "TRIGGER", "SCHEMA", "RULE", "DEFAULT"};
    if (w.size() >= 2 && (w[0] == "CREATE" || w[0] == "ALTER"))
        for (const char* kind : kAlone)
            if (w[1] == kind) {
                marked = false;
                return sql;
            }
    marked = true;
    // On the same line as the batch's first: the server's line numbers stay the script's.
    return std::string("SELECT 1 AS ") + kBatchStartColumn + "; " + sql;
}

bool ReadInput(const std::string& name, std::string& text, std::string& error) {
    if (name == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        error = "cannot read " + name;
        return false;
    }
    std::ostringstream all;
    all << file.rdbuf();
    // An empty file is not an error: inserting no characters sets the fail bit of `all`, but str()
    // still returns an empty text.
    text = all.str();
    return true;
}

}  // namespace zvapp
