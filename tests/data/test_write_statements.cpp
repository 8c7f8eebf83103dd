// Unit tests of the row statement texts: UPDATE, DELETE, parameterised and bulk INSERT, synchronisation texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ZVRowStatements.h"
#include "frame/CZVVariant.h"
#include "frame/ZVString.h"

namespace {

using zv::RowColumn;
using zv::RowTable;

// A number goes in as decimal text, so a test controls each digit that reaches a statement, even
// for values no double could hold. Num(u"") is a number without digits, which the builders are
// expected to write as NULL.
CZVVariant Num(const char16_t* t) { return CZVVariant(t, dtNumber); }
CZVVariant Text(const std::u16string& t) { return CZVVariant(t, dtString); }
// The variant gets a type but no value, so it still tells which kind of column it came from while
// the builders have to write NULL or IS NULL for it.
CZVVariant Null(int type = dtString) {
    CZVVariant v;
    v.SetType(type);
    return v;
}
// The length goes along with the pointer because the bytes may contain zeros, as the row version
// in LobRow does. The vector is gone once the call ends, so the tests depend on the variant
// holding bytes of its own.
CZVVariant Bytes(std::vector<unsigned char> b) { return CZVVariant(b.data(), static_cast<int>(b.size()), dtBinary); }

// A length of -1 marks a MAX type. Key membership is not set here: the last list of a RowTable
// holds the indexes of the key columns, so {0} makes the first column the key and {} means no key.
// Computed columns are flagged afterwards by the tests that need them.
RowColumn Col(std::u16string name, std::u16string type, long length = 0, bool identity = false) {
    RowColumn c;
    c.name = std::move(name);
    c.sqlType = std::move(type);
    c.length = length;
    c.identity = identity;
    return c;
}

// (id int identity, name nvarchar, note ntext, pic image, ts timestamp), no key.
RowTable LobTable() {
    // One table brings together an identity column, a column that can be compared, two legacy
    // large objects and a row version. The empty key list makes BuildUpdate add its row count
    // guard.
    return RowTable{u"db", u"dbo", u"t",
                    {Col(u"id", u"int", 0, true), Col(u"name", u"nvarchar", 20), Col(u"note", u"ntext"),
                     Col(u"pic", u"image"), Col(u"ts", u"timestamp")},
                    {}};
}

// Two rows made here differ only in the name, so a before and after pair has exactly one
// comparable column that changed. The order of the values must follow the columns of LobTable.
std::vector<CZVVariant> LobRow(const char16_t* name) {
    return {Num(u"1"), Text(name), Text(u"long text"), Bytes({1, 2}), Bytes({0, 0, 0, 0, 0, 0, 7, 0xd1})};
}

// ---- exact terms: one case per kind of type

struct TermCase {
    // Used as the suffix of the generated test name, so googletest needs it to be unique within
    // the suite and made of letters and digits.
    const char* name;
    RowColumn column;
    // The value already rendered as SQL text. Empty stands for NULL, which cannot be confused with
    // an empty string because that would be N''.
    const char16_t* literal;
    const char16_t* term;
};

class ExactTerms : public testing::TestWithParam<TermCase> {};

// ExactTerm receives a finished literal and not a variant, so these cases pin down only how the
// column type chooses the comparison.
TEST_P(ExactTerms, HoldForExactlyTheValueWritten) {
    EXPECT_EQ(zv::ExactTerm(GetParam().column, GetParam().literal), GetParam().term);
}

// NVARCHAR in capitals, varchar(10) and varbinary(max) show that case and a length suffix do not
// hide the type. Binary length is counted from the literal: 0x0100 has four hex digits, hence 2. A
// float literal without exponent gets E0, since T-SQL would otherwise read it as a decimal;
// 1.7976931348623157E308 has one and stays. A real needs the cast because 0.1 as a float is a
// different value from 0.1 as a real.
INSTANTIATE_TEST_SUITE_P(
    Types, ExactTerms,
    testing::Values(
        TermCase{"Null", Col(u"c", u"nvarchar", 5), u"", u"[c] IS NULL"},
        // Case and trailing blanks count: a binary collation and the byte length.
        TermCase{"Nvarchar", Col(u"c", u"nvarchar", 5), u"N'a '",
                 u"([c] COLLATE Latin1_General_BIN2 = N'a ' AND DATALENGTH([c]) = DATALENGTH(N'a '))"},
        TermCase{"NvarcharMax", Col(u"c", u"NVARCHAR", -1), u"N'x'",
                 u"([c] COLLATE Latin1_General_BIN2 = N'x' AND DATALENGTH([c]) = DATALENGTH(N'x'))"},
        TermCase{"Sysname", Col(u"c", u"sysname", 128), u"N'x'",
                 u"([c] COLLATE Latin1_General_BIN2 = N'x' AND DATALENGTH([c]) = DATALENGTH(N'x'))"},
        TermCase{"Varchar", Col(u"c", u"varchar(10)", 10), u"'x'",
                 u"([c] COLLATE Latin1_General_BIN2 = 'x' AND DATALENGTH([c]) = DATALENGTH('x'))"},
        // 0x01 = 0x0100 holds on the server: the length decides.
        TermCase{"Varbinary", Col(u"b", u"varbinary", 10), u"0x0100", u"([b] = 0x0100 AND DATALENGTH([b]) = 2)"},
        TermCase{"EmptyBinary", Col(u"b", u"varbinary(max)", -1), u"0x", u"([b] = 0x AND DATALENGTH([b]) = 0)"},
        TermCase{"Float", Col(u"f", u"float"), u"0.30000000000000004", u"[f] = 0.30000000000000004E0"},
        TermCase{"FloatWithExponent", Col(u"f", u"float"), u"1.7976931348623157E308", u"[f] = 1.7976931348623157E308"},
        TermCase{"Real", Col(u"r", u"real"), u"0.1", u"[r] = CAST(0.1E0 AS REAL)"},
        TermCase{"Int", Col(u"i", u"int"), u"-7", u"[i] = -7"},
        TermCase{"Decimal", Col(u"d", u"decimal(38,38)"), u"0.99999999999999999999999999999999999999",
                 u"[d] = 0.99999999999999999999999999999999999999"},
        TermCase{"Date", Col(u"d", u"datetime2"), u"'0001-01-01 00:00:00.0000000'",
                 u"[d] = '0001-01-01 00:00:00.0000000'"},
        TermCase{"Name", Col(u"a]", u"int"), u"1", u"[a]]] = 1"}),
    [](const testing::TestParamInfo<TermCase>& info) { return std::string(info.param.name); });

struct ComparableCase {
    const char16_t* type;
    bool comparable;
};

// Comparable here means that the column may stand in a WHERE clause. A type name that is not known
// counts as not comparable, so such a column is left out of the search and cannot make the
// statement fail on the server.
TEST(WriteStatements, WhatCanFindARowFollowsTheTypeFacts) {
    const ComparableCase cases[] = {{u"nvarchar", true},  {u"varchar(max)", true}, {u"varbinary(max)", true},
                                    {u"float", true},     {u"datetimeoffset", true}, {u"uniqueidentifier", true},
                                    {u"text", false},     {u"ntext", false},       {u"image", false},
                                    {u"xml", false},      {u"geography", false},   {u"timestamp", false},
                                    {u"rowversion", false}, {u"sql_variant", false}, {u"no_such_type", false}};
    // The type name is streamed into the message because all cases share one line and a failure
    // would not otherwise tell which type it was.
    for (const ComparableCase& c : cases) EXPECT_EQ(zv::IsComparable(Col(u"c", c.type)), c.comparable) << zv::ToUtf8(c.type);
}

// ---- UPDATE

struct UpdateCase {
    const char* name;
    RowTable table;
    // What the row held when it was read; it supplies the WHERE clause. Like values and changed,
    // it runs parallel to the columns of the table.
    std::vector<CZVVariant> asRead;
    // What the row should hold afterwards; it supplies the SET list.
    std::vector<CZVVariant> values;
    std::vector<bool> changed;  // empty: every column
    // Compared character by character, so the closing semicolon and the blanks around "= NULL"
    // count as well.
    const char16_t* text;
};

class WriteStatementsUpdate : public testing::TestWithParam<UpdateCase> {};

// The nullptr declines the literals for the reverse update, so only the statement text is looked
// at here.
TEST_P(WriteStatementsUpdate, IsTheExpectedStatement) {
    const UpdateCase& c = GetParam();
    EXPECT_EQ(zv::BuildUpdate(c.table, c.asRead, c.values, nullptr, c.changed).text, c.text);
}

// A text key appears twice. The plain [code] = N'a' uses the column's own collation and so can
// seek an index, but may also match 'A'; the binary term after it removes such rows. For an int
// key both terms would be equal, so it stands once. Without a key the whole condition is repeated
// inside a COUNT subquery: if two rows hold 1 and 0x01, the count is 2, "= 1" fails and neither
// row changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteStatementsUpdate,
    testing::Values(
        // Only the changed column is set; the key finds the row, every
        // comparable column must still hold what was read, NULL-safe.
        UpdateCase{"ChangedColumnOnlyByKeyAndReadValues",
                   RowTable{u"db", u"dbo", u"t", {Col(u"id", u"int"), Col(u"f", u"float"), Col(u"n", u"nvarchar", 5)}, {0}},
                   {Num(u"1"), Num(u"0.1"), Null()},
                   {Num(u"1"), Num(u"0.1"), Text(u"x")},
                   {false, false, true},
                   u"UPDATE [db].[dbo].[t] SET [n]=N'x' WHERE [id] = 1 AND [f] = 0.1E0 AND [n] IS NULL;"},
        UpdateCase{"TextKeySeeksAndComparesExactly",
                   RowTable{u"db", u"s", u"o", {Col(u"code", u"nvarchar", 5), Col(u"n", u"int")}, {0}},
                   {Text(u"a"), Num(u"1")},
                   {Text(u"a"), Num(u"2")},
                   {false, true},
                   u"UPDATE [db].[s].[o] SET [n]=2 WHERE [code] = N'a' AND ([code] COLLATE Latin1_General_BIN2 = "
                   u"N'a' AND DATALENGTH([code]) = DATALENGTH(N'a')) AND [n] = 1;"},
        // Without a key the row changes only when exactly one row holds the values.
        UpdateCase{"KeylessIsGuarded",
                   RowTable{u"db", u"dbo", u"t", {Col(u"a", u"int"), Col(u"b", u"varbinary", 5)}, {}},
                   {Num(u"1"), Bytes({1})},
                   {Num(u"2"), Bytes({1})},
                   {true, false},
                   u"UPDATE [db].[dbo].[t] SET [a]=2 WHERE [a] = 1 AND ([b] = 0x01 AND DATALENGTH([b]) = 1) AND "
                   u"(SELECT COUNT(*) FROM [db].[dbo].[t] WHERE [a] = 1 AND ([b] = 0x01 AND DATALENGTH([b]) = 1)) = 1;"},
        // Long legacy columns, images and row versions are never compared;
        // identity and row versions never set.
        UpdateCase{"LargeObjectsAreNotCompared", LobTable(), LobRow(u"a"), LobRow(u"b"), {},
                   u"UPDATE [db].[dbo].[t] SET [name]=N'b',[note]=N'long text',[pic]=0x0102 WHERE [id] = 1 AND "
                   u"([name] COLLATE Latin1_General_BIN2 = N'a' AND DATALENGTH([name]) = DATALENGTH(N'a')) AND "
                   u"(SELECT COUNT(*) FROM [db].[dbo].[t] WHERE [id] = 1 AND ([name] COLLATE Latin1_General_BIN2 = "
                   u"N'a' AND DATALENGTH([name]) = DATALENGTH(N'a'))) = 1;"},
        // The text NULL is a value; a NULL is set as NULL; an empty number counts as NULL.
        UpdateCase{"NullsAndTheTextNull",
                   RowTable{u"db", u"dbo", u"t", {Col(u"id", u"int"), Col(u"d", u"nvarchar", 5), Col(u"n", u"int")}, {0}},
                   {Num(u"1"), Text(u"NULL"), Num(u"")},
                   {Num(u"1"), Null(), Num(u"")},
                   {false, true, true},
                   u"UPDATE [db].[dbo].[t] SET [d] = NULL ,[n] = NULL  WHERE [id] = 1 AND ([d] COLLATE "
                   u"Latin1_General_BIN2 = N'NULL' AND DATALENGTH([d]) = DATALENGTH(N'NULL')) AND [n] IS NULL;"},
        UpdateCase{"ComputedAndRowVersionStayOut",
                   [] {
                       // Wrapped in a lambda called on the spot, because the computed flag has to
                       // be set after the columns exist while the case list needs a single
                       // expression.
                       RowTable t{u"db", u"dbo", u"t", {Col(u"a", u"int"), Col(u"twice", u"int"), Col(u"rv", u"rowversion")}, {0}};
                       // The value of this column goes from 2 to 6 in the case, yet it appears
                       // neither in SET, where the server refuses computed columns, nor in WHERE.
                       t.columns[1].computed = true;
                       return t;
                   }(),
                   {Num(u"1"), Num(u"2"), Null(dtBinary)},
                   {Num(u"3"), Num(u"6"), Null(dtBinary)},
                   {},
                   u"UPDATE [db].[dbo].[t] SET [a]=3 WHERE [a] = 1;"},
        // No database name in the settings: the two-part name, never [].[s].[t].
        UpdateCase{"WithoutDatabaseName",
                   RowTable{u"", u"dbo", u"t", {Col(u"id", u"int"), Col(u"v", u"real")}, {0}},
                   {Num(u"1"), Num(u"1")},
                   {Num(u"1"), Num(u"16777216")},
                   {false, true},
                   u"UPDATE [dbo].[t] SET [v]=CAST(16777216E0 AS REAL) WHERE [id] = 1 AND [v] = CAST(1E0 AS REAL);"},
        UpdateCase{"BracketsInNamesAreDoubled",
                   RowTable{u"d]b", u"s]", u"t]t", {Col(u"a]", u"int")}, {0}},
                   {Num(u"1")},
                   {Num(u"2")},
                   {},
                   u"UPDATE [d]]b].[s]]].[t]]t] SET [a]]]=2 WHERE [a]]] = 1;"}),
    [](const testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.name); });

