// zvmssql query against the live server: aligned tables, CSV, counts, a
// result streamed whole, and the server's message on failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "support/ServerEnv.h"

namespace {

struct ToolRun {
    int rc = -1;
    std::string out;
};

class ZvmssqlQueryServer : public ::testing::Test {
protected:
    void SetUp() override {
        auto env = zvtest::ServerFromEnvironment();
        if (!env) GTEST_SKIP() << "no SQL Server configured: set ZV_TEST_MSSQL_HOST, ZV_TEST_MSSQL_USER and ZV_TEST_MSSQL_PASSWORD";
        const char* dir = std::getenv("ZV_TEST_BUILD_DIR");
        if (!dir) GTEST_SKIP() << "ZV_TEST_BUILD_DIR is not set (run the tests through ctest)";
        m_tool = std::string(dir) + "/zvmssql";
        if (!std::filesystem::exists(m_tool)) GTEST_SKIP() << "zvmssql was not built: " << m_tool;
        m_env = "ZVMSSQL_HOST='" + env->host + "' ZVMSSQL_PORT=" + std::to_string(env->port) + " ZVMSSQL_USER='" +
                env->user + "' ZVMSSQL_PASSWORD='" + env->password + "' ZVMSSQL_DATABASE='" + env->database + "'";
        if (env->trustCertificate) m_env += " ZV_ODBC_TRUST_SERVER_CERTIFICATE=1";
    }
    // The tool with the statement as one argument (no single quotes in it).
    ToolRun Query(const std::string& sql, const std::string& flags = "") {
        const std::string command = "env " + m_env + " '" + m_tool + "' query " + flags + " '" + sql + "' 2>&1";
        ToolRun r;
        FILE* p = popen(command.c_str(), "r");
        if (!p) return r;
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
        const int status = pclose(p);
        r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    std::string m_tool, m_env;
};

TEST_F(ZvmssqlQueryServer, AlignedTablesCountsAndCsv) {
    // Text is made with CHAR so that the statement needs no quotes in the shell.
    ToolRun r = Query("SELECT 7 AS n, CHAR(120) AS t");
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(r.out, "n | t\n--+--\n7 | x\n(1 row)\n");

    r = Query("SELECT CAST(NULL AS int) AS nothing, 12345 AS wide; SELECT 1 AS one");
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(r.out, "nothing |  wide\n--------+------\nNULL    | 12345\n(1 row)\n\none\n---\n  1\n(1 row)\n");

    r = Query("DECLARE @t TABLE (a int); INSERT INTO @t VALUES (1), (2); SELECT a FROM @t ORDER BY a");
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(r.out, "(2 rows affected)\na\n-\n1\n2\n(2 rows)\n");

    r = Query("SELECT 1 AS a, CONCAT(CHAR(120), CHAR(44), CHAR(34), CHAR(121)) AS b, CAST(NULL AS int) AS c", "--csv");
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(r.out, "a,b,c\r\n1,\"x,\"\"y\",\r\n");
}

TEST_F(ZvmssqlQueryServer, ManyRowsStreamAndFailuresGiveTheServersMessage) {
    ToolRun r = Query("SELECT TOP (50000) CAST(ROW_NUMBER() OVER (ORDER BY (SELECT NULL)) AS int) AS n FROM sys.all_columns a "
                  "CROSS JOIN sys.all_columns b", "--csv");
    ASSERT_EQ(r.rc, 0) << r.out.substr(0, 400);
    EXPECT_EQ(r.out.rfind("n\r\n1\r\n2\r\n", 0), 0u);
    EXPECT_NE(r.out.find("\r\n50000\r\n"), std::string::npos);
    r = Query("SELECT * FROM zv_no_such_table_for_query");
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.out.find("zv_no_such_table_for_query"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SQLSTATE"), std::string::npos) << r.out;
}

}  // namespace
