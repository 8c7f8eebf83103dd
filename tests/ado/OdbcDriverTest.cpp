// The ODBC provider against real drivers that need no server: SQLite's ODBC
// driver on an in-memory database, and FreeTDS against a closed port (the
// server tests are in OdbcServerTest.cpp).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "AdoTestSupport.h"
#include "ado/ZVOdbcSession.h"

using adotest::ErrorOf;

namespace {

// Debian's path for 64-bit x86. Where nothing is found at it, the SQLite tests are skipped, not
// failed.
const char* kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// Any failure of stat counts as absent, so a path that may not be searched gives false too.
bool Exists(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0;
}

// A provider whose sessions connect with a raw ODBC connection string.
class RawOdbcProvider : public zv::Provider {
public:
    explicit RawOdbcProvider(std::u16string cs) : m_cs(std::move(cs)) {}
    std::unique_ptr<zv::ProviderSession> Open(const zv::ProviderOpenRequest& r) override {
        // Only the login time-out is taken from the request. Data source, user and password in it
        // are ignored, which is why the fixture can open with empty strings.
        return zv::OdbcSession::Connect(m_cs, r.loginTimeoutSeconds);
    }

private:
    std::u16string m_cs;
};

// Runs each test on its own table t. GoogleTest builds a new fixture object per test and a
// :memory: database belongs to the connection that opened it, so rows never pass from one test to
// another.
class OdbcSqlite : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and the test body does not run, so nothing below needs to
        // cope with a connection that was never opened.
        if (!Exists(kSqliteDriver)) GTEST_SKIP() << "SQLite ODBC driver not installed (Debian package libsqliteodbc)";
        // The provider has to be in place before Open, which gets its session from it.
        connection.SetProvider(std::make_shared<RawOdbcProvider>(
            u"DRIVER={" + zv::FromUtf8(kSqliteDriver) + u"};Database=:memory:;"));
        connection.Open(u"", u"", u"");
        connection.Execute(u"CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, code VARCHAR(10), amount DOUBLE, "
                           u"data BLOB, flag BIT)",
                           adExecuteNoRecords);
    }

    // Gives a command with six parameters in the order of the column list, so index 0 is id and
    // index 5 is flag. They have no values yet: the caller sets them before Execute, and a
    // parameter that isn't set again keeps its value for the next run.
    ZVAdoCommand Insert() {
        ZVAdoCommand cmd;
        cmd.SetActiveConnection(connection);
        cmd.SetCommandText(u"INSERT INTO t (id, name, code, amount, data, flag) VALUES (?, ?, ?, ?, ?, ?)");
        for (DataTypeEnum t : {adInteger, adVarWChar, adVarWChar, adDouble, adLongVarBinary, adBoolean})
            cmd.GetParameters().Append(cmd.CreateParameter(u"", t, adParamInput, 0));
        return cmd;
    }

    ZVAdoConnection connection;
};

TEST_F(OdbcSqlite, PreparedInsertsAndTypedReadBack) {
    ZVAdoCommand cmd = Insert();
    // 70,000 two-byte letters, a surrogate pair and four more characters make 70,006 UTF-16 units
    // but 140,008 bytes of UTF-8, so a mix-up of the two lengths would cut or pad the value.
    const std::u16string longText = std::u16string(70000, u'\u00e9') + u"\U0001F600 end";
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 254, 255};
    auto p = cmd.GetParameters();
    p.GetItem(0).SetValue(ZVAdoValue(1));
    // The chunks hold 30,000 and 40,006 units. The parameter has to join them in the order of the
    // calls, since the whole text is compared below.
    p.GetItem(1).AppendChunk(ZVAdoValue(longText.substr(0, 30000)));
    p.GetItem(1).AppendChunk(ZVAdoValue(longText.substr(30000)));
    p.GetItem(2).SetValue(ZVAdoValue(u"\U00010348x"));  // outside the BMP
    p.GetItem(3).SetValue(ZVAdoValue(2.5));
    p.GetItem(4).AppendChunk(ZVAdoValue::FromBytes(bytes));
    p.GetItem(5).SetValue(ZVAdoValue::FromBool(true));
    cmd.Execute(adExecuteNoRecords);
    // The second run changes values only. SetValue must replace what AppendChunk gathered, or row
    // 2 would carry the text and bytes of row 1 instead of NULL.
    p.GetItem(0).SetValue(ZVAdoValue(2));
    for (int i = 1; i < 6; ++i) p.GetItem(i).SetValue(ZVAdoValue::Null());
    cmd.Execute(adExecuteNoRecords);

    ZVAdoRecordset rs;
    rs.Open(u"SELECT id, name, code, amount, data, flag FROM t ORDER BY id", connection, adOpenStatic, adLockOptimistic,
            adCmdText);
    ASSERT_EQ(rs.GetRecordCount(), 2);
    // Fetched once and used again after MoveNext: the collection follows the recordset's current
    // row and is not a copy of the first one.
    auto f = rs.GetFields();
    EXPECT_EQ(f.GetItem(u"id").GetValue(), ZVAdoValue::FromI4(1));
    EXPECT_EQ(f.GetItem(u"name").GetValue().GetString(), longText);  // a long value read whole
    EXPECT_EQ(f.GetItem(u"code").GetValue().GetString(), u"\U00010348x");
    EXPECT_EQ(f.GetItem(u"amount").GetValue(), ZVAdoValue(2.5));
    EXPECT_EQ(f.GetItem(u"data").GetValue().GetBytes(), bytes);
    EXPECT_EQ(f.GetItem(u"flag").GetValue().GetBoolValue(), VARIANT_TRUE);
    rs.MoveNext();
    for (int i = 1; i < 6; ++i) EXPECT_TRUE(f.GetItem(i).GetValue().IsNull()) << i;
}

