#pragma once

// The server that server tests and benchmarks are given, read from the
// environment (see ServerEnv.h for the variables), and connection settings
// for it. No GoogleTest here: the benchmarks use it too.

#include <cstdlib>
#include <optional>
#include <string>

#include "ado/ZVOdbcProvider.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "frame/ZVString.h"

namespace zvtest {

struct ServerEnv {
    std::string host;
    int port = 1433;
    std::string user;
    std::string password;
    std::string database = "master";
    bool trustCertificate = false;
    bool encrypt = true;  // false: the session is not encrypted (bulk loads through the relay)
};

inline constexpr const char* kNoServerConfigured =
    "no SQL Server configured: set ZV_TEST_MSSQL_HOST, ZV_TEST_MSSQL_USER and ZV_TEST_MSSQL_PASSWORD "
    "(.ci/run starts the local T-SQL server and sets them)";

inline std::optional<ServerEnv> ServerFromEnvironment() {
    const char* host = std::getenv("ZV_TEST_MSSQL_HOST");
    if (!host || !*host) return std::nullopt;
    ServerEnv env;
    env.host = host;
    if (const char* v = std::getenv("ZV_TEST_MSSQL_PORT")) env.port = std::atoi(v);
    if (const char* v = std::getenv("ZV_TEST_MSSQL_USER")) env.user = v;
    if (const char* v = std::getenv("ZV_TEST_MSSQL_PASSWORD")) env.password = v;
    if (const char* v = std::getenv("ZV_TEST_MSSQL_DATABASE"); v && *v) env.database = v;
    if (const char* v = std::getenv("ZV_TEST_MSSQL_TRUST_CERT")) env.trustCertificate = std::string(v) == "1";
    return env;
}

// The configured server as bulk loads reach it: through the port in
// ZV_TEST_MSSQL_BULK_PORT (the local stand-in's relay, which repairs
// FreeTDS's bulk-load messages; on SQL Server set it to the server's own
// port). Nothing when it is not set. Bulk tests connect there without
// encrypting the whole session (the relay sees only unencrypted traffic).
inline std::optional<ServerEnv> BulkServerFromEnvironment() {
    auto env = ServerFromEnvironment();
    const char* port = std::getenv("ZV_TEST_MSSQL_BULK_PORT");
    if (!env || !port || !*port) return std::nullopt;
    env->port = std::atoi(port);
    env->encrypt = false;
    return env;
}

inline constexpr const char* kNoBulkServerConfigured =
    "no bulk-load port configured: set ZV_TEST_MSSQL_BULK_PORT (the local T-SQL server's start script sets it; "
    "on SQL Server use the server's port)";

// Connection settings for `database` on the configured server; the login
// goes straight into it.
inline CZVMSSQLAzureDatabaseConnectionInfo SettingsFor(const ServerEnv& env, const std::string& database) {
    CZVMSSQLAzureDatabaseConnectionInfo s;
    s.SetHostName(zv::FromUtf8(env.host));
    s.SetHostPort(env.port);
    s.SetUserName(zv::FromUtf8(env.user));
    s.SetUserPass(zv::FromUtf8(env.password));
    s.SetDatabaseName(zv::FromUtf8(database));
    s.SetDBName(zv::FromUtf8(database));
    if (env.trustCertificate) ZVSetOdbcTrustServerCertificate(1);
    if (!env.encrypt) s.SetEncryptType(aetNoEncrypt);
    return s;
}

}  // namespace zvtest
