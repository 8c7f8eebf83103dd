// Trigger texts of change tracking: the statements as written for the tracked table, with their checks.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "dialect/ExampleDatabase.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVOleDate.h"
#include "frame/ZVString.h"
#include "structure/ZVChangeTracking.h"

namespace {

using dialect_test::AddColumn;
using dialect_test::AddIndex;

// The trigger statements for dbo.T with primary key (ID INT) and the time
// expression DATEADD(second, 0, getdate()), exactly as the templates of the
// trigger design fill them (the key written with a plain CAST, the table
// name as '...').
const char16_t kPartInsert[] =
    u"CREATE TRIGGER [after_insert_T] ON [dbo].[T] AFTER INSERT AS BEGIN SET NOCOUNT ON;\t\tDECLARE @tim"
    u"e_mark DATETIME; \t\tDECLARE @tbl_name NVARCHAR(400); \tDECLARE @rec_state int; \t\tSET @time_mark = "
    u"DATEADD(second, 0, getdate()); \t\tSET @rec_state = 1; \tSET @tbl_name = 'T'; \t\tDELETE FROM [dbo].["
    u"history_store] WHERE [table_name] = @tbl_name AND [pk_date_src] IN (SELECT N'<ID>'+CAST (inserte"
    u"d.[ID] AS NVARCHAR(400))+N'</ID>' FROM inserted); \t\tINSERT INTO [dbo].[history_store]([timemark]"
    u",[table_name],[pk_date_src],[pk_date_dest],[record_state] ) SELECT @time_mark, @tbl_name, N'<ID>"
    u"'+CAST (inserted.[ID] AS NVARCHAR(400))+N'</ID>', N'<ID>'+CAST (inserted.[ID] AS NVARCHAR(400))+"
    u"N'</ID>', @rec_state FROM inserted \t\tWHERE N'<ID>'+CAST (inserted.[ID] AS NVARCHAR(400))+N'</ID>"
    u"' NOT IN (SELECT [pk_date_src] FROM [dbo].[history_store] WHERE [table_name] = @tbl_name);  \t\tEN"
    u"D"
    ;
// State 2 marks an update. The template sets @rs to 0 before reading [record_state], because a
// SELECT that finds no row leaves the variable as it was, so 0 then means "no entry yet" and leads
// to the INSERT. An existing entry gets a new [pk_date_src] and keeps its [pk_date_dest]: a row
// moved from 5 to 8 has source 8 and destination 5, and after a further move to 9 it has source 9
// and destination 5.
const char16_t kPartUpdate[] =
    u"CREATE TRIGGER [after_update_T] ON [dbo].[T] FOR UPDATE\tAS BEGIN  SET NOCOUNT ON;\t\tDECLARE @time"
    u"_mark DATETIME; \t\tDECLARE @tbl_name NVARCHAR(400);\t\tDECLARE @rec_state int;\t\tDECLARE @pk_d_old N"
    u"VARCHAR(400);\t\tDECLARE @pk_d NVARCHAR(400);\t\tDECLARE @rs int;\t\tDECLARE @rcount int;\t\tSET @time_m"
    u"ark = DATEADD(second, 0, getdate()); \t\tSET @tbl_name = 'T'; \t\tSET @rec_state = 2; \t\tSELECT @rcou"
    u"nt = count(*) FROM inserted; \t\tIf @rcount = 1 \t\tBEGIN \t\tSELECT @pk_d_old = N'<ID>'+CAST (deleted"
    u".[ID] AS NVARCHAR(400))+N'</ID>' FROM deleted; \t\tSELECT @pk_d = N'<ID>'+CAST (inserted.[ID] AS N"
    u"VARCHAR(400))+N'</ID>' FROM inserted; \t\tSET @rs = 0; \t\tSELECT @rs = [record_state] FROM [dbo].[h"
    u"istory_store] WHERE [table_name] = @tbl_name AND [pk_date_src] = @pk_d_old; \t\tIF @rs = 0 \t\tINSER"
    u"T INTO [dbo].[history_store]([timemark],[table_name],[pk_date_src],[pk_date_dest],[record_state]"
    u")  \t\tVALUES (@time_mark, @tbl_name, @pk_d,@pk_d_old, @rec_state ); \t\tELSE \t\tUPDATE [dbo].[histor"
    u"y_store] SET [timemark] = @time_mark, [pk_date_src] = @pk_d \t\tWHERE [table_name] = @tbl_name AND"
    u" [pk_date_src] = @pk_d_old; \t\tEND \t\tELSE \t\tBEGIN \t\tUPDATE [dbo].[history_store] SET [timemark] ="
    u" I.fTimeMark, [pk_date_src] = I.fValNew\tFROM ( \t\t\t\t\t\t SELECT @time_mark AS fTimeMark, N'<ID>'+CA"
    u"ST (inserted.[ID] AS NVARCHAR(400))+N'</ID>' AS fValNew, N'<ID>'+CAST (deleted.[ID] AS NVARCHAR("
    u"400))+N'</ID>' AS fValOld FROM deleted, inserted \t\t\t\t\t\t WHERE deleted.[ID] = inserted.[ID]) I \t\t"
    u"\t\t\t\t WHERE [table_name] = @tbl_name AND [pk_date_src] = I.fValOld; \t\t\t\t\t\t INSERT INTO [dbo].[his"
    u"tory_store]([timemark],[table_name],[pk_date_src],[pk_date_dest],[record_state])  \t\t\t\t\t\t SELECT "
    u"@time_mark, @tbl_name, N'<ID>'+CAST (inserted.[ID] AS NVARCHAR(400))+N'</ID>', N'<ID>'+CAST (del"
    u"eted.[ID] AS NVARCHAR(400))+N'</ID>', @rec_state FROM deleted, inserted \t\t\t\t\t\t WHERE deleted.[ID"
    u"] = inserted.[ID] AND N'<ID>'+CAST (deleted.[ID] AS NVARCHAR(400))+N'</ID>' NOT IN (SELECT [pk_d"
    u"ate_src] FROM [dbo].[history_store] WHERE [table_name] = @tbl_name); \t\tEND \t\tEND"
    ;
// The order of the three steps matters. Entries not in state 1 go first, then keys without an
// entry get one in state 3, and state 1 entries go last. A key still in state 1 thereby blocks the
// INSERT and then disappears itself, so a row inserted and deleted again leaves no entry. With the
// last step moved before the INSERT, such a key would be recorded as a delete.
const char16_t kPartDelete[] =
    u"CREATE TRIGGER [after_drop_T] ON [dbo].[T] AFTER DELETE AS BEGIN SET NOCOUNT ON;\t\tDECLARE @time_"
    u"mark DATETIME; \t\tDECLARE @tbl_name NVARCHAR(400); \t\tDECLARE @rec_state int; \t\tSET @time_mark = D"
    u"ATEADD(second, 0, getdate()); \t\tSET @rec_state = 3; \t\tSET @tbl_name = 'T'; \t\tDELETE FROM [dbo].["
    u"history_store] WHERE [table_name] = @tbl_name AND [record_state] <> 1 AND [pk_date_src] IN (SELE"
    u"CT N'<ID>'+CAST (deleted.[ID] AS NVARCHAR(400))+N'</ID>' FROM deleted); \t\tINSERT INTO [dbo].[his"
    u"tory_store]([timemark],[table_name],[pk_date_src],[pk_date_dest],[record_state] ) SELECT @time_m"
    u"ark, @tbl_name, N'<ID>'+CAST (deleted.[ID] AS NVARCHAR(400))+N'</ID>', N'<ID>'+CAST (deleted.[ID"
    u"] AS NVARCHAR(400))+N'</ID>', @rec_state FROM deleted \t\tWHERE N'<ID>'+CAST (deleted.[ID] AS NVAR"
    u"CHAR(400))+N'</ID>' NOT IN (SELECT [pk_date_src] FROM [dbo].[history_store] WHERE [table_name] ="
    u" @tbl_name);  \t\tDELETE FROM [dbo].[history_store] WHERE [table_name] = @tbl_name AND [record_sta"
    u"te] = 1 AND [pk_date_src] IN (SELECT N'<ID>'+CAST (deleted.[ID] AS NVARCHAR(400))+N'</ID>' FROM "
    u"deleted); \t\tEND"
    ;

// The templates above hold this same text, so passing it as the time expression lets whole
// statements be compared.
const char16_t kTime[] = u"DATEADD(second, 0, getdate())";

// Must equal the key text in the templates character for character, including the blank after
// CAST. Otherwise the replacements in Mended find nothing and the templates stay as they are.
std::u16string PlainKey(const char16_t* alias) {
    return zv::Format(u"N'<ID>'+CAST (%s.[ID] AS NVARCHAR(400))+N'</ID>'", alias);
}
// The CASE is needed because joining a string with NULL yields NULL in T-SQL, which would make the
// whole key text NULL. A NULL ID gives <ID/> instead, while 7 gives <ID>7</ID>.
std::u16string NullSafeKey(const char16_t* alias) {
    return zv::Format(u"CASE WHEN %s.[ID] IS NULL THEN N'<ID/>' ELSE N'<ID>'+CAST (%s.[ID] AS NVARCHAR(400))+N'</ID>' END",
                      alias, alias);
}

// The mends every statement shares: a NULL key part has an element of its
// own and the table name is a national literal.
std::u16string Mended(std::u16string part) {
    // The NULL-safe form holds the plain form in its ELSE branch, so a text may pass through here
    // just once. A second pass would nest another CASE inside the first.
    part = zv::ReplaceAll(part, PlainKey(u"inserted"), NullSafeKey(u"inserted"));
    part = zv::ReplaceAll(part, PlainKey(u"deleted"), NullSafeKey(u"deleted"));
    // Without the N prefix the name would go through the database's code page, and characters
    // missing there would be lost before the comparison with [table_name].
    return zv::ReplaceAll(part, u"SET @tbl_name = 'T';", u"SET @tbl_name = N'T';");
}

// Each test gets a new table T whose primary key is the INT column ID. NAME is nullable and in no
// index, so it must not show up in any trigger text.
class TrackingTriggerTest : public ::testing::Test {
protected:
    // The last argument of AddColumn tells whether the column is nullable. The last two of
    // AddIndex mark a primary key and a unique index.
    void SetUp() override {
        m_info.SetName(u"T");
        AddColumn(&m_info, u"ID", u"INT", 0, 0);
        AddColumn(&m_info, u"NAME", u"NVARCHAR", 50, 1);
        AddIndex(&m_info, u"PK_T", {u"ID"}, 1, 1);
    }
    // The result points to m_info, so it must not outlive the test. Changes made to m_info later
    // are seen through it.
    zv::TrackedTable Table() { return zv::TrackedTable{u"dbo", u"T", &m_info}; }

