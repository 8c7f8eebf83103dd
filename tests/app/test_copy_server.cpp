// zvmssql copy and sync on a live server: a database of two schemas copied, compared by the server, resumed, kept in step.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/ZVString.h"
#include "support/ServerEnv.h"
#include "support/ToolRunner.h"
#include "zvCoreMSSQLAzure.h"

namespace {

using zvtest::ToolRun;

// The summary line of a table ("  [sb].[big]   copied, 100 rows, ..."), or "".
std::string LineOf(const std::string& out, const std::string& table) {
    const std::size_t at = out.find("  " + table + " ");
    if (at == std::string::npos) return {};
    return out.substr(at, out.find('\n', at) - at);
}

// Rows of the large table (ZV_TEST_COPY_ROWS, 1,000,000 when set so;
// 100,000 by default to keep the server tests short).
long LargeRows() {
    if (const char* v = std::getenv("ZV_TEST_COPY_ROWS")) return std::max(1000L, std::atol(v));
    return 100000;
}

// A source database of two schemas with keys across them (a
// self-reference, and a cycle between sa.customer and sb.orders), views on
// views, a table of every column type with edge values and a large table;
// and the name of a target database. Both are dropped at the end.
class CopyServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto env = zvtest::ServerFromEnvironment();
        if (!env) GTEST_SKIP() << zvtest::kNoServerConfigured;
        m_env = *env;
        std::string why;
        m_tool = zvtest::ToolPath(why);
        if (m_tool.empty()) GTEST_SKIP() << why;
        // In a sanitizer build, LeakSanitizer's tracer crashes at the tool's
        // exit ("Tracer caught signal 11" after "DTLS 7 at 0x...cc6") on
        // dynamic TLS slots it recorded through its __tls_get_addr
        // interceptor; without the interceptor leaks are still checked.
        // The tool runs inherit this; this program is already running.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::string options = asan ? asan : "";
        if (options.find("intercept_tls_get_addr") == std::string::npos)
            setenv("ASAN_OPTIONS", (options + (options.empty() ? "" : ":") + "intercept_tls_get_addr=0").c_str(), 1);
        m_server = zvtest::Connect(m_env);
        m_source = zv::ToUtf8(zvtest::UniqueName(u"zvcs"));
        m_target = zv::ToUtf8(zvtest::UniqueName(u"zvct"));
        m_server->NewDB(zv::FromUtf8(m_source));
        m_created = true;
        m_src = Open(m_source);
    }
    void TearDown() override {
        m_src.reset();
        m_dst.reset();
        if (!m_created) return;
        for (const std::string& db : {m_source, m_target})
            if (m_server->ExistDB(zv::FromUtf8(db)))
                zvtest::DropWhileInUse([&] { m_server->DeleteDB(zv::FromUtf8(db), 0); });
    }

    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> Open(const std::string& database) {
        CZVMSSQLAzureDatabaseConnectionInfo settings = zvtest::SettingsFor(m_env, database);
        auto c = std::make_unique<CZVMSSQLAzureDatabaseConnection>();
        c->Create(&settings);
        return c;
    }
    CZVMSSQLAzureDatabaseConnection& Target() {
        if (!m_dst) m_dst = Open(m_target);
        return *m_dst;
    }

    // Runs zvmssql with the source as its connection.
    ToolRun Tool(const std::string& arguments) {
        zvtest::ServerEnv env = m_env;
        env.database = m_source;
        return zvtest::RunTool(m_tool, arguments, zvtest::ToolEnvironment(env));
    }
    std::string ToTarget() const { return " --target-database " + zvtest::ShellQuoted(m_target); }

    void Src(const std::u16string& sql) { m_src->RunSQL(sql); }
    long Count(CZVMSSQLAzureDatabaseConnection& c, const std::u16string& sql) {
        return std::stol(zv::ToUtf8(zvtest::Scalar(c, sql)));
    }

    void CreateSource(long largeRows) {
        Src(u"EXEC ('CREATE SCHEMA sa')");
        Src(u"EXEC ('CREATE SCHEMA sb')");
        Src(u"CREATE TABLE sa.region (id INT NOT NULL PRIMARY KEY, name NVARCHAR(40) NOT NULL, parent_id INT NULL)");
        Src(u"ALTER TABLE sa.region ADD CONSTRAINT fk_region_parent FOREIGN KEY (parent_id) REFERENCES sa.region (id)");
        Src(u"CREATE TABLE sa.customer (id INT NOT NULL PRIMARY KEY, region_id INT NOT NULL, first_order INT NULL, "
            u"name NVARCHAR(60) NULL)");
        Src(u"CREATE TABLE sb.orders (id INT IDENTITY(1,1) NOT NULL PRIMARY KEY, customer_id INT NOT NULL, "
            u"note VARCHAR(30) NULL, total DECIMAL(12,2) NULL)");
        Src(u"ALTER TABLE sa.customer ADD CONSTRAINT fk_customer_region FOREIGN KEY (region_id) REFERENCES sa.region (id)");
        Src(u"ALTER TABLE sb.orders ADD CONSTRAINT fk_orders_customer FOREIGN KEY (customer_id) REFERENCES sa.customer (id)");
        Src(u"ALTER TABLE sa.customer ADD CONSTRAINT fk_customer_first_order FOREIGN KEY (first_order) "
            u"REFERENCES sb.orders (id)");
        Src(u"INSERT INTO sa.region (id, name, parent_id) VALUES (1, N'World', NULL), (2, N'Europe', 1), "
            u"(3, N'Baden-W\u00fcrttemberg', 2), (4, N'empty', NULL)");
        Src(u"INSERT INTO sa.customer (id, region_id, first_order, name) VALUES (10, 3, NULL, N'M\u00fcller & S\u00f6hne'), "
            u"(11, 2, NULL, N'O''Brien'), (12, 1, NULL, NULL)");
        Src(u"INSERT INTO sb.orders (customer_id, note, total) VALUES (10, 'first', 12.50), (10, NULL, 0), "
            u"(11, 'x''y', -3.25)");
        Src(u"UPDATE sa.customer SET first_order = 1 WHERE id = 10");
        Src(u"CREATE VIEW sa.v_region AS SELECT id, name FROM sa.region");
        Src(u"CREATE VIEW sb.v_region_orders AS SELECT r.id, r.name, o.id AS order_id FROM sa.v_region r "
            u"JOIN sa.customer c ON c.region_id = r.id JOIN sb.orders o ON o.customer_id = c.id");
        Src(u"CREATE VIEW sb.v_top AS SELECT id, order_id FROM sb.v_region_orders WHERE id > 1");

        // The stand-in does not convert the text literal of a datetimeoffset
        // in INSERT ... SELECT ... UNION ALL (SQL Server does): the column is
        // left out there.
        const bool offset = !zvtest::StandInLacks(*m_src, "datetimeoffset from a text literal in a bulk insert");
        const std::u16string dto = offset ? u"c_dto DATETIMEOFFSET NULL, " : u"";
        auto v = [&](const std::u16string& value) { return offset ? value + u", " : std::u16string(); };
        Src(u"CREATE TABLE sb.types (id INT NOT NULL PRIMARY KEY, c_bit BIT NULL, c_tiny TINYINT NULL, "
            u"c_small SMALLINT NULL, c_int INT NULL, c_big BIGINT NULL, c_dec DECIMAL(38,10) NULL, c_num NUMERIC(5,2) NULL, "
            u"c_money MONEY NULL, c_smoney SMALLMONEY NULL, c_float FLOAT NULL, c_real REAL NULL, c_date DATE NULL, "
            u"c_dt DATETIME NULL, c_dt2 DATETIME2(7) NULL, c_sdt SMALLDATETIME NULL, c_time TIME(7) NULL, "
            + dto + u"c_char CHAR(10) NULL, c_vchar VARCHAR(MAX) NULL, c_nchar NCHAR(5) NULL, "
            u"c_nvchar NVARCHAR(MAX) NULL, c_bin BINARY(4) NULL, c_vbin VARBINARY(MAX) NULL, c_guid UNIQUEIDENTIFIER NULL)");
        Src(u"INSERT INTO sb.types (id) VALUES (1)");  // every other column NULL
        Src(u"INSERT INTO sb.types VALUES (2, 0, 0, -32768, -2147483648, -9223372036854775808, "
            u"-9999999999999999999999999999.9999999999, -999.99, -922337203685477.5808, -214748.3648, "
            u"-1.7976931348623157E+308, -3.40E+38, '0001-01-01', '1753-01-01 00:00:00.000', '0001-01-01 00:00:00.0000000', "
            u"'1900-01-01 00:00', '00:00:00.0000000', " + v(u"'0001-01-01 00:00:00.0000000 -14:00'") + u"'', '', N'', N'', 0x00000000, "
            u"0x, '00000000-0000-0000-0000-000000000000')");
        Src(u"INSERT INTO sb.types VALUES (3, 1, 255, 32767, 2147483647, 9223372036854775807, "
            u"9999999999999999999999999999.9999999999, 999.99, 922337203685477.5807, 214748.3647, "
            u"1.7976931348623157E+308, 3.40E+38, '9999-12-31', '9999-12-31 23:59:59.997', '9999-12-31 23:59:59.9999999', "
            u"'2079-06-06 23:59', '23:59:59.9999999', " + v(u"'9999-12-31 23:59:59.9999999 +14:00'") + u"'abcdefghij', "
            u"REPLICATE(CAST('v' AS VARCHAR(MAX)), 9000), N'\u00e4\u00f6\u20ac\U0001F600', "
            u"REPLICATE(CAST(N'\u65e5' AS NVARCHAR(MAX)), 5000), 0xFFFFFFFF, 0x00FF00FF00, "
            u"'FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF')");
        Src(u"INSERT INTO sb.types VALUES (4, 1, 7, -1, 42, 1, 0.0000000001, 0.01, 0.0001, -0.0001, 0.1, 0.1, "
            u"'2020-02-29', '2020-02-29 12:34:56.123', '2020-02-29 12:34:56.1234567', '2020-02-29 12:34', "
            u"'12:34:56.1234567', " + v(u"'2020-02-29 12:34:56.1234567 +05:30'") + u"'O''Brien  ', 'Line1' + CHAR(13) + CHAR(10) + "
            u"'Line2', N'a\"b]', N' \u65e5\u672c\u8a9e \U0001F642 ''q''  ', 0x0A0B0C0D, 0x00, "
            u"'6F9619FF-8B86-D011-B42D-00C04FC964FF')");

        // The large table: ten columns, rows made by the server.
        Src(u"CREATE TABLE sb.big (id INT NOT NULL PRIMARY KEY, a INT NOT NULL, b BIGINT NULL, c NVARCHAR(40) NULL, "
            u"d VARCHAR(20) NULL, e DECIMAL(12,2) NULL, f FLOAT NULL, g DATETIME2 NULL, h BIT NULL, i INT NULL)");
        Src(u"INSERT INTO sb.big SELECT n, n % 1000, CAST(n AS BIGINT) * 1000003, N'name ' + CAST(n AS NVARCHAR(20)), "
            u"CASE WHEN n % 7 = 0 THEN NULL ELSE 'd' + CAST(n % 97 AS VARCHAR(10)) END, n / 100.0, n * 1.5e0, "
            u"DATEADD(second, n, CAST('2020-01-01' AS DATETIME2)), n % 2, NULL FROM (SELECT a.d + 10 * b.d + 100 * c.d "
            u"+ 1000 * e.d + 10000 * f.d + 100000 * g.d + 1 AS n FROM (VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)) a(d) "
            u"CROSS JOIN (VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)) b(d) "
            u"CROSS JOIN (VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)) c(d) "
            u"CROSS JOIN (VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)) e(d) "
            u"CROSS JOIN (VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)) f(d) "
            u"CROSS JOIN (VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)) g(d)) s WHERE n <= " +
            zv::FromUtf8(std::to_string(largeRows)));
    }

    // The select list that compares a table's rows exactly: text as its
    // bytes, so that case and trailing blanks count.
    std::u16string CompareList(const std::u16string& schema, const std::u16string& table) {
        std::u16string list;
        CZVMSSQLAzureRecordsetQuery q;
        q.Create(m_src.get(),
                 u"SELECT COLUMN_NAME, DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = N'" + schema +
                     u"' AND TABLE_NAME = N'" + table + u"' ORDER BY ORDINAL_POSITION",
                 CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
        for (; !q.GetEOF(); q.MoveNext()) {
            const std::u16string c = u"[" + q.GetFieldValue(0)->GetStringValue() + u"]";
            const std::u16string type = q.GetFieldValue(1)->GetStringValue();
            std::u16string e = c;
            if (type == u"char" || type == u"varchar" || type == u"nchar" || type == u"nvarchar")
                e = u"CAST(" + c + u" AS VARBINARY(MAX))";
            list += (list.empty() ? u"" : u", ") + e;
        }
        return list;
    }
    // Rows of one side that the other lacks, both ways, as the server finds them.
    long RowsDiffering(const std::u16string& schema, const std::u16string& table) {
        const std::u16string list = CompareList(schema, table);
        const std::u16string a = u"SELECT " + list + u" FROM [" + zv::FromUtf8(m_source) + u"].[" + schema + u"].[" +
                                 table + u"]";
        const std::u16string b = u"SELECT " + list + u" FROM [" + zv::FromUtf8(m_target) + u"].[" + schema + u"].[" +
                                 table + u"]";
        return Count(*m_src, u"SELECT COUNT(*) FROM (" + a + u" EXCEPT " + b + u") x") +
               Count(*m_src, u"SELECT COUNT(*) FROM (" + b + u" EXCEPT " + a + u") x");
    }
    // Catalog facts of both databases that differ: columns with their types,
    // sizes and nullability, foreign keys, views.
    long CatalogDiffering() {
        const std::u16string columns =
            u"SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, "
            u"NUMERIC_PRECISION, NUMERIC_SCALE, DATETIME_PRECISION, IS_NULLABLE FROM [%s].INFORMATION_SCHEMA.COLUMNS "
            u"WHERE TABLE_NAME NOT IN ('history_store', 'zvmssql_state')";
        const std::u16string views = u"SELECT SCHEMA_NAME(schema_id), name FROM [%s].sys.views";
        long n = 0;
        const std::u16string s = zv::FromUtf8(m_source), t = zv::FromUtf8(m_target);
        for (const std::u16string& q : {columns, views}) {
            n += Count(*m_src, u"SELECT COUNT(*) FROM (" + zv::Format(q, s) + u" EXCEPT " + zv::Format(q, t) + u") x");
            n += Count(*m_src, u"SELECT COUNT(*) FROM (" + zv::Format(q, t) + u" EXCEPT " + zv::Format(q, s) + u") x");
        }
        const std::u16string names = u"SELECT name FROM [%s].sys.foreign_keys";
        n += Count(*m_src, u"SELECT COUNT(*) FROM (" + zv::Format(names, s) + u" EXCEPT " + zv::Format(names, t) + u") x");
        n += Count(*m_src, u"SELECT COUNT(*) FROM (" + zv::Format(names, t) + u" EXCEPT " + zv::Format(names, s) + u") x");
        return n;
    }
    // The columns whose values differ between the two sides (by the key id).
    std::string DifferingColumns(const std::u16string& schema, const std::u16string& table) {
        std::string out;
        const std::u16string list = CompareList(schema, table);
        std::size_t start = 0;
        while (start < list.size()) {
            std::size_t end = list.find(u", ", start);
            if (end == std::u16string::npos) end = list.size();
            const std::u16string e = list.substr(start, end - start);
            start = end + 2;
            auto side = [&](const std::string& db) {
                return u"SELECT id, " + e + u" AS v FROM [" + zv::FromUtf8(db) + u"].[" + schema + u"].[" + table + u"]";
            };
            const long n = Count(*m_src, u"SELECT COUNT(*) FROM (" + side(m_source) + u" EXCEPT " + side(m_target) + u") x");
            if (n) out += " " + zv::ToUtf8(e) + " (" + std::to_string(n) + " rows)";
        }
        return out;
    }
    void ExpectEqualDatabases(const char* when) {
        for (const auto& [schema, table] : std::vector<std::pair<std::u16string, std::u16string>>{
                 {u"sa", u"region"}, {u"sa", u"customer"}, {u"sb", u"orders"}, {u"sb", u"types"}, {u"sb", u"big"}}) {
            const long n = RowsDiffering(schema, table);
            EXPECT_EQ(n, 0) << when << ": " << zv::ToUtf8(schema + u"." + table) << " differs in"
                            << (n ? DifferingColumns(schema, table) : std::string());
        }
        EXPECT_EQ(CatalogDiffering(), 0) << when << ": catalog facts";
    }

    zvtest::ServerEnv m_env;
    std::string m_tool;
    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> m_server, m_src, m_dst;
    std::string m_source, m_target;
    bool m_created = false;
};

