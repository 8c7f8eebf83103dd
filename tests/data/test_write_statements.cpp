// Unit tests of the row statement texts: UPDATE, DELETE, parameterised and bulk INSERT, synchronisation texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/ZVRowStatements.h"
#include "frame/CZVVariant.h"

namespace {

using zv::RowColumn;
using zv::RowTable;

// Checks the SQL texts of the row statement builders against expected strings, down to their
// spacing, without a server. A test describes a table as a RowTable, that is database, schema,
// name, columns and the indexes of the key columns, and passes rows as variants in column order.
// BuildUpdate can also record its literals, and BuildUnUpdateDiff makes the reverse statement from
// them, so an undo text needs the update built first. Bulk inserts take pointers to rows and
// return one or more statements, with cut texts reported on the side.
CZVVariant Num(const char16_t* t) { return CZVVariant(t, dtNumber); }
CZVVariant Text(const std::u16string& t) { return CZVVariant(t, dtString); }
// A variant with a type but no value. Tests pass dtNumber for an empty identity and dtBinary for a
// row version, so that the NULL has the type its column would give it.
CZVVariant Null(int type = dtString) {
    CZVVariant v;
    v.SetType(type);
    return v;
}
// The length is passed along, so zero bytes inside the data count; LobRow's row version starts
// with six of them.
CZVVariant Bytes(std::vector<unsigned char> b) { return CZVVariant(b.data(), static_cast<int>(b.size()), dtBinary); }

// Has no parameter for the computed mark; tests that need it set columns[i].computed afterwards.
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
    // The empty key list forces the search to use column values, and the columns differ in what
    // they allow: id and name can be compared directly, ntext only through SUBSTRING, image not at
    // all, and the timestamp can be neither set nor used here.
    return RowTable{u"db", u"dbo", u"t",
                    {Col(u"id", u"int", 0, true), Col(u"name", u"nvarchar", 20), Col(u"note", u"ntext"),
                     Col(u"pic", u"image"), Col(u"ts", u"timestamp")},
                    {}};
}

std::vector<CZVVariant> LobRow(const char16_t* name) {
    // Only the name varies between two rows made here, so in an expected text the old name belongs
    // to WHERE and the new one to SET, while the other values are the same in both.
    return {Num(u"1"), Text(name), Text(u"long text"), Bytes({1, 2}), Bytes({0, 0, 0, 0, 0, 0, 7, 0xd1})};
}

// ---- UPDATE

TEST(WriteStatements, UpdateOfTheLargeObjectTableSetsEveryWritableColumnAndComparesWhatCanBeCompared) {
    zv::UpdateLiterals literals;
    const zv::UpdateText u = zv::BuildUpdate(LobTable(), LobRow(u"a"), LobRow(u"b"), &literals);
    // id is searched by but not set, being an identity; pic is set but not searched by, since SQL
    // Server has no = for image; ts appears in neither list. Unchanged columns such as note are
    // set all the same.
    EXPECT_EQ(u.text,
              u"UPDATE [db].[dbo].[t] SET [name]=N'b',[note]=N'long text',[pic]=0x0102 WHERE [id] = 1 AND "
              u"[name] = N'a' AND SUBSTRING([note],1,4000) = N'long text' ;");
    // apply tells that the SET list has something in it, identifiable that the WHERE clause has.
    EXPECT_TRUE(u.apply);
    EXPECT_TRUE(u.identifiable);
    // Identity columns are recorded though they stand in no SET list; the
    // row version gets no literal at all.
    EXPECT_EQ(literals.newValue, (std::vector<std::u16string>{u"1", u"N'b'", u"N'long text'", u"0x0102", u""}));
    EXPECT_EQ(literals.asRead[1], u"N'a'");
}

