#pragma once

// Connection settings of the zvmssql tool, gathered from a settings file,
// the environment and the command line (later sources win).

#include <map>
#include <set>
#include <string>
#include <vector>

#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"

namespace zvapp {

struct Options {
    CZVMSSQLAzureDatabaseConnectionInfo settings;
    std::string settingsFile;  // --settings FILE (read)
    std::string saveFile;      // --save FILE (written by "settings")
    std::vector<std::string> positional;          // arguments that are not options, in order
    std::map<std::string, std::string> values;    // the command's own --name VALUE options
    std::set<std::string> switches;               // the command's own --name flags that were given

    std::string Value(const std::string& name, const std::string& fallback = "") const {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
    bool Switch(const std::string& name) const { return switches.count(name) != 0; }
};

// Fills `out` from ZVMSSQL_* variables and the arguments after the command.
// `valueOptions` and `switches` name the command's own options besides the
// connection options. Returns false with a message in `error` on a bad
// option.
bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error,
                  const std::vector<std::string>& valueOptions = {}, const std::vector<std::string>& switches = {});

// The connection string with the password replaced by asterisks.
std::u16string MaskedConnectionString(const CZVMSSQLAzureDatabaseConnectionInfo& settings);

// The options part of "zvmssql help".
const char* OptionsHelpText();

}  // namespace zvapp
