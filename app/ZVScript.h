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

// The marker column of the result set that RunnableText puts first.
inline constexpr char kBatchStartColumn[] = "zvmssql_batch_start";

// The text sent for a batch. FreeTDS's ODBC driver drops every result of a
// batch whose first statement fails ("SELECT 1/0; SELECT 3" gives the error
// and no 3, though the server ran both), but goes on past a failure after a
// first result: so a one-row result set named kBatchStartColumn comes first,
// on the batch's first line, which the caller passes over. Batches that must
// begin with their statement (CREATE or ALTER of a procedure, view,
// function, trigger, schema, rule or default) are sent as they are. The
// marker sets @@ROWCOUNT to 1 before the batch's first statement.
std::string RunnableText(const std::string& sql, bool& marked);

// Reads a whole file, or standard input for "-". False (and the reason in
// `error`) when it cannot be read.
bool ReadInput(const std::string& name, std::string& text, std::string& error);

}  // namespace zvapp
