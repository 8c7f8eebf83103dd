#include <gtest/gtest.h>

#include <climits>

#include "AdoTestSupport.h"

using adotest::ErrorOf;
using adotest::Text;
using zvtest::ResultSet;

namespace {

class AdoRecordset : public ::testing::Test, protected adotest::ScriptedFixture {
protected:
    void SetUp() override {
        provider->ExpectQuery(u"SELECT * FROM [dbo].[people]",
                              ResultSet()
                                  .KeyColumn(u"id", adInteger)
                                  .Column(u"Name", adVarWChar, 50)
                                  .Column(u"age", adInteger)
                                  .Column(u"born", adDBTimeStamp)
                                  .BaseTable(u"dbo", u"people")
                                  .Row({1, u"Anna", 31, ZVAdoValue::FromDate(36526.0)})    // 2000-01-01
                                  .Row({2, u"bert", 17, ZVAdoValue::FromDate(40179.5)})    // 2010-01-01 12:00
                                  .Row({3, u"Carl O'Neil", ZVAdoValue::Null(), ZVAdoValue::Null()})
                                  .Row({4, u"anders", 45, ZVAdoValue::FromDate(29221.0)}));  // 1980-01-01
        rs.Open(u"[dbo].[people]", connection, adOpenKeyset, adLockOptimistic, adCmdTable);
    }

    std::vector<std::u16string> Names() {
        std::vector<std::u16string> out;
        if (rs.GetRecordCount() == 0) return out;
        rs.MoveFirst();
        while (!rs.IsEOF()) {
            out.push_back(Text(rs, u"name"));
            rs.MoveNext();
        }
        return out;
    }

    ZVAdoRecordset rs;
};

TEST_F(AdoRecordset, OpenReadsTheWholeResult) {
    EXPECT_EQ(provider->StatementTexts(), std::vector<std::u16string>{u"SELECT * FROM [dbo].[people]"});
    EXPECT_EQ(rs.GetState(), adStateOpen);
    EXPECT_EQ(rs.GetRecordCount(), 4);
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetFields().GetCount(), 4);
    EXPECT_EQ(rs.GetFields().GetItem(1).GetName(), u"Name");
    EXPECT_EQ(rs.GetFields().GetItem(0).GetType(), adInteger);
    EXPECT_TRUE(rs.GetFields().GetItem(0).GetAttributes() & adFldKeyColumn);
}

TEST_F(AdoRecordset, MovesAndPositionFlags) {
    EXPECT_EQ(rs.GetFields().GetItem(u"ID").GetValue().GetI4(), 1);  // names without regard to case
    rs.MoveNext();
    EXPECT_EQ(rs.GetFields().GetItem(ZVAdoValue(u"id")).GetValue().GetI4(), 2);
    rs.MoveLast();
    EXPECT_EQ(rs.GetAbsolutePosition(), 4);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_EQ(ErrorOf([&] { rs.MoveNext(); }), zv::AdoErrorCode(adErrNoCurrentRecord));
    EXPECT_EQ(ErrorOf([&] { rs.GetFields().GetItem(0).GetValue(); }), zv::AdoErrorCode(adErrNoCurrentRecord));
    rs.Move(-2);
    EXPECT_EQ(rs.GetFields().GetItem(0).GetValue().GetI4(), 3);
    rs.Move(-10);  // stops before the first row
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_EQ(ErrorOf([&] { rs.MovePrevious(); }), zv::AdoErrorCode(adErrNoCurrentRecord));
    rs.Move(2);
    EXPECT_EQ(rs.GetFields().GetItem(0).GetValue().GetI4(), 2);
    rs.Move(10);
    EXPECT_TRUE(rs.IsEOF());
    rs.MoveFirst();
    EXPECT_EQ(rs.GetAbsolutePosition(), 1);
    // Position arithmetic saturates instead of overflowing.
    rs.MoveNext();
    rs.Move(LONG_MAX);
    EXPECT_TRUE(rs.IsEOF());
    rs.Move(LONG_MIN);
    EXPECT_TRUE(rs.IsBOF());
    rs.Move(LONG_MAX);
    EXPECT_TRUE(rs.IsEOF());
}

