#pragma once

// Scripts for zvmssql query: text split into batches on GO lines, as sqlcmd
// splits them, and the files and streams they come from.

#include <string>
#include <vector>

namespace zvapp {

struct Batch {
    std::string sql;
    long long firstLine = 1;  // the script line the batch starts on
    int repeat = 1;           // "GO 3" runs the batch three times
};

// Splits a script on lines that hold GO alone (any case, blanks around it,
// optionally a repeat count and a -- comment), outside block comments,
// string literals and bracketed or quoted names. Batches of blanks only are
// left out.
std::vector<Batch> SplitScript(const std::string& text);

// Reads a whole file, or standard input for "-". False (and the reason in
// `error`) when it cannot be read.
bool ReadInput(const std::string& name, std::string& text, std::string& error);

}  // namespace zvapp
