// Bulk rows through the driver's bulk copy on a live server (through the stand-in's relay): every type compared by the server, triggers, constraints, identity, NULL, cut texts and an import with a refused batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/GivenTable.h"
#include "data/WriteTestSupport.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"
#include "support/ServerEnv.h"
#include "support/ToolRunner.h"
#include "structure/ZVTracking.h"

using zvtest::ColumnSpec;
using zvtest::GivenTable;

namespace {

using zvtest::Bytes;
using zvtest::Num;
using zvtest::Text;

// Fixture for the tests below. SetUp opens one connection, MakeTable and Loaded create tables over
// it, and WriteBatch drives the recordset's bulk calls in the order they are used here: AddBulk
// per row, SetBulkRows, then Update. Tests that need only one table and one batch use Loaded; the
// others build their own GivenTable and recordset.
class BulkServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZVMSSQLAzureInit(u"");
        auto env = zvtest::BulkServerFromEnvironment();
        // Two separate skip messages: one when no server is configured at all, the other when a
        // server is there but none for bulk copy. GTEST_SKIP returns from SetUp, so env is
        // dereferenced only after both checks and m_c stays null in a skipped test. TearDown still
        // runs then, and its resets accept null pointers.
        if (!zvtest::ServerFromEnvironment()) GTEST_SKIP() << zvtest::kNoServerConfigured;
        if (!env) GTEST_SKIP() << zvtest::kNoBulkServerConfigured;
        m_env = *env;
        m_c = zvtest::Connect(m_env);
    }
    void TearDown() override {
        // Users go before what they use: the recordset was given a pointer to the GivenTable, the
        // GivenTable holds the connection's pointer, and OwnTables needs a live connection to drop
        // its tables. The library itself is shut down only after the connection is gone.
        m_loadedRs.reset();
        m_loadedTable.reset();
        m_tables.reset();
        m_c.reset();
        ZVMSSQLAzureDestroy();
    }

    // A table of the test's own, dropped at the end; its bare name.
    std::u16string MakeTable(const std::u16string& prefix, const std::u16string& columns) {
        // Created on first use, so a skipped test, which has no connection, never dereferences m_c
        // here.
        if (!m_tables) m_tables = std::make_unique<zvtest::OwnTables>(*m_c);
        return m_tables->Make(prefix, columns);
    }
    std::u16string Scalar(const std::u16string& sql) { return zvtest::Scalar(*m_c, sql); }

    // Writes the rows (one array per row) as one bulk batch.
    static void WriteBatch(CZVMSSQLAzureRecordset& rs, std::vector<std::vector<CZVVariant>>& rows) {
        // The list holds raw pointers to each row's cells. The caller must therefore keep the rows
        // alive and must not resize them until Update has run. A failed ASSERT leaves only this
        // helper; the calling test carries on with its own checks.
        std::vector<CZVVariant*> list;
        for (auto& row : rows) {
            std::vector<CZVVariant> values = row;
            ASSERT_EQ(rs.AddBulk(row.data()), 1);
            row = values;  // AddBulk filled the defaults; the values go back in
            list.push_back(row.data());
        }
        // Handed over after the last AddBulk, when each row holds its real values again. Update(1)
        // then writes the whole list as one batch and has to return 1.
        rs.SetBulkRows(list);
        ASSERT_EQ(rs.Update(1), 1);
    }

    // A table (id int PRIMARY KEY, column) of the test's own with the rows
    // written as one batch; the recordset that wrote them.
    CZVMSSQLAzureRecordset& Loaded(const char16_t* prefix, const std::u16string& column, const ColumnSpec& spec,
                                   std::vector<std::vector<CZVVariant>> rows) {
        // The bare name is kept in m_loaded because the caller gets only the recordset back and
        // still has to name the table in its queries.
        m_loaded = MakeTable(prefix, u"id int PRIMARY KEY, " + column);
        // The spec repeats the DDL for the library: id first, then the one column under test, so
        // each row passed in must hold exactly two values in that order.
        m_loadedTable = std::make_unique<GivenTable>(m_c.get(), u"dbo", m_loaded,
                                                     std::vector<ColumnSpec>{{u"id", u"int", 0, 0}, spec},
                                                     std::vector<zvtest::KeySpec>{{{u"id"}}});
        m_loadedRs = std::make_unique<CZVMSSQLAzureRecordset>();
        m_loadedRs->GetNextRecordset(m_loadedTable.get(), nullptr, 0);
        // Moved into a member before WriteBatch takes pointers to the cells; a local vector would
        // die on return while the recordset handed to the caller might still refer to it.
        m_loadedRows = std::move(rows);
        WriteBatch(*m_loadedRs, m_loadedRows);
        return *m_loadedRs;
    }

    // Kept past SetUp for tests that open a second connection or pass the server settings on to
    // the command line tool.
    zvtest::ServerEnv m_env;
    // Null in a skipped test. The tables, recordsets and direct queries of a test share this
    // connection, except where a test opens another of its own.
    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> m_c;
    std::u16string m_loaded;
    std::unique_ptr<GivenTable> m_loadedTable;
    std::unique_ptr<CZVMSSQLAzureRecordset> m_loadedRs;
    // Cells the loaded recordset was pointed at. TearDown resets the recordset while these still
    // exist.
    std::vector<std::vector<CZVVariant>> m_loadedRows;
    std::unique_ptr<zvtest::OwnTables> m_tables;
};