TEST_F(AdoRecordset, FieldLookupFailures) {
    std::u16string text;
    EXPECT_EQ(ErrorOf([&] { rs.GetFields().GetItem(u"nope"); }, &text), zv::AdoErrorCode(adErrItemNotFound));
    EXPECT_NE(text.find(u"nope"), std::u16string::npos);
    EXPECT_EQ(ErrorOf([&] { rs.GetFields().GetItem(4); }), zv::AdoErrorCode(adErrItemNotFound));
    EXPECT_EQ(ErrorOf([&] { rs.GetFields().GetItem(-1); }), zv::AdoErrorCode(adErrItemNotFound));
    EXPECT_EQ(rs.GetFields().Find(u"AGE"), 2);
    // The in-place read fails as the field collection does, and at EOF.
    EXPECT_EQ(ErrorOf([&] { rs.GetValueRef(4); }), zv::AdoErrorCode(adErrItemNotFound));
    EXPECT_EQ(ErrorOf([&] { rs.GetValueRef(-1); }), zv::AdoErrorCode(adErrItemNotFound));
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
        for (long i = 0; i < rs.GetFields().GetCount(); ++i) EXPECT_EQ(rs.GetValueRef(i), rs.GetFields().GetItem(i).GetValue());
    EXPECT_EQ(ErrorOf([&] { rs.GetValueRef(0); }), zv::AdoErrorCode(adErrNoCurrentRecord));
}

TEST_F(AdoRecordset, FilterForms) {
    struct Case {
        const char16_t* filter;
        std::vector<std::u16string> names;
    } cases[] = {
        {u"name= 'anna'", {u"Anna"}},  // text compares without regard to case
        {u"Name = 'Carl O''Neil'", {u"Carl O'Neil"}},
        {u"age > 20", {u"Anna", u"anders"}},
        {u"age >= 31 AND age <= 45", {u"Anna", u"anders"}},
        {u"age < 31", {u"bert"}},
        {u"age <> 31", {u"bert", u"anders"}},  // NULL matches no comparison
        {u"age = NULL", {u"Carl O'Neil"}},
        {u"age <> NULL", {u"Anna", u"bert", u"anders"}},
        {u"name LIKE 'a*'", {u"Anna", u"anders"}},
        {u"name LIKE '%er%'", {u"bert", u"anders"}},
        {u"name like '*l'", {u"Carl O'Neil"}},
        {u"name LIKE 'a%s'", {u"anders"}},
        {u"(age < 20 OR age > 40) AND name LIKE 'b*'", {u"bert"}},
        {u"age < 20 OR age > 40 AND name LIKE 'b*'", {u"bert"}},  // AND binds closer than OR
        {u"age < 20 OR (age > 40 AND name LIKE 'a*')", {u"bert", u"anders"}},
        {u"[Name] = 'bert'", {u"bert"}},
        {u"born >= #2000-01-01# AND born < '2010-06-01'", {u"Anna", u"bert"}},
        {u"born = #2010-01-01 12:00:00#", {u"bert"}},
        {u"born < #1/1/2000#", {u"anders"}},
        {u"born = #1/1/2010 12:00:00#", {u"bert"}},
        {u"id = 1.0", {u"Anna"}},
        {u"id = TRUE OR id = false", {u"Anna"}},
        {u"name = 'nobody'", {}},
    };
    for (const auto& c : cases) {
        rs.SetFilter(c.filter);
        EXPECT_EQ(rs.GetFilter(), c.filter);
        EXPECT_EQ(rs.GetRecordCount(), static_cast<long>(c.names.size())) << zv::ToUtf8(c.filter);
        EXPECT_EQ(Names(), c.names) << zv::ToUtf8(c.filter);
    }
    rs.SetFilter(adFilterNone);
    EXPECT_EQ(rs.GetRecordCount(), 4);
    EXPECT_EQ(rs.GetFilter(), u"");
}

