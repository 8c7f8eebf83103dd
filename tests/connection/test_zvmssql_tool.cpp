// The zvmssql tool without a server: its command line, help, settings, password handling, time-outs and hints.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ToolRunner.h"

namespace {

using zvtest::ToolRun;

// Tests here run the tool with addresses that do not answer or with no connection at all, so the
// fixture needs just the tool's path and a folder of its own.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        m_tool = zvtest::ToolPath(why);
        // The skip leaves m_dir empty, and TearDown, which still runs, then has nothing to delete.
        if (m_tool.empty()) GTEST_SKIP() << why;
        char pattern[] = "/tmp/zv_tool_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
    }
    // Runs the tool with a clean ZVMSSQL_* environment plus `env`.
    ToolRun Tool(const std::string& env, const std::string& args) {
        // The -u NAME words follow the env command, where they remove a variable. They stand
        // before `env` because env wants its options ahead of the assignments, so a test can set
        // again what was just removed. The parameters come as environment first, arguments second,
        // unlike in ToolServerTest.
        return zvtest::RunTool(m_tool, args,
                               "-u ZVMSSQL_HOST -u ZVMSSQL_PORT -u ZVMSSQL_USER -u ZVMSSQL_PASSWORD -u ZVMSSQL_DATABASE "
                               "-u ZVMSSQL_SETTINGS -u ZVMSSQL_SETTINGS_KEY " + env);
    }
    std::string m_tool;
    std::string m_dir;
};

// A TCP port on the loopback address that accepts connections and never
// says a word: a login there waits for its time-out.
class SilentListener {
public:
    // Nothing calls accept: the kernel completes the TCP handshake for connections waiting in the
    // backlog, so a client believes it is connected and then waits for an answer that does not
    // come. No thread is needed. After a failure Port() stays 0.
    SilentListener() {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(m_fd, 8) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
            return;
        m_port = ntohs(addr.sin_port);
    }
    ~SilentListener() {
        if (m_fd >= 0) close(m_fd);
    }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST_F(ToolTest, SettingsFromOptionsAndEnvironmentMaskThePassword) {
    // The semicolon in the password is also the separator of the connection string. Looking for
    // "Hidden" below would find even a first part that slipped past the mask. The quotes keep the
    // shell from ending the command there.
    ToolRun r = Tool("ZVMSSQL_PASSWORD='Hidden;Pass1' ZVMSSQL_HOST=env.example",
                 "settings --host opt.example --port 1500 --user sa --database Sales --netlib tcp");
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("Host: opt.example"), std::string::npos) << r.out;  // options win
    EXPECT_NE(r.out.find("Password: Yes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Database: Sales"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Data Source= opt.example,1500; Initial Catalog = Sales; User ID= sa; Password= ******** ;"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Hidden"), std::string::npos) << r.out;
}

// Saves with a key, looks at the raw bytes of the file, then reads it back in a new run that gets
// the same key but neither user nor password. What that run shows can have come from the file
// alone.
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
    // The login name is sealed along with the password, so neither may be readable in the file.
    EXPECT_EQ(text.find("Sealed42"), std::string::npos);
    EXPECT_EQ(text.find("loginname"), std::string::npos);

    ToolRun back = Tool("ZVMSSQL_SETTINGS_KEY=k1", "settings --settings '" + file + "'");
    ASSERT_EQ(back.rc, 0) << back.out;
    EXPECT_NE(back.out.find("User: loginname"), std::string::npos) << back.out;
    EXPECT_NE(back.out.find("Schema: crm"), std::string::npos) << back.out;
    EXPECT_EQ(back.out.find("Sealed42"), std::string::npos) << back.out;

    // The fixture's environment clears the key variable, so this run has the file and no key. The
    // exit code is 1, a failed action, and not the 2 of a wrong command line.
    ToolRun noKey = Tool("", "settings --settings '" + file + "'");
    EXPECT_EQ(noKey.rc, 1) << noKey.out;
    EXPECT_NE(noKey.out.find("cannot be opened"), std::string::npos) << noKey.out;
}