TEST(WriteStatements, UpdateByKeyComparesOnlyTheKeyAndRunsUnguarded) {
    // The key list is 1, 0, the reverse of the column order. WHERE follows the key's order, no
    // before region, while SET keeps the order of the columns.
    RowTable t{u"db", u"sales", u"o", {Col(u"region", u"nvarchar", 10), Col(u"no", u"int"), Col(u"note", u"ntext")}, {1, 0}};
    const std::vector<CZVVariant> before{Text(u"n"), Num(u"5"), Text(u"x")};
    const std::vector<CZVVariant> after{Text(u"n"), Num(u"5"), Text(u"it's")};
    const zv::UpdateText u = zv::BuildUpdate(t, before, after, nullptr);
    EXPECT_EQ(u.text,
              u"UPDATE [db].[sales].[o] SET [region]=N'n',[no]=5,[note]=N'it''s' WHERE [no] = 5 AND [region] = N'n';");
    // A key finds at most one row, so the statement to run needs no count condition and equals the
    // plain text.
    EXPECT_EQ(u.runText, u.text);
}

TEST(WriteStatements, UpdateWithoutKeyRunsOnlyWhenExactlyOneRowHoldsTheValues) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"a", u"int"), Col(u"b", u"nvarchar", 5)}, {}};
    const zv::UpdateText u = zv::BuildUpdate(t, {Num(u"1"), Text(u"x")}, {Num(u"1"), Text(u"y")}, nullptr);
    // The same conditions stand twice, once for the row and once in a count that must be 1. With
    // two equal rows the count is 2, the condition fails for both, and the UPDATE changes none of
    // them.
    EXPECT_EQ(u.runText,
              u"UPDATE [db].[dbo].[t] SET [a]=1,[b]=N'y' WHERE [a] = 1 AND [b] = N'x' AND (SELECT COUNT(*) FROM "
              u"[db].[dbo].[t] WHERE [a] = 1 AND [b] = N'x') = 1;");
}

TEST(WriteStatements, NullsReadAndWrittenAndTheTextNullStayApart) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"c", u"nvarchar", 5), Col(u"d", u"nvarchar", 5), Col(u"n", u"int")}, {}};
    // c was NULL and becomes x; d was 'NULL' (the text) and becomes NULL; an
    // empty number counts as NULL, never as "= NULL".
    const zv::UpdateText u =
        zv::BuildUpdate(t, {Null(), Text(u"NULL"), Num(u"")}, {Text(u"x"), Null(), Num(u"")}, nullptr);
    // A NULL is set as [d] = NULL with a space after it, so two spaces precede WHERE. The search
    // uses IS NULL, because a comparison with = NULL does not hold for any row under the standard
    // NULL rules.
    EXPECT_EQ(u.text, u"UPDATE [db].[dbo].[t] SET [c]=N'x',[d] = NULL ,[n] = NULL  WHERE [c] IS NULL AND [d] = "
                      u"N'NULL' AND [n] IS NULL;");
}

TEST(WriteStatements, ComputedColumnsAndRowVersionsStayOutOfTheSetList) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"a", u"int"), Col(u"twice", u"int"), Col(u"rv", u"rowversion")}, {0}};
    t.columns[1].computed = true;
    const zv::UpdateText u = zv::BuildUpdate(t, {Num(u"1"), Num(u"2"), Null(dtBinary)}, {Num(u"3"), Num(u"6"), Null(dtBinary)}, nullptr);
    // The key is searched by its old value 1 while SET gives it the new 3. The change of twice
    // from 2 to 6 leaves no trace, since the server computes it.
    EXPECT_EQ(u.text, u"UPDATE [db].[dbo].[t] SET [a]=3 WHERE [a] = 1;");
}

