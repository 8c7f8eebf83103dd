#pragma once

// Connection settings of the zvmssql tool, gathered from a settings file,
// the environment and the command line (later sources win), and the options
// every command shares (-q, -v).

#include <map>
#include <memory>
#include <set>
#include <string>

#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "frame/CZVSerializer.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace zvapp {

struct Options {
    CZVMSSQLAzureDatabaseConnectionInfo settings;
    std::string settingsFile;  // --settings FILE (read)
    std::string saveFile;      // --save FILE (written by "settings")
    long commandTimeout = 0;   // -t/--query-timeout: seconds a statement may run, 0 without end
    bool quiet = false;        // -q: only errors and the final summary
    bool verbose = false;      // -v: what the tool does, step by step
    // The settings the command line or the environment gave ("host",
    // "timeout", ...), so "settings --save" can say which it does not store.
    std::set<std::string> given;
    // Options given that a settings file does not keep (--driver, ...).
    std::set<std::string> notStored;

    // Progress lines (rate, rows done) go to standard error only when it is a
    // terminal and -q was not given; the final summary line always appears.
    bool ShowProgress() const;
};

// The connection options as parsed, before they are layered over the
// settings file and the environment.
struct ConnectionArguments {
    std::map<std::string, std::string> values;   // "host" -> text, one entry per named setting
    std::string settingsFile;
    std::string saveFile;
    std::string driver;
    std::string commandTimeout;
    bool passwordStdin = false;
    bool trustServerCertificate = false;
};

// Adds the connection options ("Connection" group) to a command that
// connects; `withSave` adds --save FILE (the settings command).
void AddConnectionOptions(CLI::App& app, ConnectionArguments& arguments, bool withSave);

// The connection options of a second database a command talks to (copy's
// and sync's target), under a prefix: --PREFIX-host, --PREFIX-database, ...
// and --PREFIX-settings FILE, in the help group `group`. Long forms only and
// no environment variables of their own.
void AddPrefixedConnectionOptions(CLI::App& app, const std::string& prefix, const std::string& group,
                                  ConnectionArguments& arguments);
// The second database's settings: its settings file when --PREFIX-settings
// names one, else a copy of `base` (the first database's settings as
// resolved: same server, same login), then the prefixed options given. Null
// with a message in `error` on a bad value or a missing file.
std::unique_ptr<CZVMSSQLAzureDatabaseConnectionInfo> ResolvePrefixedSettings(
    const CLI::App& command, const std::string& prefix, const ConnectionArguments& arguments,
    const CZVMSSQLAzureDatabaseConnectionInfo& base, std::string& error);

// Adds -q/--quiet and -v/--verbose.
void AddOutputOptions(CLI::App& app, Options& options);

// Fills `out` from the settings file, the ZVMSSQL_* variables and the parsed
// options, in that order. Returns false with a message in `error` on a bad
// value; asks for the password on the terminal when a user name is given,
// no password is, and standard input is a terminal.
// `command` is the parsed subcommand: what it was given.
bool ResolveSettings(const CLI::App& command, const ConnectionArguments& arguments, bool interactive, Options& out,
                     std::string& error);

// Writes what the tool keeps beside the library's connection settings in a
// settings file: the encryption choice and the time-outs.
void SaveToolSettings(const Options& options, CZVSerializer& store);

// The connection string with the password replaced by asterisks.
std::u16string MaskedConnectionString(const CZVMSSQLAzureDatabaseConnectionInfo& settings);

// The text after the option list of a command that connects.
const char* ConnectionHelpFooter();

}  // namespace zvapp