TEST_F(OdbcSqlite, ManyRowsThroughBlockFetchAndRowCounts) {
    ZVAdoCommand cmd = Insert();
    auto p = cmd.GetParameters();
    for (int i = 1; i <= 1500; ++i) {
        p.GetItem(0).SetValue(ZVAdoValue(i));
        p.GetItem(1).SetValue(ZVAdoValue(zv::Format(u"n%d", i)));
        // Multiples of 3 get NULL, which makes 1500 / 3 = 500 NULLs spread over the whole result,
        // so an indicator taken from a neighbouring row would show.
        p.GetItem(2).SetValue(i % 3 ? ZVAdoValue(zv::Format(u"c%d", i)) : ZVAdoValue::Null());
        // Quarters are exact in binary, so the filter's comparison with 374 further down has no
        // rounding to allow for: 1496 / 4.0 is exactly 374.
        p.GetItem(3).SetValue(ZVAdoValue(i / 4.0));
        p.GetItem(4).SetValue(ZVAdoValue::Null());
        p.GetItem(5).SetValue(ZVAdoValue::FromBool(i % 2 == 0));
        cmd.Execute(adExecuteNoRecords);
    }
    // Only bounded columns: fetched in row arrays.
    ZVAdoRecordset rs = connection.Execute(u"SELECT id, code, amount, flag FROM t ORDER BY id");
    ASSERT_EQ(rs.GetRecordCount(), 1500);
    long sum = 0, nulls = 0;
    while (!rs.IsEOF()) {
        sum += rs.GetFields().GetItem(0).GetValue().GetI4();
        if (rs.GetFields().GetItem(1).GetValue().IsNull()) ++nulls;
        rs.MoveNext();
    }
    // 1,125,750. Together with the row count this shows a block of rows that was skipped or
    // delivered twice.
    EXPECT_EQ(sum, 1500L * 1501 / 2);
    EXPECT_EQ(nulls, 500);
    // Moving back from the end works because this recordset, unlike a forward-only one, keeps its
    // rows.
    rs.MoveLast();
    EXPECT_TRUE(rs.GetFields().GetItem(u"code").GetValue().IsNull());  // 1500 is a multiple of 3
    rs.MovePrevious();
    EXPECT_EQ(rs.GetFields().GetItem(u"code").GetValue(), ZVAdoValue(u"c1499"));
    // Rows 1497 and 1499 pass the amount test with 374.25 and 374.75 but have a false flag. The
    // record count then covers the filtered rows only.
    rs.SetFilter(u"flag = true AND amount >= 374");  // 1496, 1498 and 1500
    EXPECT_EQ(rs.GetRecordCount(), 3);
    long affected = 0;
    connection.Execute(u"DELETE FROM t WHERE id > 1000", &affected, adExecuteNoRecords);
    EXPECT_EQ(affected, 500);
    // Nothing matches any more. The variable still holds 500 from the first delete, so the call
    // has to write the 0 and not leave it untouched.
    connection.Execute(u"DELETE FROM t WHERE id > 1000", &affected, adExecuteNoRecords);
    EXPECT_EQ(affected, 0);
}