// BuildUpdate fills two lists of literals parallel to the columns, the values read and the values
// written. BuildUnUpdateDiff later swaps their roles, so an entry missing from either list would
// shift or lose a column there.
TEST(WriteStatements, UpdateRecordsTheLiteralsOfTheReverseUpdate) {
    zv::UpdateLiterals literals;
    // Called only for what it records; the returned statement is covered by the
    // LargeObjectsAreNotCompared case.
    zv::BuildUpdate(LobTable(), LobRow(u"a"), LobRow(u"b"), &literals);
    // Identity columns are recorded though they stand in no SET list; the
    // row version gets no literal at all.
    EXPECT_EQ(literals.newValue, (std::vector<std::u16string>{u"1", u"N'b'", u"N'long text'", u"0x0102", u""}));
    // The old name is kept beside the new N'b', which is what makes the change reversible.
    EXPECT_EQ(literals.asRead[1], u"N'a'");
}

// Two flags tell the caller why a statement cannot be run: apply is false when no column can be
// set, identifiable is false when no column can go into the WHERE clause. A row version fails the
// first; image and ntext can be set but not compared, so they pass the first and fail the second.
TEST(WriteStatements, NothingToSetOrNothingToFindByIsReported) {
    RowTable onlyTs{u"db", u"dbo", u"t", {Col(u"ts", u"timestamp")}, {}};
    EXPECT_FALSE(zv::BuildUpdate(onlyTs, {Null()}, {Null()}, nullptr).apply);
    RowTable onlyLong{u"db", u"dbo", u"t", {Col(u"pic", u"image"), Col(u"note", u"ntext")}, {}};
    const zv::UpdateText u = zv::BuildUpdate(onlyLong, {Bytes({1}), Text(u"a")}, {Bytes({2}), Text(u"a")}, nullptr);
    EXPECT_TRUE(u.apply);
    EXPECT_FALSE(u.identifiable);
    // A DELETE has nothing to set, so only the question of finding the row remains, with the same
    // answer as for the UPDATE.
    EXPECT_FALSE(zv::BuildDelete(onlyLong, {Bytes({1}), Text(u"a")}).identifiable);
    // A column edited that cannot be written leaves nothing to set.
    RowTable idOnly{u"db", u"dbo", u"t", {Col(u"id", u"int", 0, true), Col(u"n", u"int")}, {0}};
    // The identity column is the only one marked as changed, from 1 to 5, and it cannot be set.
    // The other column could be set but is not marked, so the SET list ends up empty.
    const zv::UpdateText none = zv::BuildUpdate(idOnly, {Num(u"1"), Num(u"2")}, {Num(u"5"), Num(u"2")}, nullptr, {true, false});
    EXPECT_FALSE(none.apply);
    EXPECT_EQ(none.text, u"") << "no UPDATE without a SET list";
}

