#pragma once

// An output of zvmssql that replaces its file only when the work succeeded:
// the text goes to a temporary file beside it, renamed over the file by
// Commit; without Commit (a failure, an exception) the temporary file is
// removed and an existing file keeps its old content. "-" (or no name) is
// standard output.

#include <fstream>
#include <ostream>
#include <string>

namespace zvapp {

// Removes the temporary files of every open OutputFile: for the tool's
// exits that skip the destructors (a time-out the server never confirmed).
void RemoveTemporaryFiles();

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False (and the reason in `error`) when the temporary file cannot be made.
    bool Open(const std::string& name, std::string& error);
    std::ostream& Stream();
    bool ToStandardOutput() const { return m_temp.empty(); }
    // What to call the output in messages: the file name or "standard output".
    std::string Name() const;
    // Flushes and puts the file in place; false (and the reason) when writing failed.
    bool Commit(std::string& error);

private:
    std::string m_name;
    std::string m_temp;
    std::ofstream m_file;
    bool m_committed = false;
};

}  // namespace zvapp