TEST_F(OdbcSqlite, ErrorsCarryTheDriversDiagnostics) {
    std::u16string text;
    EXPECT_EQ(ErrorOf([&] { connection.Execute(u"SELECT * FROM nowhere"); }, &text), DB_E_ERRORSINCOMMAND);
    EXPECT_NE(text.find(u"no such table: nowhere"), std::u16string::npos) << zv::ToUtf8(text);
    // The state is part of the message text, so it reaches a caller who logs nothing but the text.
    EXPECT_NE(text.find(u"SQLSTATE"), std::u16string::npos);
    // The session stays usable after a failed statement.
    EXPECT_EQ(connection.Execute(u"SELECT 41 + 1").GetFields().GetItem(0).GetValue().ToInt64(), 42);
    // A statement without a result set gives a closed recordset.
    EXPECT_EQ(connection.Execute(u"CREATE TABLE u (a INTEGER)").GetState(), adStateClosed);
    // A value longer than the size the driver declared is refused, never cut.
    connection.Execute(u"INSERT INTO t (id, data) VALUES (9, zeroblob(1000))", adExecuteNoRecords);
    // The error comes from Execute itself, before any field is read, because the rows are fetched
    // there. The message names the column so that the caller can find it.
    EXPECT_EQ(ErrorOf([&] { connection.Execute(u"SELECT id, data FROM t"); }, &text), DB_E_CANTCONVERTVALUE);
    EXPECT_NE(text.find(u"\"data\""), std::u16string::npos);
}

TEST_F(OdbcSqlite, PreparedStatementsSurviveAndDieWithTheSession) {
    ZVAdoCommand cmd;
    cmd.SetActiveConnection(connection);
    cmd.SetCommandText(u"SELECT ? + 1 AS v");
    // The parameter is a shared handle: after Append, p.SetValue below still changes the value
    // that the command sends.
    ZVAdoParameter p = cmd.CreateParameter(u"v", adInteger, adParamInput, 4, ZVAdoValue(1));
    cmd.GetParameters().Append(p);
    // ToInt64 converts whatever integer form arrives; an expression has no declared column type in
    // SQLite, so the test does not fix one.
    EXPECT_EQ(cmd.Execute().GetFields().GetItem(0).GetValue().ToInt64(), 2);
    p.SetValue(ZVAdoValue(10));
    EXPECT_EQ(cmd.Execute().GetFields().GetItem(0).GetValue().ToInt64(), 11);
    connection.Close();
    // The command still refers to the closed connection. It must report that and not run its
    // prepared statement, whose session is gone.
    EXPECT_EQ(ErrorOf([&] { cmd.Execute(); }), zv::AdoErrorCode(adErrObjectClosed));
}

TEST_F(OdbcSqlite, ParameterArraysAndTransactions) {
    ZVAdoCommand cmd = Insert();
    std::vector<std::vector<ZVAdoValue>> sets;
    // The ids are 1, 2, 3, 2, 5, so the fourth set breaks the primary key while the fifth is valid
    // again.
    for (int i = 1; i <= 5; ++i)
        sets.push_back({ZVAdoValue(i == 4 ? 2 : i), ZVAdoValue(zv::Format(u"n%d", i)), ZVAdoValue::Null(), ZVAdoValue(i * 0.5),
                        ZVAdoValue::FromBytes({static_cast<std::uint8_t>(i)}), ZVAdoValue::FromBool(i % 2)});
    // A failing set does not make the call throw. It is reported in the status of that set and in
    // r.error, so a caller has to look at both.
    const ZVAdoArrayResult r = cmd.ExecuteArray(sets);
    ASSERT_EQ(r.status.size(), 5u);
    EXPECT_EQ(r.status[3], zv::ParamSetStatus::kFailed);  // id 2 again
    EXPECT_NE(r.error, S_OK);
    for (std::size_t i : {0u, 1u, 2u}) EXPECT_EQ(r.status[i], zv::ParamSetStatus::kSucceeded) << i;
    // SQLite's driver keeps no status per set: the sets run one by one, all of them.
    EXPECT_EQ(r.status[4], zv::ParamSetStatus::kSucceeded);
    // Four rows are expected, compared as a count of successes: a set reported as stored but
    // missing from the table, or the reverse, fails the test.
    const long stored = static_cast<long>(connection.Execute(u"SELECT COUNT(*) FROM t").GetFields().GetItem(0).GetValue().ToInt64());
    long succeeded = 0;
    for (auto st : r.status) succeeded += st == zv::ParamSetStatus::kSucceeded;
    EXPECT_EQ(stored, succeeded);
    EXPECT_EQ(connection.Execute(u"SELECT name FROM t WHERE id = 3").GetFields().GetItem(0).GetValue(), ZVAdoValue(u"n3"));

    // The rollback comes first because it has to bring back the four rows that the committed
    // delete then removes for good.
    connection.BeginTrans();
    connection.Execute(u"DELETE FROM t", adExecuteNoRecords);
    connection.RollbackTrans();
    EXPECT_EQ(connection.Execute(u"SELECT COUNT(*) FROM t").GetFields().GetItem(0).GetValue().ToInt64(), stored);
    connection.BeginTrans();
    connection.Execute(u"DELETE FROM t", adExecuteNoRecords);
    connection.CommitTrans();
    EXPECT_EQ(connection.Execute(u"SELECT COUNT(*) FROM t").GetFields().GetItem(0).GetValue().ToInt64(), 0);
}