// ---- DELETE run by DeleteRecord

struct DeleteCase {
    const char* name;
    RowTable table;
    // One value per column in table order, including those that cannot be compared, such as the
    // xml column below.
    std::vector<CZVVariant> asRead;
    const char16_t* text;
};

class WriteStatementsDelete : public testing::TestWithParam<DeleteCase> {};

TEST_P(WriteStatementsDelete, IsTheExpectedStatement) {
    EXPECT_EQ(zv::BuildDelete(GetParam().table, GetParam().asRead).runText, GetParam().text);
}

// The 38-digit decimal must arrive digit for digit, which works only while numbers travel as text.
// In the keyless case the xml column is missing from the outer condition and from the counted one
// alike, as both have to describe the same rows. A NULL key becomes IS NULL, because "= NULL"
// would match no row under the usual ANSI rules.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteStatementsDelete,
    testing::Values(
        DeleteCase{"ByKeyAndEveryComparableValue",
                   RowTable{u"db", u"dbo", u"t", {Col(u"id", u"int"), Col(u"d", u"decimal(38,0)")}, {0}},
                   {Num(u"7"), Num(u"-99999999999999999999999999999999999999")},
                   u"DELETE FROM [db].[dbo].[t] WHERE [id] = 7 AND [d] = -99999999999999999999999999999999999999;"},
        // MAX types are compared: two rows differing only there are two rows.
        DeleteCase{"KeylessComparesMaxTypesAndIsGuarded",
                   RowTable{u"db", u"dbo", u"t", {Col(u"id", u"int"), Col(u"m", u"nvarchar", -1), Col(u"x", u"xml")}, {}},
                   {Num(u"7"), Text(u"m"), Text(u"<a/>")},
                   u"DELETE FROM [db].[dbo].[t] WHERE [id] = 7 AND ([m] COLLATE Latin1_General_BIN2 = N'm' AND "
                   u"DATALENGTH([m]) = DATALENGTH(N'm')) AND (SELECT COUNT(*) FROM [db].[dbo].[t] WHERE [id] = 7 AND "
                   u"([m] COLLATE Latin1_General_BIN2 = N'm' AND DATALENGTH([m]) = DATALENGTH(N'm'))) = 1;"},
        DeleteCase{"WithoutDatabaseName", RowTable{u"", u"sales", u"t", {Col(u"id", u"int")}, {0}}, {Null(dtNumber)},
                   u"DELETE FROM [sales].[t] WHERE [id] IS NULL;"}),
    [](const testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

// ---- the SELECTs

TEST(WriteStatements, TableSelectsNameFilterAndOrder) {
    // Column list, table and filter are ready SQL and pass through unchanged, so the caller must
    // have quoted them. Only the names in the order list are quoted by the builder: x]y becomes
    // [x]]y]. The flag beside a name is true for ASC and false for DESC.
    struct Case {
        zv::TableSelect query;
        const char16_t* text;
    } cases[] = {
        {{u"*", u"[dbo].[t]", u"", {}}, u"SELECT * FROM [dbo].[t]"},
        {{u"count(*)", u"[s].[t]", u"(a = 1)", {}}, u"SELECT count(*) FROM [s].[t] WHERE (a = 1)"},
        {{u"[a], [b]", u"[dbo].[t]", u"", {{u"x]y", false}}}, u"SELECT [a], [b] FROM [dbo].[t] ORDER BY [x]]y] DESC"},
        {{u"*", u"[dbo].[t]", u"(b = 2)", {{u"a", true}}}, u"SELECT * FROM [dbo].[t] WHERE (b = 2) ORDER BY [a] ASC"},
        // A whole table streamed in its key order: the sort column, then the key.
        {{u"[a], [b]", u"[s].[t]", u"", {{u"b", false}, {u"a", true}}},
         u"SELECT [a], [b] FROM [s].[t] ORDER BY [b] DESC, [a] ASC"},
    };
    for (const Case& c : cases) EXPECT_EQ(zv::BuildTableSelect(c.query), c.text);
}

struct PageCase {
    const char* name;
    // Each part is a column name and an optional direction; leaving the direction out sorts
    // ascending.
    std::vector<zv::PagePart> order;
    // One flag per order part, telling whether the last row of the previous page held NULL there.
    // The statement text depends on it, since "> ?" with a NULL bound would match nothing.
    std::vector<bool> lastIsNull;  // empty: the first page
    const char16_t* where;
    const char16_t* text;
    // One entry per question mark, in text order: the index of the order part whose last value has
    // to be bound there.
    std::vector<int> parameters;
};

class WriteStatementsPage : public testing::TestWithParam<PageCase> {};

// The builder sees only which last values were NULL and not the values themselves. It answers with
// a text and a binding list, and the two must agree or the page would continue from the wrong row.
TEST_P(WriteStatementsPage, ContinuesAfterTheLastRowExactly) {
    const PageCase& c = GetParam();
    zv::PageQuery q;
    q.columns = u"*";
    q.from = u"[dbo].[t]";
    q.where = c.where;
    q.pageSize = 2;
    q.order = c.order;
    q.lastIsNull = c.lastIsNull;
    const zv::PageSelect page = zv::BuildPageSelect(q);
    EXPECT_EQ(page.text, c.text);
    EXPECT_EQ(page.parameters, c.parameters);
}

// Take the Composite case after a last row of (5, 9): it asks for a >= 5 and (a > 5, or a = 5 and
// b > 9), so 5 is bound three times and 9 once, giving {0, 0, 0, 1}. The leading a >= 5 follows
// from the rest and offers the server one range to seek. SQL Server sorts NULL lowest, so
// descending order after s = 5 goes on with s < 5 or NULL, and after a NULL with no further key
// nothing is left: 1 = 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteStatementsPage,
    testing::Values(
        PageCase{"FirstPage", {{u"id"}}, {}, u"", u"select top 2 * from [dbo].[t]   ORDER BY [id] ", {}},
        PageCase{"SingleKey", {{u"id"}}, {false}, u"", u"select top 2 * from [dbo].[t]   WHERE (([id] > ?))  ORDER BY [id] ", {0}},
        // A NULL last value: every value that is not NULL follows it (no "> ''").
        PageCase{"SingleKeyAfterNull", {{u"k"}}, {true}, u"",
                 u"select top 2 * from [dbo].[t]   WHERE (([k] IS NOT NULL))  ORDER BY [k] ", {}},
        PageCase{"FilterStaysFirst", {{u"id"}}, {false}, u"(x = 1)",
                 u"select top 2 * from [dbo].[t]   WHERE (x = 1) AND (([id] > ?))  ORDER BY [id] ", {0}},
        PageCase{"Composite", {{u"a"}, {u"b"}}, {false, false}, u"",
                 u"select top 2 * from [dbo].[t]   WHERE [a] >= ? AND (([a] > ?) OR ([a] = ? AND [b] > ?))  ORDER BY [a], [b] ",
                 {0, 0, 0, 1}},
        PageCase{"CompositeWithNullParts", {{u"a"}, {u"b"}}, {true, true}, u"",
                 u"select top 2 * from [dbo].[t]   WHERE (([a] IS NOT NULL) OR ([a] IS NULL AND [b] IS NOT NULL))  ORDER BY [a], [b] ",
                 {}},
        // Descending, NULLs come last: after a NULL only more NULLs, told apart by the key.
        PageCase{"DescendingSortAfterNull", {{u"s", false}, {u"id"}}, {true, false}, u"",
                 u"select top 2 * from [dbo].[t]   WHERE (([s] IS NULL AND [id] > ?))  ORDER BY [s] DESC, [id] ", {1}},
        PageCase{"DescendingSort", {{u"s", false}, {u"id"}}, {false, false}, u"",
                 u"select top 2 * from [dbo].[t]   WHERE ((([s] < ? OR [s] IS NULL)) OR ([s] = ? AND [id] > ?))  ORDER BY [s] DESC, [id] ",
                 {0, 0, 1}},
        PageCase{"NothingCanFollow", {{u"s", false}}, {true}, u"",
                 u"select top 2 * from [dbo].[t]   WHERE 1 = 0  ORDER BY [s] DESC ", {}}),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// ---- parameterised INSERT

TEST(WriteStatements, ParameterisedInsertNamesTheSuppliedColumnsOrUsesDefaultValues) {
    // Columns are chosen by index, and the identity column may be among them; the server then
    // accepts the INSERT only between the IDENTITY_INSERT texts checked below. With no column at
    // all the text turns to DEFAULT VALUES, as T-SQL has no empty column list.
    RowTable t{u"db", u"dbo", u"t", {Col(u"id", u"int", 0, true), Col(u"name", u"nvarchar"), Col(u"ts", u"timestamp")}, {}};
    EXPECT_EQ(zv::BuildParamInsert(t, {0, 1}), u"INSERT INTO [dbo].[t] ([id],[name]) VALUES (?,?)");
    EXPECT_EQ(zv::BuildParamInsert(t, {1}), u"INSERT INTO [dbo].[t] ([name]) VALUES (?)");
    EXPECT_EQ(zv::BuildParamInsert(t, {}), u"INSERT INTO [dbo].[t] DEFAULT VALUES");
    // The ON text ends in a blank so that a statement can follow it directly; the OFF text does
    // not.
    EXPECT_EQ(zv::IdentityInsertOn(t), u"SET IDENTITY_INSERT [dbo].[t] ON ");
    EXPECT_EQ(zv::IdentityInsertOff(t), u"SET IDENTITY_INSERT [dbo].[t] OFF");
}

// ---- bulk INSERT

RowTable IdNameTable(long nameLength = 20) {
    // The default of 20 is long enough that no test text is cut; the test about cutting passes 5.
    return RowTable{u"db", u"dbo", u"t", {Col(u"id", u"int", 0, true), Col(u"name", u"nvarchar", nameLength)}, {}};
}

// The builder takes one pointer per row, to its first cell. The pointers carry no length, so each
// row needs a cell for each table column, and they point into rows, which must stay alive and
// unchanged while they are used.
std::vector<const CZVVariant*> Pointers(const std::vector<std::vector<CZVVariant>>& rows) {
    std::vector<const CZVVariant*> out;
    for (const auto& r : rows) out.push_back(r.data());
    return out;
}

// With no row limit given, the SELECT form is the default. The quote in c'd is doubled, and the
// NULL in the second row keeps its place so that all selects have the same number of columns.
TEST(WriteStatements, BulkInsertOfThreeRowsIsOneSelectUnionAllStatement) {
    const std::vector<std::vector<CZVVariant>> rows{
        {Num(u"1"), Text(u"a")}, {Num(u"2"), Null()}, {Num(u"3"), Text(u"c'd")}};
    const auto texts = zv::BuildBulkInsert(IdNameTable(), Pointers(rows), nullptr);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text,
              u" INSERT INTO [dbo].[t] (\"id\",\"name\") select 1,N'a' union all select 2,NULL union all select "
              u"3,N'c''d'");
    // The text contains explicit id values but not the IDENTITY_INSERT switch; this flag tells the
    // caller to put it around the statement.
    EXPECT_TRUE(texts[0].identityInsert);
    EXPECT_EQ(texts[0].rowCount, 3u);
}

