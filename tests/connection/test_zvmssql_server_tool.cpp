// zvmssql against a live server: query results in server order, scripts, the query time-out, export and import by the CSV convention, lost connections.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "support/ServerEnv.h"
#include "support/ToolRunner.h"
#include "zvCoreMSSQLAzure.h"

namespace {

using zvtest::ToolRun;

// A TCP forwarder between the tool and the server that cuts every
// connection once `cutAfter` bytes went the chosen way: a connection that
// is lost in the middle of the work.
class CuttingProxy {
public:
    // Binding with port 0 lets the system choose a free port, and getsockname reads the choice
    // back for Port(). If one of the calls fails, no thread starts and Port() stays 0, which a
    // test can check before it hands the port to the tool.
    CuttingProxy(int serverPort, bool cutServerToClient, std::size_t cutAfter)
        : m_serverPort(serverPort), m_serverToClient(cutServerToClient), m_cutAfter(cutAfter) {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(m_listen, 8) != 0 ||
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        // The thread starts as the last step, when the listening socket and the port are set. It
        // works through `this`, so the object has to stay in place until the destructor has joined
        // it.
        m_thread = std::thread([this] { Run(); });
    }
    // The loop must end before the listening socket is closed, because Run() polls and accepts on
    // that descriptor. On an idle link poll returns after 100 ms at the latest and m_stop is read
    // again. joinable() covers a constructor that gave up early.
    ~CuttingProxy() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        close(m_listen);
    }
    int Port() const { return m_port; }
    // Tests assert this before they look at the tool's messages: a run that failed for some other
    // cause would otherwise be taken for a lost connection.
    bool Cut() const { return m_cut; }

private:
    // One thread serves the listener and all the pairs. A round builds the poll list anew from
    // `pairs`, then either takes one new connection or moves at most one chunk per side of a pair.
    // The descriptors belong to this loop: a pair is closed in the round that drops it or, if
    // still open, after the loop ends.
    void Run() {
        std::vector<std::pair<int, int>> pairs;  // client, server
        while (!m_stop) {
            // The layout is fixed: the listener at index 0, then client and server of pair i at 1
            // + 2i and 2 + 2i. Pair 1, for example, sits at 3 and 4. The reads below find their
            // entry by this sum, so the order of the pushes matters.
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (auto [c, s] : pairs) {
                fds.push_back({c, POLLIN, 0});
                fds.push_back({s, POLLIN, 0});
            }
            // Both a time-out (0) and an error (below 0) lead back to the test of m_stop, without
            // a look at revents.
            if (poll(fds.data(), fds.size(), 100) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                const int client = accept(m_listen, nullptr, nullptr);
                const int server = socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                // The test chooses the port alone; the address is the loopback one, so the server
                // has to be reachable on this machine whatever host the environment names.
                to.sin_port = htons(static_cast<uint16_t>(m_serverPort));
                if (client >= 0 && connect(server, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
                    pairs.emplace_back(client, server);
                } else {
                    if (client >= 0) close(client);
                    close(server);
                }
                // `pairs` may now be longer than the poll list of this round, and the loop below
                // would index past the end of `fds`. Data already waiting on other pairs is not
                // lost: poll reports it again in the next round.
                continue;
            }
            std::vector<std::pair<int, int>> keep;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                auto [client, server] = pairs[i];
                bool open = true;
                for (int side = 0; side < 2 && open; ++side) {
                    const pollfd& p = fds[1 + 2 * i + side];
                    // Hang-up and error go on to read as well, which then returns 0 or less and
                    // closes the pair. If they were passed over, poll would return at once for the
                    // dead connection in every round.
                    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    char buffer[16384];
                    const ssize_t n = read(p.fd, buffer, sizeof buffer);
                    if (n <= 0) {
                        open = false;
                        break;
                    }
                    // Side 0 carries client to server, side 1 server to client. With
                    // m_serverToClient false, side 0 compares false with false and is counted,
                    // side 1 is not; with true it is the other way round.
                    const bool counted = (side == 1) == m_serverToClient;
                    if (counted) m_moved += static_cast<std::size_t>(n);
                    // The chunk that passes the limit is read but not handed on, so the receiver
                    // gets at most m_cutAfter bytes. With a limit of 150000 and full reads of
                    // 16384 bytes, nine chunks (147456) go through and the tenth (163840) makes
                    // the cut.
                    if (counted && m_moved > m_cutAfter) {
                        m_cut = true;
                        open = false;
                        break;
                    }
                    const int to = side == 0 ? server : client;
                    // write may take fewer bytes than it was given, so the rest is sent again from
                    // `done` until the chunk is through or the receiver is gone.
                    for (ssize_t done = 0; done < n;) {
                        const ssize_t w = write(to, buffer + done, static_cast<std::size_t>(n - done));
                        if (w <= 0) {
                            open = false;
                            break;
                        }
                        done += w;
                    }
                }
                // m_cut stays set, so the cut spreads: pairs that come later in this round are
                // closed too, earlier ones in the next round with an event, and so is a connection
                // accepted after the cut. A tool that connects again through the same proxy does
                // not get a lasting link.
                if (open && !m_cut) {
                    keep.emplace_back(client, server);
                } else {
                    close(client);
                    close(server);
                }
            }
            pairs = std::move(keep);
        }
        // Pairs still open when the test ends are closed here, on the thread that owns them.
        for (auto [c, s] : pairs) {
            close(c);
            close(s);
        }
    }