TEST_F(OdbcSqlite, ForwardOnlyReadsOnceAndHoldsTheConnectionUntilDone) {
    // One recursive statement makes the 20,000 rows, which avoids as many single inserts.
    connection.Execute(u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20000) "
                       u"INSERT INTO t (id, name, code, amount) SELECT x, 'name ' || x, 'c' || (x % 97), x / 4.0 FROM c",
                       adExecuteNoRecords);
    const std::u16string sql = u"SELECT id, name, code, amount FROM t ORDER BY id";
    long rows = 0, sum = 0;
    {
        ZVAdoRecordset rs;
        rs.Open(sql, connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
        // While its rows are pending the connection refuses other statements clearly.
        std::u16string text;
        // Tried before the first MoveNext, when nearly all rows are still unread. The refusal must
        // leave the pending rows intact, as the loop goes on to count them all.
        EXPECT_EQ(ErrorOf([&] { connection.Execute(u"SELECT 1"); }, &text), zv::AdoErrorCode(adErrIllegalOperation));
        EXPECT_NE(text.find(u"forward-only"), std::u16string::npos);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            ++rows;
            sum += rs.GetValueRef(0).GetI4();
        }
        // Asked for after the loop, when every row has gone by and the total is known.
        EXPECT_EQ(rs.GetRecordCount(), 20000);
    }
    EXPECT_EQ(rows, 20000);
    EXPECT_EQ(sum, 20000L * 20001 / 2);
    // The batch is done: the connection runs statements again.
    EXPECT_EQ(connection.Execute(u"SELECT 41 + 1").GetFields().GetItem(0).GetValue().ToInt64(), 42);
    // Closing a recordset before its end frees the connection too.
    ZVAdoRecordset partly;
    partly.Open(sql, connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
    // One step into 20,000 rows, so Close has a pending result to give up.
    partly.MoveNext();
    partly.Close();
    EXPECT_EQ(connection.Execute(u"SELECT 2").GetFields().GetItem(0).GetValue().ToInt64(), 2);
}

// A driver named in ZV_ODBC_DRIVER counts as well as the one at Debian's path.
bool HaveFreeTds() {
    return Exists("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so") || std::getenv("ZV_ODBC_DRIVER") != nullptr;
}

std::u16string EncryptedTo(int port) {
    return zv::Format(u"Provider=sqloledb; Data Source= 127.0.0.1,%d; Database=master; User ID= u; Password= secret ;"
                      u"Trusted_Connection=No; Encrypt=yes;Network Library=dbmssocn;",
                      port);
}

