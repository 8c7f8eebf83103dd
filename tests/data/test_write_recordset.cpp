// Statements and parameters the recordset sends when it edits, deletes and inserts rows, through the scripted provider.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "data/DataTestSupport.h"
#include "data/WriteTestSupport.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "support/ScriptedProvider.h"

using zvtest::ColumnSpec;
using zvtest::OpenRecordset;
using zvtest::GivenTable;
using zvtest::KeySpec;
using zvtest::ResultSet;

namespace {

using zvtest::AddRow;
using zvtest::Num;
using zvtest::Text;

// Checks the exact SQL texts, parameters and transaction calls that the recordset produces for
// inserts, updates, deletes and bulk rows, with no server involved. A test describes a table with
// GivenTable, opens a recordset on a scripted result and scripts the answers or failures to come.
// It then changes rows and compares what m_provider recorded. Expectations must be in place before
// the call that uses them, and Open clears the record so that only the statements under test
// remain.
CZVVariant NullValue() { return CZVVariant(); }

// Base of the tests here: it opens recordsets on scripted results, scripts the row counts that
// updates and deletes ask for, and filters the recorded statements. The provider is shared by all
// recordsets of one test, so its record keeps growing until it is cleared.
class WriteTest : public zvtest::ScriptedConnectionTest {
protected:
    // Opens the recordset on the table with the given result (an empty
    // result of the table's columns when none is given).
    void Open(CZVMSSQLAzureRecordset& rs, GivenTable& table, zv::ProviderResult result) {
        m_provider->ExpectQueryContaining(u"FROM [dbo].[" + table.GetTableName() + u"]", std::move(result));
        rs.GetNextRecordset(&table, nullptr, 0);
        // Drops the SELECT that opened the table, so tests can compare the whole list of
        // statements with what they expect.
        m_provider->ClearStatements();
    }

    // An UPDATE that must change one row runs with a query of its own count.
    static std::u16string Counted(std::u16string update) {
        // The text must end in ";", because the last character is removed unseen. "UPDATE x;"
        // becomes "UPDATE x;", a line break and the SELECT of @@ROWCOUNT, which reads the count of
        // the statement just before it.
        update.pop_back();  // its ";"
        return update + u";\nSELECT CAST(@@ROWCOUNT AS bigint)";
    }
    // Scripts the count the server gives for it (below 0: NULL).
    void ExpectUpdate(const std::u16string& update, long count) {
        // The answer is a single bigint in a single row. A count of -1 is sent as NULL, which
        // stands for a server that gives no usable count.
        m_provider->ExpectQuery(Counted(update), ResultSet().Column(u"n", adBigInt).Row(
                                                     {count < 0 ? ZVAdoValue::Null() : ZVAdoValue::FromI8(count)}));
    }

    // The recorded runs of statements (prepared ones as they ran).
    std::vector<zvtest::RecordedStatement> Runs() const {
        std::vector<zvtest::RecordedStatement> out;
        // Preparing is recorded as an entry of its own. Leaving it out makes the positions here
        // match those of StatementTexts, so that runs[1] is the second text.
        for (const auto& s : m_provider->Statements())
            if (s.kind != zvtest::RecordedStatement::kPrepare) out.push_back(s);
        return out;
    }

};

// The last 1 of id makes it the identity column, and ts is a row version that the server fills, so
// neither is an ordinary column to insert.
std::vector<ColumnSpec> IdNameTs() {
    return {{u"id", u"int", 0, 0, 1}, {u"name", u"nvarchar", 20}, {u"ts", u"timestamp"}};
}

// SQL Server refuses explicit identity values unless IDENTITY_INSERT is ON, and refuses an insert
// without one while it is ON. The switch therefore goes on and off around each row that has a
// value: rows with 7, none and 9 give three, one and three statements.
TEST_F(WriteTest, IdentityValuesSwitchIdentityInsertAroundEachRowThatSuppliesOne) {
    GivenTable t(&m_connection, u"dbo", u"t", IdNameTs());
    CZVMSSQLAzureRecordset rs;
    Open(rs, t, ResultSet().Column(u"id", adInteger).Column(u"name", adVarWChar, 20).Column(u"ts", adBinary, 8));

    AddRow(rs, {{0, Num(u"7")}, {1, Text(u"a")}});
    AddRow(rs, {{1, Text(u"b")}});
    AddRow(rs, {{0, Num(u"9")}, {1, Text(u"c")}});

    const std::vector<std::u16string> expected{
        u"SET IDENTITY_INSERT [dbo].[t] ON ", u"INSERT INTO [dbo].[t] ([id],[name]) VALUES (?,?)",
        u"SET IDENTITY_INSERT [dbo].[t] OFF",
        // The row without identity value gets a statement of its own.
        u"INSERT INTO [dbo].[t] ([name]) VALUES (?)",
        u"SET IDENTITY_INSERT [dbo].[t] ON ", u"INSERT INTO [dbo].[t] ([id],[name]) VALUES (?,?)",
        u"SET IDENTITY_INSERT [dbo].[t] OFF"};
    EXPECT_EQ(m_provider->StatementTexts(), expected);
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), expected.size());
    ASSERT_EQ(runs[1].parameters.size(), 2u);
    // The value was given as the text "7" but arrives as a four-byte integer, the type of the
    // column.
    EXPECT_EQ(runs[1].parameters[0].value, ZVAdoValue::FromI4(7));
    EXPECT_EQ(runs[1].parameters[1].value, ZVAdoValue(u"a"));
    ASSERT_EQ(runs[3].parameters.size(), 1u);
    EXPECT_EQ(runs[3].parameters[0].value, ZVAdoValue(u"b"));
    EXPECT_EQ(runs[5].parameters[0].value, ZVAdoValue::FromI4(9));
}