TEST(WriteStatements, NothingToSetOrNothingToFindByIsReported) {
    RowTable onlyTs{u"db", u"dbo", u"t", {Col(u"ts", u"timestamp")}, {}};
    // A row version cannot be assigned, so the SET list is empty and there is no statement worth
    // running.
    EXPECT_FALSE(zv::BuildUpdate(onlyTs, {Null()}, {Null()}, nullptr).apply);
    RowTable onlyImage{u"db", u"dbo", u"t", {Col(u"pic", u"image")}, {}};
    // An image can be written but not compared, so there is something to set and nothing to find
    // the row by. The two flags are separate for this case, and the caller has to look at both.
    const zv::UpdateText u = zv::BuildUpdate(onlyImage, {Bytes({1})}, {Bytes({2})}, nullptr);
    EXPECT_TRUE(u.apply);
    EXPECT_FALSE(u.identifiable);
    EXPECT_FALSE(zv::BuildDelete(onlyImage, {Bytes({1})}).identifiable);
}

TEST(WriteStatements, LongTextIsComparedByTheSamePrefixThatSubstringGives) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"note", u"ntext")}, {}};
    const std::u16string text(4100, u'q');
    const zv::UpdateText u = zv::BuildUpdate(t, {Text(text)}, {Text(u"x")}, nullptr);
    // The literal is cut to 4000 characters like the column side. With all 4100 in it, the
    // comparison could not hold even for the row it was read from.
    EXPECT_NE(u.text.find(u"SUBSTRING([note],1,4000) = N'" + std::u16string(4000, u'q') + u"' ;"), std::u16string::npos);
}

TEST(WriteStatements, BracketsInNamesAreDoubled) {
    RowTable t{u"d]b", u"s]", u"t]t", {Col(u"a]", u"int")}, {0}};
    // Only the closing bracket is doubled: a] becomes a]] and, with the enclosing pair, [a]]].
    // Left single, it would end the name early.
    EXPECT_EQ(zv::BuildUpdate(t, {Num(u"1")}, {Num(u"2")}, nullptr).text,
              u"UPDATE [d]]b].[s]]].[t]]t] SET [a]]]=2 WHERE [a]]] = 1;");
}

// ---- DELETE run by DeleteRecord

TEST(WriteStatements, DeleteFindsTheRowByItsKeyOrGuardsAgainstTwins) {
    RowTable keyed{u"db", u"dbo", u"t", {Col(u"id", u"int"), Col(u"name", u"nvarchar", 5)}, {0}};
    // The name plays no part once there is a key, so a row whose name has changed since it was
    // read is still deleted.
    EXPECT_EQ(zv::BuildDelete(keyed, {Num(u"7"), Text(u"a")}).runText, u"DELETE FROM [db].[dbo].[t] WHERE [id] = 7;");
    RowTable bare{u"db", u"dbo", u"t", {Col(u"id", u"int"), Col(u"g", u"geography"), Col(u"x", u"xml")}, {}};
    // geography and xml have no = in T-SQL and drop out of both the search and the count. What
    // remains is id = 7, and if several rows share that id the count condition stops the delete
    // rather than letting it take them all.
    EXPECT_EQ(zv::BuildDelete(bare, {Num(u"7"), Text(u"POINT(1 2)"), Text(u"<a/>")}).runText,
              u"DELETE FROM [db].[dbo].[t] WHERE [id] = 7 AND (SELECT COUNT(*) FROM [db].[dbo].[t] WHERE [id] = 7) = 1;");
}

// ---- parameterised INSERT