// The last argument is the largest number of rows to be written as a VALUES list. Two rows fit
// within the limit and come out as one list.
TEST(WriteStatements, BulkRunsUpToTheValuesLimitAreOneValuesList) {
    const std::vector<std::vector<CZVVariant>> rows{{Num(u"1"), Text(u"a")}, {Num(u"2"), Null()}};
    EXPECT_EQ(zv::BuildBulkInsert(IdNameTable(), Pointers(rows), nullptr, {}, zv::kMaxValuesRows).at(0).text,
              u" INSERT INTO [dbo].[t] (\"id\",\"name\") VALUES (1,N'a'),(2,NULL)");
    // A VALUES list holds at most 1,000 rows: a longer run keeps the SELECT form.
    const std::vector<std::vector<CZVVariant>> many(zv::kMaxValuesRows + 1, {Num(u"1"), Text(u"a")});
    // The limit asked for is 5000 and the run is one row over kMaxValuesRows. The request alone
    // would allow a VALUES list, but the server's own limit wins, and the rows still stay together
    // in one statement.
    const auto texts = zv::BuildBulkInsert(IdNameTable(), Pointers(many), nullptr, {}, 5000);
    ASSERT_EQ(texts.size(), 1u);
    // A result of 0 from find means that the text begins this way; the rest of this long statement
    // is not compared.
    EXPECT_EQ(texts[0].text.find(u" INSERT INTO [dbo].[t] (\"id\",\"name\") select 1,N'a' union all select"), 0u);
}