// ---- every type: bulk path, INSERT path and the server's own literals agree

struct TypeValue {
    // What the library writes, through either path.
    CZVVariant value;
    std::u16string literal;  // the same value as the server reads it in an INSERT
};

// One SQL type with its edge values. The ddl creates the real column and the ColumnSpec describes
// the same column to the library, so the two must agree in type, length, precision and scale.
struct BulkTypeCase {
    const char* name;
    const char16_t* ddl;
    ColumnSpec column;
    // Stored under ids 1, 2, 3 and so on in this order. At least one value is needed, because the
    // NULL row is appended to the literal list with a leading comma.
    std::vector<TypeValue> values;
    // False does not demand the INSERT path: the test then accepts either one and prints the
    // reason when the rows were not bulk copied.
    bool mustBulk;          // both drivers carry it on every server: the bulk path must have been taken
    const char16_t* compared;  // how the server compares v: text and binary as VARBINARY, so that case and blanks count
};

class BulkTypesServerTest : public BulkServerTest, public ::testing::WithParamInterface<BulkTypeCase> {};

// Three tables of the same shape get the same rows: one through the bulk path, one with bulk copy
// switched off, and one from literals the server parses itself. The last is the reference, so an
// error shared by both library paths still shows up.
TEST_P(BulkTypesServerTest, EveryValueSurvivesTheBulkPathAsTheServerComparesIt) {
    const BulkTypeCase& tc = GetParam();
    const std::u16string columns = zv::Format(u"id int PRIMARY KEY, v %s NULL", tc.ddl);
    const std::u16string bulk = MakeTable(u"zvb_bulk", columns);
    const std::u16string insert = MakeTable(u"zvb_ins", columns);
    const std::u16string expected = MakeTable(u"zvb_exp", columns);

    std::vector<std::vector<CZVVariant>> rows;
    std::u16string literals;
    int id = 0;
    for (const TypeValue& v : tc.values) {
        // Ids count from 1 and tie a value to its literal. For Int the list becomes "(1,
        // -2147483648), (2, 2147483647), (3, 0)", and the NULL row then adds ", (4, NULL)".
        ++id;
        rows.push_back({Num(zv::Format(u"%d", id).c_str()), v.value});
        literals += zv::Format(u"%s(%d, %s)", literals.empty() ? u"" : u", ", id, v.literal);
    }
    ++id;  // and a NULL
    rows.push_back({Num(zv::Format(u"%d", id).c_str()), CZVVariant()});
    literals += zv::Format(u", (%d, NULL)", id);
    m_c->RunSQL(u"INSERT INTO [dbo].[" + expected + u"] (id, v) VALUES " + literals);

    const std::vector<ColumnSpec> spec = {{u"id", u"int", 0, 0}, tc.column};
    GivenTable bulkTable(m_c.get(), u"dbo", bulk, spec, {{{u"id"}}});
    GivenTable insertTable(m_c.get(), u"dbo", insert, spec, {{{u"id"}}});
    CZVMSSQLAzureRecordset bulkRs, insertRs;
    bulkRs.GetNextRecordset(&bulkTable, nullptr, 0);
    insertRs.GetNextRecordset(&insertTable, nullptr, 0);
    // Forces the INSERT path for this recordset; the check that GetBulkCopied is 0 proves that it
    // was really taken, so the comparison covers two different ways of writing.
    insertRs.SetBulkCopy(0);
    // WriteBatch changes the rows it is given and hands out pointers to their cells, so each
    // recordset gets a set of its own.
    std::vector<std::vector<CZVVariant>> copy = rows;
    WriteBatch(bulkRs, rows);
    WriteBatch(insertRs, copy);
    EXPECT_EQ(insertRs.GetBulkCopied(), 0);
    if (tc.mustBulk) {
        EXPECT_EQ(bulkRs.GetBulkCopied(), 1) << zv::ToUtf8(bulkRs.GetBulkCopyReason());
    }
    // Falling back to INSERT is allowed for these types, but not silently: a reason must be given,
    // and it is printed so that a log shows which types skipped the bulk copy on this server.
    if (!bulkRs.GetBulkCopied()) {
        EXPECT_FALSE(bulkRs.GetBulkCopyReason().empty());
        std::cout << "[ INSERT PATH ] " << tc.name << ": " << zv::ToUtf8(bulkRs.GetBulkCopyReason()) << std::endl;
    }

    const std::u16string v = tc.compared;
    // Counts the rows of a that b lacks. EXCEPT treats two NULLs as equal, unlike the = operator,
    // so the NULL row matches its counterpart. It also removes duplicates, which costs nothing
    // here because id is the primary key.
    auto differ = [&](const std::u16string& a, const std::u16string& b) {
        return Scalar(zv::Format(u"SELECT COUNT(*) FROM (SELECT id, %s AS v FROM [dbo].[%s] EXCEPT SELECT id, %s FROM "
                                 u"[dbo].[%s]) d",
                                 v, a, v, b));
    };
    // The rows that differ, for the failure message.
    auto rowsOf = [&](const std::u16string& a, const std::u16string& b) {
        // Joins back to the table to show the stored v itself rather than the compared form, which
        // may be varbinary. LEFT keeps 60 characters, since the longest values here run to about a
        // million.
        return zv::ToUtf8(Scalar(zv::Format(
            u"SELECT STRING_AGG(CONCAT(d.id, N': ', LEFT(CONVERT(nvarchar(max), x.v), 60)), N'; ') FROM (SELECT id, %s "
            u"AS v FROM [dbo].[%s] EXCEPT SELECT id, %s FROM [dbo].[%s]) d JOIN [dbo].[%s] x ON x.id = d.id",
            v, a, v, b, a)));
    };
    // EXCEPT works in one direction only, so both are asked: the first finds altered or surplus
    // rows, the second finds missing ones. The rowsOf query is part of the failure message and
    // runs only when a check fails.
    for (const std::u16string& written : {bulk, insert}) {
        const char* path = written == bulk ? "bulk path" : "INSERT path";
        EXPECT_EQ(differ(written, expected), u"0") << path << " stored " << rowsOf(written, expected);
        EXPECT_EQ(differ(expected, written), u"0") << path << " lacks " << rowsOf(expected, written);
    }
    // Exactly one, the row appended last. An empty text or empty binary value that turned into
    // NULL would raise the count.
    EXPECT_EQ(Scalar(u"SELECT COUNT(*) FROM [dbo].[" + bulk + u"] WHERE v IS NULL"), u"1") << "NULL stays NULL";
}