TEST(WriteStatements, ParameterisedInsertNamesTheSuppliedColumnsOrUsesDefaultValues) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"id", u"int", 0, true), Col(u"name", u"nvarchar"), Col(u"ts", u"timestamp")}, {}};
    // The list holds column indexes, and one question mark is written for each, so values must be
    // bound in this same order. The table name has no database part here, unlike in the UPDATE and
    // DELETE texts.
    EXPECT_EQ(zv::BuildParamInsert(t, {0, 1}), u"INSERT INTO [dbo].[t] ([id],[name]) VALUES (?,?)");
    EXPECT_EQ(zv::BuildParamInsert(t, {1}), u"INSERT INTO [dbo].[t] ([name]) VALUES (?)");
    // T-SQL accepts no empty column list, so a row without any supplied value needs this form of
    // its own.
    EXPECT_EQ(zv::BuildParamInsert(t, {}), u"INSERT INTO [dbo].[t] DEFAULT VALUES");
    // The space after ON lets the INSERT be appended directly.
    EXPECT_EQ(zv::IdentityInsertOn(t), u"SET IDENTITY_INSERT [dbo].[t] ON ");
    EXPECT_EQ(zv::IdentityInsertOff(t), u"SET IDENTITY_INSERT [dbo].[t] OFF");
}

// ---- bulk INSERT

RowTable IdNameTable(long nameLength = 20) {
    return RowTable{u"db", u"dbo", u"t", {Col(u"id", u"int", 0, true), Col(u"name", u"nvarchar", nameLength)}, {}};
}

// Hands out pointers into the rows' own storage, so the rows must outlive the result and must not
// be resized while it is in use.
std::vector<const CZVVariant*> Pointers(const std::vector<std::vector<CZVVariant>>& rows) {
    std::vector<const CZVVariant*> out;
    for (const auto& r : rows) out.push_back(r.data());
    return out;
}

TEST(WriteStatements, BulkInsertOfThreeRowsIsOneSelectUnionAllStatement) {
    const std::vector<std::vector<CZVVariant>> rows{
        {Num(u"1"), Text(u"a")}, {Num(u"2"), Null()}, {Num(u"3"), Text(u"c'd")}};
    // No identity value is missing in the three rows, so they fit into one statement. A NULL name
    // is written out as NULL and does not split the run.
    const auto texts = zv::BuildBulkInsert(IdNameTable(), Pointers(rows), nullptr);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text,
              u" INSERT INTO [dbo].[t] (\"id\",\"name\") select 1,N'a' union all select 2,NULL union all select "
              u"3,N'c''d'");
    EXPECT_TRUE(texts[0].identityInsert);
    EXPECT_EQ(texts[0].rowCount, 3u);
}

TEST(WriteStatements, BulkRunsUpToTheValuesLimitAreOneValuesList) {
    const std::vector<std::vector<CZVVariant>> rows{{Num(u"1"), Text(u"a")}, {Num(u"2"), Null()}};
    // The last argument is the largest run to be written as a VALUES list. Without it, the same
    // kind of call gives the select and union all form seen in the test above.
    EXPECT_EQ(zv::BuildBulkInsert(IdNameTable(), Pointers(rows), nullptr, {}, zv::kMaxValuesRows).at(0).text,
              u" INSERT INTO [dbo].[t] (\"id\",\"name\") VALUES (1,N'a'),(2,NULL)");
    // A VALUES list holds at most 1,000 rows: a longer run keeps the SELECT form.
    const std::vector<std::vector<CZVVariant>> many(zv::kMaxValuesRows + 1, {Num(u"1"), Text(u"a")});
    // Asks for lists of up to 5000 rows, but the run of kMaxValuesRows + 1 is above the server's
    // own limit, which takes precedence. The rows are not split over two lists; they stay one
    // statement.
    const auto texts = zv::BuildBulkInsert(IdNameTable(), Pointers(many), nullptr, {}, 5000);
    ASSERT_EQ(texts.size(), 1u);
    // Position 0 means that the text starts this way, without spelling out the whole statement.
    EXPECT_EQ(texts[0].text.find(u" INSERT INTO [dbo].[t] (\"id\",\"name\") select 1,N'a' union all select"), 0u);
}