    int m_serverPort;
    bool m_serverToClient;
    std::size_t m_cutAfter;
    int m_listen = -1;
    int m_port = 0;
    // The test's thread sets m_stop and the loop reads it; m_cut goes the other way. Both cross
    // threads, hence the atomics.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_cut{false};
    // Sum over all connections through this proxy, not one count for each: a second login uses up
    // the same allowance. Run() alone touches it, so it needs no atomic.
    std::size_t m_moved = 0;
    std::thread m_thread;
};

// The tool runs as a process of its own, while the fixture's connection prepares tables and checks
// on the server what the tool did. Tables and files are made per test, so a test can count rows
// and files without regard to the others.
class ToolServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZVMSSQLAzureInit(u"");
        std::string why;
        m_tool = zvtest::ToolPath(why);
        // GTEST_SKIP returns from SetUp, but GoogleTest still calls TearDown. After a skip the
        // connection is null, m_tables is empty and m_dir is empty, and TearDown has to cope with
        // that.
        if (m_tool.empty()) GTEST_SKIP() << why;
        auto env = zvtest::ServerFromEnvironment();
        if (!env) GTEST_SKIP() << zvtest::kNoServerConfigured;
        m_env = *env;
        c = zvtest::Connect(m_env);
        // mkdtemp overwrites the six X in place, so the pattern must be a writable array. m_dir is
        // set after the call has succeeded, which keeps TearDown from deleting a folder that was
        // not made here.
        char pattern[] = "/tmp/zv_tool_server_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    // Undoes SetUp in reverse: tables while the connection still lives, then the connection, the
    // folder and last the library. A failed drop is swallowed so that the remaining tables still
    // get their turn and the rest of the cleaning up runs.
    void TearDown() override {
        for (const std::u16string& t : m_tables)
            try {
                c->RunSQL(u"IF OBJECT_ID(" + zv::TextLiteral(t, true) + u") IS NOT NULL DROP TABLE " + t);
            } catch (...) {
            }
        c.reset();
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
        ZVMSSQLAzureDestroy();
    }
    // `args` is shell text, not a list of words: callers quote their SQL and paths themselves and
    // may add redirections such as < file. `env` is appended to the settings that lead the tool to
    // the configured server.
    ToolRun Tool(const std::string& args, const std::string& env = "") {
        return zvtest::RunTool(m_tool, args, zvtest::ToolEnvironment(m_env) + (env.empty() ? "" : " " + env));
    }
    // A table of the test's own, dropped at the end: [dbo].[name_pid_n].
    std::u16string Table(const std::u16string& prefix, const std::u16string& columns) {
        const std::u16string name = zvtest::UniqueName(prefix);
        const std::u16string qualified = u"[dbo]." + zv::BracketName(name);
        // Noted before CREATE TABLE runs, so that a statement that fails halfway is still covered;
        // TearDown asks OBJECT_ID first and copes with a table that does not exist.
        m_tables.push_back(qualified);
        c->RunSQL(u"CREATE TABLE " + qualified + u" (" + columns + u")");
        // The bare name goes back, without schema and brackets, because it serves as the tool's
        // argument too. Callers add [dbo] and BracketName for their own SQL where they want them.
        return name;
    }
    std::string File(const std::string& name, const std::string& text) {
        const std::string path = m_dir + "/" + name;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the path reaches the tool. Binary mode keeps \r\n and bytes that are not UTF-8 as
        // given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Expects a statement whose single value is a whole number; std::stol throws on other text,
    // which fails the test.
    long Count(const std::u16string& sql) { return std::stol(zv::ToUtf8(zvtest::Scalar(*c, sql))); }

    std::string m_tool;
    zvtest::ServerEnv m_env;
    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> c;
    std::string m_dir;
    std::vector<std::u16string> m_tables;
};