TEST_F(WriteTest, RowsOfTheSameShapeReuseThePreparedStatementWithTheirOwnValues) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"a", u"int"}, {u"b", u"nvarchar", 10}});
    CZVMSSQLAzureRecordset rs;
    Open(rs, t, ResultSet().Column(u"a", adInteger).Column(u"b", adVarWChar, 10));
    AddRow(rs, {{0, Num(u"1")}, {1, Text(u"x")}});
    AddRow(rs, {{0, Num(u"2")}, {1, NullValue()}});
    int prepared = 0;
    // The comparison yields 0 or 1, so the sum counts the prepare entries. Two rows with the same
    // columns must share one of them.
    for (const auto& s : m_provider->Statements()) prepared += s.kind == zvtest::RecordedStatement::kPrepare;
    EXPECT_EQ(prepared, 1);
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    // The second row's NULL is sent as NULL, not the first row's text.
    EXPECT_TRUE(runs[1].parameters[1].value.IsNull());
    EXPECT_EQ(runs[1].parameters[0].value, ZVAdoValue::FromI4(2));
}

TEST_F(WriteTest, UnselectedComputedAndRowVersionColumnsStayOutOfTheInsert) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"a", u"int"}, {u"twice", u"int"}, {u"note", u"nvarchar", 5}, {u"ts", u"timestamp"}});
    t.GetMSSQLField(1)->SetComputed(1, u"([a]*(2))");
    CZVMSSQLAzureRecordset rs;
    Open(rs, t, ResultSet().Column(u"a", adInteger).Column(u"twice", adInteger).Column(u"note", adVarWChar, 5).Column(u"ts", adBinary, 8));
    // Column 1 is computed, column 3 is a row version and column 2 gets no value, so only [a] is
    // left for the statement.
    AddRow(rs, {{0, Num(u"1")}, {1, Num(u"2")}, {3, NullValue()}});
    // A row without any value has no column list to write, and SQL Server takes DEFAULT VALUES for
    // that.
    AddRow(rs, {});
    EXPECT_EQ(m_provider->StatementTexts(), (std::vector<std::u16string>{u"INSERT INTO [dbo].[t] ([a]) VALUES (?)",
                                                                         u"INSERT INTO [dbo].[t] DEFAULT VALUES"}));
}

// IDENTITY_INSERT belongs to the session and can be ON for only one table at a time, so a failed
// insert that left it ON would disturb later work on the same connection. The test also shows that
// edit mode ends and that the next row can be written.
TEST_F(WriteTest, AFailingInsertSwitchesIdentityInsertOffAndPreparesAnew) {
    GivenTable t(&m_connection, u"dbo", u"t", IdNameTs());
    CZVMSSQLAzureRecordset rs;
    Open(rs, t, ResultSet().Column(u"id", adInteger).Column(u"name", adVarWChar, 20).Column(u"ts", adBinary, 8));
    const std::u16string insert = u"INSERT INTO [dbo].[t] ([id],[name]) VALUES (?,?)";
    m_provider->FailOn(insert, DB_E_INTEGRITYVIOLATION, u"duplicate key");
    EXPECT_THROW(AddRow(rs, {{0, Num(u"7")}, {1, Text(u"a")}}), CZVMSSQLAzureException);
    EXPECT_EQ(m_provider->StatementTexts().back(), u"SET IDENTITY_INSERT [dbo].[t] OFF");
    EXPECT_EQ(rs.IsEditMode(), 0);
    m_provider->ExpectRowCount(insert, 1);
    AddRow(rs, {{0, Num(u"8")}, {1, Text(u"b")}});
    int prepared = 0;
    for (const auto& s : m_provider->Statements()) prepared += s.kind == zvtest::RecordedStatement::kPrepare;
    // One prepare belongs to the insert that failed and one to the row after it, so the statement
    // is not reused after an error.
    EXPECT_EQ(prepared, 2);
}

