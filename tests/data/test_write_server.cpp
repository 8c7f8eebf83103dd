// Rows inserted, bulk-inserted, updated and deleted on a live server, read back and compared there.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/DataTestSupport.h"
#include "data/WriteTestSupport.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"
#include "support/ServerEnv.h"

using zvtest::ColumnSpec;
using zvtest::GivenTable;
using zvtest::KeySpec;

namespace {

using zvtest::AddRow;
using zvtest::Bytes;
using zvtest::Num;
using zvtest::Text;

// Fixture for tests that write through a CZVMSSQLAzureRecordset and then ask the server, by
// counting rows that meet a condition, what was stored. A test makes its table with MakeTable,
// describes it to the recordset with a GivenTable or from the catalog, binds the two with
// GetNextRecordset, writes, and checks with Count. The connection, the table guard and the table
// name are the shared state, and a new fixture object per test keeps them apart.
class WriteServerTest : public ::testing::Test {
protected:
    // A skip returns before the connection is made, so m_c stays null. GoogleTest then leaves out
    // the test body but still calls TearDown, which is why the library is initialised before the
    // skip can happen: the Destroy call there has its Init in both cases.
    void SetUp() override {
        ZVMSSQLAzureInit(u"");
        auto env = zvtest::ServerFromEnvironment();
        if (!env) GTEST_SKIP() << "no SQL Server configured: set ZV_TEST_MSSQL_HOST, ZV_TEST_MSSQL_USER and "
                                  "ZV_TEST_MSSQL_PASSWORD";
        m_c = zvtest::Connect(*env);
    }
    void TearDown() override {
        // The guard goes first because it was built on *m_c and needs the connection to drop the
        // table. After a skip both pointers are null and the resets do nothing.
        m_guard.reset();
        m_c.reset();
        ZVMSSQLAzureDestroy();
    }

    // A table of the test's own, dropped at the end: [dbo].[name].
    std::u16string MakeTable(const std::u16string& prefix, const std::u16string& columns) {
        // The bare name is kept in m_name because GivenTable and the catalog lookup take schema
        // and name apart, while the returned text is the bracketed form for SQL statements.
        m_name = zvtest::UniqueName(prefix);
        // Made before CREATE TABLE runs, so the table is covered from the moment it exists. There
        // is one guard and one name per fixture: a second MakeTable call in a test would replace
        // both, so a further table needs a guard of its own, as the trigger's log table has.
        m_guard = std::make_unique<zvtest::TableGuard>(*m_c, u"dbo", m_name);
        const std::u16string table = u"[dbo].[" + m_name + u"]";
        m_c->RunSQL(u"CREATE TABLE " + table + u" (" + columns + u")");
        return table;
    }

    // The count comes back as text, so callers compare with u"2" and not with 2. The condition is
    // pasted in as it stands; u"1 = 1" counts the whole table.
    std::u16string Count(const std::u16string& table, const std::u16string& where) {
        return zvtest::Scalar(*m_c, u"SELECT COUNT(*) FROM " + table + u" WHERE " + where);
    }

