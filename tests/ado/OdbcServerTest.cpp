// The ODBC provider against a live server (FreeTDS by default): types,
// batches and later results, deletes that count their own row, transactions
// seen from a second connection, prepared re-runs and parameter arrays.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <chrono>
#include <malloc.h>
#include <thread>

#include "AdoTestSupport.h"
#include "ado/ZVOdbcProvider.h"
#include "frame/ZVSqlQuote.h"
#include "support/ServerEnv.h"

using adotest::ErrorOf;

namespace {

class OdbcServer : public ::testing::Test {
protected:
    void SetUp() override {
        auto env = zvtest::ServerFromEnvironment();
        if (!env) GTEST_SKIP() << "no SQL Server configured: set ZV_TEST_MSSQL_HOST, ZV_TEST_MSSQL_USER and ZV_TEST_MSSQL_PASSWORD";
        m_env = *env;
        m_db = zvtest::Connect(m_env);
        c = m_db->GetMSSQL();
        table = zvtest::UniqueName(u"zv_ado");
        quoted = u"[dbo]." + zv::BracketName(table);
    }
    void TearDown() override {
        if (!m_db) return;
        if (c.GetState() != adStateOpen) return;
        if (c.GetTransactionLevel()) c.RollbackTrans();
        c.Execute(u"IF OBJECT_ID(N'" + zv::EscapeLiteral(quoted) + u"') IS NOT NULL DROP TABLE " + quoted, adExecuteNoRecords);
        for (const auto& extra : dropAfter) c.Execute(extra, adExecuteNoRecords);
    }
    // A second, independent connection to the same database.
    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> Second() { return zvtest::Connect(m_env); }
    long CountFrom(ZVAdoConnection conn) {
        return static_cast<long>(conn.Execute(u"SELECT COUNT(*) FROM " + quoted).GetFields().GetItem(0).GetValue().ToInt64());
    }
    void CreateTable(const std::u16string& columns) {
        c.Execute(u"CREATE TABLE " + quoted + u" (" + columns + u")", adExecuteNoRecords);
    }
    ZVAdoCommand Command(const std::u16string& sql, std::initializer_list<DataTypeEnum> types) {
        ZVAdoCommand cmd;
        cmd.SetActiveConnection(c);
        cmd.SetCommandText(sql);
        for (DataTypeEnum t : types) cmd.GetParameters().Append(cmd.CreateParameter(u"", t, adParamInput, 0));
        return cmd;
    }