// The column list of a statement holds for all of its rows, so a row with an id and a row without
// one cannot share it. The ids NULL, NULL, 9, NULL therefore give three statements for rows 0 to
// 1, row 2 and row 3. The last row is not moved up to join the first two, which keeps the
// insertion order.
TEST(WriteStatements, BulkRowsDecideIdentityUseThemselvesInConsecutiveRuns) {
    const std::vector<std::vector<CZVVariant>> rows{
        {Null(dtNumber), Text(u"a")}, {Null(dtNumber), Text(u"b")}, {Num(u"9"), Text(u"c")}, {Null(dtNumber), Text(u"d")}};
    const auto texts = zv::BuildBulkInsert(IdNameTable(), Pointers(rows), nullptr);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, u" INSERT INTO [dbo].[t] (\"name\") select N'a' union all select N'b'");
    EXPECT_FALSE(texts[0].identityInsert);
    EXPECT_EQ(texts[1].text, u" INSERT INTO [dbo].[t] (\"id\",\"name\") select 9,N'c'");
    EXPECT_TRUE(texts[1].identityInsert);
    // Counted over all rows passed in and not within the run, so a caller can trace a failed
    // statement back to its rows.
    EXPECT_EQ(texts[1].firstRow, 2u);
    EXPECT_EQ(texts[2].firstRow, 3u);
    EXPECT_FALSE(texts[2].identityInsert);
}