    // Declared before the guard, so that member destruction, which runs in reverse order, also
    // ends the guard while the connection is alive.
    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> m_c;
    std::unique_ptr<zvtest::TableGuard> m_guard;
    std::u16string m_name;
};

// ---- every type of the dialect's type table, written both ways

struct TypeCase {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters and digits.
    const char* name;
    const char16_t* ddl;     // the column's type in CREATE TABLE
    // Must agree with ddl by hand. After name and type come the length or precision (-1 for max),
    // nullable, identity and scale: decimal(20,4) is written as 20, 1, 0, 4.
    ColumnSpec column;       // as the table describes it
    CZVVariant value;
    const char16_t* match;   // a condition that holds for the stored value
    const char* standInLacks = nullptr;  // why the local T-SQL server cannot store it
};

// Joins the fixture's connection and table handling with one TypeCase per run.
class WriteTypesServerTest : public WriteServerTest, public ::testing::WithParamInterface<TypeCase> {};

// Four rows are written, two by single inserts and two by one bulk insert, each pair holding the
// case's value and a NULL. Ids 5, 7 and 8 are given; 6 is generated, because a given 5 moves the
// server's identity counter on to 5. The value must therefore be found under 5 and 7, and NULL
// under 6 and 8.
TEST_P(WriteTypesServerTest, ValueWrittenByEitherInsertIsStoredUnchanged) {
    auto& c = m_c;
    const TypeCase& tc = GetParam();
    // Null for a type that both kinds of server can store; otherwise the text is the reason shown
    // for the skip.
    if (tc.standInLacks) {
        ZV_SKIP_REST_ON_STAND_IN(*c, tc.standInLacks);
    }
    // A row version and a computed column beside the value: neither may be
    // written, both must be left out.
    const std::u16string table = MakeTable(
        u"zvw_type", zv::Format(u"id int IDENTITY(1,1) PRIMARY KEY, v %s NULL, ts timestamp, twice AS (id * 2)", tc.ddl));
    const std::u16string& name = m_name;
    // The order of the columns fixes the field indexes used below: 0 is id, 1 is v, 2 is ts and 3
    // is twice.
    GivenTable t(c.get(), u"dbo", name,
                 {{u"id", u"int", 0, 0, 1}, tc.column, {u"ts", u"timestamp"}, {u"twice", u"int"}}, {{{u"id"}}});
    // The column list describes twice as a plain int, so it has to be marked as computed here,
    // before the recordset is bound to the table.
    t.GetMSSQLField(3)->SetComputed(1, u"([id]*(2))");
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&t, nullptr, 0);

    AddRow(rs, {{0, Num(u"5")}, {1, tc.value}});   // identity value given
    AddRow(rs, {{1, CZVVariant()}});               // generated identity, NULL value
    // Both rows are sized at once, one cell per field, and never grow, so the pointers from data()
    // stay good until Update has run. The cells for ts and twice are left at their default.
    std::vector<std::vector<CZVVariant>> bulk(2, std::vector<CZVVariant>(4));
    for (auto& row : bulk) ASSERT_EQ(rs.AddBulk(row.data()), 1);
    bulk[0][0] = Num(u"7");
    bulk[0][1] = tc.value;
    bulk[1][0] = Num(u"8");
    bulk[1][1] = CZVVariant();
    rs.SetBulkRows({bulk[0].data(), bulk[1].data()});
    // The 1 reports success and is no row count: two rows are written here.
    ASSERT_EQ(rs.Update(1), 1);
    // No value was shortened on the way, the text of 5001 characters included.
    EXPECT_TRUE(rs.GetTextCuts().empty());

    EXPECT_EQ(Count(table, u"id IN (5, 7) AND " + std::u16string(tc.match)), u"2");
    EXPECT_EQ(Count(table, u"id IN (6, 8) AND v IS NULL"), u"2") << "a NULL is stored as NULL";
    // Holds for each row that was written, so 4 is also the total.
    EXPECT_EQ(Count(table, u"twice = id * 2"), u"4");
}