TEST_F(AdoRecordset, UnsupportedFiltersFailClearlyAndKeepThePreviousOne) {
    rs.SetFilter(u"age > 20");
    for (const char16_t* bad : {u"nosuch = 1", u"age = 'old'", u"age ! 3", u"age != 3", u"name = 'open", u"(age = 1",
                                u"age = 1 AND", u"age = 1 XOR age = 2", u"age IN (1, 2)", u"age > NULL", u"age LIKE 3",
                                u"born = #yesterday#", u"born = #13/1/2000#", u"born = #1/1/99#", u"age = 1)", u"= 3", u"name"}) {
        std::u16string text;
        EXPECT_EQ(ErrorOf([&] { rs.SetFilter(bad); }, &text), zv::AdoErrorCode(adErrInvalidArgument)) << zv::ToUtf8(bad);
        EXPECT_NE(text.find(bad), std::u16string::npos) << zv::ToUtf8(text);
    }
    EXPECT_EQ(rs.GetFilter(), u"age > 20");
    EXPECT_EQ(rs.GetRecordCount(), 2);
}

TEST_F(AdoRecordset, DeleteByKeyRemovesTheRowFromTableAndCursor) {
    provider->ClearStatements();
    provider->ExpectRowCount(u"DELETE FROM [dbo].[people] WHERE [id] = ?", 1);
    rs.MoveNext();  // bert
    rs.Delete(adAffectCurrent);
    rs.Update();
    ASSERT_EQ(provider->Statements().size(), 1u);
    const auto& s = provider->Statements()[0];
    EXPECT_EQ(s.sql, u"DELETE FROM [dbo].[people] WHERE [id] = ?");
    ASSERT_EQ(s.parameters.size(), 1u);
    EXPECT_EQ(s.parameters[0].value, ZVAdoValue(2));
    EXPECT_EQ(rs.GetRecordCount(), 3);
    // The deleted row is no current row; the next move goes to the row after it.
    EXPECT_EQ(ErrorOf([&] { rs.GetFields().GetItem(0).GetValue(); }), zv::AdoErrorCode(adErrNoCurrentRecord));
    EXPECT_FALSE(rs.IsEOF());
    rs.MoveNext();
    EXPECT_EQ(Text(rs, u"name"), u"Carl O'Neil");
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Anna", u"Carl O'Neil", u"anders"}));
    // Filters never bring a deleted row back.
    rs.SetFilter(u"name = 'bert'");
    EXPECT_EQ(rs.GetRecordCount(), 0);
    EXPECT_TRUE(rs.IsEOF() && rs.IsBOF());
}

TEST_F(AdoRecordset, DeleteOfAMissingRowFails) {
    provider->ExpectRowCount(u"DELETE FROM [dbo].[people] WHERE [id] = ?", 0);
    EXPECT_EQ(ErrorOf([&] { rs.Delete(); }), DB_E_CANTLOCATEROW);
    EXPECT_EQ(rs.GetRecordCount(), 4);  // still there
    EXPECT_EQ(rs.GetFields().GetItem(0).GetValue().GetI4(), 1);
}

TEST_F(AdoRecordset, DeleteFailureOfTheServerIsRaised) {
    provider->FailOn(u"DELETE FROM [dbo].[people] WHERE [id] = ?", DB_E_INTEGRITYVIOLATION, u"FK conflict");
    std::u16string text;
    EXPECT_EQ(ErrorOf([&] { rs.Delete(); }, &text), DB_E_INTEGRITYVIOLATION);
    EXPECT_EQ(text, u"FK conflict");
    EXPECT_EQ(rs.GetRecordCount(), 4);
}