    zvtest::ServerEnv m_env;
    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> m_db;
    ZVAdoConnection c = ZVAdoConnection::Null();
    std::u16string table, quoted;
    std::vector<std::u16string> dropAfter;
};

TEST_F(OdbcServer, TypesAndGuidFormOnBothFetchPaths) {
    const std::u16string select =
        u"SELECT CAST(12345678901234567890123456789.123456789 AS decimal(38,9)) AS d, CAST(12.3456 AS money) AS m, "
        u"CAST('2026-12-22T10:11:12.997' AS datetime) AS dt, CAST(1 AS bit) AS b, CAST(255 AS tinyint) AS ti, "
        u"N'\U0001F600' AS s, CAST(0x0102 AS varbinary(10)) AS bin, CAST(NULL AS int) AS n, "
        u"CAST('6f9619ff-8b86-d011-b42d-00c04fc964ff' AS uniqueidentifier) AS g, CAST('2026-01-02' AS date) AS dd";
    // Bounded columns only: block fetch; with a long column: row by row.
    for (const std::u16string& sql : {select, select + u", REPLICATE(CAST(N'x' AS nvarchar(max)), 100000) AS big"}) {
        ZVAdoRecordset rs = c.Execute(sql);
        auto f = rs.GetFields();
        EXPECT_EQ(f.GetItem(u"d").GetValue().ToString(), u"12345678901234567890123456789.123456789");
        EXPECT_EQ(f.GetItem(u"m").GetValue().GetCurrency(), 123456);
        EXPECT_EQ(f.GetItem(u"dt").GetValue().Type(), VT_DATE);
        EXPECT_EQ(f.GetItem(u"b").GetValue().GetBoolValue(), VARIANT_TRUE);
        EXPECT_EQ(f.GetItem(u"ti").GetValue().GetUI1(), 255);
        EXPECT_EQ(f.GetItem(u"s").GetValue().GetString(), u"\U0001F600");
        EXPECT_EQ(f.GetItem(u"bin").GetValue().GetBytes(), (std::vector<std::uint8_t>{1, 2}));
        EXPECT_TRUE(f.GetItem(u"n").GetValue().IsNull());
        // One form of a uniqueidentifier whichever way the row was fetched.
        EXPECT_EQ(f.GetItem(u"g").GetValue().GetString(), u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
        EXPECT_EQ(f.GetItem(u"dd").GetValue().GetString(), u"2026-01-02");
        if (f.Find(u"big") >= 0) {
            EXPECT_EQ(f.GetItem(u"big").GetValue().GetString().size(), 100000u);
        }
    }
}

TEST_F(OdbcServer, BatchesRaiseLaterErrorsAndKeepLaterResults) {
    EXPECT_NE(ErrorOf([&] { c.Execute(u"SELECT 1; SELECT * FROM zv_no_such_table_here;"); }), S_OK);
    CreateTable(u"id int PRIMARY KEY, v int");
    // Counts are per statement, never summed; later result sets are reachable.
    ZVAdoRecordset first = c.Execute(u"SET NOCOUNT OFF; INSERT INTO " + quoted + u" VALUES (1, 10), (2, 20); INSERT INTO " +
                                     quoted + u" VALUES (3, 30); SELECT id FROM " + quoted +
                                     u" ORDER BY id; SELECT N'two' AS t");
    EXPECT_EQ(c.GetLastRowCounts(), (std::vector<long>{2, 1}));
    EXPECT_EQ(first.GetRecordCount(), 3);
    long affected = 0;
    ZVAdoRecordset second = first.NextRecordset(&affected);
    EXPECT_EQ(first.GetState(), adStateClosed);
    ASSERT_FALSE(second.IsNull());
    EXPECT_EQ(second.GetFields().GetItem(u"t").GetValue().GetString(), u"two");
    EXPECT_TRUE(second.NextRecordset(&affected).IsNull());
    EXPECT_EQ(affected, -1);
    // A statement without a result set: a closed recordset.
    EXPECT_EQ(c.Execute(u"DECLARE @x int").GetState(), adStateClosed);
    EXPECT_FALSE(c.GetDefaultDatabase().empty());
}

TEST_F(OdbcServer, TransactionsCommitAndRollBackAsASecondConnectionSees) {
    CreateTable(u"id int PRIMARY KEY");
    auto other = Second();
    ZVAdoConnection o = other->GetMSSQL();
    EXPECT_EQ(c.BeginTrans(), 1);
    EXPECT_EQ(c.GetTransactionLevel(), 1);
    EXPECT_EQ(ErrorOf([&] { c.BeginTrans(); }), zv::AdoErrorCode(adErrIllegalOperation));
    c.Execute(u"INSERT INTO " + quoted + u" VALUES (1)", adExecuteNoRecords);
    c.RollbackTrans();
    EXPECT_EQ(CountFrom(o), 0);
    EXPECT_EQ(ErrorOf([&] { c.CommitTrans(); }), zv::AdoErrorCode(adErrIllegalOperation));

    // Prepared statements run inside the transaction too.
    c.BeginTrans();
    ZVAdoCommand insert = Command(u"INSERT INTO " + quoted + u" VALUES (?)", {adInteger});
    for (int id : {1, 2}) {
        insert.GetParameters().GetItem(0).SetValue(ZVAdoValue(id));
        insert.Execute(adExecuteNoRecords);
    }
    c.CommitTrans();
    EXPECT_EQ(CountFrom(o), 2);
    // Autocommit is back: a plain statement is visible at once.
    c.Execute(u"INSERT INTO " + quoted + u" VALUES (3)", adExecuteNoRecords);
    EXPECT_EQ(CountFrom(o), 3);

    // Closing with an open transaction rolls it back.
    c.BeginTrans();
    c.Execute(u"INSERT INTO " + quoted + u" VALUES (4)", adExecuteNoRecords);
    c.Close();
    EXPECT_EQ(CountFrom(o), 3);
    o.Execute(u"DROP TABLE " + quoted, adExecuteNoRecords);
}

TEST_F(OdbcServer, PreparedReRunsAndParameterArraysWithAFailingSet) {
    CreateTable(u"id int PRIMARY KEY, name nvarchar(20), amount decimal(10,2) NULL");
    ZVAdoCommand insert = Command(u"INSERT INTO " + quoted + u" VALUES (?, ?, ?)", {adInteger, adVarWChar, adDecimal});
    auto p = insert.GetParameters();
    for (int id = 1; id <= 3; ++id) {
        p.GetItem(0).SetValue(ZVAdoValue(id));
        p.GetItem(1).SetValue(ZVAdoValue(zv::Format(u"name %d", id)));
        p.GetItem(2).SetValue(id == 2 ? ZVAdoValue::Null() : ZVAdoValue(id * 1.5));
        insert.Execute(adExecuteNoRecords);
    }
    EXPECT_EQ(CountFrom(c), 3);

    // Sets of ids 10, 11, 1 (a duplicate key), 12: the third fails, the others are stored.
    ZVDecimal amount;
    ZVDecimal::Parse(u"7.25", amount);
    const ZVAdoArrayResult r = insert.ExecuteArray({{ZVAdoValue(10), ZVAdoValue(u"ten"), ZVAdoValue::FromDecimal(amount)},
                                                    {ZVAdoValue(11), ZVAdoValue(u"eleven"), ZVAdoValue::Null()},
                                                    {ZVAdoValue(1), ZVAdoValue(u"again"), ZVAdoValue::Null()},
                                                    {ZVAdoValue(12LL), ZVAdoValue(u"twelve"), ZVAdoValue::Null()}});
    ASSERT_EQ(r.status.size(), 4u);
    EXPECT_EQ(r.status[0], zv::ParamSetStatus::kSucceeded);
    EXPECT_EQ(r.status[1], zv::ParamSetStatus::kSucceeded);
    EXPECT_EQ(r.status[2], zv::ParamSetStatus::kFailed);
    EXPECT_EQ(r.status[3], zv::ParamSetStatus::kSucceeded);
    EXPECT_EQ(r.error, DB_E_INTEGRITYVIOLATION) << zv::ToUtf8(r.errorText);
    EXPECT_FALSE(r.errorText.empty());
    ZVAdoRecordset rows = c.Execute(u"SELECT id, name, amount FROM " + quoted + u" WHERE id >= 10 ORDER BY id");
    ASSERT_EQ(rows.GetRecordCount(), 3);
    EXPECT_EQ(rows.GetFields().GetItem(u"amount").GetValue().ToString(), u"7.25");
    rows.MoveLast();
    EXPECT_EQ(rows.GetFields().GetItem(u"name").GetValue().GetString(), u"twelve");
    // The statement runs singly again after the array.
    p.GetItem(0).SetValue(ZVAdoValue(20));
    insert.Execute(adExecuteNoRecords);
    EXPECT_EQ(CountFrom(c), 7);
}

TEST_F(OdbcServer, CancelFromAnotherThreadStopsAWaitingStatement) {
    // The stand-in neither stops a statement on a cancel (TDS attention) nor
    // answers it: the statement runs into its time-out and the connection
    // is lost.
    ZV_SKIP_REST_ON_STAND_IN(*m_db, "a cancel (TDS attention) does not stop a running statement");
    std::atomic<bool> started{false};
    std::thread canceller([&] {
        while (!started) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        c.Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    started = true;
    std::u16string text;
    // A statement that would run for minutes (the local server has no WAITFOR).
    const HRESULT hr = ErrorOf(
        [&] {
            c.Execute(u"SELECT COUNT_BIG(*) AS n FROM sys.all_columns a CROSS JOIN sys.all_columns b "
                      u"CROSS JOIN sys.all_columns c");
        },
        &text);
    const auto took = std::chrono::steady_clock::now() - start;
    canceller.join();
    EXPECT_EQ(hr, DB_E_ABORTLIMITREACHED) << zv::ToUtf8(text);  // cancelled, HY008
    EXPECT_LT(took, std::chrono::seconds(10)) << zv::ToUtf8(text);
    // The connection goes on.
    EXPECT_EQ(c.Execute(u"SELECT 5").GetFields().GetItem(0).GetValue().ToInt64(), 5);
}

// FreeTDS's own trace of a prepared statement run three times: the
// parameters are bound once, and the second and third runs execute the
// prepared statement (sp_execute) without preparing it again.
TEST(OdbcServerTrace, APreparedStatementIsPreparedOnceAndBoundOnce) {
    auto env = zvtest::ServerFromEnvironment();
    if (!env) GTEST_SKIP() << "no SQL Server configured";
    if (zv::ToLower(ZVGetOdbcDriver()).find(u"tdsodbc") == std::u16string::npos)
        GTEST_SKIP() << "the trace is FreeTDS's (TDSDUMP)";
    char dump[] = "/tmp/zv_tdsdump_XXXXXX";
    const int fd = ::mkstemp(dump);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::setenv("TDSDUMP", dump, 1);  // read by the driver when it connects
    {
        auto db = zvtest::Connect(*env);
        ::unsetenv("TDSDUMP");
        ZVAdoConnection c = db->GetMSSQL();
        c.Execute(u"CREATE TABLE #zv_trace (id int, name nvarchar(20))", adExecuteNoRecords);
        ZVAdoCommand cmd;
        cmd.SetActiveConnection(c);
        cmd.SetCommandText(u"INSERT INTO #zv_trace VALUES (?, ?)");
        cmd.GetParameters().Append(cmd.CreateParameter(u"id", adInteger, adParamInput, 4));
        cmd.GetParameters().Append(cmd.CreateParameter(u"name", adVarWChar, adParamInput, 20));
        for (int i = 0; i < 3; ++i) {
            cmd.GetParameters().GetItem(0).SetValue(ZVAdoValue(i));
            cmd.GetParameters().GetItem(1).SetValue(ZVAdoValue(zv::Format(u"n%d", i)));
            cmd.Execute(adExecuteNoRecords);
        }
        c.Close();
    }
    std::size_t binds = 0, executes = 0;
    if (FILE* f = std::fopen(dump, "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, f)) {
            if (std::strstr(line, ":SQLBindParameter(")) ++binds;
            if (std::strstr(line, "tds_submit_execute()")) ++executes;
        }
        std::fclose(f);
    }
    ::unlink(dump);
    EXPECT_EQ(binds, 2u) << "two parameters, bound on the first run only";
    EXPECT_EQ(executes, 2u) << "the second and third runs execute the prepared statement";
}

// Bytes the allocator has handed out and not got back (glibc).
std::size_t HeapInUse() { return mallinfo2().uordblks; }

TEST_F(OdbcServer, ForwardOnlyStreamsInConstantMemory) {
    const auto rowsOf = [](long n) {
        return zv::Format(u"SELECT TOP (%d) CAST(n AS int) AS id, CONCAT(N'name ', n) AS name, CAST(n AS float) / 3 AS ratio "
                          u"FROM (SELECT ROW_NUMBER() OVER (ORDER BY (SELECT NULL)) AS n FROM sys.all_columns a CROSS JOIN "
                          u"sys.all_columns b CROSS JOIN (VALUES (1), (2), (3), (4)) AS c(k)) r",
                          n);
    };
    const std::size_t before = HeapInUse();
    std::size_t peak = before;
    long rows = 0, sum = 0;
    {
        ZVAdoRecordset rs;
        rs.Open(rowsOf(200000), c, adOpenForwardOnly, adLockReadOnly, adCmdText);
        EXPECT_EQ(ErrorOf([&] { c.Execute(u"SELECT 1"); }), zv::AdoErrorCode(adErrIllegalOperation));
        for (; !rs.IsEOF(); rs.MoveNext()) {
            ++rows;
            sum += rs.GetValueRef(0).GetI4();
            if (rows % 5000 == 0) peak = std::max(peak, HeapInUse());
        }
    }
    EXPECT_EQ(rows, 200000);
    EXPECT_EQ(sum, 200000L * 200001 / 2);
    EXPECT_EQ(c.Execute(u"SELECT 42").GetFields().GetItem(0).GetValue().ToInt64(), 42);
#if !defined(__SANITIZE_ADDRESS__)
    // One block of rows at a time, where the whole result would take tens of megabytes.
    EXPECT_LT(peak - before, 4u << 20) << "heap growth while streaming 200,000 rows";
#endif
    // Closed before its end: the server stops sending and the connection is usable at once.
    ZVAdoRecordset partly;
    partly.Open(rowsOf(200000), c, adOpenForwardOnly, adLockReadOnly, adCmdText);
    partly.MoveNext();
    partly.Close();
    EXPECT_EQ(c.Execute(u"SELECT 43").GetFields().GetItem(0).GetValue().ToInt64(), 43);
}

}  // namespace