TEST_F(ToolTest, BadOptionsAreRefused) {
    // Ports just below and well above the range 1 to 65535, values outside a fixed choice, an
    // unknown option, an option without its value, an unknown command, and a settings file that
    // does not exist. They all count as mistakes in the command line and give 2.
    const char* cases[] = {"settings --port 0", "settings --port 70000", "settings --netlib carrier-pigeon",
                           "settings --encrypt maybe", "settings --colour blue", "settings --host", "frobnicate",
                           "settings --settings /nonexistent/zv-settings.json"};
    for (const char* args : cases) {
        ToolRun r = Tool("", args);
        EXPECT_EQ(r.rc, 2) << args << ": " << r.out;
    }
}

TEST_F(ToolTest, RestOfAnUnquotedPasswordIsNotEchoed) {
    // A password with a blank in it and no quotes reaches the tool as two words. The second is a
    // stray argument and an error, but naming it in the message would show half of the password.
    ToolRun r = Tool("", "settings --host h --password first SecondHalf7");
    EXPECT_EQ(r.rc, 2) << r.out;
    EXPECT_EQ(r.out.find("SecondHalf7"), std::string::npos) << r.out;
    // The same has to hold for the form with an equals sign, where the password and its option are
    // a single word.
    r = Tool("", "settings --password=first SecondHalf7");
    EXPECT_EQ(r.rc, 2) << r.out;
    EXPECT_EQ(r.out.find("SecondHalf7"), std::string::npos) << r.out;
    // Away from a password a stray word is named, so the silence above is an exception and not the
    // general rule.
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

TEST_F(ToolTest, VersionAndTheHelpOfEveryCommand) {
    ToolRun version = Tool("", "--version");
    EXPECT_EQ(version.rc, 0) << version.out;
    // A match at position 0 makes the name the very start of the output, with the version after
    // the blank.
    EXPECT_EQ(version.out.rfind("zvmssql ", 0), 0u) << version.out;

    ToolRun help = Tool("", "help");
    ASSERT_EQ(help.rc, 0) << help.out;
    for (const char* command : {"connect", "create", "ddl", "export", "import", "query", "schema", "settings", "track",
                                "version"}) {
        // Two blanks before the name and one after it tie the match to an entry in the list of
        // commands, so that "schema" inside some sentence does not count.
        EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos) << command << "\n" << help.out;
        // COLUMNS stands in for the terminal's width here, since the output is captured.
        ToolRun own = Tool("COLUMNS=72", std::string(command) + " --help");
        EXPECT_EQ(own.rc, 0) << command << ": " << own.out;
        EXPECT_NE(own.out.find(std::string("Usage: zvmssql ") + command), std::string::npos) << own.out;
        // Wrapped to the terminal's width.
        std::istringstream lines(own.out);
        // The length is checked line by line, so a failure names the line that is too wide.
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 72u) << command << ": " << line;
    }
    EXPECT_NE(Tool("", "help query").out.find("Usage: zvmssql query"), std::string::npos);
    ToolRun query = Tool("", "query --help");
    for (const char* option : {"-Q,--query", "-i,--input", "-o,--out", "--csv", "-S,--host", "-U,--user", "-P,--password",
                               "-d,--database", "-t,--query-timeout", "-q,--quiet", "-v,--verbose"})
        EXPECT_NE(query.out.find(option), std::string::npos) << option << "\n" << query.out;
    ToolRun import = Tool("", "import --help");
    for (const char* option : {"--max-errors", "--reject", "--identity", "--skip", "--encoding", "--allow-cuts"})
        EXPECT_NE(import.out.find(option), std::string::npos) << option << "\n" << import.out;
    // The CSV convention is stated where it is used.
    EXPECT_NE(import.out.find("NULL is an unquoted empty field"), std::string::npos) << import.out;
    EXPECT_NE(Tool("", "export --help").out.find("NULL is an unquoted empty field"), std::string::npos);
}