// One column, a value for it, and the parameter type and value it must turn into.
struct ParameterCase {
    const char* name;
    ColumnSpec column;
    CZVVariant value;
    DataTypeEnum type;
    ZVAdoValue expected;
};

class WriteParameterTest : public WriteTest, public ::testing::WithParamInterface<ParameterCase> {};

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
// function that returns one.
ZVDecimal Decimal(const char16_t* text) {
    ZVDecimal d;
    EXPECT_TRUE(ZVDecimal::Parse(text, d));
    return d;
}

// Calls CreateParametr directly, so no recordset is opened and no statement is scripted. The value
// is copied first because the test parameter is const and the call takes a pointer to a value it
// may change.
TEST_P(WriteParameterTest, ValueTravelsWithItsExactType) {
    const ParameterCase& c = GetParam();
    GivenTable t(&m_connection, u"dbo", u"t", {c.column});
    CZVMSSQLAzureRecordset rs;
    ZVAdoParameter p;
    CZVVariant value = c.value;
    rs.CreateParametr(p, &value, t.GetField(0));
    EXPECT_EQ(p.GetType(), c.type);
    EXPECT_EQ(p.GetValue(), c.expected) << zv::ToUtf8(zv::VarTypeName(p.GetValue().Type()));
    EXPECT_EQ(p.GetDirection(), adParamInput);
}

// Several values would suffer on a detour through double. 9007199254740993 is 2^53 + 1 and would
// become 9007199254740992, and the decimal has 20 digits. The money value times 10000 is
// 9223372036854775807, the largest 64-bit integer. A NULL keeps the type of its column, while the
// text "NULL" stays a text of four letters.
INSTANTIATE_TEST_SUITE_P(
    Types, WriteParameterTest,
    ::testing::Values(
        ParameterCase{"BigintBeyondDoublePrecision", {u"v", u"bigint"}, Num(u"9007199254740993"), adBigInt,
                      ZVAdoValue::FromI8(9007199254740993LL)},
        ParameterCase{"Int", {u"v", u"int"}, Num(u"-5"), adInteger, ZVAdoValue::FromI4(-5)},
        ParameterCase{"DecimalWithoutDouble", {u"v", u"decimal", 20, 1, 0, 4}, Num(u"1234567890123456.7891"), adDecimal,
                      ZVAdoValue::FromDecimal(Decimal(u"1234567890123456.7891"))},
        ParameterCase{"NumericWithComma", {u"v", u"numeric", 10, 1, 0, 2}, Num(u"12,5"), adNumeric,
                      ZVAdoValue::FromDecimal(Decimal(u"12.5"))},
        ParameterCase{"MoneyAsCurrency", {u"v", u"money"}, Num(u"922337203685477.5807"), adCurrency,
                      ZVAdoValue::FromCurrency(9223372036854775807LL)},
        ParameterCase{"Bit", {u"v", u"bit"}, CZVVariant(u"1", dtBoolean), adBoolean, ZVAdoValue::FromBool(true)},
        ParameterCase{"DatetimeoffsetAsText", {u"v", u"datetimeoffset"}, CZVVariant(u"2020-01-02 03:04:05 +01:00", dtString),
                      adVarWChar, ZVAdoValue(u"2020-01-02 03:04:05 +01:00")},
        ParameterCase{"GeographyAsText", {u"v", u"geography"}, Text(u"POINT(1 2)"), adVarWChar, ZVAdoValue(u"POINT(1 2)")},
        ParameterCase{"XmlAsText", {u"v", u"xml"}, Text(u"<a>\u00e9</a>"), adLongVarWChar, ZVAdoValue(u"<a>\u00e9</a>")},
        ParameterCase{"SqlVariantText", {u"v", u"sql_variant"}, [] {
                          // The value starts as a string and only its type is changed afterwards,
                          // so the text must be sent as text although the type says binary.
                          CZVVariant v(u"v'1", dtString);
                          v.SetType(dtBinary);  // as storing it into the column leaves it
                          return v;
                      }(), adVariant, ZVAdoValue(u"v'1")},
        ParameterCase{"NullForNotNullColumnStaysNull", {u"v", u"int", 0, 0}, CZVVariant(), adInteger, ZVAdoValue::Null()},
        ParameterCase{"NullTextIsTheText", {u"v", u"nvarchar", 10}, Text(u"NULL"), adVarWChar, ZVAdoValue(u"NULL")},
        ParameterCase{"Bytes", {u"v", u"varbinary", 10}, CZVVariant(reinterpret_cast<const unsigned char*>("\x01\x02"), 2, dtBinary),
                      adLongVarBinary, ZVAdoValue::FromBytes(std::vector<std::uint8_t>{1, 2})}),
    [](const ::testing::TestParamInfo<ParameterCase>& info) { return std::string(info.param.name); });