TEST(WriteStatements, BulkRowsDecideIdentityUseThemselvesInConsecutiveRuns) {
    const std::vector<std::vector<CZVVariant>> rows{
        {Null(dtNumber), Text(u"a")}, {Null(dtNumber), Text(u"b")}, {Num(u"9"), Text(u"c")}, {Null(dtNumber), Text(u"d")}};
    // A new statement starts wherever the presence of an identity value changes: rows 0 and 1 have
    // none, row 2 has 9, row 3 has none again. Row 3 is not joined to the first two, which keeps
    // the rows in their given order.
    const auto texts = zv::BuildBulkInsert(IdNameTable(), Pointers(rows), nullptr);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, u" INSERT INTO [dbo].[t] (\"name\") select N'a' union all select N'b'");
    EXPECT_FALSE(texts[0].identityInsert);
    EXPECT_EQ(texts[1].text, u" INSERT INTO [dbo].[t] (\"id\",\"name\") select 9,N'c'");
    EXPECT_TRUE(texts[1].identityInsert);
    // Counts in the rows passed in, not in the statements, so a caller can lead an error back to
    // its source row.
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
    const auto texts = zv::BuildBulkInsert(IdNameTable(5), Pointers(rows), &cuts);
    ASSERT_EQ(texts.size(), 1u);
    // Row 0 loses two of its seven characters. Row 3 has four letters and a surrogate pair, six
    // code units for a column of five; a cut at five would leave half the pair, so it falls back
    // to four. The text NULL stays a quoted string.
    EXPECT_EQ(texts[0].text, u" INSERT INTO [dbo].[t] (\"id\",\"name\") select 1,N'abcde' union all select 2,N'abc' "
                             u"union all select 3,N'NULL' union all select 4,N'abcd'");
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_EQ(cuts[0].row, 0u);
    // The column's index in the table, counted from 0, so 1 is the name.
    EXPECT_EQ(cuts[0].column, 1);
    // The length before the cut, in UTF-16 code units; together with cutTo it tells how much was
    // lost, here two of seven.
    EXPECT_EQ(cuts[0].length, 7u);
    EXPECT_EQ(cuts[0].cutTo, 5u);
    EXPECT_EQ(cuts[1].row, 3u);
    EXPECT_EQ(cuts[1].cutTo, 4u);
}

struct NoCutCase {
    const char* name;
    const char16_t* type;
    // The length as the column description gives it, which for the types in these cases must not
    // act as a limit on the text.
    long length;
};

class WriteStatementsNoCut : public testing::TestWithParam<NoCutCase> {};

TEST_P(WriteStatementsNoCut, TextIsWrittenWhole) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"v", GetParam().type, GetParam().length)}, {}};
    // Forty characters, more than any length given in the cases, so a builder that took the length
    // for a limit would cut the text and report it.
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

TEST(WriteStatements, BulkLeavesOutComputedColumnsAndRowVersionsAndUsesDefaultValuesForEmptyRows) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"id", u"int", 0, true), Col(u"twice", u"int"), Col(u"ts", u"timestamp")}, {}};
    t.columns[1].computed = true;
    const std::vector<std::vector<CZVVariant>> rows{{Null(dtNumber), Num(u"4"), Null(dtBinary)},
                                                     {Num(u"5"), Num(u"10"), Null(dtBinary)},
                                                     {Null(dtNumber), Null(dtNumber), Null(dtBinary)}};
    // The first row's only value belongs to the computed column, so nothing writable is left and
    // the row takes its defaults. DEFAULT VALUES inserts exactly one row, which is why such a row
    // cannot share a statement with others.
    const auto texts = zv::BuildBulkInsert(t, Pointers(rows), nullptr);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, u"INSERT INTO [dbo].[t] DEFAULT VALUES");
    EXPECT_EQ(texts[1].text, u" INSERT INTO [dbo].[t] (\"id\") select 5");
    EXPECT_EQ(texts[2].text, u"INSERT INTO [dbo].[t] DEFAULT VALUES");
}