// The values sit at the edges of their types. 9007199254740993 is 2^53 + 1, which a double cannot
// hold, so a detour through one would store ...992. Quotes have to be doubled in literals, and the
// emoji takes two UTF-16 units, so the nchar(5) text fills four of five places; the padding blank
// does not count in the comparison. The text NULL must stay a text. The conditions cast text,
// ntext, xml and image because the server does not compare these types with =.
INSTANTIATE_TEST_SUITE_P(
    Types, WriteTypesServerTest,
    ::testing::Values(
        TypeCase{"Char", u"char(5)", {u"v", u"char", 5}, Text(u"ab'c"), u"v = 'ab''c'"},
        TypeCase{"Varchar", u"varchar(20)", {u"v", u"varchar", 20}, Text(u"it's"), u"v = 'it''s'"},
        TypeCase{"Nchar", u"nchar(5)", {u"v", u"nchar", 5}, Text(u"\u00e9'\U0001F600"), u"v = N'\u00e9''\U0001F600'"},
        TypeCase{"Nvarchar", u"nvarchar(20)", {u"v", u"nvarchar", 20}, Text(u"it's \U0001F600"),
                 u"v = N'it''s \U0001F600'"},
        TypeCase{"NvarcharMax", u"nvarchar(max)", {u"v", u"nvarchar", -1}, Text(std::u16string(5000, u'x') + u"'"),
                 u"LEN(v) = 5001 AND RIGHT(v, 2) = N'x'''"},
        TypeCase{"NullText", u"nvarchar(10)", {u"v", u"nvarchar", 10}, Text(u"NULL"), u"v = N'NULL'"},
        TypeCase{"Text", u"text", {u"v", u"text"}, Text(u"tt'x"), u"CAST(v AS varchar(max)) = 'tt''x'"},
        TypeCase{"Ntext", u"ntext", {u"v", u"ntext"}, Text(u"nn \U0001F600"),
                 u"CAST(v AS nvarchar(max)) = N'nn \U0001F600'"},
        TypeCase{"Xml", u"xml", {u"v", u"xml"}, Text(u"<a>\u00e9</a>"), u"CAST(v AS nvarchar(max)) = N'<a>\u00e9</a>'"},
        TypeCase{"Binary", u"binary(4)", {u"v", u"binary", 4}, Bytes({1, 2, 3, 4}), u"v = 0x01020304"},
        TypeCase{"Varbinary", u"varbinary(20)", {u"v", u"varbinary", 20}, Bytes({0, 0x27, 0xff}), u"v = 0x0027ff"},
        TypeCase{"VarbinaryMax", u"varbinary(max)", {u"v", u"varbinary", -1}, Bytes({9, 8, 7}), u"v = 0x090807"},
        TypeCase{"Image", u"image", {u"v", u"image"}, Bytes({0x0a, 0x0b}), u"CAST(v AS varbinary(max)) = 0x0a0b"},
        TypeCase{"SqlVariant", u"sql_variant", {u"v", u"sql_variant"}, Text(u"v'1"), u"CAST(v AS nvarchar(100)) = N'v''1'"},
        TypeCase{"Decimal", u"decimal(20,4)", {u"v", u"decimal", 20, 1, 0, 4}, Num(u"1234567890123456.7891"),
                 u"v = 1234567890123456.7891"},
        TypeCase{"Numeric", u"numeric(10,2)", {u"v", u"numeric", 10, 1, 0, 2}, Num(u"-12.5"), u"v = -12.5"},
        TypeCase{"Bigint", u"bigint", {u"v", u"bigint"}, Num(u"9007199254740993"), u"v = 9007199254740993"},
        TypeCase{"Int", u"int", {u"v", u"int"}, Num(u"-2147483648"), u"v = -2147483648"},
        TypeCase{"Smallint", u"smallint", {u"v", u"smallint"}, Num(u"-32768"), u"v = -32768"},
        TypeCase{"Tinyint", u"tinyint", {u"v", u"tinyint"}, Num(u"255"), u"v = 255"},
        TypeCase{"Float", u"float", {u"v", u"float"}, Num(u"0.1"), u"v = CAST(0.1 AS float)"},
        TypeCase{"Real", u"real", {u"v", u"real"}, Num(u"0.25"), u"v = CAST(0.25 AS real)"},
        TypeCase{"Money", u"money", {u"v", u"money"}, Num(u"922337203685477.5807"), u"v = CAST(922337203685477.5807 AS money)"},
        TypeCase{"Smallmoney", u"smallmoney", {u"v", u"smallmoney"}, Num(u"-214748.3648"),
                 u"v = CAST(-214748.3648 AS smallmoney)"},
        TypeCase{"Bit", u"bit", {u"v", u"bit"}, CZVVariant(u"1", dtBoolean), u"v = 1"},
        TypeCase{"Datetime2", u"datetime2", {u"v", u"datetime2"}, CZVVariant(u"2011-05-04 13:07:09.123", dtDateTime),
                 u"v = CAST('2011-05-04 13:07:09.123' AS datetime2)"},
        TypeCase{"Datetime", u"datetime", {u"v", u"datetime"}, CZVVariant(u"2011-05-04 13:07:09.997", dtDateTime),
                 u"v = CAST('2011-05-04 13:07:09.997' AS datetime)"},
        TypeCase{"Smalldatetime", u"smalldatetime", {u"v", u"smalldatetime"},
                 CZVVariant(u"2011-05-04 13:07:00", dtDateTime), u"v = CAST('2011-05-04 13:07:00' AS smalldatetime)"},
        TypeCase{"Time", u"time", {u"v", u"time"}, CZVVariant(u"10:20:30.123", dtDateTime),
                 u"v = CAST('10:20:30.123' AS time)"},
        TypeCase{"Date", u"date", {u"v", u"date"}, CZVVariant(u"2011-05-04", dtDateTime), u"v = CAST('2011-05-04' AS date)"},
        TypeCase{"Uniqueidentifier", u"uniqueidentifier", {u"v", u"uniqueidentifier"},
                 Text(u"6F9619FF-8B86-D011-B42D-00C04FC964FF"), u"v = '6F9619FF-8B86-D011-B42D-00C04FC964FF'"},
        TypeCase{"Datetimeoffset", u"datetimeoffset", {u"v", u"datetimeoffset"},
                 Text(u"2020-01-02 03:04:05 +01:00"), u"v = CAST('2020-01-02 03:04:05 +01:00' AS datetimeoffset)",
                 "it converts no text to datetimeoffset on assignment"}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

TEST_F(WriteServerTest, SpatialValuesTravelAsText) {
    auto& c = m_c;
    // Comes before MakeTable, since the CREATE TABLE itself needs the two types.
    ZV_SKIP_REST_ON_STAND_IN(*c, "it has no geometry or geography types");
    const std::u16string table = MakeTable(u"zvw_geo", u"g geometry NULL, h geography NULL");
    const std::u16string& name = m_name;
    GivenTable t(c.get(), u"dbo", name, {{u"g", u"geometry"}, {u"h", u"geography"}});
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&t, nullptr, 0);
    AddRow(rs, {{0, Text(u"POINT(1 2)")}, {1, Text(u"POINT(3 4)")}});
    // STAsText writes a blank after POINT, so the text differs from the one sent. For geography
    // the first coordinate is the longitude, hence 3.
    EXPECT_EQ(Count(table, u"g.STAsText() = 'POINT (1 2)' AND h.Long = 3"), u"1");
}

// ---- updates and deletes

TEST_F(WriteServerTest, UpdateAndDeleteFindTheRowByItsKey) {
    auto& c = m_c;
    const std::u16string table = MakeTable(u"zvw_upd", u"code nvarchar(10) NOT NULL PRIMARY KEY, note nvarchar(30) NULL, n int");
    const std::u16string& name = m_name;
    // Both rows have the same note and n, so only the key can tell them apart; an update with a
    // wider condition would change b as well.
    c->RunSQL(zv::Format(u"INSERT INTO %s VALUES (N'a', N'x', 1), (N'b', N'x', 1)", table));
    GivenTable t(c.get(), u"dbo", name, {{u"code", u"nvarchar", 10, 0}, {u"note", u"nvarchar", 30}, {u"n", u"int"}},
                 {{{u"code"}}});
    CZVMSSQLAzureRecordset rs;
    // Set before the rows are read, so that the current row is known to be a.
    rs.SetSort(0, 1);
    rs.GetNextRecordset(&t, nullptr, 0);
    ASSERT_EQ(rs.GetFieldValue(0)->GetStringValue(), u"a");
    ASSERT_EQ(rs.Edit(), 1);
    CZVVariant note = Text(u"it's \U0001F600");
    rs.SetFieldValue(1, &note);
    EXPECT_EQ(rs.Update(1), 1);
    EXPECT_EQ(Count(table, u"code = N'a' AND note = N'it''s \U0001F600'"), u"1");
    EXPECT_EQ(Count(table, u"code = N'b' AND note = N'x'"), u"1") << "the other row is untouched";

    // The un-update puts the row back the way it was read.
    c->RunSQL(rs.getDiffQuery(qtUnUpdate));
    // Row a has its old note again and b never lost it, which makes two.
    EXPECT_EQ(Count(table, u"note = N'x'"), u"2");

    // Someone else removed the row: the update changes nothing and says so.
    ASSERT_EQ(rs.MoveNext(), 1);
    // Runs on the connection directly, so the recordset still holds row b as it was read and takes
    // the edit.
    c->RunSQL(zv::Format(u"DELETE FROM %s WHERE code = N'b'", table));
    ASSERT_EQ(rs.Edit(), 1);
    rs.SetFieldValue(1, &note);
    EXPECT_THROW(rs.Update(1), CZVMSSQLAzureException);

    // Back to row a, whose key still finds it on the server. With b already gone, its deletion
    // leaves the table empty.
    ASSERT_EQ(rs.MoveFirst(), 1);
    EXPECT_EQ(rs.DeleteRecord(), 1);
    EXPECT_EQ(Count(table, u"1 = 1"), u"0");
}

TEST_F(WriteServerTest, ATableReadFromTheCatalogIsWrittenByItsKeyWithoutItsComputedColumn) {
    auto& c = m_c;
    const std::u16string table =
        MakeTable(u"zvw_live", u"id int IDENTITY(1,1) PRIMARY KEY, name nvarchar(20) NULL, twice AS (id * 2)");
    CZVMSSQLAzureTable live;
    // Keys, identity and the computed column now come from the server's catalog instead of a
    // hand-written list.
    live.Create(c->GetTableSet(), m_name, u"dbo", 0);
    // The computed column is counted as a field, although it is not written.
    ASSERT_EQ(live.GetFieldCount(), 3);
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&live, nullptr, 0);
    AddRow(rs, {{1, Text(u"a'\U0001F600")}});
    AddRow(rs, {{0, Num(u"10")}, {1, Text(u"b")}});
    EXPECT_EQ(Count(table, u"id = 10 AND twice = 20"), u"1");

    // The first read found an empty table, so the rows are read again, now sorted by id. The row
    // without a given id got 1, the identity's start, and comes before 10.
    rs.SetSort(0, 1);
    rs.GetNextRecordset(&live, nullptr, 0);
    ASSERT_EQ(rs.GetFieldValue(0)->GetStringValue(), u"1");
    ASSERT_EQ(rs.Edit(), 1);
    CZVVariant name = Text(u"c");
    rs.SetFieldValue(1, &name);
    // Taken while the edit is open, before Update sends it. SET names the changed column alone,
    // and the key leads the condition, with further conditions after it.
    const std::u16string update = rs.getDiffQuery(qtUpdate);
    EXPECT_NE(update.find(u" SET [name]=N'c' WHERE [id] = 1 AND "), std::u16string::npos) << zv::ToUtf8(update);
    EXPECT_EQ(rs.Update(1), 1);
    EXPECT_EQ(Count(table, u"id = 1 AND name = N'c'"), u"1");
    EXPECT_EQ(rs.DeleteRecord(), 1);
    EXPECT_EQ(Count(table, u"1 = 1"), u"1");
}