    CZVMSSQLAzureTableInfo m_info;
};

// A key inserted again after its delete (or update) is recorded: its entry
// becomes an update, and only an insert's entry is replaced.
std::u16string ReinsertedAsUpdate(const std::u16string& keys) {
    // Here keys is a complete parenthesised SELECT, and the text ends with "; " so that the next
    // statement can follow directly. If key 7 has an entry in state 3 and is inserted again, that
    // entry goes to state 2 with a new time mark. An entry in state 1 is left for the DELETE that
    // the callers append.
    return u"UPDATE [dbo].[history_store] SET [timemark] = @time_mark, [record_state] = 2 WHERE [table_name] = "
           u"@tbl_name AND [record_state] <> 1 AND [pk_date_src] IN " +
           keys + u"; ";
}
// The old key of a deleted row that had moved keeps an entry of its own.
std::u16string KeepMovedFromKeys(const std::u16string& keys) {
    // Selects the original keys of moved rows that are now gone. If a row went from 5 to 8, its
    // entry has source 8 and destination 5, so deleting 8 yields 5. Entries whose source equals
    // their destination never moved and are left out.
    const std::u16string moved =
        u"(SELECT [pk_date_dest] FROM [dbo].[history_store] WHERE [table_name] = @tbl_name AND [record_state] <> 1 "
        u"AND [pk_date_dest] <> [pk_date_src] AND [pk_date_src] IN " +
        keys + u")";
    // Continuing with 5 and 8: if 5 has meanwhile been inserted anew (state 1), that entry becomes
    // state 2, and if 5 has no entry, one with 5 in both columns and state 3 is added. DISTINCT
    // keeps two entries with the same destination from adding the same key twice. This text must
    // stand before the statements that remove the entry of 8, because it reads the destination
    // from there.
    return u"UPDATE [dbo].[history_store] SET [timemark] = @time_mark, [record_state] = 2 WHERE [table_name] = "
           u"@tbl_name AND [record_state] = 1 AND [pk_date_src] IN " +
           moved +
           u"; \t\tINSERT INTO [dbo].[history_store]([timemark],[table_name],[pk_date_src],[pk_date_dest],"
           u"[record_state]) SELECT DISTINCT @time_mark, @tbl_name, h.[pk_date_dest], h.[pk_date_dest], 3 FROM "
           u"[dbo].[history_store] AS h WHERE h.[table_name] = @tbl_name AND h.[record_state] <> 1 AND "
           u"h.[pk_date_dest] <> h.[pk_date_src] AND h.[pk_date_src] IN " +
           keys +
           u" AND h.[pk_date_dest] NOT IN (SELECT [pk_date_src] FROM [dbo].[history_store] WHERE [table_name] = "
           u"@tbl_name); \t\t";
}

// The expected texts are made by editing the templates, and the whole statements are then
// compared, so even a changed tab or blank fails here.
TEST_F(TrackingTriggerTest, InsertAndDeleteTriggersAreTheTemplatesWithTheirMends) {
    const std::u16string inserted = u"(SELECT " + NullSafeKey(u"inserted") + u" FROM inserted)";
    const std::u16string deleted = u"(SELECT " + NullSafeKey(u"deleted") + u" FROM deleted)";
    // Begins with the two tabs that stand before the DELETE in both templates. The edits below
    // rely on that length.
    const std::u16string replaced = u"\t\tDELETE FROM [dbo].[history_store] WHERE [table_name] = @tbl_name AND ";
    std::u16string insert = Mended(kPartInsert);
    // A replacement that finds nothing would leave the text silently unchanged, so the place to be
    // edited is checked first.
    ASSERT_NE(insert.find(replaced + u"[pk_date_src] IN"), std::u16string::npos);
    // The update comes before the DELETE, and the DELETE is narrowed to state 1. For key 7 in
    // state 3, the entry becomes state 2, survives the DELETE and then keeps the INSERT's NOT IN
    // test from adding a second one. For key 7 in state 1, the entry is deleted and written anew
    // with the current time.
    insert = zv::ReplaceAll(insert, replaced + u"[pk_date_src] IN",
                            u"\t\t" + ReinsertedAsUpdate(inserted) +
                                u"DELETE FROM [dbo].[history_store] WHERE [table_name] = @tbl_name AND [record_state] "
                                u"= 1 AND [pk_date_src] IN");
    EXPECT_EQ(zv::InsertTriggerSQL(Table(), u"after_insert_T", 0, kTime), insert);

    std::u16string drop = Mended(kPartDelete);
    const std::u16string first = replaced + u"[record_state] <> 1";
    ASSERT_NE(drop.find(first), std::u16string::npos);
    // The offset 2 skips the two tabs, so the block lands right before the first DELETE. It ends
    // with two tabs of its own, which restores the spacing in front of that DELETE.
    drop.insert(drop.find(first) + 2, KeepMovedFromKeys(deleted));
    EXPECT_EQ(zv::DeleteTriggerSQL(Table(), u"after_drop_T", 0, kTime), drop);
}

TEST_F(TrackingTriggerTest, AlterFlagReplacesCreate) {
    const std::u16string sql = zv::InsertTriggerSQL(Table(), u"after_insert_T", 1, kTime);
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    EXPECT_EQ(sql.rfind(u"ALTER TRIGGER [after_insert_T] ON [dbo].[T] AFTER INSERT AS BEGIN SET NOCOUNT ON;", 0), 0u);
    // ALTER has 5 letters and CREATE has 6, so cutting them off leaves the rest of both
    // statements, which must be identical.
    EXPECT_EQ(sql.substr(5), zv::InsertTriggerSQL(Table(), u"after_insert_T", 0, kTime).substr(6));
}

// The update trigger keeps the template's single-row and several-row blocks;
// the several-row block pairs rows NULL-safely, records changed keys as a
// delete of the old and an insert of the new key, and inserts the entries of
// paired rows whose new key text has none; a single row whose new key
// already has an entry goes the several-row way. A new key whose delete is
// recorded becomes an update, and a deleted old key that a row had moved
// from keeps an entry, as in the insert and delete triggers.
TEST_F(TrackingTriggerTest, UpdateTriggerIsTheTemplateWithItsMends) {
    const std::u16string sql = zv::UpdateTriggerSQL(Table(), u"after_update_T", 0, kTime);
    const std::u16string keyIns = NullSafeKey(u"inserted");
    const std::u16string keyDel = NullSafeKey(u"deleted");
    // NULL = NULL is not true in SQL, so a plain comparison would leave a row with a NULL key
    // without its partner, and it would be taken for a deleted and a newly inserted key.
    const std::u16string join = u"(deleted.[ID] = inserted.[ID] OR (deleted.[ID] IS NULL AND inserted.[ID] IS NULL))";
    // The single-row block writes the new key as [pk_date_src] without looking for an entry
    // already there, which would clash with the store's primary key. The guard sends that case to
    // the other block. When the key is unchanged, the <> test is false and the single-row block is
    // still used.
    const std::u16string guard = u" AND NOT EXISTS (SELECT * FROM [dbo].[history_store] AS h, deleted, inserted "
                                 u"WHERE h.[table_name] = @tbl_name AND h.[pk_date_src] = " +
                                 keyIns + u" AND " + keyIns + u" <> " + keyDel + u")";
    // Keys that vanished in the update. If IDs 1 and 2 become 2 and 3, deleted holds 1 and 2 and
    // inserted holds 2 and 3: the old keys are just 1, the new keys are just 3, and 2 counts as a
    // paired row.
    const std::u16string oldKeys =
        u"(SELECT " + keyDel + u" FROM deleted WHERE NOT EXISTS (SELECT * FROM inserted WHERE " + join + u"))";
    const std::u16string newKeys =
        u"(SELECT " + keyIns + u" FROM inserted WHERE NOT EXISTS (SELECT * FROM deleted WHERE " + join + u"))";
    const std::u16string columns =
        u"[dbo].[history_store]([timemark],[table_name],[pk_date_src],[pk_date_dest],[record_state])";
    // The first half treats the old keys as the delete trigger does, the second half treats the
    // new keys as the insert trigger does. The states 3 and 1 are written as numbers because
    // @rec_state holds 2 throughout this trigger. In the example with IDs 1 and 2, key 1 ends as a
    // delete or loses its state 1 entry, and key 3 ends as an insert or, if its delete was
    // recorded, as an update.
    const std::u16string keyChanges =
        u" \t\t\t\t\t\t " + KeepMovedFromKeys(oldKeys) +
        u"DELETE FROM [dbo].[history_store] WHERE [table_name] = @tbl_name AND [record_state] <> 1 "
        u"AND [pk_date_src] IN " + oldKeys + u"; \t\t\t\t\t\t INSERT INTO " + columns +
        u"  \t\t\t\t\t\t SELECT @time_mark, @tbl_name, " + keyDel + u", " + keyDel +
        u", 3 FROM deleted WHERE NOT EXISTS (SELECT * FROM inserted WHERE " + join + u") AND " + keyDel +
        u" NOT IN (SELECT [pk_date_src] FROM [dbo].[history_store] WHERE [table_name] = @tbl_name); \t\t\t\t\t\t "
        u"DELETE FROM [dbo].[history_store] WHERE [table_name] = @tbl_name AND [record_state] = 1 AND "
        u"[pk_date_src] IN " + oldKeys + u"; \t\t\t\t\t\t " + ReinsertedAsUpdate(newKeys) +
        u"DELETE FROM [dbo].[history_store] WHERE [table_name] = @tbl_name AND [record_state] = 1 AND "
        u"[pk_date_src] IN " + newKeys + u"; \t\t\t\t\t\t INSERT INTO " + columns +
        u"  \t\t\t\t\t\t SELECT @time_mark, @tbl_name, " + keyIns + u", " + keyIns +
        u", 1 FROM inserted WHERE NOT EXISTS (SELECT * FROM deleted WHERE " + join + u") AND " + keyIns +
        u" NOT IN (SELECT [pk_date_src] FROM [dbo].[history_store] WHERE [table_name] = @tbl_name);";

    std::u16string expected = Mended(kPartUpdate);
    expected = zv::ReplaceAll(expected, u"SET @tbl_name = 'T';", u"SET @tbl_name = N'T';");
    // The NULL-safe join contains the plain comparison it replaces, so this may run just once, and
    // before keyChanges is inserted, whose joins are already in their final form.
    expected = zv::ReplaceAll(expected, u"deleted.[ID] = inserted.[ID]", join);
    // The guard joins the condition of the IF, so both the row count and the free new key are
    // needed for the single-row block.
    expected = zv::ReplaceAll(expected, u"If @rcount = 1 ", u"If @rcount = 1" + guard + u" ");
    // The paired rows' insert asks whether the new key text has an entry.
    expected = zv::ReplaceAll(expected, join + u" AND " + keyDel + u" NOT IN", join + u" AND " + keyIns + u" NOT IN");
    const std::u16string tail = u" \t\tEND \t\tEND";
    // The two ENDs close the several-row block and the trigger. The insertion below counts back
    // from the end of the text, so it is right just when the text ends this way.
    ASSERT_EQ(expected.substr(expected.size() - tail.size()), tail);
    // Placed in front of both ENDs, the key changes belong to the several-row block and do not run
    // for a single row handled by the first block.
    expected.insert(expected.size() - tail.size(), keyChanges);
    EXPECT_EQ(sql, expected);
}

// The name becomes part of the test's name, so it must be unique within the suite and consist of
// letters, digits and underscores.
struct KeyCase {
    const char* name;
    std::vector<std::pair<const char16_t*, const char16_t*>> columns;  // name, type (length 20)
    std::u16string expected;                                           // for "inserted"
};

class TrackingKeyTest : public ::testing::TestWithParam<KeyCase> {};

// The fields are appended to the index in the order of the columns, and the parts of a composite
// key text are expected in that same order.
TEST_P(TrackingKeyTest, KeyExpressionPerColumnType) {
    CZVMSSQLAzureTableInfo info;
    info.SetName(u"K");
    auto* index = new CZVMSSQLAzureIndexInfo();
    index->SetName(u"PK_K");
    index->SetPrimaryKey(1);
    index->SetUnique(1);
    for (const auto& [name, type] : GetParam().columns) {
        AddColumn(&info, name, type, 20, 0);
        auto* entry = new CZVMSSQLAzureIndexFieldInfo();
        entry->FieldName = name;
        index->fields.push_back(entry);
    }
    info.AddIndex(index);
    EXPECT_EQ(zv::TrackingKeyExpression(zv::TrackedTable{u"dbo", u"K", &info}, u"inserted"), GetParam().expected);
}

// A key part's element: <c>value</c>, or <c/> when the part is NULL.
std::u16string Element(const char16_t* name, const char16_t* alias, const std::u16string& value) {
    // Column names go in as they are, without doubling brackets or quotes. A name that needs
    // doubling, such as O'Brien], must therefore have its expected text written out in full.
    return zv::Format(u"CASE WHEN %s.[%s] IS NULL THEN N'<%s/>' ELSE N'<%s>'+%s+N'</%s>' END", alias, name, name, name,
                      value, name);
}

// The conversions keep different keys different. A plain CAST of a DATETIME drops the seconds and
// one of a FLOAT keeps about six digits, so two rows could share a key text; style 126 writes the
// ISO form with fractions and style 3 writes 17 digits. Style 1 writes binary as hexadecimal with
// a leading 0x, which is the form the key values are read back from.
INSTANTIATE_TEST_SUITE_P(
    Types, TrackingKeyTest,
    ::testing::Values(
        KeyCase{"SingleInt", {{u"ID", u"INT"}}, Element(u"ID", u"inserted", u"CAST (inserted.[ID] AS NVARCHAR(400))")},
        KeyCase{"CompositeIntAndText",
                {{u"ID", u"INT"}, {u"CODE", u"NVARCHAR"}},
                Element(u"ID", u"inserted", u"CAST (inserted.[ID] AS NVARCHAR(400))") + u"+" +
                    Element(u"CODE", u"inserted", u"CAST (inserted.[CODE] COLLATE DATABASE_DEFAULT AS NVARCHAR(400))")},
        KeyCase{"UniqueIdentifierInBraces",
                {{u"G", u"uniqueidentifier"}},
                Element(u"G", u"inserted", u"N'{'+CAST (inserted.[G] AS NVARCHAR(400))+N'}'")},
        KeyCase{"DatetimeKeepsMilliseconds",
                {{u"AT", u"DATETIME"}},
                Element(u"AT", u"inserted", u"CONVERT(NVARCHAR(400), inserted.[AT], 126)")},
        KeyCase{"Datetime2KeepsEveryDigit",
                {{u"AT", u"datetime2"}},
                Element(u"AT", u"inserted", u"CONVERT(NVARCHAR(400), inserted.[AT], 126)")},
        KeyCase{"FloatKeepsEveryDigit",
                {{u"F", u"FLOAT"}},
                Element(u"F", u"inserted", u"CONVERT(NVARCHAR(400), inserted.[F], 3)")},
        KeyCase{"BinaryAsHexadecimal",
                {{u"B", u"VARBINARY"}},
                Element(u"B", u"inserted", u"CONVERT(NVARCHAR(400), inserted.[B], 1)")},
        KeyCase{"QuotesInColumnNames",
                {{u"O'Brien]", u"INT"}},
                u"CASE WHEN inserted.[O'Brien]]] IS NULL THEN N'<O''Brien]/>' ELSE N'<O''Brien]>'+CAST "
                u"(inserted.[O'Brien]]] AS NVARCHAR(400))+N'</O''Brien]>' END"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The same table gains its indexes step by step, so the order of the calls is part of the test: no
// index, a plain one, a unique one, then a primary key.
TEST(TrackingKeyChoice, PrimaryKeyBeforeUniqueIndexAndNoKeyRefused) {
    CZVMSSQLAzureTableInfo info;
    AddColumn(&info, u"A", u"INT", 0, 0);
    AddColumn(&info, u"B", u"INT", 0, 0);
    // Holds a pointer to info, so the indexes added below take effect without building it again.
    const zv::TrackedTable t{u"dbo", u"T", &info};
    EXPECT_THROW(zv::TrackingKeyExpression(t, u"inserted"), CZVMSSQLAzureException);
    EXPECT_THROW(zv::InsertTriggerSQL(t, u"after_insert_T", 0, kTime), CZVMSSQLAzureException);
    AddIndex(&info, u"IX_A", {u"A"}, 0, 0);
    EXPECT_THROW(zv::TrackingKeyJoin(t), CZVMSSQLAzureException) << "a plain index is no key";
    AddIndex(&info, u"UQ_B", {u"B"}, 0, 1);
    EXPECT_EQ(zv::TrackingKeyExpression(t, u"d"), Element(u"B", u"d", u"CAST (d.[B] AS NVARCHAR(400))"));
    // The primary key is added last and the unique index on B is still there, so the change from B
    // to A shows that the kind of index decides and not its position.
    AddIndex(&info, u"PK_A", {u"A"}, 1, 1);
    EXPECT_EQ(zv::TrackingKeyExpression(t, u"d"), Element(u"A", u"d", u"CAST (d.[A] AS NVARCHAR(400))"));
    // Written as try and catch because the message is checked as well. FAIL() records the failure
    // and returns from the test, so it does not end up in the catch block.
    try {
        CZVMSSQLAzureTableInfo bare;
        AddColumn(&bare, u"A", u"INT", 0, 0);
        zv::TrackingKeyColumns(zv::TrackedTable{u"sales", u"Log", &bare});
        FAIL();
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_NE(e.GetErrString().find(u"[sales].[Log] has no primary key and no unique index"), std::u16string::npos)
            << zv::ToUtf8(e.GetErrString());
    }
}

// The parts are joined with AND in index order. A is declared NOT NULL and still gets the NULL
// comparison, so the text does not depend on whether a column is nullable.
TEST(TrackingKeyChoice, CompositeJoinIsNullSafe) {
    CZVMSSQLAzureTableInfo info;
    AddColumn(&info, u"A", u"INT", 0, 0);
    AddColumn(&info, u"B", u"NVARCHAR", 10, 1);
    AddIndex(&info, u"UQ", {u"A", u"B"}, 0, 1);
    EXPECT_EQ(zv::TrackingKeyJoin(zv::TrackedTable{u"dbo", u"T", &info}),
              u"(deleted.[A] = inserted.[A] OR (deleted.[A] IS NULL AND inserted.[A] IS NULL)) AND (deleted.[B] = "
              u"inserted.[B] OR (deleted.[B] IS NULL AND inserted.[B] IS NULL))");
}

// The table name is kept as a bare pointer, so the text behind it must live as long as the
// registered cases.
struct StoreCase {
    const char* name;
    const char16_t* table;
    const char16_t* keyType;
    long keyLength;
    // In order: the length of the store's table name column, the lengths of its two key text
    // columns, and the collation of the key texts. All zero with an empty collation stands for a
    // store that does not exist.
    zv::HistoryStoreFacts store;
    bool trackable;
    // Collations of the table's columns by name. Cases in which they play no part leave the list
    // empty.
    std::vector<zv::ColumnCollation> collations = {};
};

class TrackableTest : public ::testing::TestWithParam<StoreCase> {};

// The key column is named ID in each case, so a collation listed for another column, such as NOTE,
// must not affect the result.
TEST_P(TrackableTest, RefusedUnlessEveryKeyFitsTheStore) {
    const StoreCase& c = GetParam();
    CZVMSSQLAzureTableInfo info;
    AddColumn(&info, u"ID", c.keyType, c.keyLength, 0);
    AddIndex(&info, u"PK", {u"ID"}, 1, 1);
    const zv::TrackedTable t{u"dbo", c.table, &info};
    if (c.trackable) {
        EXPECT_NO_THROW(zv::CheckTrackable(t, c.store, c.collations));
    } else {
        EXPECT_THROW(zv::CheckTrackable(t, c.store, c.collations), CZVMSSQLAzureException);
    }
}

// Kept at namespace scope because the cases below store their c_str(). 128 characters is the
// longest identifier the server allows, and 51 is one more than the 50-character name column of
// the case that uses it.
const std::u16string kLongName(128, u'n');
const std::u16string kName51(51, u'n');

// Two limits apply. The key text with its tags must fit the key columns: 50 characters of text
// plus 9 make 59, too many for a column of 50. Name and key text together must fit the index key,
// at two bytes a character: 128 characters take 256 bytes, which leaves 644 bytes or 322
// characters, and 320 + 9 = 329 is over that.
INSTANTIATE_TEST_SUITE_P(
    Stores, TrackableTest,
    ::testing::Values(
        StoreCase{"IntKeyInTheStoreTheLibraryCreates", u"T", u"INT", 0, {128, 400, 400, u"Latin1_General_BIN2"}, true},
        StoreCase{"NoStore", u"T", u"INT", 0, {0, 0, 0, u""}, false},
        // <ID></ID> is 9 characters: 391 of text fit, 392 do not.
        StoreCase{"TextKeyThatJustFits", u"T", u"NVARCHAR", 391, {128, 400, 400, u""}, true},
        StoreCase{"TextKeyOneTooLong", u"T", u"NVARCHAR", 392, {128, 400, 400, u""}, false},
        StoreCase{"MaxKeyHasNoBound", u"T", u"NVARCHAR", -1, {128, 400, 400, u""}, false},
        StoreCase{"NarrowKeyColumns", u"T", u"NVARCHAR", 50, {128, 50, 50, u""}, false},
        StoreCase{"NameLongerThanAnOldStoresColumn", kName51.c_str(), u"INT", 0, {50, 400, 400, u""}, false},
        StoreCase{"TheHistoryStoreItself", u"History_Store", u"INT", 0, {128, 400, 400, u""}, false},
        StoreCase{"LongestNameWithAnIntKey", kLongName.c_str(), u"INT", 0, {128, 400, 400, u""}, true},
        // 128 name characters leave 322 of the 900-byte index key for the key text.
        StoreCase{"LongestNameWithALongTextKey", kLongName.c_str(), u"NVARCHAR", 320, {128, 400, 400, u""}, false},
        // A store made before its key texts were binary tracks the keys it
        // compares as the table does, and no others.
        StoreCase{"KeyInTheOldStoresCollation", u"T", u"NVARCHAR", 20, {128, 400, 400, u"SQL_Latin1_General_CP1_CI_AS"},
                  true, {{u"id", u"sql_latin1_general_cp1_ci_as"}}},
        StoreCase{"CaseSensitiveKeyInAnOldStore", u"T", u"NVARCHAR", 20, {128, 400, 400, u"SQL_Latin1_General_CP1_CI_AS"},
                  false, {{u"ID", u"Latin1_General_CS_AS"}}},
        StoreCase{"CaseSensitiveKeyInABinaryStore", u"T", u"NVARCHAR", 20, {128, 400, 400, u"bbf_unicode_bin2"}, true,
                  {{u"ID", u"Latin1_General_CS_AS"}}},
        StoreCase{"OnlyKeyColumnsCount", u"T", u"NVARCHAR", 20, {128, 400, 400, u"SQL_Latin1_General_CP1_CI_AS"}, true,
                  {{u"NOTE", u"Latin1_General_CS_AS"}}}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// The offset is what must be added to the server's clock to get local time: 11:58:30 plus 90
// seconds is 12:00:00. OLE dates count in days, so 90 seconds is a fraction of about 0.00104, and
// the result has to be rounded to come out as exactly 90.
TEST(TrackingClock, OffsetIsLocalMinusServerInWholeSeconds) {
    double local = 0.0;
    // Stops the test when the date is not parsed, since each offset below is measured from it.
    ASSERT_TRUE(zv::ParseOleDate(u"2024-03-01 12:00:00", local));
    EXPECT_EQ(zv::ClockOffsetSeconds(u"2024-03-01 11:58:30", local), 90) << "server 90 s behind";
    EXPECT_EQ(zv::ClockOffsetSeconds(u"2024-03-01 12:01:30", local), -90) << "server 90 s ahead";
    EXPECT_EQ(zv::ClockOffsetSeconds(u"2024-03-01 12:00:00", local), 0);
    EXPECT_EQ(zv::ClockOffsetSeconds(u"2024-02-29 12:00:00", local), 86400) << "across a leap day";
    EXPECT_EQ(zv::TimeExpression(90), u"DATEADD(second, 90, getdate())");
    // A negative offset goes into DATEADD with its sign, so one expression serves a server clock
    // that is behind or ahead.
    EXPECT_EQ(zv::TimeExpression(-90), u"DATEADD(second, -90, getdate())");
}

// Covers an empty text, a word, and a text of the right shape with a month 13.
TEST(TrackingClock, ServerTimeThatIsNoDateIsReported) {
    for (const char16_t* text : {u"", u"yesterday", u"2024-13-01 00:00:00"}) {
        EXPECT_THROW(zv::ClockOffsetSeconds(text, 45000.0), CZVMSSQLAzureException) << zv::ToUtf8(text);
    }
}

TEST(TrackingTriggerNames, ExistenceTestAndDropAreSchemaQualifiedAndQuoted) {
    // Asking by parent_id limits the answer to triggers of this table, so a trigger of the same
    // name on another table does not count.
    EXPECT_EQ(zv::TriggerExistsSQL(u"sales", u"Orders", u"after_insert_Orders"),
              u"SELECT name FROM sys.triggers WHERE parent_id = OBJECT_ID(N'[sales].[Orders]') AND name = "
              u"N'after_insert_Orders'");
    EXPECT_EQ(zv::DropTriggerSQL(u"sales", u"after_insert_Orders"),
              u"IF OBJECT_ID(N'[sales].[after_insert_Orders]', N'TR') IS NOT NULL\t\tDROP TRIGGER "
              u"[sales].[after_insert_Orders]");
    // Two quotings are stacked here. Inside brackets a ] is doubled, so O]' becomes [O]]'], and
    // since that name stands within a string literal its quote is doubled too, giving [O]]'']. The
    // trigger name is compared with a plain column value, so it has its quotes doubled and no
    // brackets.
    EXPECT_EQ(zv::TriggerExistsSQL(u"s'x", u"O]'", u"t'"),
              u"SELECT name FROM sys.triggers WHERE parent_id = OBJECT_ID(N'[s''x].[O]]'']') AND name = N't'''");
    // The name appears twice with different quoting: within the literal for OBJECT_ID the quote is
    // doubled, in the DROP itself it is not.
    EXPECT_EQ(zv::DropTriggerSQL(u"s", u"a]'b"), u"IF OBJECT_ID(N'[s].[a]]''b]', N'TR') IS NOT NULL\t\tDROP TRIGGER [s].[a]]'b]");
}

TEST(TrackingTriggerNames, TableAndTriggerNamesAreQuotedInTheStatements) {
    CZVMSSQLAzureTableInfo info;
    AddColumn(&info, u"ID", u"INT", 0, 0);
    AddIndex(&info, u"PK", {u"ID"}, 1, 1);
    const std::u16string sql =
        zv::InsertTriggerSQL(zv::TrackedTable{u"s]", u"O'Neil]", &info}, u"after_insert_O'Neil]", 0, kTime);
    // The three closing brackets are the doubled ] of the name followed by the delimiter.
    EXPECT_EQ(sql.rfind(u"CREATE TRIGGER [after_insert_O'Neil]]] ON [s]]].[O'Neil]]] AFTER INSERT", 0), 0u);
    EXPECT_NE(sql.find(u"SET @tbl_name = N'O''Neil]';"), std::u16string::npos);
    // The store is addressed in the schema of the tracked table, with the same bracket quoting.
    EXPECT_NE(sql.find(u"DELETE FROM [s]]].[history_store] WHERE"), std::u16string::npos);
}

// Under a store whose key texts compare binary, every trigger is the same
// statement with each key expression collated binary, so that 'A' and 'a'
// of a case-sensitive key are two entries, and rows pair on equal key texts.
using TriggerBuilder = std::u16string (*)(const zv::TrackedTable&, std::u16string_view, int, std::u16string_view);

// The fixture supplies the table and WithParamInterface the parameter. TestWithParam would not do
// here, because it brings in ::testing::Test a second time.
class BinaryKeysTest : public TrackingTriggerTest, public ::testing::WithParamInterface<TriggerBuilder> {};

// The expected statement is derived from the one without binary keys, so the test fails if the
// binary form differs anywhere but in its key expressions and join.
TEST_P(BinaryKeysTest, EveryKeyExpressionIsCollatedBinary) {
    zv::TrackedTable binary = Table();
    binary.binaryKeys = true;
    const std::u16string plain = GetParam()(Table(), u"tr", 0, kTime);
    std::u16string expected = plain;
    for (const char16_t* alias : {u"inserted", u"deleted"}) {
        const std::u16string key = zv::TrackingKeyExpression(Table(), alias);
        // COLLATE binds more tightly than +, so without the parentheses it would apply just to the
        // last part of a composite key.
        EXPECT_EQ(zv::TrackingKeyExpression(binary, alias), u"(" + key + u") COLLATE Latin1_General_BIN2");
        expected = zv::ReplaceAll(expected, key, u"(" + key + u") COLLATE Latin1_General_BIN2");
    }
    const std::u16string join = zv::TrackingKeyJoin(binary);
    // Rows now pair on their key texts. No NULL comparison is needed, because a NULL part is
    // written as an empty element and the key text itself is not NULL.
    EXPECT_EQ(join, zv::TrackingKeyExpression(binary, u"deleted") + u" = " + zv::TrackingKeyExpression(binary, u"inserted"));
    expected = zv::ReplaceAll(expected, zv::TrackingKeyJoin(Table()), join);
    // Makes sure the replacements changed something. If they had not, the last check would accept
    // a builder that ignores binaryKeys.
    ASSERT_NE(expected, plain);
    EXPECT_EQ(GetParam()(binary, u"tr", 0, kTime), expected);
}

// The insert trigger uses neither the deleted key nor the join, and the delete trigger uses
// neither the inserted key nor the join, so those replacements leave them unchanged.
INSTANTIATE_TEST_SUITE_P(Triggers, BinaryKeysTest,
                         ::testing::Values(&zv::InsertTriggerSQL, &zv::UpdateTriggerSQL, &zv::DeleteTriggerSQL));

TEST(TrackingStore, BinaryCollationsAreKnownByTheirNames) {
    // Case and a trailing blank make no difference, and both endings, BIN and BIN2, count.
    for (const char16_t* name : {u"Latin1_General_BIN2", u"latin1_general_bin", u"bbf_unicode_bin2", u"SQL_Latin1_General_CP437_BIN "})
        EXPECT_TRUE(zv::IsBinaryCollation(name)) << zv::ToUtf8(name);
    // A case-sensitive collation is not binary, and BIN2 must stand at the end of the name.
    for (const char16_t* name : {u"", u"SQL_Latin1_General_CP1_CI_AS", u"Latin1_General_CS_AS", u"bbf_unicode_cp1_ci_as",
                                 u"Latin1_General_BIN2_X"})
        EXPECT_FALSE(zv::IsBinaryCollation(name)) << zv::ToUtf8(name);
}

TEST(TrackingStore, CreatedWithBinaryKeyTextColumns) {
    CZVMSSQLAzureTableInfo store;
    store.SetName(u"history_store");
    AddColumn(&store, u"timemark", u"DATETIME", 0, 0);
    AddColumn(&store, u"record_state", u"SMALLINT", 0, 0);
    AddColumn(&store, u"table_name", u"NVARCHAR", 128, 0);
    AddColumn(&store, u"pk_date_src", u"NVARCHAR", 400, 0);
    AddColumn(&store, u"pk_date_dest", u"NVARCHAR", 400, 0);
    // One entry per table and source key. This is the uniqueness the triggers respect with their
    // NOT IN tests before each INSERT.
    AddIndex(&store, u"primary", {u"table_name", u"pk_date_src"}, 1, 1);
    // The key clause is the one AddTableEx writes for the description.
    auto* key = static_cast<CZVMSSQLAzureIndexInfo*>(store.indexes.back());
    // The binary collation belongs to the two key text columns, while the table name column stays
    // without one.
    EXPECT_EQ(zv::HistoryStoreSQL(u"s]", store),
              u"CREATE TABLE [s]]].[history_store] ([timemark] DATETIME NOT NULL, [record_state] SMALLINT NOT NULL, "
              u"[table_name] NVARCHAR(128) NOT NULL, [pk_date_src] NVARCHAR(400) COLLATE Latin1_General_BIN2 NOT "
              u"NULL, [pk_date_dest] NVARCHAR(400) COLLATE Latin1_General_BIN2 NOT NULL, " +
                  key->BuildIndexInfo() + u")");
    // The comparison above takes the key clause from BuildIndexInfo itself, so its essential text
    // is checked here on its own.
    EXPECT_NE(key->BuildIndexInfo().find(u"PRIMARY KEY  CLUSTERED  ([table_name],[pk_date_src])"), std::u16string::npos);
    AddIndex(&store, u"IX_time", {u"timemark"}, 0, 0);
    EXPECT_THROW(zv::HistoryStoreSQL(u"dbo", store), CZVMSSQLAzureException) << "only its primary key is written";
}

struct ParseCase {
    const char* name;
    std::vector<std::u16string> columns;
    std::u16string text;
    std::vector<zv::TrackingKeyPart> parts;  // empty: the text is refused
};

class ParseKeyTest : public ::testing::TestWithParam<ParseCase> {};

// A readable text has at least one part, so an empty list of parts is free to mark the texts that
// must be refused.
TEST_P(ParseKeyTest, KeyTextsReadBackWithTheirNullParts) {
    const ParseCase& c = GetParam();
    if (c.parts.empty()) {
        EXPECT_THROW(zv::ParseTrackingKey(c.text, c.columns), CZVMSSQLAzureException);
        return;
    }
    EXPECT_EQ(zv::ParseTrackingKey(c.text, c.columns), c.parts);
}

// An optional without a value stands for NULL, which keeps it apart from the empty text u"".
const std::optional<std::u16string> kNull;

// Values are stored without escaping, so the known column order decides where one ends. In
// <a>1</a>2</a><b>3</b> the first </a> is followed by 2 and belongs to the value, while the second
// is followed by the opening of b and ends it. The last value runs to the closing tag at the end
// of the text, which gives x</b> for <b>x</b></b>. Column names are compared with case, so <ID>
// does not match id.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseKeyTest,
    ::testing::Values(
        ParseCase{"SingleValue", {u"id"}, u"<id>7</id>", {{u"id", u"7"}}},
        ParseCase{"NullAndEmptyTextAreTwoKeys", {u"id", u"c"}, u"<id>7</id><c/>", {{u"id", u"7"}, {u"c", kNull}}},
        ParseCase{"EmptyText", {u"id", u"c"}, u"<id>7</id><c></c>", {{u"id", u"7"}, {u"c", u""}}},
        ParseCase{"NullFirst", {u"a", u"b"}, u"<a/><b>x</b>", {{u"a", kNull}, {u"b", u"x"}}},
        ParseCase{"EveryPartNull", {u"a", u"b"}, u"<a/><b/>", {{u"a", kNull}, {u"b", kNull}}},
        ParseCase{"ValueThatLooksLikeMarkup", {u"a", u"b"}, u"<a><a/></a><b>x</b></b>",
                  {{u"a", u"<a/>"}, {u"b", u"x</b>"}}},
        ParseCase{"ValueWithTheNextOpeningInside", {u"a", u"b"}, u"<a>1</a>2</a><b>3</b>",
                  {{u"a", u"1</a>2"}, {u"b", u"3"}}},
        ParseCase{"NamesAsWritten", {u"O'Brien]"}, u"<O'Brien]>x</O'Brien]>", {{u"O'Brien]", u"x"}}},
        ParseCase{"OtherColumn", {u"id"}, u"<ID>7</ID>", {}},
        ParseCase{"MissingPart", {u"id", u"c"}, u"<id>7</id>", {}},
        ParseCase{"TrailingText", {u"id"}, u"<id>7</id>x", {}},
        ParseCase{"Unclosed", {u"id"}, u"<id>7", {}},
        ParseCase{"Empty", {u"id"}, u"", {}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(TrackingKeyRead, TheTableNamesItsKeyColumns) {
    CZVMSSQLAzureTableInfo info;
    AddColumn(&info, u"A", u"INT", 0, 0);
    AddColumn(&info, u"B", u"NVARCHAR", 10, 1);
    // The index names B before A although the table has them the other way round, so the expected
    // parts show that the index sets the order.
    AddIndex(&info, u"UQ", {u"B", u"A"}, 0, 1);
    EXPECT_EQ(zv::ParseTrackingKey(u"<B/><A>1</A>", zv::TrackedTable{u"dbo", u"T", &info}),
              (std::vector<zv::TrackingKeyPart>{{u"B", kNull}, {u"A", u"1"}}));
}

// The values a recordset's row takes for the key of a history entry.
TEST(TrackingKeyRead, ValuesAreTypedByTheirColumnsAndNullStaysNull) {
    CZVMSSQLAzureTableInfo info;
    AddColumn(&info, u"ID", u"INT", 0, 0);
    AddColumn(&info, u"C", u"NVARCHAR", 10, 1);
    AddColumn(&info, u"B", u"VARBINARY", 8, 1);
    AddColumn(&info, u"AT", u"DATETIME", 0, 1);
    AddIndex(&info, u"UQ", {u"ID", u"C", u"B", u"AT"}, 0, 1);
    const zv::TrackedTable t{u"dbo", u"T", &info};

    // One value per key column in index order. The binary digits mix upper and lower case, and the
    // date has the T form that style 126 writes.
    std::vector<CZVVariant> v =
        zv::TrackingKeyValues(u"<ID>7</ID><C/><B>0x0aFF</B><AT>2024-01-02T03:04:05.123</AT>", t);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FALSE(v[0].IsNull());
    EXPECT_EQ(v[0].GetType(), dtNumber);
    EXPECT_EQ(v[0].GetStringValue(), u"7");
    EXPECT_TRUE(v[1].IsNull()) << "<C/> is NULL";
    // A NULL value still carries the type of its column.
    EXPECT_EQ(v[1].GetType(), dtString);
    int length = 0;
    const unsigned char* bytes = v[2].GetBinary(length);
    // Four hexadecimal digits make two bytes; the 0x in front is not counted.
    ASSERT_EQ(length, 2);
    EXPECT_EQ(bytes[0], 0x0a);
    EXPECT_EQ(bytes[1], 0xff);
    EXPECT_EQ(v[3].GetType(), dtDateTime);
    // The T is replaced by a blank and the milliseconds are kept, so the value still identifies
    // the same row.
    EXPECT_EQ(v[3].GetStringValue(), u"2024-01-02 03:04:05.123");

    v = zv::TrackingKeyValues(u"<ID>7</ID><C></C><B/><AT/>", t);
    EXPECT_FALSE(v[1].IsNull()) << "<C></C> is the empty text";
    EXPECT_EQ(v[1].GetStringValue(), u"");
    EXPECT_TRUE(v[2].IsNull());
    EXPECT_TRUE(v[3].IsNull());

    // In turn: an odd number of hexadecimal digits, a missing 0x, characters that are not
    // hexadecimal, and a text without the part for B.
    for (const char16_t* bad : {u"<ID>7</ID><C/><B>0x0</B><AT/>", u"<ID>7</ID><C/><B>ab</B><AT/>",
                                u"<ID>7</ID><C/><B>0xzz</B><AT/>", u"<ID>7</ID><C/><AT/>"})
        EXPECT_THROW(zv::TrackingKeyValues(bad, t), CZVMSSQLAzureException) << zv::ToUtf8(bad);
}

}  // namespace
