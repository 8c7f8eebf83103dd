// zvmssql query against the live server: aligned tables, CSV, counts, a
// result streamed whole, and the server's message on failure.
#include <gtest/gtest.h>

#include <string>

#include "support/ServerEnv.h"
#include "support/ToolRunner.h"

namespace {

using zvtest::ToolRun;

class ZvmssqlQueryServer : public ::testing::Test {
protected:
    void SetUp() override {
        ZV_REQUIRE_SERVER(env);
        std::string why;
        m_tool = zvtest::ToolPath(why);
        if (m_tool.empty()) GTEST_SKIP() << why;
        m_env = zvtest::ToolEnvironment(env);
    }
    // The tool with the statement as one argument.
    ToolRun Query(const std::string& sql, const std::string& flags = "") {
        return zvtest::RunTool(m_tool, "query " + flags + " " + zvtest::ShellQuoted(sql), m_env);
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

// Every value as stored: a datetime keeps its milliseconds and its time at
// midnight, a float all the digits that tell it from its neighbours.
TEST_F(ZvmssqlQueryServer, ValuesAreShownExactlyAsStored) {
    ToolRun r = Query("SELECT CAST('2024-02-29 23:59:59.997' AS datetime) AS a, CAST('2024-03-01' AS datetime) AS b, "
                      "CAST(1 AS float) / 3 AS c, CAST(0.1 AS float) + CAST(0.2 AS float) AS d",
                      "--csv");
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(r.out, "a,b,c,d\r\n2024-02-29 23:59:59.997,2024-03-01 00:00:00,0.3333333333333333,0.30000000000000004\r\n");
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