TEST_F(ToolTest, ReadmeCommandTableMatchesTheHelp) {
    // README.md of the source tree: two folders above this file.
    const std::filesystem::path readme = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "README.md";
    const std::string text = zvtest::FileText(readme.string());
    ASSERT_FALSE(text.empty()) << readme;
    // At 1000 columns no summary is wrapped, so each command and its whole summary stay on one
    // line and can be searched for as one string.
    ToolRun help = Tool("COLUMNS=1000", "help");
    ASSERT_EQ(help.rc, 0);
    // Each command's line of the help: "  name   summary"; the README row of
    // the command holds the same summary.
    std::istringstream lines(help.out);
    int rows = 0;
    for (std::string line; std::getline(lines, line);) {
        // Keeps lines with exactly two blanks in front. A third blank means deeper indentation and
        // a dash means an option. The length is tested first, so that line[2] exists.
        if (line.size() < 4 || line.rfind("  ", 0) != 0 || line[2] == '-' || line[2] == ' ') continue;
        // For "  query   text" the blank after the name is at 7, so the name is the 7 - 2 = 5
        // characters from position 2. The summary starts at the first character from position 7 on
        // that is not a blank.
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        if (name == "help") continue;
        std::string summary = line.substr(line.find_first_not_of(' ', 2 + name.size()));
        // A row gives the name either with arguments after it or alone between backticks. The
        // blank or the closing backtick belongs to the search, so a name does not match a longer
        // one that begins the same way.
        auto row = text.find("| `" + name + " ");
        if (row == std::string::npos) row = text.find("| `" + name + "`");
        ASSERT_NE(row, std::string::npos) << "README has no row for " << name;
        const std::string readmeRow = text.substr(row, text.find('\n', row) - row);
        EXPECT_NE(readmeRow.find(summary), std::string::npos) << name << ":\n  help:   " << summary << "\n  README: "
                                                               << readmeRow;
        ++rows;
    }
    // Without a lower bound, a change in the layout of the help could leave no line to compare and
    // the test would still pass.
    EXPECT_GE(rows, 10) << help.out;
}