// Builds the long nvarchar(max) value. The unit used below is a letter plus an emoji, which takes
// a surrogate pair, so it has 3 UTF-16 units and 333334 repeats give 1000002 of them.
std::u16string Repeated(const std::u16string& unit, std::size_t times) {
    std::u16string s;
    s.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) s += unit;
    return s;
}

// The count is of "ab" pairs, not bytes: 500000 gives 1000000 bytes, the same as the REPLICATE of
// 'ab' in the matching literal.
std::vector<unsigned char> RepeatedBytes(std::size_t times) {
    std::vector<unsigned char> b;
    for (std::size_t i = 0; i < times; ++i) {
        b.push_back('a');
        b.push_back('b');
    }
    return b;
}

// For types whose values the server compares exactly by themselves, such as numbers, dates and
// GUIDs.
const char16_t* const kPlain = u"v";
// Text compared directly follows the collation, which may take "Case" and "case" as equal, and SQL
// Server ignores trailing blanks, so ' trailing ' would match a value that lost its last one. As
// bytes they differ.
const char16_t* const kAsBytes = u"CAST(v AS varbinary(max))";
// The server cannot use xml in an EXCEPT, so the value becomes text first and then bytes.
const char16_t* const kXmlAsBytes = u"CAST(CAST(v AS nvarchar(max)) AS varbinary(max))";

// Also used for values with only a date or only a time, such as 23:59:59.9999999; the target
// column's type decides which parts count.
CZVVariant Date(const char16_t* text) { return CZVVariant(text, dtDateTime); }

// Bytes of length 0, which are not NULL.
CZVVariant EmptyBytes() {
    // Gives SetBinary a real address together with length 0. A default constructed CZVVariant is
    // what these tests use for NULL, so the empty value has to be set explicitly.
    static const unsigned char none = 0;
    CZVVariant v;
    v.SetBinary(&none, 0, dtBinary);
    return v;
}