TEST_F(CopyServerTest, CopyGivesEqualDatabasesAndVerifyOnlyFindsOneChangedCell) {
    CreateSource(LargeRows());
    ToolRun copy = Tool("copy -j 3" + ToTarget());
    EXPECT_EQ(copy.rc, 0) << copy.out;
    EXPECT_NE(copy.out.find("created the database"), std::string::npos) << copy.out;
    EXPECT_NE(LineOf(copy.out, "[sb].[big]").find("copied, " + std::to_string(LargeRows()) + " rows"), std::string::npos)
        << copy.out;
    EXPECT_NE(copy.out.find("5 tables copied"), std::string::npos) << copy.out;
    ExpectEqualDatabases("after copy");
    EXPECT_EQ(zvtest::Scalar(Target(), u"SELECT COUNT(*) FROM sb.v_top"), zvtest::Scalar(*m_src, u"SELECT COUNT(*) FROM sb.v_top"));

    ToolRun again = Tool("copy" + ToTarget());
    EXPECT_EQ(again.rc, 0) << again.out;
    EXPECT_NE(again.out.find("5 skipped (copied before)"), std::string::npos) << "a rerun skips what is done\n"
                                                                             << again.out;

    // One cell, changed only in case and a trailing blank, and one float in
    // its last bit: each is found, and the other tables still compare equal.
    struct Change {
        const char16_t* change;
        const char16_t* undo;
        const char* table;
    };
    const Change changes[] = {
        {u"UPDATE sb.types SET c_nvchar = N' \u65e5\u672c\u8a9e \U0001F642 ''Q''  ' WHERE id = 4",
         u"UPDATE sb.types SET c_nvchar = N' \u65e5\u672c\u8a9e \U0001F642 ''q''  ' WHERE id = 4", "[sb].[types]"},
        {u"UPDATE sb.types SET c_char = 'O''Brien' WHERE id = 4", u"UPDATE sb.types SET c_char = 'O''Brien  ' WHERE id = 4",
         "[sb].[types]"},
        {u"UPDATE sb.big SET f = f * (1 + 1e-15) WHERE id = 77", u"UPDATE sb.big SET f = 77 * 1.5e0 WHERE id = 77",
         "[sb].[big]"},
        {u"UPDATE sb.types SET c_vbin = 0x00FF00FF01 WHERE id = 3", u"UPDATE sb.types SET c_vbin = 0x00FF00FF00 WHERE id = 3",
         "[sb].[types]"},
        {u"UPDATE sb.types SET c_dt2 = '2020-02-29 12:34:56.1234568' WHERE id = 4",
         u"UPDATE sb.types SET c_dt2 = '2020-02-29 12:34:56.1234567' WHERE id = 4", "[sb].[types]"},
    };
    for (const Change& c : changes) {
        Target().RunSQL(c.change);
        if (RowsDiffering(u"sb", zv::FromUtf8(std::string(c.table).substr(6, std::string(c.table).size() - 7))) == 0) {
            // The stand-in keeps datetime2 to microseconds: the change made no difference there.
            Target().RunSQL(c.undo);
            continue;
        }
        ToolRun verify = Tool("copy --verify-only" + ToTarget());
        EXPECT_EQ(verify.rc, 1) << zv::ToUtf8(c.change) << "\n" << verify.out;
        EXPECT_NE(verify.out.find(std::string(c.table) + " "), std::string::npos) << verify.out;
        EXPECT_NE(verify.out.find("contents differ"), std::string::npos) << zv::ToUtf8(c.change) << "\n" << verify.out;
        EXPECT_NE(verify.out.find("4 equal, 1 DIFFERENT"), std::string::npos) << verify.out;
        Target().RunSQL(c.undo);
    }
    ToolRun equal = Tool("copy --verify-only --only-schema sa,sb" + ToTarget());
    EXPECT_EQ(equal.rc, 0) << equal.out;
    EXPECT_NE(equal.out.find("5 equal"), std::string::npos) << equal.out;
    Target().RunSQL(u"DELETE FROM sb.big WHERE id = 5");
    ToolRun fewer = Tool("copy --verify-only 'sb.b*'" + ToTarget());
    EXPECT_EQ(fewer.rc, 1) << fewer.out;
    EXPECT_NE(fewer.out.find("row counts differ"), std::string::npos) << fewer.out;
    EXPECT_NE(fewer.out.find("1 tables compared"), std::string::npos) << "a pattern names the tables\n" << fewer.out;
}

