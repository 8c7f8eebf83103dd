// The zvmssql tool: what "settings" prints, and that no password leaks.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/ToolRunner.h"

namespace {

using zvtest::ToolRun;

// Runs the zvmssql program as a separate process and judges it by its exit code and printed text.
// SetUp finds the program and makes a temporary directory, Tool() starts it with a controlled
// environment, and TearDown removes the directory. The tests expect 0 for success, 2 for a command
// line that is refused and 1 for a valid request that fails. Several also search the output for
// the password they passed in, which must be absent.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        m_tool = zvtest::ToolPath(why);
        // Skipping in SetUp bypasses the test body, but TearDown still runs, with m_dir empty.
        if (m_tool.empty()) GTEST_SKIP() << why;
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/zv_tool_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
    }
    // Runs the tool with a clean ZVMSSQL_* environment plus `env`.
    ToolRun Tool(const std::string& env, const std::string& args) {
        // The -u options precede the test's own assignments, so the developer's variables are
        // removed first and those in `env` then take effect.
        return zvtest::RunTool(m_tool, args,
                               "-u ZVMSSQL_HOST -u ZVMSSQL_PORT -u ZVMSSQL_USER -u ZVMSSQL_PASSWORD -u ZVMSSQL_DATABASE "
                               "-u ZVMSSQL_SETTINGS -u ZVMSSQL_SETTINGS_KEY " + env);
    }
    std::string m_tool;
    std::string m_dir;
};

TEST_F(ToolTest, SettingsFromOptionsAndEnvironmentMaskThePassword) {
    // The single quotes keep the shell from ending the command at the semicolon. Both sources name
    // a host, which shows which one wins.
    ToolRun r = Tool("ZVMSSQL_PASSWORD='Hidden;Pass1' ZVMSSQL_HOST=env.example",
                 "settings --host opt.example --port 1500 --user sa --database Sales --netlib tcp");
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("Host: opt.example"), std::string::npos) << r.out;  // options win
    EXPECT_NE(r.out.find("Password: Yes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Database: Sales"), std::string::npos) << r.out;
    // The mask has eight stars for a password of twelve characters, so it does not reveal the
    // length.
    EXPECT_NE(r.out.find("Data Source= opt.example,1500; Initial Catalog = Sales; User ID= sa; Password= ******** ;"),
              std::string::npos)
        << r.out;
    // Searches for the part before the semicolon, so a password cut off there would be caught too.
    EXPECT_EQ(r.out.find("Hidden"), std::string::npos) << r.out;
}

TEST_F(ToolTest, SettingsFileRoundTripKeepsThePasswordSealed) {
    const std::string file = m_dir + "/conn.json";
    ToolRun saved = Tool("ZVMSSQL_SETTINGS_KEY=k1 ZVMSSQL_PASSWORD=Sealed42",
                     "settings --host h.example --user loginname --schema crm --save '" + file + "'");
    ASSERT_EQ(saved.rc, 0) << saved.out;
    std::string text;
    {
        FILE* f = std::fopen(file.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    EXPECT_EQ(text.find("Sealed42"), std::string::npos);
    // The user name is sealed along with the password.
    EXPECT_EQ(text.find("loginname"), std::string::npos);

    // This run gets only the key and the file, so the user and schema printed below must come from
    // the file.
    ToolRun back = Tool("ZVMSSQL_SETTINGS_KEY=k1", "settings --settings '" + file + "'");
    ASSERT_EQ(back.rc, 0) << back.out;
    EXPECT_NE(back.out.find("User: loginname"), std::string::npos) << back.out;
    EXPECT_NE(back.out.find("Schema: crm"), std::string::npos) << back.out;
    EXPECT_EQ(back.out.find("Sealed42"), std::string::npos) << back.out;

    ToolRun noKey = Tool("", "settings --settings '" + file + "'");
    // The command line is valid here and opening the settings is what fails, hence 1 and not 2.
    EXPECT_EQ(noKey.rc, 1) << noKey.out;
    EXPECT_NE(noKey.out.find("cannot be opened"), std::string::npos) << noKey.out;
}

TEST_F(ToolTest, BadOptionsAreRefused) {
    // Ports 0 and 70000 lie on either side of the range 1 to 65535, and the last --host lacks its
    // value.
    const char* cases[] = {"settings --port 0", "settings --port 70000", "settings --netlib carrier-pigeon",
                           "settings --encrypt maybe", "settings --colour blue", "settings --host", "frobnicate",
                           "settings --settings /nonexistent/zv-settings.json"};
    for (const char* args : cases) {
        ToolRun r = Tool("", args);
        EXPECT_EQ(r.rc, 2) << args << ": " << r.out;
    }
}

TEST_F(ToolTest, RestOfAnUnquotedPasswordIsNotEchoed) {
    // An unquoted blank splits the password, and its second half arrives as a stray argument that
    // an error message could easily repeat.
    ToolRun r = Tool("", "settings --host h --password first SecondHalf7");
    EXPECT_EQ(r.rc, 2) << r.out;
    EXPECT_EQ(r.out.find("SecondHalf7"), std::string::npos) << r.out;
    r = Tool("", "settings --password=first SecondHalf7");
    EXPECT_EQ(r.rc, 2) << r.out;
    EXPECT_EQ(r.out.find("SecondHalf7"), std::string::npos) << r.out;
    // The counterpart: with no password before it, a stray argument is named in the message.
    ToolRun other = Tool("", "settings --host h stray");
    EXPECT_NE(other.out.find("unexpected argument: stray"), std::string::npos) << other.out;
}

TEST_F(ToolTest, OdbcConnectToAClosedPortReportsTheDriversError) {
    // Port 1 on the loopback address: nothing listens there.
    ToolRun r = Tool("ZVMSSQL_PASSWORD=NotShown9", "connect --host 127.0.0.1 --port 1 --user x --encrypt no --timeout 5");
    EXPECT_EQ(r.rc, 1) << r.out;
    EXPECT_NE(r.out.find("zvmssql: error"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("NotShown9"), std::string::npos) << r.out;
}

}  // namespace
