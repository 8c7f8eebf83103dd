#pragma once

// The commands of the zvmssql tool. Arguments are parsed by CLI11; each
// command lives in a file of its own (app/ZVCmd<Name>.cpp), declares its own
// arguments and options on its CLI11 subcommand and registers itself with a
// static RegisterCommand:
//
//   namespace {
//   struct {
//       std::string table;
//       std::string out = "-";
//       long page = 5000;
//   } args;  // filled by the parser before Run is called
//
//   void Declare(CLI::App& app) {
//       app.add_option("TABLE", args.table, "the table: name, schema.name or [schema].[name]")->required();
//       app.add_option("-o,--out", args.out, "the file to write ('-': standard output)");
//       app.add_option("--page", args.page, "rows read per statement")->check(CLI::Range(1L, 1000000L));
//   }
//
//   int Export(zvapp::Options& options) { ... args.table ... }
//
//   const zvapp::RegisterCommand kExport{{"export", "write a table's rows as CSV", zvapp::kConnects, &Declare,
//                                         &Export}};
//   }
//
// main() (app/zvmssql.cpp) adds one subcommand per registered command, the
// connection options (app/ZVAppSettings.h) to every command that connects and
// -q/-v to every command, parses the command line, resolves the connection
// settings (settings file, then ZVMSSQL_* variables, then options) and runs the
// command. "zvmssql COMMAND --help" prints the command's own help, built from
// its declarations; "--" ends the options, --opt=value works for every option.
// A command's exit code: 0 done, 1 failed, 2 bad usage. A list of table
// names is best taken from app.remaining() after app.allow_extras() (as
// track does): CLI11 reads "[sales].[orders]" given to a std::vector option
// as a bracketed list and strips its outer brackets.

#include <CLI/CLI.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/ZVAppSettings.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "frame/CZVException.h"

namespace zvapp {

constexpr bool kConnects = true;   // the command opens a connection: it takes the connection options
constexpr bool kOffline = false;   // the command needs no server

struct Command {
    const char* name;
    const char* summary;                         // one line for "zvmssql help" and the command's help
    bool connects = kConnects;
    void (*declare)(CLI::App& app) = nullptr;    // the command's own arguments and options; may be null
    int (*run)(Options& options) = nullptr;      // exit code: 0 done, 1 failed, 2 bad usage
    const char* footer = nullptr;                // more text after the command's option list; may be null
};

struct RegisterCommand {
    explicit RegisterCommand(Command command);
};

// Every registered command, in the order of their names.
std::vector<const Command*> Commands();
const Command* FindCommand(const std::string& name);

// Opens `connection` from the options: a copy of the settings names the
// database as its catalog, so the login goes straight into it (an Azure user
// contained in one database cannot log in to master). Applies the command
// time-out of the options.
void OpenConnection(Options& options, CZVMSSQLAzureDatabaseConnection& connection);

// The command time-out (-t N) of one piece of work (a batch, a page, a
// write): after N seconds the statement that runs is cancelled, so the
// command ends after N seconds as documented. FreeTDS's own query time-out
// would instead wait as long again for the server to confirm its cancel
// (2N, and a server that never confirms loses the connection); the
// connection's own time-out is therefore left off (OpenConnection). When the
// server does not confirm the cancel within a second either, the tool
// ends with a message: nothing more can be sent on that connection.
//
//   { zvapp::TimeLimit limit(options, ado); ...run the batch...; if (limit.RanOut()) ... }
class TimeLimit {
public:
    TimeLimit(const Options& options, ZVAdoConnection connection);
    ~TimeLimit();
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;
    bool RanOut() const { return m_ranOut; }
    // "the query time-out of N seconds ran out"
    std::string Reason() const;

private:
    long m_seconds;
    ZVAdoConnection m_connection;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_ranOut{false};
    std::thread m_thread;
};

// Splits a table argument ("orders", "sales.orders", "[my schema].[o.rders]")
// into schema and name; the schema stays as given when the text names none.
// False when the text is not a one- or two-part name.
bool SplitTableArgument(const std::string& text, std::u16string& schema, std::u16string& name);

// The table `text` names: its schema, else the settings' schema, else dbo.
// False (and the reason on standard error) when it is not a table name.
bool TableArgument(const Options& options, const std::string& text, std::u16string& schema, std::u16string& name);

// Writes one line to standard error: "zvmssql: <message> (error N, SQLSTATE S)"
// with the server's number and SQLSTATE once, then a hint line when the
// failure has a known cause (unknown host, closed port, refused certificate,
// lost connection).
void ReportError(CZVException& error);

// The one-line text of an exception without the "zvmssql: " prefix: the
// server's message (else the library's), with its number and SQLSTATE.
std::string ErrorLine(CZVException& error);

// The same for a failure's diagnostic records (a failed statement of a
// script): the first error record's message, number and SQLSTATE.
std::string DiagnosticLine(const ZVDiagnosticRecords& records);

// A server message (PRINT, RAISERROR) without the driver's "[FreeTDS][SQL
// Server]" prefixes.
std::string MessageText(const ZVDiagnosticRecord& record);

// A short cause of a failure that ended a long piece of work ("the connection
// to the server was lost", "the command time-out ran out"), or "" when the
// failure names none of them.
std::string FailureCause(CZVException& error);

// True when the failure means the session is gone: nothing more can be sent.
bool IsConnectionLost(CZVException& error);

}  // namespace zvapp