// Each case pairs the library's value with the literal for the same value, mostly at the ends of
// the type's range. A length of -1 in the ColumnSpec goes with (max) in the DDL, and
// decimal(38,10) is given as 38 and a final 10. The case name becomes part of the test name, so it
// must be unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Types, BulkTypesServerTest,
    ::testing::Values(
        BulkTypeCase{"Int", u"int", {u"v", u"int"},
                     {{Num(u"-2147483648"), u"-2147483648"}, {Num(u"2147483647"), u"2147483647"}, {Num(u"0"), u"0"}},
                     true, kPlain},
        BulkTypeCase{"Bigint", u"bigint", {u"v", u"bigint"},
                     {{Num(u"-9223372036854775808"), u"-9223372036854775808"},
                      {Num(u"9223372036854775807"), u"9223372036854775807"}},
                     true, kPlain},
        BulkTypeCase{"Smallint", u"smallint", {u"v", u"smallint"}, {{Num(u"-32768"), u"-32768"}, {Num(u"32767"), u"32767"}},
                     true, kPlain},
        BulkTypeCase{"Tinyint", u"tinyint", {u"v", u"tinyint"}, {{Num(u"0"), u"0"}, {Num(u"255"), u"255"}}, true, kPlain},
        BulkTypeCase{"Bit", u"bit", {u"v", u"bit"},
                     {{CZVVariant(u"1", dtBoolean), u"1"}, {CZVVariant(u"0", dtBoolean), u"0"}}, true, kPlain},
        BulkTypeCase{"Decimal38", u"decimal(38,10)", {u"v", u"decimal", 38, 1, 0, 10},
                     {{Num(u"1234567890123456789012345678.0123456789"), u"1234567890123456789012345678.0123456789"},
                      {Num(u"-0.0000000001"), u"-0.0000000001"}},
                     false, kPlain},
        BulkTypeCase{"Decimal18", u"decimal(18,4)", {u"v", u"decimal", 18, 1, 0, 4},
                     {{Num(u"12345678901234.5678"), u"12345678901234.5678"}, {Num(u"-0.0001"), u"-0.0001"}}, false,
                     kPlain},
        BulkTypeCase{"Numeric10", u"numeric(10,2)", {u"v", u"numeric", 10, 1, 0, 2},
                     {{Num(u"-12345678.91"), u"-12345678.91"}}, false, kPlain},
        BulkTypeCase{"Money", u"money", {u"v", u"money"},
                     {{Num(u"922337203685477.5807"), u"922337203685477.5807"},
                      {Num(u"-922337203685477.5808"), u"-922337203685477.5808"},
                      {Num(u"0.0001"), u"0.0001"}},
                     true, kPlain},
        BulkTypeCase{"Smallmoney", u"smallmoney", {u"v", u"smallmoney"},
                     {{Num(u"-214748.3647"), u"-214748.3647"}, {Num(u"214748.3647"), u"214748.3647"}}, false, kPlain},
        BulkTypeCase{"SmallmoneyMinimum", u"smallmoney", {u"v", u"smallmoney"},
                     {{Num(u"-214748.3648"), u"-214748.3648"}, {Num(u"0"), u"0"}}, false, kPlain},
        BulkTypeCase{"Float", u"float", {u"v", u"float"},
                     {{Num(u"1.7976931348623157E308"), u"1.7976931348623157E308"},
                      {Num(u"-2.2250738585072014E-308"), u"-2.2250738585072014E-308"},
                      {Num(u"4.9406564584124654E-324"), u"4.9406564584124654E-324"},
                      {Num(u"0.1"), u"0.1"},
                      {Num(u"-0.0"), u"-0.0"}},
                     true, kPlain},
        BulkTypeCase{"Real", u"real", {u"v", u"real"},
                     {{Num(u"3.4028235E38"), u"3.4028235E38"}, {Num(u"1.17549435E-38"), u"1.17549435E-38"}}, true,
                     kPlain},
        BulkTypeCase{"Varchar", u"varchar(20)", {u"v", u"varchar", 20},
                     {{Text(u"it's"), u"'it''s'"}, {Text(u""), u"''"}, {Text(u" trailing "), u"' trailing '"}}, true,
                     kAsBytes},
        BulkTypeCase{"Nvarchar", u"nvarchar(20)", {u"v", u"nvarchar", 20},
                     {{Text(u"\u00e9\U0001F600x"), u"N'\u00e9\U0001F600x'"}, {Text(u""), u"N''"},
                      {Text(u"Case"), u"N'Case'"}},
                     true, kAsBytes},
        BulkTypeCase{"Char", u"char(5)", {u"v", u"char", 5}, {{Text(u"ab"), u"'ab'"}, {Text(u""), u"''"}}, false, kAsBytes},
        BulkTypeCase{"Nchar", u"nchar(3)", {u"v", u"nchar", 3}, {{Text(u"\u00e9"), u"N'\u00e9'"}}, false, kAsBytes},
        BulkTypeCase{"NvarcharMax", u"nvarchar(max)", {u"v", u"nvarchar", -1},
                     {{Text(Repeated(u"a\U0001F600", 333334)),
                       u"REPLICATE(CAST(N'a\U0001F600' AS nvarchar(max)), 333334)"}},
                     false, kAsBytes},
        BulkTypeCase{"VarbinaryMax", u"varbinary(max)", {u"v", u"varbinary", -1},
                     {{Bytes(RepeatedBytes(500000)), u"CAST(REPLICATE(CAST('ab' AS varchar(max)), 500000) AS varbinary(max))"},
                      {EmptyBytes(), u"0x"}},
                     false, kAsBytes},
        BulkTypeCase{"Varbinary", u"varbinary(10)", {u"v", u"varbinary", 10},
                     {{Bytes({0x00, 0xff, 0x27}), u"0x00ff27"}, {EmptyBytes(), u"0x"}}, true, kAsBytes},
        BulkTypeCase{"Binary", u"binary(4)", {u"v", u"binary", 4}, {{Bytes({1, 2, 3, 4}), u"0x01020304"}}, true, kAsBytes},
        BulkTypeCase{"Datetime", u"datetime", {u"v", u"datetime"},
                     {{Date(u"1753-01-01 00:00:00"), u"'1753-01-01T00:00:00'"},
                      {Date(u"9999-12-31 23:59:59.997"), u"'9999-12-31T23:59:59.997'"}},
                     false, kPlain},
        BulkTypeCase{"Smalldatetime", u"smalldatetime", {u"v", u"smalldatetime"},
                     {{Date(u"1900-01-01 00:00:00"), u"'1900-01-01T00:00:00'"},
                      {Date(u"2079-06-06 23:59:00"), u"'2079-06-06T23:59:00'"}},
                     true, kPlain},
        BulkTypeCase{"Date", u"date", {u"v", u"date"},
                     {{Date(u"0001-01-01"), u"'0001-01-01'"}, {Date(u"9999-12-31"), u"'9999-12-31'"}}, false, kPlain},
        BulkTypeCase{"Datetime2", u"datetime2(7)", {u"v", u"datetime2"},
                     {{Date(u"0001-01-01 00:00:00.0000000"), u"'0001-01-01T00:00:00.0000000'"},
                      {Date(u"9999-12-31 23:59:59.9999999"), u"'9999-12-31T23:59:59.9999999'"}},
                     false, kPlain},
        BulkTypeCase{"Time", u"time(7)", {u"v", u"time"}, {{Date(u"23:59:59.9999999"), u"'23:59:59.9999999'"}}, false,
                     kPlain},
        BulkTypeCase{"Uniqueidentifier", u"uniqueidentifier", {u"v", u"uniqueidentifier"},
                     {{Text(u"6F9619FF-8B86-D011-B42D-00C04FC964FF"), u"'6F9619FF-8B86-D011-B42D-00C04FC964FF'"},
                      {Text(u"{00000000-0000-0000-0000-000000000001}"), u"'00000000-0000-0000-0000-000000000001'"}},
                     true, kPlain},
        BulkTypeCase{"Xml", u"xml", {u"v", u"xml"}, {{Text(u"<a>\u00e9</a>"), u"N'<a>\u00e9</a>'"}}, false, kXmlAsBytes}),
    [](const ::testing::TestParamInfo<BulkTypeCase>& info) { return std::string(info.param.name); });