// Gives an empty string when the file cannot be opened, so the caller's search for the server's
// section fails and shows it.
std::string FileText(const char* path) {
    std::string out;
    if (FILE* f = std::fopen(path, "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

TEST(OdbcFreeTds, ClosedPortGivesAClearErrorQuicklyAndTheConfigurationStays) {
    if (!HaveFreeTds()) GTEST_SKIP() << "FreeTDS ODBC driver not installed (Debian package tdsodbc)";
    // The connection below is given no provider of its own and goes through this default.
    zv::ScopedDefaultProvider odbc(zv::CreateOdbcProvider());
    ASSERT_TRUE(zv::InstallFreeTdsConfiguration());  // what ZVMSSQLAzureInit does
    const char* installed = std::getenv("FREETDSCONF");
    ASSERT_NE(installed, nullptr);
    // Copied, because a later setenv may invalidate the pointer that getenv returned.
    const std::string path = installed;
    ZVAdoConnection c;
    // Far above the ten seconds allowed below: a refused connection has to be reported at once,
    // not after the time-out has run down.
    c.SetConnectionTimeout(60);
    const auto start = std::chrono::steady_clock::now();
    std::u16string text;
    const HRESULT hr = ErrorOf([&] { c.Open(EncryptedTo(1), u"u", u"secret", 0); }, &text);
    EXPECT_EQ(hr, E_FAIL);
    // Only the class is compared, as 08 covers the connection errors, for example 08001 and 08S01.
    EXPECT_NE(text.find(u"SQLSTATE 08"), std::u16string::npos) << zv::ToUtf8(text);
    EXPECT_EQ(text.find(u"secret"), std::u16string::npos);
    EXPECT_EQ(c.GetState(), adStateClosed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The variable never changes after it was set; the file is private and
    // holds the server's section but no credentials.
    EXPECT_EQ(std::string(std::getenv("FREETDSCONF")), path);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // No permission bit for group or others may be set: 0600 gives 0, while 0640 would give 040.
    EXPECT_EQ(st.st_mode & 077, 0u);
    const std::string conf = FileText(path.c_str());
    EXPECT_NE(conf.find("\thost = 127.0.0.1\n\tport = 1\n"), std::string::npos) << conf;
    EXPECT_EQ(conf.find("secret"), std::string::npos);
    // The password is not kept by the connection after the login.
    EXPECT_EQ(c.GetConnectionString().find(u"secret"), std::u16string::npos);
}

// A login that hangs (a port that accepts and never answers) does not hold
// up an encrypted connect elsewhere: no lock is held across the login.
TEST(OdbcFreeTds, ASlowLoginDoesNotHoldUpAnother) {
    if (!HaveFreeTds()) GTEST_SKIP() << "FreeTDS ODBC driver not installed (Debian package tdsodbc)";
    zv::ScopedDefaultProvider odbc(zv::CreateOdbcProvider());
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is still 0, so the system picks a free one, and getsockname reads it back.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Nobody calls accept. The kernel completes the TCP handshake from the backlog all the same,
    // so the client connects and then waits for a login answer that never comes.
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    const int silentPort = ntohs(addr.sin_port);

    std::atomic<bool> slowDone{false};
    std::thread slow([&] {
        ZVAdoConnection c;
        c.SetConnectionTimeout(3);
        // The result doesn't matter, but ErrorOf must catch the error: an exception leaving a
        // thread's function ends the whole program.
        ErrorOf([&] { c.Open(EncryptedTo(silentPort), u"u", u"secret", 0); });
        slowDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the slow login is under way
    const auto start = std::chrono::steady_clock::now();
    ZVAdoConnection fast;
    EXPECT_EQ(ErrorOf([&] { fast.Open(EncryptedTo(1), u"u", u"secret", 0); }), E_FAIL);
    const auto took = std::chrono::steady_clock::now() - start;
    // The slow login started about 0.3 s earlier and waits 3 s. Were a lock held across it, the
    // fast connect would take some 2.7 s, and both this check and the next would fail.
    EXPECT_FALSE(slowDone.load());
    EXPECT_LT(took, std::chrono::seconds(2));
    // Joined before the socket is closed and the locals go, since the thread uses both. The checks
    // above are EXPECT and not ASSERT so that a failure still gets here.
    slow.join();
    ::close(listener);
}

// Needs no installed driver, hence no skip: dbnmpntw in the connection string is enough for the
// refusal, and the host h is never looked up.
TEST(OdbcFreeTds, NamedPipesAreRefusedBeforeConnecting) {
    zv::ScopedDefaultProvider odbc(zv::CreateOdbcProvider());
    ZVAdoConnection c;
    std::u16string text;
    EXPECT_EQ(ErrorOf([&] { c.Open(u"Provider=sqloledb; Data Source= h; Database=master;Network Library=dbnmpntw;"); }, &text),
              E_FAIL);
    EXPECT_NE(text.find(u"named pipes"), std::u16string::npos);
}

}  // namespace