// The text begins with digits, so a lenient conversion would send 12. It must throw instead of
// writing a number nobody entered.
TEST_F(WriteTest, NotANumberForANumberColumnIsAClearError) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"v", u"bigint"}});
    CZVMSSQLAzureRecordset rs;
    ZVAdoParameter p;
    CZVVariant value = Num(u"12abc");
    EXPECT_THROW(rs.CreateParametr(p, &value, t.GetField(0)), CZVMSSQLAzureException);
}

// ---- update

ResultSet KeyedRow() {
    // One row with id 1 and name "a". The result itself says nothing about keys; each test decides
    // that in its GivenTable, so the same row serves tables with and without one.
    return ResultSet().Column(u"id", adInteger).Column(u"name", adVarWChar, 20).Row({ZVAdoValue(1), ZVAdoValue(u"a")});
}

// The WHERE clause holds the key and the other value as it was read, so a row changed in between
// is no longer found. The binary collation tells "a" from "A". DATALENGTH tells "a" from "a ",
// which compare equal in SQL Server but take 2 and 4 bytes as nvarchar.
TEST_F(WriteTest, UpdateSetsTheChangedColumnAndFindsTheRowByKeyAndReadValues) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0}, {u"name", u"nvarchar", 20}}, {{{u"id"}}});
    CZVMSSQLAzureRecordset rs;
    Open(rs, t, KeyedRow());
    const std::u16string update =
        u"UPDATE [db].[dbo].[t] SET [name]=N'b''c' WHERE [id] = 1 AND ([name] COLLATE Latin1_General_BIN2 = N'a' "
        u"AND DATALENGTH([name]) = DATALENGTH(N'a'));";
    ExpectUpdate(update, 1);
    ASSERT_EQ(rs.Edit(), 1);
    // A second Edit while the row is already being edited is turned down with 0.
    EXPECT_EQ(rs.Edit(), 0);
    CZVVariant name = Text(u"b'c");
    rs.SetFieldValue(1, &name);
    EXPECT_EQ(rs.getDiffQuery(qtUpdate), update);
    EXPECT_EQ(rs.Update(1), 1);
    EXPECT_EQ(m_provider->StatementTexts(), std::vector<std::u16string>{Counted(update)});
    // The text that undoes the update puts back every column with the values first read and finds
    // the row by its key alone, since the other column holds the new value by then.
    EXPECT_EQ(rs.getDiffQuery(qtUnUpdate), u"UPDATE [db].[dbo].[t] SET [id]=1,[name]=N'a' WHERE [id] = 1;");
}

TEST_F(WriteTest, EditWithoutChangesWritesNothing) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0}, {u"name", u"nvarchar", 20}}, {{{u"id"}}});
    CZVMSSQLAzureRecordset rs;
    Open(rs, t, KeyedRow());
    ASSERT_EQ(rs.Edit(), 1);
    // The result is 1 although nothing was sent: an edit with no changes counts as done.
    EXPECT_EQ(rs.Update(1), 1);
    EXPECT_TRUE(m_provider->StatementTexts().empty());
}

// A row count scripted for the update and the part of the error message it must lead to.
struct CountCase {
    const char* name;
    long affected;
    const char16_t* says;  // part of the message
};

class WriteUpdateCountTest : public WriteTest, public ::testing::WithParamInterface<CountCase> {};

