#pragma once

// Connection settings of the zvmssql tool, gathered from a settings file,
// the environment and the command line (later sources win).

#include <string>
#include <vector>

#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"

namespace zvapp {

struct Options {
    CZVMSSQLAzureDatabaseConnectionInfo settings;
    std::string settingsFile;  // --settings FILE (read)
    std::string saveFile;      // --save FILE (written by "settings")
};

// Fills `out` from ZVMSSQL_* variables and the arguments after the command.
// Returns false with a message in `error` on a bad option.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error);

// The connection string with the password replaced by asterisks.
std::u16string MaskedConnectionString(const CZVMSSQLAzureDatabaseConnectionInfo& settings);

// The text of "zvmssql help".
const char* HelpText();

}  // namespace zvapp