// A table whose rows arrive other than they left (here a trigger of the
// target changes them) fails its verification: it is named, not recorded as
// copied and copied again by the next run; the other tables are copied.
// Floats of 17 digits and dates of the year 1 arrive as they left.
TEST_F(CopyServerTest, ATableThatDoesNotArriveAsItLeftFailsAndIsCopiedAgain) {
    Src(u"CREATE TABLE dbo.changed (id INT NOT NULL PRIMARY KEY, f FLOAT NULL)");
    Src(u"INSERT INTO dbo.changed VALUES (1, 0.5), (2, NULL)");
    Src(u"CREATE TABLE dbo.fine (id INT NOT NULL PRIMARY KEY, f FLOAT NULL, d DATE NULL, d2 DATETIME2 NULL)");
    Src(u"INSERT INTO dbo.fine VALUES (1, 0.1e0 + 0.2e0, '0001-01-01', '0001-01-01 00:00:00.1234567'), "
        u"(2, 1.7976931348623157E+308, '9999-12-31', NULL), (3, -2.2250738585072014E-308, NULL, NULL)");
    m_server->NewDB(zv::FromUtf8(m_target));
    Target().RunSQL(u"CREATE TABLE dbo.changed (id INT NOT NULL PRIMARY KEY, f FLOAT NULL)");
    Target().RunSQL(u"CREATE TRIGGER bump ON dbo.changed AFTER INSERT AS BEGIN SET NOCOUNT ON; "
                    u"UPDATE dbo.changed SET f = f + 1 WHERE id IN (SELECT id FROM inserted) END");
    ToolRun copy = Tool("copy" + ToTarget());
    EXPECT_EQ(copy.rc, 1) << copy.out;
    EXPECT_NE(LineOf(copy.out, "[dbo].[changed]").find("DIFFERENT, 2 rows: contents differ"), std::string::npos)
        << copy.out;
    EXPECT_NE(LineOf(copy.out, "[dbo].[fine]").find("copied, 3 rows"), std::string::npos) << copy.out;
    EXPECT_EQ(RowsDiffering(u"dbo", u"fine"), 0);
    EXPECT_EQ(Count(Target(), u"SELECT COUNT(*) FROM dbo.zvmssql_state WHERE table_name = N'changed'"), 0);
    Target().RunSQL(u"DROP TRIGGER bump");
    ToolRun again = Tool("copy" + ToTarget());
    EXPECT_EQ(again.rc, 0) << again.out;
    EXPECT_NE(LineOf(again.out, "[dbo].[changed]").find("copied, 2 rows"), std::string::npos)
        << "a table that did not verify is copied again\n" << again.out;
    EXPECT_NE(LineOf(again.out, "[dbo].[fine]").find("skipped"), std::string::npos) << again.out;
    EXPECT_EQ(RowsDiffering(u"dbo", u"changed"), 0);
}