TEST_F(AdoRecordset, ClosedRecordsetRefusesWork) {
    rs.Close();
    EXPECT_EQ(rs.GetState(), adStateClosed);
    const HRESULT closed = zv::AdoErrorCode(adErrObjectClosed);
    EXPECT_EQ(ErrorOf([&] { rs.MoveFirst(); }), closed);
    EXPECT_EQ(ErrorOf([&] { rs.IsEOF(); }), closed);
    EXPECT_EQ(ErrorOf([&] { rs.GetRecordCount(); }), closed);
    EXPECT_EQ(ErrorOf([&] { rs.GetFields().GetCount(); }), closed);
    EXPECT_EQ(ErrorOf([&] { rs.Close(); }), closed);
}

TEST(AdoRecordsetDelete, WithoutKeyUsesEveryOriginalValue) {
    adotest::ScriptedFixture f;
    zv::ProviderColumn note;
    note.name = u"note";
    note.type = adLongVarWChar;
    note.definedSize = -1;
    note.isLong = true;
    f.provider->ExpectQuery(u"SELECT name, note, pic, ts FROM [s].[t]",
                            ResultSet()
                                .Column(u"name", adVarWChar, 10)
                                .Column(note)
                                .Column(u"pic", adLongVarBinary, -1)
                                .Column(u"a]b", adInteger)
                                .BaseTable(u"s", u"t", u"db")
                                .Row({u"x", u"long", ZVAdoValue::FromBytes({1}), ZVAdoValue::Null()}));
    f.provider->ExpectQueryContaining(u"DELETE", zvtest::NoResultSet(1));
    ZVAdoRecordset rs;
    rs.Open(u"SELECT name, note, pic, ts FROM [s].[t]", f.connection, adOpenStatic, adLockOptimistic, adCmdText);
    rs.Delete();
    const auto& s = f.provider->Statements().back();
    // Long values cannot be compared; NULL is tested with IS NULL; names quoted with ] doubled;
    // without a key exactly one of identical rows goes.
    EXPECT_EQ(s.sql, u"DELETE TOP (1) FROM [db].[s].[t] WHERE [name] = ? AND [a]]b] IS NULL");
    EXPECT_TRUE(s.exactRowCount);
    ASSERT_EQ(s.parameters.size(), 1u);
    EXPECT_EQ(s.parameters[0].value, ZVAdoValue(u"x"));
    EXPECT_EQ(s.parameters[0].type, adVarWChar);
}

TEST(AdoRecordsetDelete, KeyNamedByTheOpener) {
    adotest::ScriptedFixture f;
    f.provider->ExpectQuery(u"SELECT * FROM [orders]", ResultSet()
                                                            .Column(u"no", adInteger)
                                                            .Column(u"region", adChar, 2)
                                                            .Column(u"total", adCurrency)
                                                            .Row({7, u"EU", ZVAdoValue::FromCurrency(10000)}));
    f.provider->ExpectQueryContaining(u"DELETE", zvtest::NoResultSet(1));
    ZVAdoRecordset rs;
    rs.SetBaseTable(u"", u"", u"orders", {u"region", u"no"});
    rs.Open(u"orders", f.connection, adOpenKeyset, adLockOptimistic, adCmdTable);
    rs.Delete();
    const auto& s = f.provider->Statements().back();
    EXPECT_EQ(s.sql, u"DELETE FROM [orders] WHERE [region] = ? AND [no] = ?");
    ASSERT_EQ(s.parameters.size(), 2u);
    EXPECT_EQ(s.parameters[0].value, ZVAdoValue(u"EU"));
    EXPECT_EQ(s.parameters[1].value, ZVAdoValue(7));
}

