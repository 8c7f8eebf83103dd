#pragma once

// The commands of the zvmssql tool. Each command lives in a file of its own
// (app/ZVCmd<Name>.cpp) and registers itself with a static RegisterCommand:
//
//   namespace {
//   int Export(zvapp::Options& options) { ... options.positional[0] ... }
//   const zvapp::RegisterCommand kExport{{
//       "export", "export TABLE [--out FILE]", "write a table's rows as CSV",
//       /*valueOptions*/ {"out"}, /*switches*/ {}, /*connects*/ true, &Export,
//       /*minPositional*/ 1, /*maxPositional*/ 1}};
//   }
//
// main() parses the connection options (app/ZVAppSettings.h) together with
// the command's own options and positional arguments, then runs it.

#include <string>
#include <vector>

#include "app/ZVAppSettings.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "frame/CZVException.h"

namespace zvapp {

struct Command {
    const char* name;
    const char* usage;    // "export TABLE [--out FILE]"
    const char* summary;  // one line for "zvmssql help"
    std::vector<std::string> valueOptions;  // the command's own --name VALUE options
    std::vector<std::string> switches;      // the command's own --name flags
    bool connects = true;                   // takes the connection options
    int (*run)(Options& options) = nullptr; // exit code: 0 done, 1 failed, 2 bad usage
    int minPositional = 0;                  // positional arguments the command needs
    int maxPositional = 0;                  // and takes at most (-1: any number)
};

struct RegisterCommand {
    explicit RegisterCommand(Command command);
};

// Every registered command, in the order of their names.
std::vector<const Command*> Commands();
const Command* FindCommand(const std::string& name);

// Opens `connection` from the options: a copy of the settings names the
// database as its catalog, so the login goes straight into it (an Azure user
// contained in one database cannot log in to master).
void OpenConnection(Options& options, CZVMSSQLAzureDatabaseConnection& connection);

// Splits a table argument ("orders", "sales.orders", "[my schema].[o.rders]")
// into schema and name; the schema stays as given when the text names none.
// False when the text is not a one- or two-part name.
bool SplitTableArgument(const std::string& text, std::u16string& schema, std::u16string& name);

// The table a command's first argument names: its schema, else the
// settings' schema, else dbo. False (and the reason on standard error) when
// the argument is not a table name.
bool TableArgument(const Options& options, std::u16string& schema, std::u16string& name);

// A --name ROWS option: `fallback` when it is not given; false (and the
// reason on standard error) when it is not a whole number from 1 to `most`.
bool RowCountOption(const Options& options, const std::string& name, long fallback, long most, long& value);

// Writes "zvmssql: <text>" and the library's error number, code and the
// server's message of an exception to standard error.
void ReportError(CZVException& error);

}  // namespace zvapp
