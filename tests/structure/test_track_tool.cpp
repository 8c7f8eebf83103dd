// zvmssql track on a live server: install, show and drop the change tracking of a table.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "structure/SchemaServerFixture.h"
#include "support/ToolRunner.h"

namespace {

using zvtest::ToolRun;

class TrackToolServerTest : public structure_test::SchemaServerFixture {
protected:
    void SetUp() override {
        std::string why;
        m_tool = zvtest::ToolPath(why);
        if (m_tool.empty()) GTEST_SKIP() << why;
        Open(u"ztool", 1);
        if (schemas.empty()) return;
        // The tool reads the connection from the environment; the password
        // never appears on a command line.
        ZV_REQUIRE_SERVER(env);
        setenv("ZVMSSQL_HOST", env.host.c_str(), 1);
        setenv("ZVMSSQL_PORT", std::to_string(env.port).c_str(), 1);
        setenv("ZVMSSQL_USER", env.user.c_str(), 1);
        setenv("ZVMSSQL_PASSWORD", env.password.c_str(), 1);
        setenv("ZVMSSQL_DATABASE", env.database.c_str(), 1);
        setenv("ZVMSSQL_SCHEMA", zv::ToUtf8(schemas.front()).c_str(), 1);
    }

    ToolRun Tool(const std::string& arguments) { return zvtest::RunTool(m_tool, arguments); }

private:
    std::string m_tool;
};

TEST_F(TrackToolServerTest, InstallShowAndDrop) {
    const std::u16string s = schemas.front();
    Run(u"CREATE TABLE " + Q(s, u"orders") + u" (id int PRIMARY KEY, v int)");
    Run(u"CREATE TABLE " + Q(s, u"nokey") + u" (v int)");

    ToolRun install = Tool("track install orders nokey");
    EXPECT_EQ(install.rc, 1) << "one table could not be tracked\n" << install.out;
    EXPECT_NE(install.out.find("created the history store"), std::string::npos) << install.out;
    EXPECT_NE(install.out.find("tracking " + zv::ToUtf8(Q(s, u"orders"))), std::string::npos) << install.out;
    EXPECT_NE(install.out.find("has no primary key and no unique index"), std::string::npos) << install.out;

    Run(u"INSERT INTO " + Q(s, u"orders") + u" (id, v) VALUES (7, 1), (8, 1)");
    Run(u"DELETE FROM " + Q(s, u"orders") + u" WHERE id = 8");
    ToolRun show = Tool("track show orders --since 2000-01-01");
    EXPECT_EQ(show.rc, 0) << show.out;
    EXPECT_NE(show.out.find("\tinsert\torders\t<id>7</id>"), std::string::npos) << show.out;
    EXPECT_EQ(show.out.find("<id>8</id>"), std::string::npos) << "inserted and deleted since: no entry\n" << show.out;
    EXPECT_NE(show.out.find("1 entries"), std::string::npos) << show.out;
    EXPECT_NE(Tool("track show --since 2999-01-01").out.find("0 entries"), std::string::npos);
    EXPECT_EQ(Tool("track show --since \"1'; DROP TABLE x --\"").rc, 1) << "a since that is no date is refused";

    ToolRun drop = Tool("track drop orders");
    EXPECT_EQ(drop.rc, 0) << drop.out;
    Run(u"INSERT INTO " + Q(s, u"orders") + u" (id, v) VALUES (9, 1)");
    EXPECT_NE(Tool("track show orders").out.find("1 entries"), std::string::npos) << "nothing recorded after drop";

    EXPECT_EQ(Tool("track install").rc, 2);
    EXPECT_EQ(Tool("track frob orders").rc, 2);
    EXPECT_EQ(Tool("track drop missing").rc, 1);
}

// Tables named with their schema, in another schema than the settings'
// one, as export and import take them.
class TrackToolSchemasServerTest : public structure_test::SchemaServerFixture {
protected:
    void SetUp() override {
        std::string why;
        m_tool = zvtest::ToolPath(why);
        if (m_tool.empty()) GTEST_SKIP() << why;
        Open(u"ztools", 2);
        if (schemas.empty()) return;
        ZV_REQUIRE_SERVER(env);
        m_env = "-u ZVMSSQL_SCHEMA " + zvtest::ToolEnvironment(env);
    }
    ToolRun Tool(const std::string& arguments) { return zvtest::RunTool(m_tool, arguments, m_env); }

private:
    std::string m_tool;
    std::string m_env;
};

TEST_F(TrackToolSchemasServerTest, SchemaQualifiedNamesAndEveryStore) {
    const std::string first = zv::ToUtf8(schemas[0]), second = zv::ToUtf8(schemas[1]);
    Run(u"CREATE TABLE " + Q(schemas[0], u"orders") + u" (id int PRIMARY KEY, v int)");
    Run(u"CREATE TABLE " + Q(schemas[1], u"orders") + u" (id int PRIMARY KEY, v int)");

    // Both spellings name the table of that schema, not dbo's.
    ToolRun dotted = Tool("track install " + first + ".orders");
    EXPECT_EQ(dotted.rc, 0) << dotted.out;
    EXPECT_NE(dotted.out.find("tracking [" + first + "].[orders]"), std::string::npos) << dotted.out;
    ToolRun bracketed = Tool("track install '[" + second + "].[orders]'");
    EXPECT_EQ(bracketed.rc, 0) << bracketed.out;
    EXPECT_EQ(Column0(u"SELECT name FROM sys.triggers WHERE parent_id = OBJECT_ID(" +
                      zv::TextLiteral(Q(schemas[1], u"orders"), true) + u") ORDER BY name")
                  .size(),
              3u);

    Run(u"INSERT INTO " + Q(schemas[1], u"orders") + u" (id, v) VALUES (41, 1)");
    // Without --schema every schema's store is read.
    ToolRun all = Tool("track show");
    EXPECT_EQ(all.rc, 0) << all.out;
    EXPECT_NE(all.out.find(second + ".orders\t<id>41</id>"), std::string::npos) << all.out;
    ToolRun one = Tool("track show " + second + ".orders");
    EXPECT_NE(one.out.find("1 entries"), std::string::npos) << one.out;
    EXPECT_NE(Tool("track show --schema " + first).out.find("0 entries"), std::string::npos);

    // Dropping: once it says so, twice it says the table was not tracked.
    ToolRun drop = Tool("track drop " + second + ".orders");
    EXPECT_NE(drop.out.find("no longer tracking [" + second + "].[orders]"), std::string::npos) << drop.out;
    ToolRun again = Tool("track drop " + second + ".orders");
    EXPECT_EQ(again.rc, 0) << again.out;
    EXPECT_NE(again.out.find("[" + second + "].[orders] was not tracked"), std::string::npos) << again.out;
    EXPECT_EQ(again.out.find("no longer tracking"), std::string::npos) << again.out;
}

}  // namespace
