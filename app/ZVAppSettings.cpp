// Connection settings of the zvmssql tool from a settings file, the environment and the command line.
#include "app/ZVAppSettings.h"

#include <CLI/CLI.hpp>

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include "ado/ZVOdbcProvider.h"
#include "frame/CZVFileSerializer.h"
#include "frame/CZVSerializer.h"
#include "frame/ZVString.h"

namespace zvapp {

namespace {

// The settings the connection options name, in the order of the help text;
// each is also read from ZVMSSQL_<NAME>.
struct Setting {
    const char* name;
    const char* flags;  // CLI11 names: short form first where sqlcmd has one
    const char* type;   // the value's name in the help
    const char* text;
};
const Setting kSettings[] = {
    {"host", "-S,--host", "HOST[,PORT]", "server name or address; NAME,PORT (sqlcmd's form) also sets the port [ZVMSSQL_HOST]"},
    {"port", "--port", "N", "TCP port (default 1433) [ZVMSSQL_PORT]"},
    {"user", "-U,--user", "NAME", "login name [ZVMSSQL_USER]"},
    {"password", "-P,--password", "TEXT", "login password (visible to other users of the machine: prefer --password-stdin, "
                                  "the prompt, the environment or a settings file) [ZVMSSQL_PASSWORD]"},
    {"database", "-d,--database", "NAME", "database to work in [ZVMSSQL_DATABASE]"},
    {"schema", "--schema", "NAME", "default schema [ZVMSSQL_SCHEMA]"},
    {"netlib", "--netlib", "LIB", "network library: tcp (default), default, spx or pipes [ZVMSSQL_NETLIB]"},
    {"encrypt", "--encrypt", "yes|no", "encrypt the connection: yes (default) or no [ZVMSSQL_ENCRYPT]"},
    {"charset", "--charset", "NAME", "character-set name (default UTF8) [ZVMSSQL_CHARSET]"},
    {"timeout", "-l,--timeout", "SECONDS", "seconds the login may take (default 60) [ZVMSSQL_TIMEOUT]"},
    {"query-timeout", "-t,--query-timeout", "SECONDS",
     "seconds a statement may run before it is cancelled (default 0: no limit) [ZVMSSQL_QUERY_TIMEOUT]"},
};

// The section of a settings file where the tool keeps what the library's
// connection settings do not store (the encryption choice and time-outs).
constexpr char16_t kToolSection[] = u"zvmssql";

bool ParseNumber(const std::string& text, long most, long& value) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::stol(text);
    return value <= most;
}

bool ParsePort(const std::string& text, long& port) { return ParseNumber(text, 65535, port) && port > 0; }

std::string Lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool ParseNetlib(const std::string& text, AzureConnectionType& type) {
    static const std::map<std::string, AzureConnectionType> names = {
        {"tcp", actTcpIp},   {"1", actTcpIp},   {"default", actDefaultLibrary}, {"2", actDefaultLibrary},
        {"spx", actSpx},     {"3", actSpx},     {"pipes", actNamedPipes},       {"4", actNamedPipes},
    };
    auto it = names.find(Lower(text));
    if (it == names.end()) return false;
    type = it->second;
    return true;
}

bool ParseYesNo(const std::string& given, bool& value) {
    const std::string text = Lower(given);
    if (text == "yes" || text == "1" || text == "true" || text == "on") {
        value = true;
        return true;
    }
    if (text == "no" || text == "0" || text == "false" || text == "off") {
        value = false;
        return true;
    }
    return false;
}

// Applies one named setting; false with a message when the value is bad.
bool Apply(const std::string& name, const std::string& value, CZVMSSQLAzureDatabaseConnectionInfo& s,
           long& commandTimeout, std::string& error) {
    if (name == "host") {
        // sqlcmd's and bcp's "host,port" (and "tcp:host,port"): the port
        // after the last comma.
        std::string host = value;
        if (Lower(host.substr(0, 4)) == "tcp:") host = host.substr(4);
        const auto comma = host.rfind(',');
        if (comma != std::string::npos) {
            long port = 0;
            if (!ParsePort(zv::ToUtf8(zv::Trim(zv::FromUtf8(host.substr(comma + 1)))), port)) {
                error = "the port after the comma of --host must be a number from 1 to 65535: " + value;
                return false;
            }
            s.SetHostPort(port);
            host.erase(comma);
        }
        s.SetHostName(zv::FromUtf8(host));
    } else if (name == "port") {
        long port = 0;
        if (!ParsePort(value, port)) {
            error = "the port must be a number from 1 to 65535: " + value;
            return false;
        }
        s.SetHostPort(port);
    } else if (name == "user") {
        s.SetUserName(zv::FromUtf8(value));
    } else if (name == "password") {
        s.SetUserPass(zv::FromUtf8(value));
    } else if (name == "database") {
        s.SetDatabaseName(zv::FromUtf8(value));
    } else if (name == "schema") {
        s.SetSchema(zv::FromUtf8(value));
    } else if (name == "charset") {
        s.SetCharSet(zv::FromUtf8(value));
    } else if (name == "netlib") {
        AzureConnectionType type;
        if (!ParseNetlib(value, type)) {
            error = "the network library must be tcp, default, spx or pipes: " + value;
            return false;
        }
        s.SetConnectionType(type);
    } else if (name == "encrypt") {
        bool on = true;
        if (!ParseYesNo(value, on)) {
            error = "--encrypt takes yes or no: " + value;
            return false;
        }
        s.SetEncryptType(on ? aetEncrypt : aetNoEncrypt);
    } else if (name == "timeout") {
        long seconds = 0;
        if (!ParseNumber(value, 86400, seconds) || seconds < 1) {
            error = "the login time-out must be a number of seconds from 1 to 86400: " + value;
            return false;
        }
        s.SetConnectionTimeOut(static_cast<int>(seconds));
    } else if (name == "query-timeout") {
        long seconds = 0;
        if (!ParseNumber(value, 86400, seconds)) {
            error = "the query time-out must be a number of seconds from 0 (no limit) to 86400: " + value;
            return false;
        }
        commandTimeout = seconds;
    } else {
        error = "unknown setting " + name;
        return false;
    }
    return true;
}

std::string EnvName(const std::string& name) {
    std::string upper = "ZVMSSQL_";
    for (char c : name) upper.push_back(c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return upper;
}

// Reads a line from the terminal with its echo switched off; false when
// standard input is not a terminal or nothing could be read.
bool PromptPassword(std::string& password) {
    if (!isatty(STDIN_FILENO)) return false;
    std::cerr << "Password: " << std::flush;
    termios before{};
    const bool haveTerminal = tcgetattr(STDIN_FILENO, &before) == 0;
    if (haveTerminal) {
        termios quiet = before;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool read = static_cast<bool>(std::getline(std::cin, password));
    if (haveTerminal) tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    std::cerr << std::endl;
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return read;
}

// Reads a settings file into `settings` (and the tool's own section).
bool LoadSettingsFile(const std::string& path, CZVMSSQLAzureDatabaseConnectionInfo& settings, long& commandTimeout,
                      std::string& error) {
    // The file store reads a missing file as an empty store, which would
    // quietly turn a mistyped name into port 0 and empty credentials.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error = "the settings file does not exist: " + path;
        return false;
    }
    CZVFileSerializer file(zv::FromUtf8(path));
    settings.UnSerialize(&file);
    file.OpenSection(kToolSection, 0);
    const int encrypt = file.ReadInt(u"Encrypt", -1);
    if (encrypt >= 0) settings.SetEncryptType(static_cast<AzureEncryptType>(encrypt));
    const int timeout = file.ReadInt(u"LoginTimeout", 0);
    if (timeout > 0) settings.SetConnectionTimeOut(timeout);
    commandTimeout = file.ReadInt(u"QueryTimeout", 0);
    file.CloseSection();
    return true;
}

}  // namespace

void AddPrefixedConnectionOptions(CLI::App& app, const std::string& prefix, const std::string& group,
                                  ConnectionArguments& arguments) {
    for (const Setting& s : kSettings) {
        if (std::string(s.name) == "query-timeout") continue;  // one command time-out serves both
        std::string text = s.text;
        text = text.substr(0, text.find(" [ZVMSSQL_"));  // no variable of its own
        app.add_option("--" + prefix + "-" + s.name, arguments.values[s.name], text + " (default: the source's)")
            ->type_name(s.type)
            ->group(group);
    }
    app.add_option("--" + prefix + "-settings", arguments.settingsFile,
                   "read these settings from a settings file instead of taking the source's")
        ->type_name("FILE")
        ->group(group);
}

std::unique_ptr<CZVMSSQLAzureDatabaseConnectionInfo> ResolvePrefixedSettings(
    const CLI::App& command, const std::string& prefix, const ConnectionArguments& arguments,
    const CZVMSSQLAzureDatabaseConnectionInfo& base, std::string& error) {
    // Copied by construction: the settings' assignment drops the database
    // name, the encryption and the time-out.
    auto settings = arguments.settingsFile.empty() ? std::make_unique<CZVMSSQLAzureDatabaseConnectionInfo>(base)
                                                   : std::make_unique<CZVMSSQLAzureDatabaseConnectionInfo>();
    long commandTimeout = 0;
    if (!arguments.settingsFile.empty() && !LoadSettingsFile(arguments.settingsFile, *settings, commandTimeout, error))
        return nullptr;
    for (const Setting& s : kSettings) {
        const CLI::Option* option = command.get_option_no_throw("--" + prefix + "-" + s.name);
        if (!option || option->count() == 0) continue;
        if (!Apply(s.name, arguments.values.at(s.name), *settings, commandTimeout, error)) {
            error = "--" + prefix + "-" + s.name + ": " + error;
            return nullptr;
        }
    }
    return settings;
}

bool Options::ShowProgress() const { return !quiet && isatty(STDERR_FILENO); }

void AddConnectionOptions(CLI::App& app, ConnectionArguments& arguments, bool withSave) {
    const char* group = "Connection";
    for (const Setting& s : kSettings)
        app.add_option(s.flags, arguments.values[s.name], s.text)->type_name(s.type)->group(group);
    app.add_flag("--password-stdin", arguments.passwordStdin,
                 "read the password from the first line of standard input (an empty line is refused)")
        ->group(group);
    app.add_option("--settings", arguments.settingsFile, "read settings from a settings file [ZVMSSQL_SETTINGS]")
        ->type_name("FILE")
        ->group(group);
    app.add_option("--driver", arguments.driver,
                   "ODBC driver: a library path or a registered name (default FreeTDS) [ZV_ODBC_DRIVER]")
        ->type_name("DRIVER")
        ->group(group);
    app.add_flag("--trust-server-certificate", arguments.trustServerCertificate,
                 "accept the server's certificate unchecked (not recommended) [ZV_ODBC_TRUST_SERVER_CERTIFICATE=1]")
        ->group(group);
    if (withSave)
        app.add_option("--save", arguments.saveFile, "write the settings to this settings file")
            ->type_name("FILE")
            ->group(group);
}

void AddOutputOptions(CLI::App& app, Options& options) {
    app.add_flag("-q,--quiet", options.quiet, "no progress and no notes: only errors and the final summary");
    app.add_flag("-v,--verbose", options.verbose, "say what is done, step by step (the password is never shown)");
}

bool ResolveSettings(const CLI::App& command, const ConnectionArguments& arguments, bool interactive, Options& out,
                     std::string& error) {
    // The settings file is the lowest layer, the environment the next, the
    // options the top.
    if (const char* file = std::getenv("ZVMSSQL_SETTINGS")) out.settingsFile = file;
    if (!arguments.settingsFile.empty()) out.settingsFile = arguments.settingsFile;
    out.saveFile = arguments.saveFile;
    if (arguments.trustServerCertificate) {
        ZVSetOdbcTrustServerCertificate(1);
        out.notStored.insert("trust-server-certificate");
    }
    if (!arguments.driver.empty()) {
        ZVSetOdbcDriver(zv::FromUtf8(arguments.driver));
        out.notStored.insert("driver");
    }

    if (!out.settingsFile.empty() && !LoadSettingsFile(out.settingsFile, out.settings, out.commandTimeout, error))
        return false;
    for (const Setting& s : kSettings)
        if (const char* v = std::getenv(EnvName(s.name).c_str())) {
            if (!Apply(s.name, v, out.settings, out.commandTimeout, error)) {
                error = EnvName(s.name) + ": " + error;
                return false;
            }
            out.given.insert(s.name);
        }
    for (const Setting& s : kSettings) {
        const CLI::Option* option = command.get_option_no_throw(std::string("--") + s.name);
        if (!option || option->count() == 0) continue;
        if (!Apply(s.name, arguments.values.at(s.name), out.settings, out.commandTimeout, error)) return false;
        out.given.insert(s.name);
    }
    if (arguments.passwordStdin) {
        // An empty first line (or none) is a mistake, never a password: a
        // script whose secret did not arrive must not log in without one.
        std::string password;
        std::getline(std::cin, password);
        if (!password.empty() && password.back() == '\r') password.pop_back();
        if (password.empty()) {
            error = "--password-stdin: standard input gave no password (the first line is empty)";
            return false;
        }
        out.settings.SetUserPass(zv::FromUtf8(password));
        out.given.insert("password");
    } else if (interactive && !out.settings.GetUserName().empty() && out.settings.GetUserPass().empty()) {
        std::string password;
        if (PromptPassword(password)) out.settings.SetUserPass(zv::FromUtf8(password));
    }
    return true;
}

void SaveToolSettings(const Options& options, CZVSerializer& store) {
    store.OpenSection(kToolSection, 1);
    store.WriteInt(u"Encrypt", static_cast<int>(options.settings.GetEncryptType()));
    store.WriteInt(u"LoginTimeout", options.settings.GetConnectionTimeOut());
    store.WriteInt(u"QueryTimeout", static_cast<int>(options.commandTimeout));
    store.CloseSection();
}

std::u16string MaskedConnectionString(const CZVMSSQLAzureDatabaseConnectionInfo& settings) {
    // A copy names the database as its catalog: the string "connect" uses.
    CZVMSSQLAzureDatabaseConnectionInfo masked(settings);
    if (!masked.GetUserPass().empty()) masked.SetUserPass(u"********");
    return masked.GetConnectionString();
}

const char* ConnectionHelpFooter() {
    return "Connection options are also read from the environment variable in brackets; options win over the "
           "environment, which wins over a settings file. With a login name and no password, the password is "
           "asked for without echo when standard input is a terminal. Settings files are JSON files of the "
           "library's file store; login name and password are stored encrypted with a key derived from "
           "ZVMSSQL_SETTINGS_KEY, which must be set to write or read them.";
}

}  // namespace zvapp