TEST_F(ToolTest, EndOfOptionsEqualsFormsAndSqlcmdShortForms) {
    // "--" ends the options: what follows is an argument even when it starts with --.
    ToolRun marker = Tool("", "ddl -- --not-an-option.json");
    EXPECT_EQ(marker.rc, 1) << marker.out;  // read as a file name, which does not exist
    // Without the marker the same word is an unknown option and gives 2. With it the tool gets as
    // far as opening a file, and the failure is 1.
    EXPECT_EQ(Tool("", "ddl --not-an-option.json").rc, 2);

    ToolRun r = Tool("", "settings -S h.example,1600 -U sa -P Pw9 -d Sales --schema=crm --encrypt=no");
    ASSERT_EQ(r.rc, 0) << r.out;
    // The line break right after the name proves that ",1600" was split off and went to the port
    // instead of staying in the host.
    EXPECT_NE(r.out.find("Host: h.example\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Port: 1600"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("User: sa"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Schema: crm"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Data Source= h.example,1600; Initial Catalog = Sales"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Encryption: no"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Pw9"), std::string::npos) << r.out;
    // sqlcmd's tcp: prefix, and a bad port after the comma.
    EXPECT_NE(Tool("", "settings --host tcp:db.example,1500").out.find("db.example,1500;"), std::string::npos);
    // What follows the comma must be a number and within the range of ports; "port" fails the
    // first condition, 0 the second.
    EXPECT_EQ(Tool("", "settings --host db.example,port").rc, 2);
    EXPECT_EQ(Tool("", "settings --host db.example,0").rc, 2);
}

TEST_F(ToolTest, PasswordFromStandardInputMustNotBeEmpty) {
    // /dev/null ends at once without a single byte, while the file further down holds one line
    // with nothing in it. Both mean that no password came, and both must be refused instead of
    // trying a login without one.
    ToolRun empty = Tool("", "settings -U sa --password-stdin < /dev/null");
    EXPECT_EQ(empty.rc, 2) << empty.out;
    EXPECT_NE(empty.out.find("gave no password"), std::string::npos) << empty.out;
    const std::string emptyLine = m_dir + "/empty-line", secret = m_dir + "/secret";
    // Each stream is a temporary and is closed at the end of its statement, so the tool finds
    // complete files.
    std::ofstream(emptyLine) << "\n";
    std::ofstream(secret) << "Piped7\n";
    EXPECT_EQ(Tool("", "settings -U sa --password-stdin < '" + emptyLine + "'").rc, 2);
    ToolRun given = Tool("", "settings -U sa --password-stdin < '" + secret + "'");
    EXPECT_EQ(given.rc, 0) << given.out;
    EXPECT_NE(given.out.find("Password: Yes"), std::string::npos) << given.out;
    EXPECT_EQ(given.out.find("Piped7"), std::string::npos) << given.out;
}

TEST_F(ToolTest, PasswordIsAskedForOnATerminalWithoutEcho) {
    if (system("command -v script > /dev/null 2>&1") != 0) GTEST_SKIP() << "script (util-linux) is not installed";
    // script gives the tool a terminal; the answer arrives after the prompt
    // switched the echo off.
    const std::string command = m_tool + " settings -U sa --host h.example";
    // Two shells read this text: the outer one runs the pipe, and script passes its -c text to
    // another. The command is therefore quoted once for each. In script, -q drops its start and
    // end messages, -e hands on the exit code and /dev/null takes the recording. The password
    // variable is removed, as a password from there would leave nothing to ask.
    ToolRun r = zvtest::RunTool("/bin/sh", "-c " + zvtest::ShellQuoted("(sleep 1; printf 'Typed9\\n') | script -qec " +
                                                                        zvtest::ShellQuoted(command) + " /dev/null"),
                                "-u ZVMSSQL_PASSWORD -u ZVMSSQL_SETTINGS");
    EXPECT_NE(r.out.find("Password:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Password: Yes"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Typed9"), std::string::npos) << "the typed password was echoed\n" << r.out;
    // Without a terminal nothing is asked: the login simply has no password.
    ToolRun piped = Tool("", "settings -U sa --host h.example < /dev/null");
    EXPECT_EQ(piped.out.find("Password:\n"), std::string::npos) << piped.out;
    // With standard input on /dev/null the run must go on by itself; a question here would leave a
    // program that calls the tool waiting.
    EXPECT_NE(piped.out.find("Password: No"), std::string::npos) << piped.out;
}

TEST_F(ToolTest, SavedSettingsKeepEncryptionAndTimeOutsOrSayWhatIsNotStored) {
    const std::string file = m_dir + "/saved.json";
    // Sets values that differ from one another, 7 for the login and 9 for a query, so that mixing
    // up the two time-outs would be noticed.
    ToolRun saved = Tool("ZVMSSQL_SETTINGS_KEY=k2 ZVMSSQL_PASSWORD=Pw1",
                         "settings -S h.example -U u --encrypt no --timeout 7 -t 9 --driver FreeTDS --save '" + file + "'");
    ASSERT_EQ(saved.rc, 0) << saved.out;
    EXPECT_NE(saved.out.find("Not stored"), std::string::npos) << saved.out;
    EXPECT_NE(saved.out.find("--driver"), std::string::npos) << saved.out;
    // Encryption and time-outs are not repeated on this command line, so the values shown below
    // can come from the file alone.
    ToolRun back = Tool("ZVMSSQL_SETTINGS_KEY=k2", "settings --settings '" + file + "'");
    ASSERT_EQ(back.rc, 0) << back.out;
    EXPECT_NE(back.out.find("Encryption: no"), std::string::npos) << back.out;
    EXPECT_EQ(back.out.find("Encrypt=yes"), std::string::npos) << back.out;
    EXPECT_NE(back.out.find("Login time-out: 7 s"), std::string::npos) << back.out;
    EXPECT_NE(back.out.find("Query time-out: 9 s"), std::string::npos) << back.out;
}

TEST_F(ToolTest, LoginTimeOutIsTheOneGiven) {
    // The settings copy the connection logs in with kept the time-out only
    // after it was mended; before, this took the connection's 60 seconds.
    SilentListener silent;
    // A listener that could not be set up has port 0, and the run below would then test something
    // else than a silent server.
    ASSERT_GT(silent.Port(), 0);
    const auto start = std::chrono::steady_clock::now();
    ToolRun r = Tool("ZVMSSQL_PASSWORD=x", "connect --host 127.0.0.1 --port " + std::to_string(silent.Port()) +
                                               " -U x --encrypt no --timeout 2");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.rc, 1) << r.out;
    // The upper bound leaves 13 seconds for starting the tool and its driver and still lies far
    // below 60. The lower one shows that the tool waited, and did not fail at once because the
    // connection was refused.
    EXPECT_LT(seconds, 15.0) << r.out;
    EXPECT_GE(seconds, 1.5) << r.out;
    EXPECT_NE(r.out.find("zvmssql: hint: No login answer from 127.0.0.1," + std::to_string(silent.Port())),
              std::string::npos)
        << r.out;
}

TEST_F(ToolTest, UnknownHostAndClosedPortGetAHint) {
    // Port 1 is refused straight away, whereas the name in the next run fails before there is an
    // address to connect to. The two causes need different hints.
    ToolRun closed = Tool("ZVMSSQL_PASSWORD=x", "connect --host 127.0.0.1 --port 1 -U x --encrypt no --timeout 5");
    EXPECT_EQ(closed.rc, 1) << closed.out;
    EXPECT_NE(closed.out.find("zvmssql: hint: Nothing accepts connections at 127.0.0.1,1"), std::string::npos)
        << closed.out;
    ToolRun unknown =
        Tool("ZVMSSQL_PASSWORD=x", "connect --host no-such-host.invalid -U x --encrypt no --timeout 5");
    EXPECT_EQ(unknown.rc, 1) << unknown.out;
    EXPECT_NE(unknown.out.find("is not known"), std::string::npos) << unknown.out;
    // One line for the error itself.
    EXPECT_EQ(std::count(closed.out.begin(), closed.out.end(), '\n'), 2) << closed.out;

    // -v says what it connects to, the password masked; -q says no more than the error.
    ToolRun verbose = Tool("ZVMSSQL_PASSWORD=Secret55", "connect -v --host 127.0.0.1 --port 1 -U x --encrypt no");
    EXPECT_NE(verbose.out.find("zvmssql: connecting: "), std::string::npos) << verbose.out;
    EXPECT_NE(verbose.out.find("Password= ********"), std::string::npos) << verbose.out;
    EXPECT_EQ(verbose.out.find("Secret55"), std::string::npos) << verbose.out;
    // Quiet must not swallow the error itself, or a failed run would leave its exit code as the
    // one sign.
    ToolRun quiet = Tool("ZVMSSQL_PASSWORD=Secret55", "connect -q --host 127.0.0.1 --port 1 -U x --encrypt no");
    EXPECT_EQ(quiet.out.find("connecting"), std::string::npos) << quiet.out;
    EXPECT_NE(quiet.out.find("zvmssql: error: "), std::string::npos) << quiet.out;
}

TEST_F(ToolTest, AFailedExportLeavesTheOldFile) {
    const std::string file = m_dir + "/rows.csv";
    std::ofstream(file, std::ios::binary) << "id\r\n1\r\n";
    // The connection is refused before a row could be read, so the table t need not exist. The old
    // content has to survive although -o names that very file.
    ToolRun r = Tool("ZVMSSQL_PASSWORD=x", "export t --host 127.0.0.1 --port 1 -U x --encrypt no -o '" + file + "'");
    EXPECT_EQ(r.rc, 1) << r.out;
    EXPECT_EQ(zvtest::FileText(file), "id\r\n1\r\n");
    EXPECT_NE(r.out.find("was left as it was"), std::string::npos) << r.out;
    // No temporary file stays behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) files += entry.is_regular_file();
    // rows.csv is the one file the test put there, so a second one could only come from the tool.
    EXPECT_EQ(files, 1);
}

}  // namespace