// Any count but one is an error, whether no row matched, two did or the count is unknown. The
// recordset must then leave edit mode and show the old value again, as otherwise the screen and
// the table would disagree.
TEST_P(WriteUpdateCountTest, AnUpdateThatDoesNotChangeExactlyOneRowFailsAndKeepsTheReadRow) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0}, {u"name", u"nvarchar", 20}}, {{{u"id"}}});
    // OpenRecordset is used here for RowBuffer, which lets the test look at the stored row as well
    // as at the value GetFieldValue returns.
    OpenRecordset rs;
    Open(rs, t, KeyedRow());
    ExpectUpdate(u"UPDATE [db].[dbo].[t] SET [name]=N'x' WHERE [id] = 1 AND ([name] COLLATE Latin1_General_BIN2 = "
                 u"N'a' AND DATALENGTH([name]) = DATALENGTH(N'a'));",
                 GetParam().affected);
    ASSERT_EQ(rs.Edit(), 1);
    CZVVariant name = Text(u"x");
    rs.SetFieldValue(1, &name);
    try {
        rs.Update(1);
        ADD_FAILURE() << "the update must fail";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_NE(e.GetErrMessage().find(GetParam().says), std::u16string::npos) << zv::ToUtf8(e.GetErrMessage());
    }
    EXPECT_EQ(rs.IsEditMode(), 0);
    EXPECT_EQ(CZVVariant(rs.RowBuffer()[1]).GetStringValue(), u"a") << "the row holds what was read";
    EXPECT_EQ(rs.GetFieldValue(1)->GetStringValue(), u"a");
}

INSTANTIATE_TEST_SUITE_P(
    Counts, WriteUpdateCountTest,
    ::testing::Values(CountCase{"None", 0, u"changed or deleted since it was read. Nothing was written"},
                      CountCase{"Two", 2, u"changed 2 rows instead of one"},
                      CountCase{"Unknown", -1, u"did not report how many rows"}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// Without a key, the values read are all that identifies the row, and two rows may share them. The
// added subquery counts the matching rows: with twins it gives 2, the condition fails and neither
// is changed. The WHERE clause uses id 1 as read, not the new value 2.
TEST_F(WriteTest, UpdateWithoutKeyIsGuardedAgainstTwins) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0}, {u"name", u"nvarchar", 20}});
    CZVMSSQLAzureRecordset rs;
    Open(rs, t, KeyedRow());
    ASSERT_EQ(rs.Edit(), 1);
    CZVVariant id = Num(u"2");
    rs.SetFieldValue(0, &id);
    const std::u16string where =
        u"[id] = 1 AND ([name] COLLATE Latin1_General_BIN2 = N'a' AND DATALENGTH([name]) = DATALENGTH(N'a'))";
    ExpectUpdate(u"UPDATE [db].[dbo].[t] SET [id]=2 WHERE " + where + u" AND (SELECT COUNT(*) FROM [db].[dbo].[t] WHERE " +
                     where + u") = 1;",
                 1);
    EXPECT_EQ(rs.Update(1), 1);
}

// SQL Server cannot compare ntext and image columns with "=", so a table with only these and no
// key offers nothing to find a row by. Update and delete must both refuse before any statement is
// sent.
TEST_F(WriteTest, RowsThatCannotBeToldApartAreRefusedNotGuessed) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"note", u"ntext"}, {u"pic", u"image"}});
    CZVMSSQLAzureRecordset rs;
    Open(rs, t, ResultSet().Column(u"note", adLongVarWChar).Column(u"pic", adLongVarBinary).Row(
                    {ZVAdoValue(u"n"), ZVAdoValue::FromBytes(std::vector<std::uint8_t>{1})}));
    ASSERT_EQ(rs.Edit(), 1);
    CZVVariant note = Text(u"m");
    rs.SetFieldValue(0, &note);
    try {
        rs.Update(1);
        ADD_FAILURE() << "a keyless table of long columns cannot be updated";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_NE(e.GetErrMessage().find(u"no key and no column whose value can be compared exactly"), std::u16string::npos)
            << zv::ToUtf8(e.GetErrMessage());
    }
    EXPECT_THROW(rs.DeleteRecord(), CZVMSSQLAzureException);
    EXPECT_EQ(rs.GetEOF(), 0) << "the row stays";
    EXPECT_TRUE(m_provider->StatementTexts().empty());
}

// ---- delete