// ---- INSERT's meaning

TEST_F(BulkServerTest, TriggersSeeBulkLoadedRows) {
    const std::u16string name = MakeTable(u"zvb_trig", u"id int PRIMARY KEY, v int NULL");
    // The trigger copies the ids of the inserted rows into this log, so what it holds afterwards
    // shows which rows the trigger saw.
    const std::u16string log = MakeTable(u"zvb_trig_log", u"id int");
    m_c->RunSQL(u"CREATE TRIGGER [dbo].[" + name + u"_i] ON [dbo].[" + name +
                u"] AFTER INSERT AS INSERT INTO [dbo].[" + log + u"] SELECT id FROM inserted");
    GivenTable t(m_c.get(), u"dbo", name, {{u"id", u"int", 0, 0}, {u"v", u"int"}}, {{{u"id"}}});
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&t, nullptr, 0);
    std::vector<std::vector<CZVVariant>> rows = {{Num(u"1"), Num(u"10")}, {Num(u"2"), Num(u"20")}, {Num(u"3"), CZVVariant()}};
    WriteBatch(rs, rows);
    // All three ids must be logged whichever path the rows took; a bulk load that bypassed
    // triggers would leave the log empty.
    EXPECT_EQ(Scalar(u"SELECT COUNT(*) FROM [dbo].[" + log + u"] WHERE id IN (1, 2, 3)"), u"3");
    if (zvtest::IsStandIn(*m_c)) {
        // It fires no triggers for bulk loads, so the rows went as INSERTs.
        EXPECT_EQ(rs.GetBulkCopied(), 0);
        EXPECT_NE(rs.GetBulkCopyReason().find(u"triggers"), std::u16string::npos);
    } else {
        // A real server has to do both at once: take the bulk path and fire the trigger.
        EXPECT_EQ(rs.GetBulkCopied(), 1) << zv::ToUtf8(rs.GetBulkCopyReason());
    }
}