// One failing statement among three must give exit code 1 and yet hide neither the result before
// it nor the one after it.
TEST_F(ToolServerTest, QueryShowsEveryResultCountMessageAndErrorInServerOrder) {
    // Before: the error alone, x and z lost; no count after a result set.
    ToolRun r = Tool(zvtest::ShellQuoted("query") + " " + zvtest::ShellQuoted("SELECT 1 AS x; SELECT 1/0; SELECT 3 AS z"));
    EXPECT_EQ(r.rc, 1) << r.out;
    const auto x = r.out.find("x\n-\n1\n(1 row)");
    const auto error = r.out.find("zvmssql: error: ");
    const auto z = r.out.find("z\n-\n3\n(1 row)");
    EXPECT_NE(x, std::string::npos) << r.out;
    EXPECT_NE(error, std::string::npos) << r.out;
    EXPECT_NE(z, std::string::npos) << r.out;
    // 22012 is the standard SQLSTATE for a division by zero, so the server's own code has to reach
    // the user and not just the text of the message.
    EXPECT_NE(r.out.find("SQLSTATE 22012"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 10) << "one line for the error\n" << r.out;

    // FreeTDS drops the rest of a batch whose first statement fails.
    r = Tool("query " + zvtest::ShellQuoted("SELECT 1/0; SELECT 3 AS z"));
    EXPECT_EQ(r.rc, 1) << r.out;
    EXPECT_NE(r.out.find("z\n-\n3\n(1 row)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("zvmssql_batch_start"), std::string::npos) << r.out;

    const std::u16string t = Table(u"zvq_order", u"a int");
    // Four kinds of answer in one batch: a message, a count without a result set, a result set
    // with its count, and a count after it. The INSERT and the UPDATE each touch two rows, so both
    // report 2.
    r = Tool("query " + zvtest::ShellQuoted("PRINT 'first'; INSERT INTO " + zv::ToUtf8(t) +
                                            " VALUES (1), (2); SELECT a FROM " + zv::ToUtf8(t) +
                                            " ORDER BY a; UPDATE " + zv::ToUtf8(t) + " SET a = a + 10"));
    EXPECT_EQ(r.rc, 0) << r.out;
    // rfind with position 0 tests for a prefix. This much has to hold on any server; the full
    // comparison below adds the UPDATE's count and is made where the server sends it.
    EXPECT_EQ(r.out.rfind("first\n(2 rows affected)\na\n-\n1\n2\n(2 rows)\n", 0), 0u) << r.out;
    if (!zvtest::StandInLacks(*c, "it sends no row count for a statement after a result set")) {
        EXPECT_EQ(r.out, "first\n(2 rows affected)\na\n-\n1\n2\n(2 rows)\n(2 rows affected)\n") << r.out;
    }
}

// The script writes one row in its first batch and one in each of the two runs of the second, so
// the table and the view must both show 3. The lower-case go and the GO with blanks around it must
// split as well.
TEST_F(ToolServerTest, ScriptsAreSplitOnGoLinesFromAFileOrStandardInput) {
    const std::u16string t = Table(u"zvq_script", u"a int, s nvarchar(40)");
    const std::string table = zv::ToUtf8(t);
    // GO inside a literal or a block comment does not split; GO 2 runs the
    // batch twice; a failing batch does not stop the next one.
    const std::string script = "INSERT INTO " + table + " VALUES (1, N'one\nGO\ntwo')\n"
                               "go\n"
                               "/* a comment\nGO\n*/ INSERT INTO " + table + " VALUES (2, N'x')\n"
                               "  GO 2  \n"
                               "SELECT * FROM zv_no_such_table_in_script\n"
                               "GO\n"
                               "SELECT COUNT(*) AS n FROM " + table + "\n"
                               "GO\n"
                               "-- a view must begin its batch\n"
                               "CREATE VIEW " + table + "_v AS SELECT a FROM " + table + "\n"
                               "GO\n"
                               "SELECT COUNT(*) AS v FROM " + table + "_v\n"
                               "GO\n"
                               "DROP VIEW " + table + "_v\n";
    const std::string file = File("script.sql", script);
    ToolRun r = Tool("query -i '" + file + "'");
    // The missing table alone makes the exit code 1; the batches after it still run, as the
    // results of n and v show.
    EXPECT_EQ(r.rc, 1) << r.out;
    EXPECT_NE(r.out.find("n\n-\n3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("v\n-\n3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 9 of " + file), std::string::npos) << "the script's line of the failure\n" << r.out;
    // The literal must arrive with both line breaks and the GO between them, exactly once.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM " + t + u" WHERE s = N'one' + NCHAR(10) + N'GO' + NCHAR(10) + N'two'"), 1);

    // -b stops after the failed batch; standard input as the script.
    ToolRun stop = Tool("query -b -i - < '" + file + "'");
    // The batches before the failure have run again, so three more rows are stored: 3 + 3 = 6. The
    // counting SELECT comes after the failure and must not appear in the output.
    EXPECT_EQ(stop.rc, 1) << stop.out;
    EXPECT_EQ(stop.out.find("n\n-\n"), std::string::npos) << stop.out;
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM " + t), 6);

    // SQL that starts with -- is SQL, with or without the end-of-options marker.
    EXPECT_NE(Tool("query -- " + zvtest::ShellQuoted("--note\nSELECT 5 AS five")).out.find("five"), std::string::npos);
    EXPECT_NE(Tool("query " + zvtest::ShellQuoted("-- note\nSELECT 6 AS six")).out.find("six"), std::string::npos);
    EXPECT_NE(Tool("query -Q 'SELECT 7 AS seven' -o '" + m_dir + "/out.txt'").rc, 1);
    EXPECT_NE(zvtest::FileText(m_dir + "/out.txt").find("seven"), std::string::npos);
}

// The slow statement joins a catalog view with itself twice, so the work grows with the cube of
// its rows: 2000 rows already give 8,000,000,000 combinations. That is past the range of int,
// hence COUNT_BIG.
TEST_F(ToolServerTest, QueryTimeOutEndsTheCommandAfterItsSeconds) {
    // A statement that runs for long on either server.
    const std::string slow =
        "SELECT COUNT_BIG(*) AS n FROM sys.all_columns a CROSS JOIN sys.all_columns b CROSS JOIN sys.all_columns c";
    // The steady clock is not moved by changes to the system time, so the measured span can be
    // held against narrow bounds.
    const auto start = std::chrono::steady_clock::now();
    ToolRun r = Tool("query -t 4 " + zvtest::ShellQuoted(slow));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.rc, 1) << r.out;
    EXPECT_NE(r.out.find("the query time-out of 4 seconds ran out"), std::string::npos) << r.out;
    // FreeTDS's own time-out waits as long again for the cancel: 8 s and
    // more. Now 4 s, and a second more when the server does not confirm the
    // cancel (the stand-in never does), with room for the login.
    EXPECT_GE(seconds, 3.9) << r.out;
    EXPECT_LT(seconds, 7.0) << r.out;

    // An export that runs out of time leaves the old file and no temporary one.
    const std::string out = File("kept.csv", "old\r\n");
    ToolRun e = Tool("export -t 1 -Q " + zvtest::ShellQuoted(slow) + " -o '" + out + "'");
    EXPECT_EQ(e.rc, 1) << e.out;
    EXPECT_EQ(zvtest::FileText(out), "old\r\n");
    // The folder was empty at the start and holds kept.csv alone, so a temporary file left beside
    // the target would make the count 2.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1) << e.out;
}

// Follows four rows from one table through a CSV file into a second table of the same shape and
// lets the server compare the two. The rows are chosen for what a CSV file easily mixes up: empty
// against NULL, quotes and commas, trailing blanks, and empty binary against a zero byte.
TEST_F(ToolServerTest, ExportThenImportKeepsNullEmptyTextAndBytes) {
    const std::u16string columns = u"id int PRIMARY KEY, t nvarchar(20) NULL, v varchar(20) NULL, b varbinary(8) NULL";
    const std::u16string from = Table(u"zvx_from", columns);
    const std::u16string to = Table(u"zvx_to", columns);
    c->RunSQL(u"INSERT INTO [dbo]." + zv::BracketName(from) +
              u" VALUES (1, N'', '', 0x), (2, NULL, NULL, NULL), (3, N'a,\"b\"', 'x y ', 0x00FF), (4, N' ', ' ', 0x00)");
    const std::string csv = m_dir + "/rows.csv";
    ToolRun out = Tool("export " + zv::ToUtf8(from) + " -o '" + csv + "'");
    ASSERT_EQ(out.rc, 0) << out.out;
    EXPECT_NE(out.out.find("4 rows exported to " + csv), std::string::npos) << out.out;
    // The convention in full: NULL is an empty field, an empty text is "", and bytes are hex after
    // 0x, so empty binary is a bare 0x. The text a,"b" is put in quotes with its inner quotes
    // doubled. Blanks are kept without quotes, and lines end in \r\n.
    EXPECT_EQ(zvtest::FileText(csv), "id,t,v,b\r\n1,\"\",\"\",0x\r\n2,,,\r\n3,\"a,\"\"b\"\"\",x y ,0x00FF\r\n4, , ,0x00\r\n");
    ToolRun in = Tool("import " + zv::ToUtf8(to) + " '" + csv + "'");
    ASSERT_EQ(in.rc, 0) << in.out;
    // The server compares, text and bytes as VARBINARY so case and blanks count.
    auto differ = [&](const std::u16string& a, const std::u16string& b) {
        // The flags tn, vn and bn carry NULL as a 1 of its own beside the value. An nvarchar(20)
        // takes at most 40 bytes, so the cast to varbinary(100) cuts nothing off.
        const std::u16string select = u"SELECT id, CAST(t AS varbinary(100)) AS t, CAST(v AS varbinary(100)) AS v, "
                                      u"CASE WHEN t IS NULL THEN 1 ELSE 0 END AS tn, CASE WHEN v IS NULL THEN 1 ELSE 0 "
                                      u"END AS vn, b, CASE WHEN b IS NULL THEN 1 ELSE 0 END AS bn FROM [dbo].";
        return Count(u"SELECT COUNT(*) FROM (" + select + zv::BracketName(a) + u" EXCEPT " + select +
                     zv::BracketName(b) + u") d");
    };
    // EXCEPT gives the rows of the first table that the second lacks, so a row too many in the
    // second shows up in the opposite direction alone. Both have to be 0.
    EXPECT_EQ(differ(from, to), 0);
    EXPECT_EQ(differ(to, from), 0);
    // Rules out that the comparison passed because both tables were empty.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM [dbo]." + zv::BracketName(to)), 4);

    // A one-column table: a NULL row is an empty line, '' is "".
    const std::u16string one = Table(u"zvx_one", u"t nvarchar(5) NULL");
    const std::u16string back = Table(u"zvx_oneback", u"t nvarchar(5) NULL");
    // With a single column a NULL row leaves nothing on its line, so an import that skipped empty
    // lines would lose the first and the last row and report 2 instead of 4.
    c->RunSQL(u"INSERT INTO [dbo]." + zv::BracketName(one) + u" VALUES (NULL), (N''), (N'x'), (NULL)");
    ASSERT_EQ(Tool("export " + zv::ToUtf8(one) + " -o '" + csv + "'").rc, 0);
    ToolRun oneIn = Tool("import " + zv::ToUtf8(back) + " '" + csv + "'");
    EXPECT_EQ(oneIn.rc, 0) << oneIn.out;
    EXPECT_NE(oneIn.out.find("4 rows written, 0 rows refused"), std::string::npos) << oneIn.out;
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM [dbo]." + zv::BracketName(back) + u" WHERE t IS NULL"), 2);
    // SQL Server ignores trailing blanks when it compares text, so t = N'' would match a blank
    // too. DATALENGTH of 0 proves the text is really empty.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM [dbo]." + zv::BracketName(back) + u" WHERE t = N'' AND DATALENGTH(t) = 0"),
              1);

    // Standard output, and a view or a query as the source.
    c->RunSQL(u"CREATE VIEW [dbo]." + zv::BracketName(from + u"_v") + u" AS SELECT id, t FROM [dbo]." +
              zv::BracketName(from) + u" WHERE id > 2");
    ToolRun view = Tool("export " + zv::ToUtf8(from) + "_v");
    // TearDown knows about tables and not about views, so the view is dropped here, ahead of the
    // expectations. The output is already held in `view`.
    c->RunSQL(u"DROP VIEW [dbo]." + zv::BracketName(from + u"_v"));
    EXPECT_EQ(view.rc, 0) << view.out;
    EXPECT_NE(view.out.find("id,t\r\n"), std::string::npos) << view.out;
    EXPECT_NE(view.out.find("4, \r\n"), std::string::npos) << view.out;
    // A table has no order of its own; ORDER BY makes 10 before 20 certain, so that the beginning
    // of the output can be compared as text.
    ToolRun query = Tool("export -Q " + zvtest::ShellQuoted("SELECT id * 10 AS tens FROM [dbo].[" + zv::ToUtf8(from) +
                                                            "] WHERE id < 3 ORDER BY id"));
    EXPECT_EQ(query.rc, 0) << query.out;
    EXPECT_EQ(query.out.rfind("tens\r\n10\r\n20\r\n", 0), 0u) << query.out;
}

// The unique code column and the plain t column are both too short for some of the values, which
// shows the two treatments: a cut that would change a key refuses the row, a cut in other text is
// made and reported.
TEST_F(ToolServerTest, ImportRefusesBrokenLinesAndNamesCutsAndKeys) {
    const std::u16string t = Table(u"zvi_refuse", u"id int IDENTITY PRIMARY KEY, code varchar(3) NOT NULL UNIQUE, "
                                                u"t nvarchar(4) NULL");
    const std::string table = zv::ToUtf8(t);
    const std::string csv = File("in.csv", "id,code,t\r\n"
                                           "1,aa,ok\r\n"
                                           "2,bb,\"x\"y\r\n"        // line 3: text after the closing quote
                                           "3,cc,\xff\xfe\r\n"      // line 4: not UTF-8
                                           "4,dddd,t\r\n"           // line 5: a cut key
                                           "5,ee,toolong\r\n"       // line 6: a cut text
                                           "6,ff,\r\n");
    const std::string reject = m_dir + "/reject.csv";
    ToolRun r = Tool("import " + table + " '" + csv + "' --reject '" + reject + "'");
    EXPECT_EQ(r.rc, 1) << r.out;
    EXPECT_NE(r.out.find("line 3 refused: column 3 (t): text after the closing quote"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 4 refused: column 3 (t): invalid UTF-8"), std::string::npos) << r.out;
    // Cut to three characters, dddd would be stored as ddd, which is a different key and could
    // collide with another row.
    EXPECT_NE(r.out.find("line 5 refused: code has 4 characters, the column holds 3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 6: t has 7 characters, the column holds 4"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3 rows written, 3 rows refused, 1 value cut"), std::string::npos) << r.out;
    // The reject file repeats the header and then the refused lines byte for byte, the broken
    // UTF-8 included, so that it has the form of an input file itself.
    EXPECT_EQ(zvtest::FileText(reject), "id,code,t\r\n2,bb,\"x\"y\r\n3,cc,\xff\xfe\r\n4,dddd,t\r\n");
    // The file's identity values were kept.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM [dbo]." + zv::BracketName(t) + u" WHERE id IN (1, 5, 6)"), 3);

    // Cuts allowed: exit 0; the server numbers the rows; --max-errors stops.
    c->RunSQL(u"DELETE FROM [dbo]." + zv::BracketName(t));
    const std::string cut = File("cut.csv", "id,code,t\r\n70,gg,toolong\r\n80,hh,ok\r\n");
    ToolRun allowed = Tool("import " + table + " '" + cut + "' --allow-cuts --identity server");
    EXPECT_EQ(allowed.rc, 0) << allowed.out;
    // DELETE does not set the identity counter back, so the test does not expect particular new
    // numbers, just that 70 and 80 from the file were not used.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM [dbo]." + zv::BracketName(t) + u" WHERE id IN (70, 80)"), 0);
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM [dbo]." + zv::BracketName(t) + u" WHERE t = N'tool'"), 1);
    ToolRun most = Tool("import " + table + " '" + csv + "' --max-errors 1");
    EXPECT_EQ(most.rc, 1) << most.out;
    EXPECT_NE(most.out.find("stopped after 1 refused rows"), std::string::npos) << most.out;
    EXPECT_EQ(most.out.find("line 4 refused"), std::string::npos) << most.out;

    // Another character set: Windows-1250 0x8A is U+0160, standard input as the file.
    c->RunSQL(u"DELETE FROM [dbo]." + zv::BracketName(t));
    const std::string latin = File("cp1250.csv", "code,t\r\nzz,\x8A\r\n");
    ToolRun encoded = Tool("import " + table + " - --encoding windows-1250 < '" + latin + "'");
    EXPECT_EQ(encoded.rc, 0) << encoded.out;
    // 0x160 is 256 + 96 = 352, the number NCHAR takes. The file has no id column, so the server
    // also fills that in.
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM [dbo]." + zv::BracketName(t) + u" WHERE t = NCHAR(352)"), 1);

    // Resuming: the first two data records are skipped.
    c->RunSQL(u"DELETE FROM [dbo]." + zv::BracketName(t));
    const std::string three = File("three.csv", "code,t\r\na1,1\r\na2,2\r\na3,3\r\n");
    EXPECT_EQ(Tool("import " + table + " '" + three + "' --skip 2").rc, 0);
    // The header is not one of the skipped records: a1 and a2 are passed over and a3 is the one
    // row in the table.
    EXPECT_EQ(zv::ToUtf8(zvtest::Scalar(*c, u"SELECT code FROM [dbo]." + zv::BracketName(t))), "a3");
}

// Each half cuts the link in the direction that carries the rows. The primary key on id keeps a
// row from being stored twice when the import is taken up again.
TEST_F(ToolServerTest, ALostConnectionStopsExportAndImportAndSaysHowToResume) {
    const std::u16string t = Table(u"zvl_lost", u"id int PRIMARY KEY, pad nvarchar(100) NOT NULL");
    const std::string table = zv::ToUtf8(t);
    std::string rows = "id,pad\r\n";
    const std::string pad(80, 'p');
    // The pads alone come to 6000 * 80 = 480000 characters. Even at one byte each that is more
    // than either proxy lets through, so both cuts fall inside the transfer.
    for (int i = 1; i <= 6000; ++i) rows += std::to_string(i) + "," + pad + "\r\n";
    const std::string csv = File("lost.csv", rows);

    // Import through a link that breaks after 150 kB from the tool.
    {
        // false counts the bytes from the tool to the server. The host and port options take the
        // place of the ones in the environment, so this run goes through the proxy while the
        // fixture's connection does not.
        CuttingProxy proxy(m_env.port, false, 150000);
        ASSERT_GT(proxy.Port(), 0);
        ToolRun r = Tool("import " + table + " '" + csv + "' --batch 200 --host localhost --port " +
                         std::to_string(proxy.Port()));
        ASSERT_TRUE(proxy.Cut()) << r.out;
        EXPECT_EQ(r.rc, 1) << r.out;
        EXPECT_NE(r.out.find("the connection to the server was lost"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("refused: "), std::string::npos) << "unsent lines are not refused lines\n"
                                                             << r.out.substr(0, 2000);
        const auto at = r.out.find("Resume with --skip ");
        ASSERT_NE(at, std::string::npos) << r.out;
        // "Resume with --skip " has 19 characters, so the number begins there, and std::stol stops
        // at the first character that is no digit. The ASSERT above is needed, as adding to npos
        // would wrap around.
        const long skip = std::stol(r.out.substr(at + 19));
        // The bounds say that some rows were confirmed before the cut and that some were left to
        // do.
        EXPECT_GT(skip, 0);
        EXPECT_LT(skip, 6000);
        // This run goes straight to the server. Its exit code is left open: if rows beyond the
        // reported point were stored before the link broke, the primary key refuses them now. The
        // count below decides.
        ToolRun resumed = Tool("import " + table + " '" + csv + "' --batch 200 --skip " + std::to_string(skip));
        EXPECT_NE(resumed.out.find("rows written"), std::string::npos) << resumed.out;
    }
    // All numbers from 1 to 6000 must be present, so a --skip value that was too high would show
    // as a gap.
    EXPECT_EQ(Count(u"SELECT COUNT(DISTINCT id) FROM [dbo]." + zv::BracketName(t) + u" WHERE id BETWEEN 1 AND 6000"),
              6000);

    // Export through a link that breaks after 200 kB from the server: the
    // old file stays, the message says how far it came and why.
    const std::string out = File("old.csv", "old content\r\n");
    {
        // true counts the bytes from the server to the tool, the direction in which an export's
        // rows travel.
        CuttingProxy proxy(m_env.port, true, 200000);
        ToolRun r = Tool("export " + table + " --page 300 -o '" + out + "' --host localhost --port " +
                         std::to_string(proxy.Port()));
        ASSERT_TRUE(proxy.Cut()) << r.out;
        EXPECT_EQ(r.rc, 1) << r.out;
        EXPECT_NE(r.out.find("the export stopped after "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("the connection to the server was lost"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("was left as it was"), std::string::npos) << r.out;
    }
    EXPECT_EQ(zvtest::FileText(out), "old content\r\n");
}

}  // namespace