TEST_F(WriteTest, DeleteRecordRunsTheBuiltDeleteAndDropsTheRow) {
    // The table has no key and both rows have id 1, so only m tells them apart. That is why the
    // condition needs m and the guard against twins.
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0}, {u"m", u"nvarchar", -1}});
    CZVMSSQLAzureRecordset rs;
    Open(rs, t, ResultSet().Column(u"id", adInteger).Column(u"m", adLongVarWChar).Row({ZVAdoValue(1), ZVAdoValue(u"x")}).Row(
                    {ZVAdoValue(1), ZVAdoValue(u"y")}));
    const std::u16string where =
        u"[id] = 1 AND ([m] COLLATE Latin1_General_BIN2 = N'x' AND DATALENGTH([m]) = DATALENGTH(N'x'))";
    const std::u16string del =
        u"DELETE FROM [db].[dbo].[t] WHERE " + where + u" AND (SELECT COUNT(*) FROM [db].[dbo].[t] WHERE " + where + u") = 1;";
    ExpectUpdate(del, 1);
    EXPECT_EQ(rs.DeleteRecord(), 1);
    EXPECT_EQ(m_provider->StatementTexts(), std::vector<std::u16string>{Counted(del)});
    EXPECT_EQ(rs.IsEditMode(), 0);
    // The deletion is already carried out and leaves no mode open, so there is nothing for Update
    // to write.
    EXPECT_EQ(rs.Update(1), 0);
    rs.MoveNext();
    EXPECT_EQ(rs.GetFieldValue(1)->GetStringValue(), u"y");

    // A row gone or twinned since it was read: a clear error, the row stays.
    rs.MoveFirst();
    // The first row left is now "y". A count of 0 means the server removed nothing, so the row
    // must also stay in the recordset.
    ExpectUpdate(u"DELETE FROM [db].[dbo].[t] WHERE [id] = 1 AND ([m] COLLATE Latin1_General_BIN2 = N'y' AND "
                 u"DATALENGTH([m]) = DATALENGTH(N'y')) AND (SELECT COUNT(*) FROM [db].[dbo].[t] WHERE [id] = 1 AND ([m] "
                 u"COLLATE Latin1_General_BIN2 = N'y' AND DATALENGTH([m]) = DATALENGTH(N'y'))) = 1;",
                 0);
    EXPECT_THROW(rs.DeleteRecord(), CZVMSSQLAzureException);
    EXPECT_EQ(rs.IsEditMode(), 0);
    EXPECT_EQ(rs.GetFieldValue(1)->GetStringValue(), u"y");
}

// With only SetDBName filled in, the statements name [dbo].[t] without a database in front, where
// the other tests get [db].[dbo].[t].
TEST_F(WriteTest, WithoutADatabaseNameRowStatementsNameTheTableInTwoParts) {
    CZVMSSQLAzureDatabaseConnectionInfo s;
    s.SetHostName(u"srv");
    s.SetUserName(u"u");
    s.SetUserPass(u"p");
    s.SetDBName(u"Sales");  // as a host that fills only the name it connects to
    CZVMSSQLAzureDatabaseConnection connection;
    connection.Create(&s);
    GivenTable t(&connection, u"", u"t", {{u"id", u"int", 0, 0}, {u"name", u"nvarchar", 20}}, {{{u"id"}}});
    CZVMSSQLAzureRecordset rs;
    Open(rs, t, KeyedRow());
    ExpectUpdate(u"DELETE FROM [dbo].[t] WHERE [id] = 1 AND ([name] COLLATE Latin1_General_BIN2 = N'a' AND "
                 u"DATALENGTH([name]) = DATALENGTH(N'a'));",
                 1);
    // The text for replaying a delete uses the key alone, while the delete that runs also compares
    // the values read in order to notice changes.
    EXPECT_EQ(rs.getDiffQuery(qtDelete), u"DELETE FROM [dbo].[t] WHERE [id] = 1");
    EXPECT_EQ(rs.DeleteRecord(), 1);
}

// Tells the return values apart: 0 for Update without an edit and for Update(0), which discards
// the edit and ends edit mode, but 1 for an accepted edit that has nothing to set.
TEST_F(WriteTest, DiscardedOrModelessUpdatesSendNothing) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"ts", u"timestamp"}});
    CZVMSSQLAzureRecordset rs;
    Open(rs, t, ResultSet().Column(u"ts", adBinary, 8).Row({ZVAdoValue::FromBytes(std::vector<std::uint8_t>(8, 1))}));
    EXPECT_EQ(rs.Update(1), 0);
    ASSERT_EQ(rs.Edit(), 1);
    EXPECT_EQ(rs.Update(0), 0);
    EXPECT_EQ(rs.IsEditMode(), 0);
    ASSERT_EQ(rs.Edit(), 1);
    EXPECT_EQ(rs.Update(1), 1);  // a row version alone: nothing to set
    EXPECT_TRUE(m_provider->StatementTexts().empty());
}

// ---- bulk

