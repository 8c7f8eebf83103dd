// zvmssql export against a real server: the CSV text of a table read in small pages through the live table object.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frame/ZVModule.h"
#include "frame/ZVString.h"
#include "support/ServerEnv.h"

namespace {

class ExportServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZVMSSQLAzureInit(u"");
        const char* dir = std::getenv("ZV_TEST_BUILD_DIR");
        if (!dir) GTEST_SKIP() << "ZV_TEST_BUILD_DIR is not set (run the tests through ctest)";
        m_tool = std::string(dir) + "/zvmssql";
        if (!std::filesystem::exists(m_tool)) GTEST_SKIP() << "zvmssql was not built: " << m_tool;
        m_out = std::filesystem::temp_directory_path() / ("zv_export_" + std::to_string(getpid()) + ".csv");
    }
    void TearDown() override {
        std::filesystem::remove(m_out);
        ZVMSSQLAzureDestroy();
    }

    // Runs the tool with the server's settings in its environment (never on
    // its command line); returns the exit code, standard error in `err`.
    int Run(const zvtest::ServerEnv& env, const std::string& args, std::string& err) {
        setenv("ZVMSSQL_HOST", env.host.c_str(), 1);
        setenv("ZVMSSQL_PORT", std::to_string(env.port).c_str(), 1);
        setenv("ZVMSSQL_USER", env.user.c_str(), 1);
        setenv("ZVMSSQL_PASSWORD", env.password.c_str(), 1);
        setenv("ZVMSSQL_DATABASE", env.database.c_str(), 1);
        const std::string errFile = m_out.string() + ".err";
        const int status = std::system(("'" + m_tool + "' " + args + " 2>'" + errFile + "'").c_str());
        std::ifstream e(errFile);
        std::stringstream s;
        s << e.rdbuf();
        err = s.str();
        std::filesystem::remove(errFile);
        unsetenv("ZVMSSQL_PASSWORD");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_tool;
    std::filesystem::path m_out;
};

TEST_F(ExportServerTest, RowsBecomeQuotedCsvInKeyOrder) {
    ZV_REQUIRE_SERVER(env);
    auto connection = zvtest::Connect(env);
    const std::u16string name = zvtest::UniqueName(u"zvexport");
    zvtest::TableGuard guard(*connection, u"dbo", name);
    connection->RunSQL(u"CREATE TABLE [dbo].[" + name +
                       u"] (id int NOT NULL PRIMARY KEY, name nvarchar(20) NULL, note varchar(20) NULL, "
                       u"d datetime NULL, b varbinary(4) NULL)");
    connection->RunSQL(u"INSERT INTO [dbo].[" + name +
                       u"] VALUES (3, N'a,b', 'say \"hi\"', '2011-05-04 13:07:09.997', 0x00FF), "
                       u"(1, N'東京', 'two\r\nlines', '2011-05-04', NULL), (2, NULL, '', NULL, 0x), "
                       u"(4, N'x', 'y', NULL, NULL), (5, N'z', 'w', NULL, NULL)");
    std::string err;
    ASSERT_EQ(Run(env, "export 'dbo." + zv::ToUtf8(name) + "' --page 2 --out '" + m_out.string() + "'", err), 0)
        << err;
    std::ifstream in(m_out, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "id,name,note,d,b\r\n"
              "1,東京,\"two\r\nlines\",2011-05-04 00:00:00,\r\n"
              "2,,\"\",,0x\r\n"  // NULL is an empty field, '' is "" (the tool's CSV convention)
              "3,\"a,b\",\"say \"\"hi\"\"\",2011-05-04 13:07:09.997,0x00FF\r\n"
              "4,x,y,,\r\n"
              "5,z,w,,\r\n");
    EXPECT_EQ(err.find(env.password), std::string::npos);

    EXPECT_EQ(Run(env, "export 'dbo.no_such_table_zv' --out '" + m_out.string() + "'", err), 1);
    EXPECT_NE(err.find("no table"), std::string::npos) << err;
    EXPECT_EQ(Run(env, "export 'a.b.c.d'", err), 2);
    EXPECT_EQ(Run(env, "export '[dbo' --page 0", err), 2);
}

}  // namespace