TEST(WriteStatements, TextStoredIntoASqlVariantIsWrittenAsTextNotAsItsBytes) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"v", u"sql_variant")}, {}};
    CZVVariant text = Text(u"v'1");
    text.SetType(dtBinary);  // what storing it into the column leaves
    const std::vector<std::vector<CZVVariant>> rows{{text}, {Bytes({1, 2})}};
    // The type tag says binary for both rows, so the tag alone cannot decide. The first still
    // holds text and is written as an N string; the second holds real bytes and becomes a hex
    // literal.
    EXPECT_EQ(zv::BuildBulkInsert(t, Pointers(rows), nullptr).at(0).text,
              u" INSERT INTO [dbo].[t] (\"v\") select N'v''1' union all select 0x0102");
}

TEST(WriteStatements, BulkColumnsNotSuppliedAreLeftToTheirServerDefaults) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"id", u"int", 0, true), Col(u"name", u"nvarchar"), Col(u"g", u"uniqueidentifier")}, {}};
    const std::vector<std::vector<CZVVariant>> rows{{Num(u"1"), Text(u"a"), Text(u"newid()")}};
    // One flag for each column tells whether it was supplied. The id 1 and the text newid() are
    // present in the row but not flagged, so neither is named and the server fills both columns
    // in.
    EXPECT_EQ(zv::BuildBulkInsert(t, Pointers(rows), nullptr, {false, true, false}).at(0).text,
              u" INSERT INTO [dbo].[t] (\"name\") select N'a'");
}

// No rows give an empty list, not a statement with an empty body.
TEST(WriteStatements, NoBulkRowsNoStatement) { EXPECT_TRUE(zv::BuildBulkInsert(IdNameTable(), {}, nullptr).empty()); }

// ---- synchronisation texts

TEST(WriteStatements, InsertDiffAfterAnIdentityInsertSwitchesItOnAndOffAgain) {
    const std::vector<CZVVariant> row{Num(u"7"), Text(u"a'b")};
    // With true, the row's identity value 7 is kept, so the switch must surround the INSERT in the
    // same text; SQL Server allows it on for one table per session, so leaving it on would disturb
    // later inserts.
    EXPECT_EQ(zv::BuildInsertDiff(IdNameTable(), row, true),
              u"SET IDENTITY_INSERT [db].[dbo].[t] ON  INSERT INTO [db].[dbo].[t] (\"id\",\"name\") VALUES "
              u"(7,N'a''b') SET IDENTITY_INSERT [db].[dbo].[t] OFF");
    // With false, the 7 in the row is passed over and the replay lets the server generate a new
    // identity.
    EXPECT_EQ(zv::BuildInsertDiff(IdNameTable(), row, false),
              u" INSERT INTO [db].[dbo].[t] (\"name\") VALUES (N'a''b')");
    // The NULL is written out, not left away, as otherwise a default on the column would take its
    // place.
    EXPECT_EQ(zv::BuildInsertDiff(IdNameTable(), {Num(u"7"), Null()}, false),
              u" INSERT INTO [db].[dbo].[t] (\"name\") VALUES (NULL)");
}

TEST(WriteStatements, DeleteDiffWithoutKeyComparesEveryColumnAndEscapesLikeWildcards) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"id", u"int"), Col(u"name", u"nvarchar"), Col(u"note", u"nvarchar")}, {}};
    // Numbers are compared with =, text with LIKE and a missing value with IS NULL, as neither =
    // nor LIKE finds a NULL.
    EXPECT_EQ(zv::BuildDeleteDiff(t, {Num(u"7"), Text(u"ab"), Null()}),
              u"DELETE FROM [db].[dbo].[t] WHERE [id] = 7 AND [name] LIKE N'ab' AND [note] IS NULL");
    // Each wildcard is put in brackets to stand for itself: 50% becomes 50[%], and [a_b] becomes
    // [[]a[_]b]. The closing bracket needs nothing, since it has no meaning without an open one.
    EXPECT_EQ(zv::BuildDeleteDiff(t, {Num(u"7"), Text(u"50%"), Text(u"[a_b]")}),
              u"DELETE FROM [db].[dbo].[t] WHERE [id] = 7 AND [name] LIKE N'50[%]' AND [note] LIKE N'[[]a[_]b]'");
}