TEST_F(WriteTest, BulkInsertSendsOneStatementAndReportsCuts) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0, 1}, {u"name", u"nvarchar", 5}});
    CZVMSSQLAzureRecordset rs;
    Open(rs, t, ResultSet().Column(u"id", adInteger).Column(u"name", adVarWChar, 5));
    std::vector<std::vector<CZVVariant>> rows(2, std::vector<CZVVariant>(2));
    // The rows are handed to AddBulk before their values are filled in, the order the other bulk
    // tests keep as well.
    for (auto& row : rows) ASSERT_EQ(rs.AddBulk(row.data()), 1);
    rows[0][1] = Text(u"abcdefgh");
    rows[1][1] = Text(u"x");
    rs.SetBulkRows({rows[0].data(), rows[1].data()});
    EXPECT_EQ(rs.Update(1), 1);
    // Both rows go as literals in one statement. No row gives an id, so the column is left out and
    // the server numbers them.
    EXPECT_EQ(m_provider->StatementTexts(),
              std::vector<std::u16string>{u" INSERT INTO [dbo].[t] (\"name\") VALUES (N'abcde'),(N'x')"});
    ASSERT_EQ(rs.GetTextCuts().size(), 1u);
    // The cut reports the length before shortening: "abcdefgh" has 8 characters, of which the
    // column keeps 5.
    EXPECT_EQ(rs.GetTextCuts()[0].length, 8u);
}

TEST_F(WriteTest, FailingBulkInsertStillSwitchesIdentityInsertOff) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0, 1}, {u"name", u"nvarchar", 5}});
    CZVMSSQLAzureRecordset rs;
    Open(rs, t, ResultSet().Column(u"id", adInteger).Column(u"name", adVarWChar, 5));
    std::vector<CZVVariant> row(2);
    rs.AddBulk(row.data());
    row[0] = Num(u"3");
    row[1] = Text(u"a");
    rs.SetBulkRows({row.data()});
    // The match includes the space before INSERT, so it hits the bulk statement and not the SET
    // IDENTITY_INSERT statements around it.
    m_provider->FailOnContaining(u" INSERT INTO", DB_E_INTEGRITYVIOLATION, u"duplicate key");
    EXPECT_THROW(rs.Update(1), CZVMSSQLAzureException);
    EXPECT_EQ(m_provider->StatementTexts(),
              (std::vector<std::u16string>{u"SET IDENTITY_INSERT [dbo].[t] ON ",
                                           u" INSERT INTO [dbo].[t] (\"id\",\"name\") VALUES (3,N'a')",
                                           u"SET IDENTITY_INSERT [dbo].[t] OFF"}));
}

// Rows with and without an identity value cannot share one INSERT, so this load takes two. The
// transaction makes them succeed or fail together.
TEST_F(WriteTest, BulkRowsNeedingSeveralStatementsGoInOneTransaction) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0, 1}, {u"name", u"nvarchar", 5}});
    CZVMSSQLAzureRecordset rs;
    Open(rs, t, ResultSet().Column(u"id", adInteger).Column(u"name", adVarWChar, 5));
    std::vector<std::vector<CZVVariant>> rows(2, std::vector<CZVVariant>(2));
    // Called once for the run that succeeds and once for the run that fails, so both start from
    // the same two rows.
    auto load = [&] {
        for (auto& row : rows) rs.AddBulk(row.data());
        rows[0][1] = Text(u"a");  // no identity value
        rows[1][0] = Num(u"9");   // an identity value: a statement of its own
        rows[1][1] = Text(u"b");
        rs.SetBulkRows({rows[0].data(), rows[1].data()});
    };
    load();
    EXPECT_EQ(rs.Update(1), 1);
    EXPECT_EQ(m_provider->TransactionCalls(), (std::vector<std::u16string>{u"BEGIN", u"COMMIT"}));

    // Only the second insert contains this text, so the first has already run when the error comes
    // and the rollback has something to undo.
    m_provider->FailOnContaining(u"VALUES (9,", DB_E_INTEGRITYVIOLATION, u"duplicate key");
    load();
    EXPECT_THROW(rs.Update(1), CZVMSSQLAzureException);
    // The record of calls was not cleared in between, so the first pair is still in front.
    EXPECT_EQ(m_provider->TransactionCalls(),
              (std::vector<std::u16string>{u"BEGIN", u"COMMIT", u"BEGIN", u"ROLLBACK"}));
    EXPECT_EQ(m_provider->StatementTexts().back(), u"SET IDENTITY_INSERT [dbo].[t] OFF");
}

// The array execution of the prepared INSERT over the bulk rows.
class ArrayWriter : public CZVMSSQLAzureRecordset {
public:
    // Gives the test a direct way to the array execution, since Update(1) sends bulk rows as
    // literal text in the tests above.
    void BulkByArray() { UpdateAddBulkParam(); }
};