TEST_F(BulkServerTest, ChangeTrackingRecordsBulkLoadedRows) {
    const std::u16string name = MakeTable(u"zvb_track", u"id int PRIMARY KEY, v int NULL");
    // The store of the test database's schema: made here (and dropped) when there is none.
    std::unique_ptr<zvtest::TableGuard> store;
    if (zv::EnsureHistoryStore(*m_c)) store = std::make_unique<zvtest::TableGuard>(*m_c, u"dbo", u"history_store");
    // Tracking has to be in place before the batch, as only later writes can be recorded.
    zv::InstallTracking(*m_c, name);
    GivenTable t(m_c.get(), u"dbo", name, {{u"id", u"int", 0, 0}, {u"v", u"int"}}, {{{u"id"}}});
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&t, nullptr, 0);
    std::vector<std::vector<CZVVariant>> rows = {{Num(u"1"), Num(u"10")}, {Num(u"2"), Num(u"20")}, {Num(u"3"), Num(u"30")}};
    WriteBatch(rs, rows);
    if (!zvtest::IsStandIn(*m_c)) {
        EXPECT_EQ(rs.GetBulkCopied(), 1) << zv::ToUtf8(rs.GetBulkCopyReason());
    }
    std::vector<std::u16string> keys;
    // The history is read for this table's name only, and just the entries with state 1 are kept.
    for (const zv::HistoryEntry& e : zv::ReadHistory(*m_c, u"", {name}))
        if (e.state == 1) keys.push_back(e.key);
    // Sorted so that the check does not depend on the order in which the entries come back. The
    // sort is by text, which equals numeric order for these one-digit ids.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"<id>1</id>", u"<id>2</id>", u"<id>3</id>"}));
    // Taken off while the table and the history store still exist; the guard and TearDown drop
    // them afterwards.
    zv::RemoveTracking(*m_c, name);
}

TEST_F(BulkServerTest, ConstraintsRefuseABadBatchWhichLeavesNothing) {
    // Created first because the child's REFERENCES clause names it. It holds only id 1, so 1 is
    // the one non-NULL value p may take.
    const std::u16string parent = MakeTable(u"zvb_parent", u"id int PRIMARY KEY");
    m_c->RunSQL(u"INSERT INTO [dbo].[" + parent + u"] VALUES (1)");
    const std::u16string name = MakeTable(
        u"zvb_chk", u"id int PRIMARY KEY, n int NULL CHECK (n < 100), p int NULL REFERENCES [dbo].[" + parent + u"](id)");
    GivenTable t(m_c.get(), u"dbo", name, {{u"id", u"int", 0, 0}, {u"n", u"int"}, {u"p", u"int"}}, {{{u"id"}}});
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&t, nullptr, 0);
    // The first row is good and the second breaks n < 100, so the batch tests whether a good row
    // survives next to a bad one.
    std::vector<std::vector<CZVVariant>> bad = {{Num(u"1"), Num(u"5"), Num(u"1")}, {Num(u"2"), Num(u"500"), Num(u"1")}};
    std::vector<CZVVariant*> list;
    for (auto& row : bad) list.push_back(row.data());
    rs.SetBulkRows(list);
    // AddBulk overwrites the row it is given with defaults. A scratch row takes them here, so the
    // values in the list stay as they are and need no restoring as in WriteBatch.
    std::vector<CZVVariant> scratch(3);
    rs.AddBulk(scratch.data());
    rs.SetBulkRows(list);
    // A refusal arrives as an exception, not as a return value other than 1.
    EXPECT_THROW(rs.Update(1), CZVMSSQLAzureException);
    // Zero, not one: the valid row with id 1 must be gone as well.
    EXPECT_EQ(Scalar(u"SELECT COUNT(*) FROM [dbo].[" + name + u"]"), u"0") << "the refused batch left nothing";

    // Both rows pass the CHECK. Row 3 points at parent 7, which does not exist, while row 4 has a
    // NULL parent and would be valid alone.
    std::vector<std::vector<CZVVariant>> orphan = {{Num(u"3"), Num(u"5"), Num(u"7")}, {Num(u"4"), Num(u"5"), CZVVariant()}};
    // The old pointers lead to the first batch's rows and would send those again.
    list.clear();
    for (auto& row : orphan) list.push_back(row.data());
    rs.AddBulk(scratch.data());
    rs.SetBulkRows(list);
    EXPECT_THROW(rs.Update(1), CZVMSSQLAzureException) << "the foreign key is checked";
    EXPECT_EQ(Scalar(u"SELECT COUNT(*) FROM [dbo].[" + name + u"]"), u"0");

    // A fresh connection (its bulk copy untouched by a refusal) stores good rows the bulk way.
    auto fresh = zvtest::Connect(m_env);
    // A table description is bound to one connection, so the new connection needs its own although
    // the table is the same.
    GivenTable t2(fresh.get(), u"dbo", name, {{u"id", u"int", 0, 0}, {u"n", u"int"}, {u"p", u"int"}}, {{{u"id"}}});
    CZVMSSQLAzureRecordset rs2;
    rs2.GetNextRecordset(&t2, nullptr, 0);
    // The second row is valid with NULL in both columns: a CHECK fails only when its condition is
    // false, not when it is unknown, and a NULL foreign key is not looked up.
    std::vector<std::vector<CZVVariant>> good = {{Num(u"5"), Num(u"1"), Num(u"1")}, {Num(u"6"), CZVVariant(), CZVVariant()}};
    WriteBatch(rs2, good);
    EXPECT_EQ(rs2.GetBulkCopied(), 1) << zv::ToUtf8(rs2.GetBulkCopyReason());
    // Counted over m_c, a different connection from the one that wrote, so the rows must be
    // visible outside the writing session.
    EXPECT_EQ(Scalar(u"SELECT COUNT(*) FROM [dbo].[" + name + u"]"), u"2");
}

