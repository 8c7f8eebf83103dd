#pragma once

// The base of server tests that work on tables of their own: the library
// initialised, a connection to the configured server (the test is skipped
// without one), and tables made with unique names and dropped at the end.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "frame/ZVModule.h"
#include "support/ServerEnv.h"

namespace zvtest {

class LiveTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZVMSSQLAzureInit(u"");
        auto env = ServerFromEnvironment();
        if (!env) GTEST_SKIP() << kNoServerConfigured;
        m_env = *env;
        m_c = Connect(m_env);
    }
    void TearDown() override {
        m_guards.clear();
        m_c.reset();
        ZVMSSQLAzureDestroy();
    }

    // A table of the test's own, dropped at the end; returns [dbo].[name]
    // and, when asked, the bare name.
    std::u16string MakeTable(const std::u16string& prefix, const std::u16string& columns, std::u16string* name = nullptr) {
        const std::u16string n = UniqueName(prefix);
        m_guards.push_back(std::make_unique<TableGuard>(*m_c, u"dbo", n));
        m_c->RunSQL(u"CREATE TABLE [dbo].[" + n + u"] (" + columns + u")");
        if (name) *name = n;
        return u"[dbo].[" + n + u"]";
    }

    std::u16string Count(const std::u16string& table, const std::u16string& where) {
        return Scalar(*m_c, u"SELECT COUNT(*) FROM " + table + u" WHERE " + where);
    }

    ServerEnv m_env;
    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> m_c;
    std::vector<std::unique_ptr<TableGuard>> m_guards;
};

}  // namespace zvtest