// Neighbouring rows of the same kind form a run with one prepared INSERT and one parameter set per
// row. Here the first row has no id and forms a run of its own, and rows 5 and 6 form the second,
// with IDENTITY_INSERT switched around it.
TEST_F(WriteTest, BulkRowsByArrayRunOnePreparedInsertPerIdentityRunAndNameRefusedRows) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0, 1}, {u"name", u"nvarchar", 3}});
    ArrayWriter rs;
    Open(rs, t, ResultSet().Column(u"id", adInteger).Column(u"name", adVarWChar, 3));
    std::vector<std::vector<CZVVariant>> rows(3, std::vector<CZVVariant>(2));
    for (auto& row : rows) rs.AddBulk(row.data());
    rows[0][1] = Text(u"abcd");  // cut to three
    rows[1][0] = Num(u"5");
    rows[1][1] = Text(u"b");
    rows[2][0] = Num(u"6");
    rows[2][1] = Text(u"c");
    rs.SetBulkRows({rows[0].data(), rows[1].data(), rows[2].data()});
    const std::u16string withId = u"INSERT INTO [dbo].[t] ([id],[name]) VALUES (?,?)";
    // Set 1 of the second run is the row with id 6. The message must name its position among all
    // bulk rows: one row in the first run plus set 1 gives position 2.
    m_provider->FailArraySet(withId, 1, DB_E_INTEGRITYVIOLATION, u"duplicate key");
    try {
        rs.BulkByArray();
        ADD_FAILURE() << "a refused set must fail the bulk insert";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_NE(e.GetErrMessage().find(u"positions 2 (counted from 0) of [dbo].[t]"), std::u16string::npos) << zv::ToUtf8(e.GetErrMessage());
    }
    EXPECT_EQ(m_provider->StatementTexts(),
              (std::vector<std::u16string>{u"INSERT INTO [dbo].[t] ([name]) VALUES (?)", u"SET IDENTITY_INSERT [dbo].[t] ON ",
                                           withId, u"SET IDENTITY_INSERT [dbo].[t] OFF"}));
    const auto runs = Runs();
    ASSERT_EQ(runs[0].sets.size(), 1u);
    EXPECT_EQ(runs[0].sets[0][0], ZVAdoValue(u"abc"));
    ASSERT_EQ(runs[2].sets.size(), 2u);
    EXPECT_EQ(runs[2].sets[1][0], ZVAdoValue::FromI4(6));
    // The cut of "abcd" to "abc" is still reported although the bulk insert failed as a whole.
    ASSERT_EQ(rs.GetTextCuts().size(), 1u);
}

// ---- diff texts

TEST_F(WriteTest, InsertDiffNamesTheIdentityOnlyAfterAnIdentityInsert) {
    // The text follows the row inserted last. After the row with id 7 it names the id and carries
    // the switch in the same text, and after the row without one it leaves both out.
    GivenTable t(&m_connection, u"dbo", u"t", IdNameTs());
    CZVMSSQLAzureRecordset rs;
    Open(rs, t, ResultSet().Column(u"id", adInteger).Column(u"name", adVarWChar, 20).Column(u"ts", adBinary, 8));
    AddRow(rs, {{0, Num(u"7")}, {1, Text(u"a'b")}});
    EXPECT_EQ(rs.getDiffQuery(qtInsert),
              u"SET IDENTITY_INSERT [db].[dbo].[t] ON  INSERT INTO [db].[dbo].[t] (\"id\",\"name\") VALUES (7,N'a''b') "
              u"SET IDENTITY_INSERT [db].[dbo].[t] OFF");
    AddRow(rs, {{1, Text(u"c")}});
    EXPECT_EQ(rs.getDiffQuery(qtInsert), u" INSERT INTO [db].[dbo].[t] (\"name\") VALUES (N'c')");
    // A query type outside the handled ones gives an empty text instead of an error.
    EXPECT_EQ(rs.getDiffQuery(static_cast<QUERY_TYPE>(4)), u"");
}

TEST_F(WriteTest, DeleteDiffOfTheCurrentRowByItsKey) {
    // The key is enough for this text, so neither the name nor a guard against twins appears in
    // it.
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0}, {u"name", u"nvarchar", 20}}, {{{u"id"}}});
    CZVMSSQLAzureRecordset rs;
    Open(rs, t, KeyedRow());
    EXPECT_EQ(rs.getDiffQuery(qtDelete), u"DELETE FROM [db].[dbo].[t] WHERE [id] = 1");
}

}  // namespace
