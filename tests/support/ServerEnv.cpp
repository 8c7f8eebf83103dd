// The test support for server tests: the configured server, connections to
// it, recognising the stand-in and cleaning up what a test created.
#include "support/ServerEnv.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <iostream>
#include <mutex>

#include "ado/ZVOdbcProvider.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

namespace zvtest {

std::unique_ptr<CZVMSSQLAzureDatabaseConnection> Connect(const ServerEnv& env) {
    auto settings = SettingsFor(env, env.database);
    auto connection = std::make_unique<CZVMSSQLAzureDatabaseConnection>();
    connection->Create(&settings);
    return connection;
}

bool IsStandIn(CZVMSSQLAzureDatabaseConnection& connection) {
    // Every server test of a run talks to the one configured server.
    static std::mutex lock;
    static std::optional<bool> standIn;
    std::lock_guard<std::mutex> guard(lock);
    if (!standIn) standIn = Scalar(connection, u"SELECT CAST(SERVERPROPERTY('Babelfish') AS int)") == u"1";
    return *standIn;
}

bool StandInLacks(CZVMSSQLAzureDatabaseConnection& connection, const std::string& reason) {
    if (!IsStandIn(connection)) return false;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::cout << "[ SKIPPED STEP ] " << (test ? std::string(test->test_suite_name()) + "." + test->name() : "")
              << ": the local T-SQL server (Babelfish) differs from SQL Server here: " << reason << std::endl;
    ::testing::Test::RecordProperty("skipped_step", reason);
    return true;
}

void DropWhileInUse(const std::function<void()>& drop) {
    for (int attempt = 0;; ++attempt) {
        try {
            drop();
            return;
        } catch (CZVMSSQLAzureException& e) {
            const bool inUse = e.HasNativeError(3702) || e.GetErrString().find(u"currently in use") != std::u16string::npos;
            if (!inUse || attempt >= 50) throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

std::u16string UniqueName(const std::u16string& prefix) {
    static std::atomic<int> counter{0};
    return zv::Format(u"%s_%d_%d", prefix, static_cast<int>(getpid()), ++counter);
}

std::u16string Scalar(CZVMSSQLAzureDatabaseConnection& connection, const std::u16string& sql) {
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&connection, sql, 0);
    CZVVariant* v = q.GetEOF() ? nullptr : q.GetFieldValue(0);
    return !v || v->IsNull() ? u"<null>" : v->GetStringValue();
}

TableGuard::TableGuard(CZVMSSQLAzureDatabaseConnection& connection, std::u16string schema, std::u16string table)
    : m_connection(connection), m_schema(std::move(schema)), m_table(std::move(table)) {}

TableGuard::~TableGuard() {
    try {
        m_connection.RunSQL(u"IF OBJECT_ID(N'" + zv::EscapeLiteral(Name()) + u"', N'U') IS NOT NULL DROP TABLE " + Name());
    } catch (CZVException&) {
        // The connection may be gone: the test already failed for that.
    }
}

std::u16string TableGuard::Name() const { return zv::BracketName(m_schema) + u"." + zv::BracketName(m_table); }

std::u16string OwnTables::Make(const std::u16string& prefix, const std::u16string& columns) {
    const std::u16string name = UniqueName(prefix);
    m_guards.push_back(std::make_unique<TableGuard>(m_connection, u"dbo", name));
    m_connection.RunSQL(u"CREATE TABLE [dbo].[" + name + u"] (" + columns + u")");
    return name;
}

}  // namespace zvtest
