#pragma once

// Tests that need a real SQL Server or SQL Azure read it from the
// environment and skip themselves when it is not set:
//   ZV_TEST_MSSQL_HOST      host name (required to run server tests)
//   ZV_TEST_MSSQL_PORT      port (default 1433)
//   ZV_TEST_MSSQL_USER      login
//   ZV_TEST_MSSQL_PASSWORD  password
//   ZV_TEST_MSSQL_DATABASE  database to work in (default master)
//   ZV_TEST_MSSQL_TRUST_CERT  1 to trust the server certificate
//   ZV_ODBC_CA_FILE         CA file the server's certificate is checked against
// .ci/run starts the local T-SQL server and sets them.
//
// SQL Server's behaviour is the reference. The local T-SQL server (Babelfish)
// lacks some of it; a test skips such a step there, with the reason, through
// StandInLacks or ZV_SKIP_REST_ON_STAND_IN, so that it still checks the step
// on SQL Server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "support/ServerSettings.h"

namespace zvtest {

// An open connection to the test database (the login goes straight into it).
std::unique_ptr<CZVMSSQLAzureDatabaseConnection> Connect(const ServerEnv& env);

// True when the connection's server is the local stand-in (Babelfish):
// SERVERPROPERTY('Babelfish') is 1 there and NULL on SQL Server. Asked once
// per run: every server test talks to the one configured server.
bool IsStandIn(CZVMSSQLAzureDatabaseConnection& connection);

// True (and the step's skip is reported with `reason`) when the connection's
// server is the stand-in, which lacks what the step needs:
//   if (!zvtest::StandInLacks(c, "sp_helpindex")) { ...the step... }
bool StandInLacks(CZVMSSQLAzureDatabaseConnection& connection, const std::string& reason);

// Runs `drop` (a DROP DATABASE or DeleteDB) again for a few seconds while
// the server says the database is still in use (SQL Server's error 3702):
// a session that just logged out may not have left yet on the server side
// (seen on the local stand-in right after a zvmssql run). Other failures,
// and the last one, are thrown.
void DropWhileInUse(const std::function<void()>& drop);

// A name no other test run uses: prefix, process id and a counter.
std::u16string UniqueName(const std::u16string& prefix);

// The first column of the first row of `sql` as text ("<null>" for NULL).
std::u16string Scalar(CZVMSSQLAzureDatabaseConnection& connection, const std::u16string& sql);

// Drops a table of the test database when it goes out of scope, whatever the
// test did in between.
class TableGuard {
public:
    TableGuard(CZVMSSQLAzureDatabaseConnection& connection, std::u16string schema, std::u16string table);
    ~TableGuard();
    TableGuard(const TableGuard&) = delete;
    TableGuard& operator=(const TableGuard&) = delete;
    // [schema].[table]
    std::u16string Name() const;

private:
    CZVMSSQLAzureDatabaseConnection& m_connection;
    std::u16string m_schema;
    std::u16string m_table;
};

// The tables of one test: each made in dbo with a unique name from its
// prefix and its column clause, all dropped when this goes (or at Clear).
class OwnTables {
public:
    explicit OwnTables(CZVMSSQLAzureDatabaseConnection& connection) : m_connection(connection) {}
    // CREATE TABLE [dbo].[<unique name>] (columns); the bare name.
    std::u16string Make(const std::u16string& prefix, const std::u16string& columns);
    void Clear() { m_guards.clear(); }

private:
    CZVMSSQLAzureDatabaseConnection& m_connection;
    std::vector<std::unique_ptr<TableGuard>> m_guards;
};

}  // namespace zvtest

// Skips the current test when no server is configured, and says so.
#define ZV_REQUIRE_SERVER(var)                                                              \
    auto var##_opt = ::zvtest::ServerFromEnvironment();                                     \
    if (!var##_opt) GTEST_SKIP() << ::zvtest::kNoServerConfigured;                         \
    const ::zvtest::ServerEnv& var = *var##_opt

// Skips the rest of the current test on the stand-in, with the reason.
#define ZV_SKIP_REST_ON_STAND_IN(connection, reason)                                               \
    if (::zvtest::IsStandIn(connection))                                                           \
    GTEST_SKIP() << "the local T-SQL server (Babelfish) differs from SQL Server here: " << (reason)