TEST_F(CopyServerTest, AnInterruptedCopyResumesAndEndsEqual) {
    CreateSource(LargeRows());
    // The copy runs in the background and is killed while the large table's
    // rows are on their way; the small tables before it are done by then.
    zvtest::ServerEnv env = m_env;
    env.database = m_source;
    const std::string pidFile = "/tmp/" + m_target + ".pid";
    const std::string log = "/tmp/" + m_target + ".log";
    const std::string command = "env " + zvtest::ToolEnvironment(env) + " " + zvtest::ShellQuoted(m_tool) +
                                " copy --batch 500" + ToTarget() + " > " + log + " 2>&1 & echo $! > " + pidFile;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pid_t pid = 0;
    {
        std::ifstream in(pidFile);
        in >> pid;
    }
    ASSERT_GT(pid, 0);
    bool cut = false;
    for (int i = 0; i < 600 && !cut; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        try {
            if (!m_server->ExistDB(zv::FromUtf8(m_target))) continue;
            const long rows = Count(*m_src, u"SELECT COUNT(*) FROM [" + zv::FromUtf8(m_target) + u"].sb.big");
            if (rows > 0 && rows < LargeRows()) {
                kill(pid, SIGKILL);
                cut = true;
            }
        } catch (CZVException&) {
            // The table does not exist yet.
        }
    }
    std::remove(pidFile.c_str());
    std::remove(log.c_str());
    ASSERT_TRUE(cut) << "the copy ended before it could be cut; more rows (ZV_TEST_COPY_ROWS) make it longer";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LT(Count(*m_src, u"SELECT COUNT(*) FROM [" + zv::FromUtf8(m_target) + u"].sb.big"), LargeRows());

    ToolRun resume = Tool("copy -j 2" + ToTarget());
    ASSERT_EQ(resume.rc, 0) << resume.out;
    EXPECT_NE(LineOf(resume.out, "[sb].[big]").find("copied"), std::string::npos) << "the cut table starts afresh\n"
                                                                                 << resume.out;
    EXPECT_NE(resume.out.find("skipped (copied before)"), std::string::npos) << "tables done before are skipped\n"
                                                                            << resume.out;
    ExpectEqualDatabases("after the resumed copy");
}