TEST(WriteStatements, BulkTextLongerThanItsColumnIsCutAndReported) {
    // The fourth row's text ends in a character outside the Basic
    // Multilingual Plane, which the cut must not split.
    const std::vector<std::vector<CZVVariant>> rows{{Num(u"1"), Text(u"abcdefg")},
                                                     {Num(u"2"), Text(u"abc")},
                                                     {Num(u"3"), Text(u"NULL")},
                                                     {Num(u"4"), Text(u"abcd\U0001F600")}};
    std::vector<zv::TextCut> cuts;
    // Length is counted in UTF-16 units. abcdefg has 7 and is cut to 5. The last text is abcd plus
    // a surrogate pair, 6 units; a cut at 5 would keep half of the pair, so it goes back to 4. The
    // text NULL has 4 units, fits, and stays a quoted string.
    const auto texts = zv::BuildBulkInsert(IdNameTable(5), Pointers(rows), &cuts);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, u" INSERT INTO [dbo].[t] (\"id\",\"name\") select 1,N'abcde' union all select 2,N'abc' "
                             u"union all select 3,N'NULL' union all select 4,N'abcd'");
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_EQ(cuts[0].row, 0u);
    // The index of the column in the table, so 1 is the name column.
    EXPECT_EQ(cuts[0].column, 1);
    // The length before the cut, which together with cutTo lets a message say how much was lost.
    EXPECT_EQ(cuts[0].length, 7u);
    EXPECT_EQ(cuts[0].cutTo, 5u);
    EXPECT_EQ(cuts[1].row, 3u);
    EXPECT_EQ(cuts[1].cutTo, 4u);
}

