// zvmssql import against a live server: rows written, refused rows named by line with the server's reason.
#include <gtest/gtest.h>


#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "frame/ZVModule.h"
#include "frame/ZVString.h"
#include "support/ServerEnv.h"
#include "support/ToolRunner.h"

namespace {

// Runs the built import tool on a CSV file against a live server, then checks through a connection
// of its own what reached the table. The module is initialised before each test and destroyed
// after it. The path of the CSV file is kept in m_csv so that TearDown removes it even when an
// assertion or a skip ends the test early.
class WriteImportServerTest : public ::testing::Test {
protected:
    void SetUp() override { ZVMSSQLAzureInit(u""); }
    void TearDown() override {
        if (!m_csv.empty()) std::filesystem::remove(m_csv);
        ZVMSSQLAzureDestroy();
    }

    // Runs "zvmssql import" on the test server; the output of both streams.
    // -2 when the tool was not built.
    int Import(const zvtest::ServerEnv& env, const std::string& args, std::string& out) {
        std::string why;
        const std::string tool = zvtest::ToolPath(why);
        if (tool.empty()) return -2;
        const zvtest::ToolRun r = zvtest::RunTool(tool, "import " + args, zvtest::ToolEnvironment(env));
        // Output is appended, so text already in out is kept.
        out += r.out;
        return r.rc;
    }

    std::string m_csv;
};

TEST_F(WriteImportServerTest, RefusedRowsAreNamedAndTheOthersWritten) {
    ZV_REQUIRE_SERVER(env);
    auto c = zvtest::Connect(env);
    const std::u16string name = zvtest::UniqueName(u"zvw_import");
    zvtest::TableGuard guard(*c, u"dbo", name);
    const std::u16string table = u"[dbo].[" + name + u"]";
    c->RunSQL(u"CREATE TABLE " + table + u" (id int PRIMARY KEY, name nvarchar(10) NULL, data varbinary(10) NULL)");
    // This row makes the file's id 2 collide with the primary key.
    c->RunSQL(u"INSERT INTO " + table + u" VALUES (2, N'old', NULL)");

    m_csv = std::filesystem::temp_directory_path() / (zv::ToUtf8(name) + ".csv");
    std::ofstream(m_csv, std::ios::binary) << "\xEF\xBB\xBF" "id,name,data\r\n"
                                               "1,a,0x01ff\r\n"
                                               "2,dup,\r\n"                   // line 3: the key exists
                                               "x,bad,\r\n"                   // line 4: not a number
                                               "4,\"it's\n\xF0\x9F\x98\x80\",\r\n";  // lines 5 and 6
    std::string out;
    // With batches of two, the good row 1 shares a batch with the duplicate and row 4 with the bad
    // number, so a refusal must not take its neighbour along.
    const int rc = Import(env, zv::ToUtf8(name) + " '" + m_csv + "' --batch 2", out);
    if (rc == -2) GTEST_SKIP() << "zvmssql was not built or ZV_TEST_BUILD_DIR is not set (run through ctest)";
    EXPECT_EQ(rc, 1) << out;
    EXPECT_NE(out.find("line 3 refused"), std::string::npos) << out;
    EXPECT_NE(out.find("line 4 refused"), std::string::npos) << out;
    EXPECT_NE(out.find("2 rows written, 2 rows refused"), std::string::npos) << out;
    EXPECT_EQ(zvtest::Scalar(*c, u"SELECT COUNT(*) FROM " + table + u" WHERE id = 1 AND name = N'a' AND data = 0x01ff"), u"1");
    // The refused duplicate must not overwrite the row that was there.
    EXPECT_EQ(zvtest::Scalar(*c, u"SELECT name FROM " + table + u" WHERE id = 2"), u"old");
    // The quoted field keeps its line break, its apostrophe and a character that needs two UTF-16
    // units.
    EXPECT_EQ(zvtest::Scalar(*c, u"SELECT COUNT(*) FROM " + table + u" WHERE id = 4 AND name = N'it''s\n\U0001F600'"),
              u"1");
}

}  // namespace
