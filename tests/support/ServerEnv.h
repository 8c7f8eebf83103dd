#pragma once

// Tests that need a real SQL Server or SQL Azure read it from the
// environment and skip themselves when it is not set:
//   ZV_TEST_MSSQL_HOST      host name (required to run server tests)
//   ZV_TEST_MSSQL_PORT      port (default 1433)
//   ZV_TEST_MSSQL_USER      login
//   ZV_TEST_MSSQL_PASSWORD  password
//   ZV_TEST_MSSQL_DATABASE  database to work in (default master)
//   ZV_TEST_MSSQL_TRUST_CERT  1 to trust the server certificate
#include <cstdlib>
#include <optional>
#include <string>

namespace zvtest {

struct ServerEnv {
    std::string host;
    int port = 1433;
    std::string user;
    std::string password;
    std::string database = "master";
    bool trustCertificate = false;
};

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

}  // namespace zvtest

// Skips the current test when no server is configured, and says so.
#define ZV_REQUIRE_SERVER(var)                                                              \
    auto var##_opt = ::zvtest::ServerFromEnvironment();                                     \
    if (!var##_opt) GTEST_SKIP() << "no SQL Server configured: set ZV_TEST_MSSQL_HOST, "   \
                                    "ZV_TEST_MSSQL_USER and ZV_TEST_MSSQL_PASSWORD";        \
    const ::zvtest::ServerEnv& var = *var##_opt