struct NoCutCase {
    const char* name;
    const char16_t* type;
    // For these types the number is no limit in characters: -1 marks MAX, and the others carry a
    // length that says nothing about how much text fits.
    long length;
};

class WriteStatementsNoCut : public testing::TestWithParam<NoCutCase> {};

// The text has 40 characters, more than any length in the list of types, so a cut made by the
// column length would show both in the report and in the statement.
TEST_P(WriteStatementsNoCut, TextIsWrittenWhole) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"v", GetParam().type, GetParam().length)}, {}};
    const std::vector<std::vector<CZVVariant>> rows{{Text(u"0123456789abcdefghijklmnopqrstuvwxyz0123")}};
    std::vector<zv::TextCut> cuts;
    const auto texts = zv::BuildBulkInsert(t, Pointers(rows), &cuts);
    EXPECT_TRUE(cuts.empty());
    EXPECT_NE(texts.at(0).text.find(u"0123456789abcdefghijklmnopqrstuvwxyz0123"), std::u16string::npos);
}

INSTANTIATE_TEST_SUITE_P(Types, WriteStatementsNoCut,
                         testing::Values(NoCutCase{"NvarcharMax", u"nvarchar", -1}, NoCutCase{"Xml", u"xml", 0},
                                         NoCutCase{"Uniqueidentifier", u"uniqueidentifier", 16},
                                         NoCutCase{"Geography", u"geography", 10}, NoCutCase{"Ntext", u"ntext", 16},
                                         NoCutCase{"Text", u"text", 16}),
                         [](const testing::TestParamInfo<NoCutCase>& info) { return std::string(info.param.name); });

// Once the computed column and the row version are left out, only the identity remains. Rows 0 and
// 2 have no id and so nothing to supply, while row 1 supplies 5. DEFAULT VALUES inserts exactly
// one row, so such a row needs a statement of its own.
TEST(WriteStatements, BulkLeavesOutComputedColumnsAndRowVersionsAndUsesDefaultValuesForEmptyRows) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"id", u"int", 0, true), Col(u"twice", u"int"), Col(u"ts", u"timestamp")}, {}};
    t.columns[1].computed = true;
    const std::vector<std::vector<CZVVariant>> rows{{Null(dtNumber), Num(u"4"), Null(dtBinary)},
                                                     {Num(u"5"), Num(u"10"), Null(dtBinary)},
                                                     {Null(dtNumber), Null(dtNumber), Null(dtBinary)}};
    const auto texts = zv::BuildBulkInsert(t, Pointers(rows), nullptr);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, u"INSERT INTO [dbo].[t] DEFAULT VALUES");
    EXPECT_EQ(texts[1].text, u" INSERT INTO [dbo].[t] (\"id\") select 5");
    EXPECT_EQ(texts[2].text, u"INSERT INTO [dbo].[t] DEFAULT VALUES");
}

// The type says binary while the value is still text, so the builder has to look at the value and
// not rely on the type alone. The second row holds real bytes and must still come out as 0x0102.
TEST(WriteStatements, TextStoredIntoASqlVariantIsWrittenAsTextNotAsItsBytes) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"v", u"sql_variant")}, {}};
    CZVVariant text = Text(u"v'1");
    text.SetType(dtBinary);  // what storing it into the column leaves
    const std::vector<std::vector<CZVVariant>> rows{{text}, {Bytes({1, 2})}};
    EXPECT_EQ(zv::BuildBulkInsert(t, Pointers(rows), nullptr).at(0).text,
              u" INSERT INTO [dbo].[t] (\"v\") select N'v''1' union all select 0x0102");
}

TEST(WriteStatements, BulkColumnsNotSuppliedAreLeftToTheirServerDefaults) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"id", u"int", 0, true), Col(u"name", u"nvarchar"), Col(u"g", u"uniqueidentifier")}, {}};
    const std::vector<std::vector<CZVVariant>> rows{{Num(u"1"), Text(u"a"), Text(u"newid()")}};
    // The flags run parallel to the columns. A false one drops the column although the row carries
    // a value: otherwise newid() would be sent as a quoted string and not as the expression behind
    // the server's default.
    EXPECT_EQ(zv::BuildBulkInsert(t, Pointers(rows), nullptr, {false, true, false}).at(0).text,
              u" INSERT INTO [dbo].[t] (\"name\") select N'a'");
}

// An empty list and not one empty text, so a caller that loops over the result sends nothing to
// the server.
TEST(WriteStatements, NoBulkRowsNoStatement) { EXPECT_TRUE(zv::BuildBulkInsert(IdNameTable(), {}, nullptr).empty()); }

// ---- synchronisation texts