TEST(WriteStatements, DeleteDiffWithKeyComparesTheKeyAlone) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"id", u"int"), Col(u"name", u"nvarchar")}, {0}};
    // The name is not compared at all, so its percent sign needs no escaping here.
    EXPECT_EQ(zv::BuildDeleteDiff(t, {Num(u"7"), Text(u"50%")}), u"DELETE FROM [db].[dbo].[t] WHERE [id] = 7");
}

TEST(WriteStatements, DeleteDiffLeavesOutImageColumnsWithoutDoubledJoiners) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"pic", u"image"), Col(u"id", u"int")}, {}};
    // The image column comes first and is skipped, so AND must depend on whether a condition has
    // been written already, not on the column's index.
    EXPECT_EQ(zv::BuildDeleteDiff(t, {Bytes({1}), Num(u"7")}), u"DELETE FROM [db].[dbo].[t] WHERE [id] = 7");
}

TEST(WriteStatements, UnUpdateSetsTheReadValuesBackAndFindsTheRowByTheWrittenOnes) {
    zv::UpdateLiterals literals;
    // Called only to fill the literals; the statement it returns is not needed.
    zv::BuildUpdate(LobTable(), LobRow(u"a"), LobRow(u"b"), &literals);
    // The roles swap against the UPDATE: SET takes the values as read, a, and WHERE the values
    // written, b. The identity was recorded too, which lets it help find the row though it is not
    // set.
    EXPECT_EQ(zv::BuildUnUpdateDiff(LobTable(), literals),
              u"UPDATE [db].[dbo].[t] SET [name]=N'a',[note]=N'long text',[pic]=0x0102 WHERE [id] = 1 AND [name] = "
              u"N'b' AND SUBSTRING([note],1,8000) = N'long text' ;");
}

TEST(WriteStatements, UnUpdateOfAColumnThatWasNull) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"c", u"nvarchar")}, {}};
    zv::UpdateLiterals literals;
    zv::BuildUpdate(t, {Null()}, {Text(u"x")}, &literals);
    // The old NULL goes into SET as an assignment, while the search uses the written x. Mixing the
    // two up would look for a row with IS NULL that no longer exists.
    EXPECT_EQ(zv::BuildUnUpdateDiff(t, literals), u"UPDATE [db].[dbo].[t] SET [c] = NULL  WHERE [c] = N'x';");
}

TEST(WriteStatements, UnUpdateByKeyFindsTheRowByItsNewKey) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"code", u"nvarchar", 5), Col(u"n", u"int")}, {0}};
    zv::UpdateLiterals literals;
    zv::BuildUpdate(t, {Text(u"a"), Num(u"1")}, {Text(u"b"), Num(u"2")}, &literals);
    // The update moved the key from a to b, so the row can now be found only under b, and setting
    // the old values also restores the key.
    EXPECT_EQ(zv::BuildUnUpdateDiff(t, literals), u"UPDATE [db].[dbo].[t] SET [code]=N'a',[n]=1 WHERE [code] = N'b';");
}

TEST(WriteStatements, UnUpdateBeforeAnyUpdateCountsEveryColumnAsNull) {
    RowTable t{u"db", u"dbo", u"t", {Col(u"id", u"int", 0, true), Col(u"c", u"nvarchar")}, {}};
    // With no literals recorded, every column reads as NULL instead of being looked up past the
    // end of an empty list. The identity still takes part in the search only.
    EXPECT_EQ(zv::BuildUnUpdateDiff(t, {}), u"UPDATE [db].[dbo].[t] SET [c] = NULL  WHERE [id] IS NULL AND [c] IS NULL;");
}

}  // namespace