// The table has no key, so a row can only be found by its values, and the first two rows agree in
// all of them.
TEST_F(WriteServerTest, AnUpdateThatWouldHitTwoRowsFailsAndChangesNothing) {
    auto& c = m_c;
    const std::u16string table = MakeTable(u"zvw_twin", u"a int, b nvarchar(10), n ntext");
    const std::u16string& name = m_name;
    c->RunSQL(zv::Format(u"INSERT INTO %s VALUES (1, N'x', N'long'), (1, N'x', N'long'), (2, N'y', N'other')", table));
    GivenTable t(c.get(), u"dbo", name, {{u"a", u"int"}, {u"b", u"nvarchar", 10}, {u"n", u"ntext"}});
    CZVMSSQLAzureRecordset rs;
    rs.SetSort(0, 1);
    rs.GetNextRecordset(&t, nullptr, 0);
    ASSERT_EQ(rs.GetFieldValue(0)->GetStringValue(), u"1");
    ASSERT_EQ(rs.Edit(), 1);
    CZVVariant b = Text(u"z");
    rs.SetFieldValue(1, &b);
    EXPECT_THROW(rs.Update(1), CZVMSSQLAzureException);
    // Two rows matched, so the update must be undone as well as reported: neither twin may keep
    // the z.
    EXPECT_EQ(Count(table, u"b = N'z'"), u"0");

    // The row without a twin is found by all its values, its ntext included.
    rs.MoveNext();
    // Two steps lead from the first twin over the second to the row with a = 2.
    rs.MoveNext();
    ASSERT_EQ(rs.GetFieldValue(0)->GetStringValue(), u"2");
    ASSERT_EQ(rs.Edit(), 1);
    rs.SetFieldValue(1, &b);
    EXPECT_EQ(rs.Update(1), 1);
    EXPECT_EQ(Count(table, u"a = 2 AND b = N'z'"), u"1");
}

