// Connection settings of the zvmssql tool from a settings file, the environment and the command line.
#include "app/ZVAppSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include "ado/ZVOdbcProvider.h"
#include "frame/CZVFileSerializer.h"
#include "frame/ZVString.h"

namespace zvapp {

namespace {

bool ParsePort(const std::string& text, long& port) {
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    port = std::stol(text);
    return port > 0 && port <= 65535;
}

bool ParseNetlib(std::string text, AzureConnectionType& type) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::map<std::string, AzureConnectionType> names = {
        {"tcp", actTcpIp},   {"1", actTcpIp},   {"default", actDefaultLibrary}, {"2", actDefaultLibrary},
        {"spx", actSpx},     {"3", actSpx},     {"pipes", actNamedPipes},       {"4", actNamedPipes},
    };
    auto it = names.find(text);
    if (it == names.end()) return false;
    type = it->second;
    return true;
}

bool ParseYesNo(std::string text, bool& value) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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
bool Apply(const std::string& name, const std::string& value, Options& out, std::string& error) {
    auto& s = out.settings;
    const std::u16string v = zv::FromUtf8(value);
    if (name == "host") {
        s.SetHostName(v);
    } else if (name == "port") {
        long port = 0;
        if (!ParsePort(value, port)) {
            error = "the port must be a number from 1 to 65535: " + value;
            return false;
        }
        s.SetHostPort(port);
    } else if (name == "user") {
        s.SetUserName(v);
    } else if (name == "password") {
        s.SetUserPass(v);
    } else if (name == "database") {
        s.SetDatabaseName(v);
    } else if (name == "schema") {
        s.SetSchema(v);
    } else if (name == "charset") {
        s.SetCharSet(v);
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
        if (!ParsePort(value, seconds)) {
            error = "the time-out must be a number of seconds: " + value;
            return false;
        }
        s.SetConnectionTimeOut(static_cast<int>(seconds));
    } else {
        error = "unknown option --" + name;
        return false;
    }
    return true;
}

const char* const kNames[] = {"host", "port", "user", "password", "database", "schema",
                              "charset", "netlib", "encrypt", "timeout"};

std::string EnvName(const std::string& name) {
    std::string upper = "ZVMSSQL_";
    for (char c : name) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return upper;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options& out, std::string& error,
                  const std::vector<std::string>& valueOptions, const std::vector<std::string>& switches) {
    auto among = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // Collect the command line first: the settings file it names is the
    // lowest layer, the environment the next, the options the top.
    std::vector<std::pair<std::string, std::string>> given;
    if (const char* file = std::getenv("ZVMSSQL_SETTINGS")) out.settingsFile = file;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (arg.rfind("--", 0) != 0) {
            // Right after a password it is most likely the rest of a password
            // with blanks: never echo it, and never take it as an argument.
            const bool afterPassword =
                (i >= 2 && args[i - 2] == "--password") || (i >= 1 && args[i - 1].rfind("--password=", 0) == 0);
            if (afterPassword) {
                error = "unexpected argument after the password (quote a password that contains blanks)";
                return false;
            }
            out.positional.push_back(arg);
            continue;
        }
        arg = arg.substr(2);
        std::string value;
        const auto eq = arg.find('=');
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        } else if (among(switches, arg)) {
            out.switches.insert(arg);
            continue;
        } else if (arg == "trust-server-certificate") {
            ZVSetOdbcTrustServerCertificate(1);
            continue;
        } else if (arg == "password-stdin") {
            std::getline(std::cin, value);
            if (!value.empty() && value.back() == '\r') value.pop_back();
            given.emplace_back("password", value);
            continue;
        } else {
            if (i + 1 >= args.size()) {
                error = "--" + arg + " needs a value";
                return false;
            }
            value = args[++i];
        }
        if (among(valueOptions, arg)) {
            out.values[arg] = value;
        } else if (arg == "settings") {
            out.settingsFile = value;
        } else if (arg == "driver") {
            ZVSetOdbcDriver(zv::FromUtf8(value));
        } else if (arg == "save") {
            out.saveFile = value;
        } else {
            given.emplace_back(arg, value);
        }
    }

    if (!out.settingsFile.empty()) {
        // The file store reads a missing file as an empty store, which would
        // quietly turn a mistyped name into port 0 and empty credentials.
        std::error_code ec;
        if (!std::filesystem::exists(out.settingsFile, ec)) {
            error = "the settings file does not exist: " + out.settingsFile;
            return false;
        }
        CZVFileSerializer file(zv::FromUtf8(out.settingsFile));
        out.settings.UnSerialize(&file);
    }
    for (const char* name : kNames)
        if (const char* v = std::getenv(EnvName(name).c_str()))
            if (!Apply(name, v, out, error)) {
                error = EnvName(name) + ": " + error;
                return false;
            }
    for (const auto& [name, value] : given)
        if (!Apply(name, value, out, error)) return false;
    return true;
}

std::u16string MaskedConnectionString(const CZVMSSQLAzureDatabaseConnectionInfo& settings) {
    // A copy names the database as its catalog: the string "connect" uses.
    CZVMSSQLAzureDatabaseConnectionInfo masked(settings);
    if (!masked.GetUserPass().empty()) masked.SetUserPass(u"********");
    return masked.GetConnectionString();
}

const char* OptionsHelpText() {
    return R"(Connection options (each also read from the environment variable in brackets; options
win over the environment, which wins over a settings file):
  --host NAME          server name or address            [ZVMSSQL_HOST]
  --port N             TCP port (default 1433)           [ZVMSSQL_PORT]
  --user NAME          login name                        [ZVMSSQL_USER]
  --password TEXT      login password                    [ZVMSSQL_PASSWORD]
  --password-stdin     read the password from the first line of standard input
  --database NAME      database to work in               [ZVMSSQL_DATABASE]
  --schema NAME        default schema                    [ZVMSSQL_SCHEMA]
  --netlib LIB         tcp (default), default, spx, pipes [ZVMSSQL_NETLIB]
  --encrypt yes|no     encrypt the connection (default yes) [ZVMSSQL_ENCRYPT]
  --charset NAME       character-set name (default UTF8)  [ZVMSSQL_CHARSET]
  --timeout SECONDS    login time-out                     [ZVMSSQL_TIMEOUT]
  --settings FILE      read settings from a settings file [ZVMSSQL_SETTINGS]
  --driver DRIVER      ODBC driver: a library path or a registered name
                       (default FreeTDS)                  [ZV_ODBC_DRIVER]
  --trust-server-certificate
                       accept the server's certificate unchecked (not
                       recommended)     [ZV_ODBC_TRUST_SERVER_CERTIFICATE=1]
  --save FILE          (settings) write the settings to a settings file

Values may also be given as --name=value. A password on the command line is
visible to other users of the machine; prefer --password-stdin, the
environment or a settings file.

Settings files are JSON files of the library's file store. Login name and
password are stored encrypted with a key derived from ZVMSSQL_SETTINGS_KEY,
which must be set to write or read them.
)";
}

}  // namespace zvapp