TEST_F(BulkServerTest, IdentityValuesAreKeptWhenGivenAndNumberedWhenNot) {
    const std::u16string name = MakeTable(u"zvb_ident", u"id int IDENTITY(1,1) PRIMARY KEY, v nvarchar(10) NULL");
    // The final 1 in the id's spec marks it as the identity column, matching IDENTITY(1,1) in the
    // DDL.
    GivenTable t(m_c.get(), u"dbo", name, {{u"id", u"int", 0, 0, 1}, {u"v", u"nvarchar", 10}}, {{{u"id"}}});
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&t, nullptr, 0);
    std::vector<std::vector<CZVVariant>> given = {{Num(u"100"), Text(u"a")}, {Num(u"200"), Text(u"b")}};
    WriteBatch(rs, given);
    EXPECT_EQ(rs.GetBulkCopied(), 1) << zv::ToUtf8(rs.GetBulkCopyReason());
    EXPECT_EQ(Scalar(u"SELECT COUNT(*) FROM [dbo].[" + name + u"] WHERE (id = 100 AND v = N'a') OR (id = 200 AND v = N'b')"),
              u"2");
    // A NULL id stands for "not given". The same recordset is used again, so it has to switch from
    // keeping ids to letting the server number them between two batches.
    std::vector<std::vector<CZVVariant>> numbered = {{CZVVariant(), Text(u"c")}, {CZVVariant(), Text(u"d")}};
    WriteBatch(rs, numbered);
    EXPECT_EQ(rs.GetBulkCopied(), 1) << zv::ToUtf8(rs.GetBulkCopyReason());
    // The exact numbers are left open; it is enough that both rows exist under ids other than the
    // two given ones.
    EXPECT_EQ(Scalar(u"SELECT COUNT(*) FROM [dbo].[" + name + u"] WHERE v IN (N'c', N'd') AND id NOT IN (100, 200)"),
              u"2") << "the server numbered them";
    // IDENTITY_INSERT is off again: a plain INSERT without the column works.
    m_c->RunSQL(u"INSERT INTO [dbo].[" + name + u"] (v) VALUES (N'e')");
    // Two rows with given ids, two numbered ones and the plain INSERT make five.
    EXPECT_EQ(Scalar(u"SELECT COUNT(*) FROM [dbo].[" + name + u"]"), u"5");
}

TEST_F(BulkServerTest, NullStaysNullWhereTheColumnHasADefault) {
    // A load that treated NULL as "no value" would let the server store 42 in row 1. Row 2 carries
    // a real value beside it.
    CZVMSSQLAzureRecordset& rs = Loaded(u"zvb_null", u"n int NULL DEFAULT 42", {u"n", u"int"},
                                        {{Num(u"1"), CZVVariant()}, {Num(u"2"), Num(u"7")}});
    EXPECT_EQ(rs.GetBulkCopied(), 1) << zv::ToUtf8(rs.GetBulkCopyReason());
    EXPECT_EQ(Scalar(u"SELECT COUNT(*) FROM [dbo].[" + m_loaded + u"] WHERE id = 1 AND n IS NULL"), u"1");
}

TEST_F(BulkServerTest, ATextTooLongForItsColumnIsCutAndReported) {
    CZVMSSQLAzureRecordset& rs = Loaded(u"zvb_cut", u"v nvarchar(5) NULL", {u"v", u"nvarchar", 5},
                                        {{Num(u"1"), Text(u"abcdefg")}, {Num(u"2"), Text(u"ok")}});
    EXPECT_EQ(rs.GetBulkCopied(), 1) << zv::ToUtf8(rs.GetBulkCopyReason());
    // Only "abcdefg" exceeds five characters; "ok" fits and must not be reported. This is an
    // ASSERT because the next line reads element 0.
    ASSERT_EQ(rs.GetTextCuts().size(), 1u);
    // The row is its position in the batch counted from 0, not its id, which is 1.
    EXPECT_EQ(rs.GetTextCuts()[0].row, 0u);
    EXPECT_EQ(Scalar(u"SELECT COUNT(*) FROM [dbo].[" + m_loaded + u"] WHERE id = 1 AND v = N'abcde'"), u"1");
}