TEST_F(CopyServerTest, SyncBringsInsertsKeyChangesAndDeletesOver) {
    CreateSource(2000);
    ToolRun track1 = Tool("track install region customer --schema sa");
    ASSERT_EQ(track1.rc, 0) << track1.out;
    ToolRun track2 = Tool("track install orders types big --schema sb");
    ASSERT_EQ(track2.rc, 0) << track2.out;
    ToolRun copy = Tool("copy" + ToTarget());
    ASSERT_EQ(copy.rc, 0) << copy.out;
    ExpectEqualDatabases("after copy");

    // Round one: inserts (parents before children), a key changed, a key
    // changed twice, a row inserted then deleted, one updated then deleted,
    // one updated several times, deletes.
    Src(u"INSERT INTO sa.region (id, name, parent_id) VALUES (5, N'Asia', 1), (6, N'temp', NULL)");
    Src(u"UPDATE sa.region SET id = 40 WHERE id = 4");
    Src(u"UPDATE sa.region SET id = 41 WHERE id = 40");
    Src(u"DELETE FROM sa.region WHERE id = 6");
    Src(u"INSERT INTO sa.customer (id, region_id, name) VALUES (13, 5, N'new')");
    Src(u"INSERT INTO sb.orders (customer_id, note, total) VALUES (13, 'asia', 1.00)");
    Src(u"UPDATE sb.orders SET note = 'one' WHERE id = 2");
    Src(u"UPDATE sb.orders SET note = 'two', total = 99.99 WHERE id = 2");
    Src(u"UPDATE sb.types SET c_nvchar = N'changed', c_float = 2.5 WHERE id = 4");
    Src(u"UPDATE sb.types SET c_int = 1 WHERE id = 1");
    Src(u"DELETE FROM sb.types WHERE id = 1");
    Src(u"DELETE FROM sb.big WHERE id BETWEEN 10 AND 19");
    Src(u"UPDATE sb.big SET c = N'upd' WHERE id = 100");
    Src(u"UPDATE sb.big SET id = 100000 WHERE id = 200");
    Src(u"INSERT INTO sb.big (id, a) VALUES (200, 7)");
    ToolRun sync = Tool("sync" + ToTarget());
    EXPECT_EQ(sync.rc, 0) << sync.out;
    EXPECT_NE(sync.out.find("5 equal"), std::string::npos) << sync.out;
    ExpectEqualDatabases("after the first sync");

    // Round two, from the mark the first one recorded.
    Src(u"UPDATE sa.region SET name = N'renamed' WHERE id = 41");
    Src(u"DELETE FROM sb.orders WHERE id = 3");
    Src(u"INSERT INTO sb.big (id, a) VALUES (100001, 1)");
    ToolRun second = Tool("sync" + ToTarget());
    EXPECT_EQ(second.rc, 0) << second.out;
    ExpectEqualDatabases("after the second sync");
    EXPECT_EQ(Count(Target(), u"SELECT COUNT(*) FROM dbo.zvmssql_state WHERE kind = N'synced'"), 5);

    ToolRun untracked = Tool("sync nosuch*" + ToTarget());
    EXPECT_EQ(untracked.rc, 0) << "no table matches: nothing to do\n" << untracked.out;
}

}  // namespace