// Two things could spoil the count: NOCOUNT, under which the server sends no row counts, and the
// trigger, whose two inserted rows could be taken for the result or added to make 3. Update must
// still see exactly one changed row.
TEST_F(WriteServerTest, TheUpdateCountIsTheStatementsOwnUnderNocountAndBesideATrigger) {
    auto& c = m_c;
    const std::u16string table = MakeTable(u"zvw_trig", u"id int PRIMARY KEY, v int");
    const std::u16string& name = m_name;
    const std::u16string log = zvtest::UniqueName(u"zvw_trig_log");
    // A local guard ends with the test body, before TearDown closes the connection it uses.
    zvtest::TableGuard logGuard(*c, u"dbo", log);
    c->RunSQL(u"CREATE TABLE [dbo].[" + log + u"] (n int)");
    c->RunSQL(u"INSERT INTO " + table + u" VALUES (1, 10)");
    // Two rows of the trigger's own for the one row the UPDATE changes.
    c->RunSQL(u"CREATE TRIGGER [dbo].[" + name + u"_u] ON " + table + u" AFTER UPDATE AS INSERT INTO [dbo].[" + log +
              u"] VALUES (1), (2)");
    // A setting of the session, so it holds for the statements that the recordset sends over the
    // same connection.
    c->RunSQL(u"SET NOCOUNT ON");
    GivenTable t(c.get(), u"dbo", name, {{u"id", u"int", 0, 0}, {u"v", u"int"}}, {{{u"id"}}});
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&t, nullptr, 0);
    ASSERT_EQ(rs.Edit(), 1);
    CZVVariant v = Num(u"11");
    rs.SetFieldValue(1, &v);
    EXPECT_EQ(rs.Update(1), 1);
    EXPECT_EQ(Count(table, u"v = 11"), u"1");
    // Shows that the trigger did fire, without which the count above would prove little.
    EXPECT_EQ(zvtest::Scalar(*c, u"SELECT COUNT(*) FROM [dbo].[" + log + u"]"), u"2");
}