// Base-table metadata as FreeTDS reports it: the table only for text, ntext
// and image columns, and without schema or catalog.
zv::ProviderColumn Reported(const char16_t* name, DataTypeEnum type, const char16_t* table, const char16_t* column,
                            const char16_t* schema = u"", const char16_t* catalog = u"") {
    zv::ProviderColumn c;
    c.name = name;
    c.type = type;
    c.definedSize = type == adLongVarWChar ? -1 : 4;
    c.isLong = type == adLongVarWChar;
    c.baseTable = table;
    c.baseColumn = column;
    c.baseSchema = schema;
    c.baseCatalog = catalog;
    return c;
}

struct BaseTableCase {
    const char* name;
    std::vector<zv::ProviderColumn> columns;
    bool named;                 // the opener calls SetBaseTable(u"", u"sales", u"t", {u"id"})
    const char16_t* delete_sql; // nullptr: refused, nothing sent
};

class AdoRecordsetBaseTable : public ::testing::TestWithParam<BaseTableCase> {};

TEST_P(AdoRecordsetBaseTable, DeletesFromTheRightTableOrRefuses) {
    const BaseTableCase& c = GetParam();
    adotest::ScriptedFixture f;
    ResultSet result;
    for (const auto& col : c.columns) result.Column(col);
    result.Row({1, u"x"});
    f.provider->ExpectQuery(u"q", result);
    f.provider->ExpectQueryContaining(u"DELETE", zvtest::NoResultSet(1));
    ZVAdoRecordset rs;
    if (c.named) rs.SetBaseTable(u"", u"sales", u"t", {u"id"});
    rs.Open(u"q", f.connection, adOpenStatic, adLockOptimistic, adCmdText);
    f.provider->ClearStatements();
    if (!c.delete_sql) {
        std::u16string text;
        EXPECT_EQ(ErrorOf([&] { rs.Delete(); }, &text), zv::AdoErrorCode(adErrFeatureNotAvailable));
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(f.provider->Statements().empty());
        EXPECT_EQ(rs.GetRecordCount(), 1);
        return;
    }
    rs.Delete();
    ASSERT_EQ(f.provider->Statements().size(), 1u);
    EXPECT_EQ(f.provider->Statements()[0].sql, c.delete_sql);
    EXPECT_EQ(rs.GetRecordCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdoRecordsetBaseTable,
    ::testing::Values(
        // SELECT id, note FROM [sales].[t]: guessing from "note" would delete from [t] of the default schema.
        BaseTableCase{"OneLongColumnGuessRefused",
                      {Reported(u"id", adInteger, u"", u""), Reported(u"note", adLongVarWChar, u"t", u"note")},
                      false, nullptr},
        BaseTableCase{"OneLongColumnNamed",
                      {Reported(u"id", adInteger, u"", u""), Reported(u"note", adLongVarWChar, u"t", u"note")},
                      true, u"DELETE FROM [sales].[t] WHERE [id] = ?"},
        // A join that aliases o.id as id: not the key of t.
        BaseTableCase{"JoinAliasGuessRefused",
                      {Reported(u"id", adInteger, u"o", u"id", u"sales", u"db"),
                       Reported(u"note", adLongVarWChar, u"t", u"note", u"sales", u"db")},
                      false, nullptr},
        BaseTableCase{"JoinAliasIsNotTheKey",
                      {Reported(u"id", adInteger, u"o", u"id", u"sales", u"db"),
                       Reported(u"note", adLongVarWChar, u"t", u"note", u"sales", u"db")},
                      true, nullptr},
        // No long column: FreeTDS reports nothing at all.
        BaseTableCase{"NothingReportedRefused",
                      {Reported(u"id", adInteger, u"", u""), Reported(u"code", adVarWChar, u"", u"")}, false, nullptr},
        BaseTableCase{"NothingReportedNamed",
                      {Reported(u"id", adInteger, u"", u""), Reported(u"code", adVarWChar, u"", u"")}, true,
                      u"DELETE FROM [sales].[t] WHERE [id] = ?"},
        // A renamed column whose base column the driver tells: the WHERE names the table's column.
        BaseTableCase{"AliasOfTheKeyNamed",
                      {Reported(u"ident", adInteger, u"t", u"id", u"sales", u"db"),
                       Reported(u"note", adLongVarWChar, u"t", u"note", u"sales", u"db")},
                      true, u"DELETE FROM [sales].[t] WHERE [id] = ?"},
        // Every column reports all four parts of one table: inferred; without a key, every comparable value.
        BaseTableCase{"FullyReportedInferred",
                      {Reported(u"id", adInteger, u"t", u"id", u"sales", u"db"),
                       Reported(u"code", adVarWChar, u"t", u"code", u"sales", u"db")},
                      false, u"DELETE TOP (1) FROM [db].[sales].[t] WHERE [id] = ? AND [code] = ?"}),
    [](const ::testing::TestParamInfo<BaseTableCase>& info) { return std::string(info.param.name); });

TEST(AdoRecordsetDelete, TheDeletesOwnCountMustBeExactlyOne) {
    struct Case {
        long count;
        HRESULT error;
    } cases[] = {{1, S_OK}, {0, DB_E_CANTLOCATEROW}, {-1, DB_E_CANTLOCATEROW}, {2, DB_E_ERRORSINCOMMAND}};
    for (const auto& c : cases) {
        adotest::ScriptedFixture f;
        f.provider->ExpectQuery(u"SELECT * FROM [t]", ResultSet().KeyColumn(u"id", adInteger).Row({1}).Row({2}));
        zv::ProviderResult counted = zvtest::NoResultSet(c.count);
        f.provider->ExpectQuery(u"DELETE FROM [t] WHERE [id] = ?", counted);
        ZVAdoRecordset rs;
        rs.Open(u"t", f.connection, adOpenKeyset, adLockOptimistic, adCmdTable);
        EXPECT_EQ(ErrorOf([&] { rs.Delete(); }), c.error) << c.count;
        EXPECT_TRUE(f.provider->Statements().back().exactRowCount);
        // Only a proven delete drops the row from the recordset.
        EXPECT_EQ(rs.GetRecordCount(), c.error == S_OK ? 1 : 2) << c.count;
    }
}

TEST(AdoRecordsetDelete, RefusedWithoutABaseTableOrOnReadOnlyCursors) {
    adotest::ScriptedFixture f;
    f.provider->ExpectQuery(u"SELECT 1 AS one", ResultSet().Column(u"one", adInteger).Row({1}));
    ZVAdoRecordset rs;
    rs.Open(u"SELECT 1 AS one", f.connection, adOpenStatic, adLockOptimistic, adCmdText);
    EXPECT_EQ(ErrorOf([&] { rs.Delete(); }), zv::AdoErrorCode(adErrFeatureNotAvailable));
    ZVAdoRecordset ro;
    f.provider->ExpectQuery(u"SELECT * FROM [t]", ResultSet().Column(u"a", adInteger).Row({1}));
    ro.Open(u"t", f.connection, adOpenStatic, adLockReadOnly, adCmdTable);
    EXPECT_EQ(ErrorOf([&] { ro.Delete(); }), zv::AdoErrorCode(adErrFeatureNotAvailable));
    EXPECT_EQ(ErrorOf([&] { ro.Delete(adAffectAll); }), zv::AdoErrorCode(adErrFeatureNotAvailable));
    EXPECT_EQ(f.provider->StatementTexts().size(), 2u);  // nothing was sent
}

TEST(AdoRecordsetOpen, TableNamesAreQuotedAndCheckedAndNoResultGivesClosed) {
    adotest::ScriptedFixture f;
    ZVAdoRecordset rs;
    rs.Open(u"[my db].[dbo].[a]]b]", f.connection, adOpenKeyset, adLockOptimistic, adCmdTable);
    EXPECT_EQ(f.provider->StatementTexts().back(), u"SELECT * FROM [my db].[dbo].[a]]b]");
    EXPECT_EQ(rs.GetState(), adStateClosed);  // scripted: no result set
    ZVAdoRecordset r2;
    r2.Open(u"dbo.t", f.connection, adOpenKeyset, adLockOptimistic, adCmdTable);
    EXPECT_EQ(f.provider->StatementTexts().back(), u"SELECT * FROM [dbo].[t]");
    ZVAdoRecordset r3;
    EXPECT_EQ(ErrorOf([&] { r3.Open(u"t; DROP TABLE x", f.connection, adOpenKeyset, adLockOptimistic, adCmdTable); }),
              zv::AdoErrorCode(adErrInvalidArgument));
    EXPECT_EQ(f.provider->StatementTexts().size(), 2u);
}

TEST(AdoRecordsetOpen, FailuresOfTheStatementAreRaisedAndLeaveItClosed) {
    adotest::ScriptedFixture f;
    f.provider->FailOn(u"SELECT * FROM nowhere", DB_E_ERRORSINCOMMAND, u"Invalid object name 'nowhere'.");
    ZVAdoRecordset rs;
    std::u16string text;
    EXPECT_EQ(ErrorOf([&] { rs.Open(u"SELECT * FROM nowhere", f.connection, adOpenStatic, adLockOptimistic, adCmdUnknown); }, &text),
              DB_E_ERRORSINCOMMAND);
    EXPECT_EQ(text, u"Invalid object name 'nowhere'.");
    EXPECT_EQ(rs.GetState(), adStateClosed);
}

TEST(AdoRecordsetOpen, EmptyResult) {
    adotest::ScriptedFixture f;
    f.provider->ExpectQuery(u"SELECT a FROM t", ResultSet().Column(u"a", adInteger));
    ZVAdoRecordset rs;
    rs.Open(u"SELECT a FROM t", f.connection);
    EXPECT_EQ(rs.GetState(), adStateOpen);
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_EQ(rs.GetRecordCount(), 0);
    rs.MoveFirst();  // allowed on an empty result
    EXPECT_EQ(ErrorOf([&] { rs.MoveNext(); }), zv::AdoErrorCode(adErrNoCurrentRecord));
}

TEST(AdoObjects, CopiesShareAndNullReferencesRaiseEPointer) {
    adotest::ScriptedFixture f;
    f.provider->ExpectQuery(u"q", ResultSet().Column(u"a", adInteger).Row({1}).Row({2}));
    ZVAdoRecordset a;
    ZVAdoRecordset b = a;
    a.Open(u"q", f.connection);
    EXPECT_EQ(b.GetState(), adStateOpen);
    b.MoveNext();
    EXPECT_EQ(a.GetFields().GetItem(0).GetValue().GetI4(), 2);
    ZVAdoField field = a.GetFields().GetItem(0);  // a field follows its recordset's current row
    a.MoveFirst();
    EXPECT_EQ(field.GetValue().GetI4(), 1);

    EXPECT_EQ(ErrorOf([] { ZVAdoRecordset::Null().MoveFirst(); }), E_POINTER);
    EXPECT_EQ(ErrorOf([] { ZVAdoConnection::Null().GetState(); }), E_POINTER);
    EXPECT_EQ(ErrorOf([] { ZVAdoCommand::Null().Execute(); }), E_POINTER);
    EXPECT_EQ(ErrorOf([] { ZVAdoParameter::Null().SetSize(1); }), E_POINTER);
    EXPECT_EQ(ErrorOf([&] { ZVAdoRecordset r; r.Open(u"q", ZVAdoConnection::Null()); }), E_POINTER);
    EXPECT_EQ(ErrorOf([] { ZVAdoCommand c; c.GetParameters().Append(ZVAdoParameter::Null()); }), E_POINTER);
}

}  // namespace