TEST_F(BulkServerTest, ABulkCopyLeftOpenBetweenBatchesIsEndedByTheNextStatement) {
    const std::u16string name = MakeTable(u"zvb_open", u"id int PRIMARY KEY, s nvarchar(10) NULL");
    GivenTable t(m_c.get(), u"dbo", name, {{u"id", u"int", 0, 0}, {u"s", u"nvarchar", 10}}, {{{u"id"}}});
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&t, nullptr, 0);
    std::vector<std::vector<CZVVariant>> first = {{Num(u"1"), Text(u"a")}, {Num(u"2"), Text(u"b")}};
    std::vector<std::vector<CZVVariant>> second = {{Num(u"3"), Text(u"c")}, {Num(u"4"), Text(u"d")}};
    std::vector<std::vector<CZVVariant>> third = {{Num(u"5"), Text(u"e")}, {Num(u"6"), Text(u"f")}};
    // Both batches go through one recordset with no statement between them, which is what leaves
    // the copy open.
    WriteBatch(rs, first);
    WriteBatch(rs, second);  // the same copy, still open
    EXPECT_EQ(rs.GetBulkCopied(), 1) << zv::ToUtf8(rs.GetBulkCopyReason());
    // A statement on the connection in between: the open copy ends first,
    // and both batches are there.
    EXPECT_EQ(Scalar(u"SELECT COUNT(*) FROM [dbo].[" + name + u"]"), u"4");
    WriteBatch(rs, third);  // a new copy
    EXPECT_EQ(rs.GetBulkCopied(), 1) << zv::ToUtf8(rs.GetBulkCopyReason());
    // Ties each text to its id: 'a' is 97, so id 1 expects 97 + 1 - 1 = 'a' and id 6 expects 102 =
    // 'f'. A count of 6 means that all three batches arrived with their values in the right rows.
    EXPECT_EQ(Scalar(u"SELECT COUNT(*) FROM [dbo].[" + name + u"] WHERE s = NCHAR(UNICODE(N'a') + id - 1)"), u"6");
}

TEST_F(BulkServerTest, ARefusedMiddleBatchOfAnImportLeavesExactlyTheGoodRowsAndNamesTheBadLines) {
    ZV_REQUIRE_TOOL(tool);
    const std::u16string name = MakeTable(u"zvb_import", u"id int PRIMARY KEY, n int NULL CHECK (n < 100), s nvarchar(10) NULL");
    // Named after the test's own table, so the file name is as distinct as the table name.
    const std::filesystem::path csv = std::filesystem::temp_directory_path() / (zv::ToUtf8(name) + ".csv");
    {
        // Binary mode keeps "\n" as one byte on platforms that would otherwise write a carriage
        // return too.
        std::ofstream out(csv, std::ios::binary);
        out << "id,n,s\n";
        // With batches of 10, rows 15 and 17 both fall into the second one, ids 11 to 20. Their
        // 500 breaks the CHECK, while the other eight rows of that batch are good and must still
        // be stored.
        for (int i = 1; i <= 30; ++i) out << i << "," << (i == 15 || i == 17 ? 500 : i) << ",r" << i << "\n";
    }
    const zvtest::ToolRun r =
        zvtest::RunTool(tool, "import " + zv::ToUtf8(name) + " " + zvtest::ShellQuoted(csv.string()) + " --batch 10",
                        zvtest::ToolEnvironment(m_env));
    // Removed before the first check, so the file is gone whatever the checks find.
    std::filesystem::remove(csv);
    // The exit code is 1 because rows were refused, even though the other 28 were written.
    EXPECT_EQ(r.rc, 1) << r.out;
    // Lines count the header: row 15 is line 16.
    EXPECT_NE(r.out.find("line 16 refused"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("line 18 refused"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("28 rows written, 2 rows refused"), std::string::npos) << r.out;
    // 30 rows less the two bad ones, each with its own n and s, so values that slipped into a
    // neighbouring row would lower the count.
    EXPECT_EQ(Scalar(u"SELECT COUNT(*) FROM [dbo].[" + name + u"] WHERE id NOT IN (15, 17) AND n = id AND s = CONCAT(N'r', id)"),
              u"28");
    // The total has to be 28 as well, which rules out rows 15 and 17 or altered rows that the
    // filtered count would pass over.
    EXPECT_EQ(Scalar(u"SELECT COUNT(*) FROM [dbo].[" + name + u"]"), u"28");
}

}  // namespace