// ---- identity handling

TEST_F(WriteServerTest, AFailingBulkInsertLeavesIdentityInsertOff) {
    auto& c = m_c;
    const std::u16string table = MakeTable(u"zvw_ident", u"id int IDENTITY(1,1) PRIMARY KEY, name nvarchar(5) NOT NULL");
    const std::u16string& name = m_name;
    GivenTable t(c.get(), u"dbo", name, {{u"id", u"int", 0, 0, 1}, {u"name", u"nvarchar", 5, 0}}, {{{u"id"}}});
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&t, nullptr, 0);

    std::vector<std::vector<CZVVariant>> rows(2, std::vector<CZVVariant>(2));
    // The rows are registered first and filled afterwards; SetBulkRows then hands over the filled
    // ones.
    for (auto& row : rows) rs.AddBulk(row.data());
    rows[0][0] = Num(u"10");
    rows[0][1] = Text(u"abcdefg");  // cut to five and reported
    rows[1][0] = Num(u"10");        // the same key again: the batch fails whole
    rows[1][1] = Text(u"b");
    rs.SetBulkRows({rows[0].data(), rows[1].data()});
    EXPECT_THROW(rs.Update(1), CZVMSSQLAzureException);
    EXPECT_EQ(Count(table, u"1 = 1"), u"0");

    // IDENTITY_INSERT is off again: a row without identity value goes in.
    AddRow(rs, {{1, Text(u"c")}});
    // While IDENTITY_INSERT is on, the server refuses an insert that gives no identity value, so
    // this row could not have gone in.
    EXPECT_EQ(Count(table, u"name = N'c'"), u"1");

    rows[1][0] = Num(u"11");
    rs.AddBulk(rows[0].data());
    rows[0][0] = Num(u"10");
    rows[0][1] = Text(u"abcdefg");
    rs.SetBulkRows({rows[0].data(), rows[1].data()});
    EXPECT_EQ(rs.Update(1), 1);
    // Only abcdefg is longer than five. The failed batch had cut the same text, so a size of 1
    // also shows that its entry was not carried over.
    ASSERT_EQ(rs.GetTextCuts().size(), 1u);
    EXPECT_EQ(Count(table, u"id = 10 AND name = N'abcde'"), u"1");
    AddRow(rs, {{1, Text(u"d")}});
    // The highest id given was 11, so the next generated one lies above it.
    EXPECT_EQ(Count(table, u"id > 11 AND name = N'd'"), u"1");
}