TEST(WriteStatements, InsertDiffAfterAnIdentityInsertSwitchesItOnAndOffAgain) {
    // The last argument of BuildInsertDiff decides whether the 7 is written. If it is, ON and OFF
    // surround the INSERT in the same text, because the setting lasts for the session and SQL
    // Server allows it for one table at a time. If not, the id is dropped and the server assigns
    // its own.
    const std::vector<CZVVariant> row{Num(u"7"), Text(u"a'b")};
    EXPECT_EQ(zv::BuildInsertDiff(IdNameTable(), row, true),
              u"SET IDENTITY_INSERT [db].[dbo].[t] ON  INSERT INTO [db].[dbo].[t] (\"id\",\"name\") VALUES "
              u"(7,N'a''b') SET IDENTITY_INSERT [db].[dbo].[t] OFF");
    EXPECT_EQ(zv::BuildInsertDiff(IdNameTable(), row, false),
              u" INSERT INTO [db].[dbo].[t] (\"name\") VALUES (N'a''b')");
    EXPECT_EQ(zv::BuildInsertDiff(IdNameTable(), {Num(u"7"), Null()}, false),
              u" INSERT INTO [db].[dbo].[t] (\"name\") VALUES (NULL)");
}

// The condition is built from the same exact terms as in BuildDelete, so the percent sign in A% is
// an ordinary character compared with "=", and a NULL value becomes IS NULL.
TEST(WriteStatements, DeleteDiffWithoutKeyComparesEveryColumnExactly) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"id", u"int"), Col(u"name", u"nvarchar"), Col(u"note", u"nvarchar")}, {}};
    // The text made for 'A' must not delete 'a' or 'A ' (nor treat % as a wildcard).
    EXPECT_EQ(zv::BuildDeleteDiff(t, {Num(u"7"), Text(u"A%"), Null()}),
              u"DELETE FROM [db].[dbo].[t] WHERE [id] = 7 AND ([name] COLLATE Latin1_General_BIN2 = N'A%' AND "
              u"DATALENGTH([name]) = DATALENGTH(N'A%')) AND [note] IS NULL");
}

// The name 50% is passed in but does not show up in the text. BuildDelete differs here: it also
// compares the values that were read, to notice a row changed in the meantime.
TEST(WriteStatements, DeleteDiffWithKeyComparesTheKeyAlone) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"id", u"int"), Col(u"name", u"nvarchar")}, {0}};
    EXPECT_EQ(zv::BuildDeleteDiff(t, {Num(u"7"), Text(u"50%")}), u"DELETE FROM [db].[dbo].[t] WHERE [id] = 7");
}

// The skipped column comes first on purpose: the joiner must depend on whether a term has already
// been written and not on the column's index, or the condition would start with AND.
TEST(WriteStatements, DeleteDiffLeavesOutImageColumnsWithoutDoubledJoiners) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"pic", u"image"), Col(u"id", u"int")}, {}};
    EXPECT_EQ(zv::BuildDeleteDiff(t, {Bytes({1}), Num(u"7")}), u"DELETE FROM [db].[dbo].[t] WHERE [id] = 7");
}

// The forward update turned a into b, so the reverse one sets N'a' and searches for N'b'. The
// identity column helps to find the row but is not set; note and pic are set back but cannot help
// to find it.
TEST(WriteStatements, UnUpdateSetsTheReadValuesBackAndFindsTheRowByTheWrittenOnes) {
    zv::UpdateLiterals literals;
    zv::BuildUpdate(LobTable(), LobRow(u"a"), LobRow(u"b"), &literals);
    EXPECT_EQ(zv::BuildUnUpdateDiff(LobTable(), literals),
              u"UPDATE [db].[dbo].[t] SET [name]=N'a',[note]=N'long text',[pic]=0x0102 WHERE [id] = 1 AND ([name] "
              u"COLLATE Latin1_General_BIN2 = N'b' AND DATALENGTH([name]) = DATALENGTH(N'b'));");
}

// An empty literal recorded for the value read stands for NULL and is written as " = NULL " in the
// SET list, while the new value x goes into the WHERE clause.
TEST(WriteStatements, UnUpdateOfAColumnThatWasNull) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"c", u"nvarchar")}, {}};
    zv::UpdateLiterals literals;
    zv::BuildUpdate(t, {Null()}, {Text(u"x")}, &literals);
    EXPECT_EQ(zv::BuildUnUpdateDiff(t, literals),
              u"UPDATE [db].[dbo].[t] SET [c] = NULL  WHERE ([c] COLLATE Latin1_General_BIN2 = N'x' AND DATALENGTH([c]) "
              u"= DATALENGTH(N'x'));");
}

// After the update the row is stored under the key b, so a search for the old key a would miss it.
// With a key, the key alone finds the row, and n is only set back.
TEST(WriteStatements, UnUpdateByKeyFindsTheRowByItsNewKey) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"code", u"nvarchar", 5), Col(u"n", u"int")}, {0}};
    zv::UpdateLiterals literals;
    zv::BuildUpdate(t, {Text(u"a"), Num(u"1")}, {Text(u"b"), Num(u"2")}, &literals);
    EXPECT_EQ(zv::BuildUnUpdateDiff(t, literals), u"UPDATE [db].[dbo].[t] SET [code]=N'a',[n]=1 WHERE [code] = N'b';");
}

// The literals were not filled by BuildUpdate, so there is no entry for either column. A missing
// entry has to count as NULL; reading the lists by column index without that rule would run past
// their end.
TEST(WriteStatements, UnUpdateBeforeAnyUpdateCountsEveryColumnAsNull) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"id", u"int", 0, true), Col(u"c", u"nvarchar")}, {}};
    EXPECT_EQ(zv::BuildUnUpdateDiff(t, {}), u"UPDATE [db].[dbo].[t] SET [c] = NULL  WHERE [id] IS NULL AND [c] IS NULL;");
}

}  // namespace