// A row with a given identity needs IDENTITY_INSERT on and a row without one needs it off, so the
// two kinds cannot share an INSERT. The first statement succeeds by itself and the second fails on
// the repeated 20; none of the three rows may remain.
TEST_F(WriteServerTest, BulkRowsOfSeveralStatementsAreWrittenWholeOrNotAtAll) {
    const std::u16string table = MakeTable(u"zvw_whole", u"id int IDENTITY(1,1) PRIMARY KEY, name nvarchar(5) NOT NULL");
    GivenTable t(m_c.get(), u"dbo", m_name, {{u"id", u"int", 0, 0, 1}, {u"name", u"nvarchar", 5, 0}}, {{{u"id"}}});
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&t, nullptr, 0);
    std::vector<std::vector<CZVVariant>> rows(3, std::vector<CZVVariant>(2));
    for (auto& row : rows) rs.AddBulk(row.data());
    rows[0][1] = Text(u"a");       // generated identity
    rows[1][0] = Num(u"20");       // given identity: a second statement
    rows[1][1] = Text(u"b");
    rows[2][0] = Num(u"20");       // the same key again: the second statement fails
    rows[2][1] = Text(u"c");
    rs.SetBulkRows({rows[0].data(), rows[1].data(), rows[2].data()});
    EXPECT_THROW(rs.Update(1), CZVMSSQLAzureException);
    EXPECT_EQ(Count(table, u"1 = 1"), u"0") << "the first statement's row is rolled back with the batch";
    AddRow(rs, {{1, Text(u"d")}});
    // The failure came in the statement with given identities, yet a row with a generated one goes
    // in afterwards.
    EXPECT_EQ(Count(table, u"name = N'd'"), u"1");
}

TEST_F(WriteServerTest, NullForANotNullColumnIsRefusedByTheServer) {
    auto& c = m_c;
    const std::u16string table = MakeTable(u"zvw_nn", u"n int NOT NULL");
    const std::u16string& name = m_name;
    GivenTable t(c.get(), u"dbo", name, {{u"n", u"int", 0, 0}});
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&t, nullptr, 0);
    // A default CZVVariant is NULL. It must reach the server as NULL, so that the server refuses
    // it.
    EXPECT_THROW(AddRow(rs, {{0, CZVVariant()}}), CZVMSSQLAzureException);
    EXPECT_EQ(Count(table, u"1 = 1"), u"0") << "no 0 was stored in place of the NULL";
}

TEST_F(WriteServerTest, DiffTextsReplayOnTheServer) {
    auto& c = m_c;
    const std::u16string table = MakeTable(u"zvw_diff", u"id int IDENTITY(1,1), name nvarchar(20) NULL");
    const std::u16string& name = m_name;
    GivenTable t(c.get(), u"dbo", name, {{u"id", u"int", 0, 0, 1}, {u"name", u"nvarchar", 20}});
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&t, nullptr, 0);
    // The name holds %, _ and [, which LIKE reads as wildcards. A delete text that used the name
    // unescaped as a LIKE pattern would miss the row, because [x] stands for a single x and leaves
    // the closing bracket unmatched.
    AddRow(rs, {{0, Num(u"7")}, {1, Text(u"50%_[x]")}});
    // Both texts are taken while the new row is the recordset's current one, before anything is
    // replayed.
    const std::u16string insert = rs.getDiffQuery(qtInsert);
    const std::u16string remove = rs.getDiffQuery(qtDelete);
    // The delete is replayed first: the table has no key to refuse a second copy, and the count of
    // 1 after the insert needs the original row gone.
    c->RunSQL(remove);
    EXPECT_EQ(Count(table, u"1 = 1"), u"0");
    // Only the insert replay depends on the server at hand; the delete above is checked on both
    // kinds.
    if (!zvtest::StandInLacks(*c, "SET IDENTITY_INSERT refuses a three-part name")) {
        c->RunSQL(insert);
        EXPECT_EQ(Count(table, u"id = 7 AND name = N'50%_[x]'"), u"1");
        AddRow(rs, {{1, Text(u"next")}});  // the replay left IDENTITY_INSERT off
    }
}

}  // namespace
